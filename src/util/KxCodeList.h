#pragma once
// Code lists and code patterns: checking imported code lists, level paths such as "01\02",
// wildcard patterns in the style of each back end, and conditions on a code column built
// from a ";"-separated list of codes and ranges.

#include <QString>
#include <QStringList>

#include <functional>

// Removes blanks, tabs and line breaks from every code in place, then checks, showing the
// first failure with the error icon: an empty code "有空代码！"; a non-digit character
// "代码<%s>中，有非数字字符！"; each code against the next in text order, equal
// "代码<%s>，出现重码！", greater "代码<%s>之后，出现降序排列！"; siblings (codes with the same
// parent, the nearest earlier code that is a prefix of every code up to them) of different
// level lengths "%s与%s是同父兄弟关系，但他们的级长不一致！". TRUE when all pass.
bool CheckCodeList(QStringList& codes);

// TRUE when the text is digits and separators only, does not begin or end with the
// separator, has no two separators together, no level after the first beginning with "0",
// and at most `maxLevels` levels (0 or less: no limit).
bool IsLevelPath(const QString& text, QChar separator, int maxLevels = 0);

// Wildcard styles of the back ends: mode 0 "*" and "?" (the file back end's texts), any other
// mode "%" and "_". Letters match without regard to case.
// TRUE when the text matches the pattern; with `appendWildcard` a trailing "*" (or "%") is
// added first, so that a code matches every code that begins with it.
bool MatchPattern(int mode, const QString& text, const QString& pattern, bool appendWildcard = false);
// TRUE when the ";"-separated pattern list is empty or the text matches one of its patterns
// with a trailing wildcard.
bool MatchAnyPattern(const QString& text, const QString& patterns, int mode);
// TRUE when every ";"-separated text of `texts` matches one of the ";"-separated patterns.
bool MatchPatternList(int mode, const QString& texts, const QString& patterns);
// TRUE when some pattern of one ";"-separated list and some pattern of the other, each with
// its trailing wildcard, can match one common text.
bool PatternListsOverlap(const QString& first, const QString& second, int mode);

// Quotes one text value as an SQL literal ("'...'"). Util lies below the database layer, so
// the caller hands in the database layer's seam (KxSqlLiteral) rather than quoting here.
using KxSqlQuoter = std::function<QString(const QString&)>;

// A condition on `column` for a ";"-separated list of codes and first:last ranges: "%s=%s"
// and "(%s>=%s And %s<=%s)" terms joined by " Or " inside "(%s)"; empty for an empty list.
// Codes are quoted through `quote` unless `numeric`; digit codes are padded with "0" to
// `width` when it is positive. The codes are typed in by users: with `numeric` a code that is
// not a number makes the whole list fail (FALSE, condition empty), and so does a text code
// when no quoter is given.
bool BuildCodeListCondition(const QString& text, const QString& column, bool numeric, int width,
                            const KxSqlQuoter& quote, QString& condition);

// Splits the text at ";" into `codes` (cleared first), empty entries dropped; with
// `dropRepeats` an entry equal to an earlier one is dropped too. Returns the count.
int SplitCodeList(const QString& text, QStringList& codes, bool dropRepeats = false);
inline int SplitCodeList(int dropRepeats, const QString& text, QStringList& codes)
{
    return SplitCodeList(text, codes, dropRepeats != 0);
}
