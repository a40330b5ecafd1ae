/*
 * Checks lists of hierarchical digit codes, matches codes against wildcard patterns, and turns a
 * code list into an SQL condition. PatternList splits the ";" lists for matching, overlap and
 * condition alike. PatternTokens then gives matching and overlap the same reading of a pattern, so
 * the two agree on wildcards and case. No state is kept between calls; CheckCodeList is the one
 * that shows messages, the others answer through their results.
 */
#include "KxCodeList.h"

#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxText.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <utility>

namespace {

// A wildcard pattern as tokens: any run, any one character, or a literal.
struct PatternToken
{
    // A Run may match no characters at all, One matches exactly one. The character is meaningful
    // only for a Literal.
    enum Kind { Run, One, Literal } kind;
    QChar ch;
};

// Mode 0 reads "*" and "?", other modes "%" and "_"; there is no escape for using them literally.
// Literals are case-folded, so the text compared with them must be folded as well. The appended
// run makes a pattern a prefix: "01" then also matches "0102".
QList<PatternToken> PatternTokens(int mode, const QString& pattern, bool appendWildcard)
{
    const QChar run = mode == 0 ? QLatin1Char('*') : QLatin1Char('%');
    const QChar one = mode == 0 ? QLatin1Char('?') : QLatin1Char('_');
    QList<PatternToken> tokens;
    for (QChar c : pattern) {
        if (c == run)
            tokens.append({PatternToken::Run, QChar()});
        else if (c == one)
            tokens.append({PatternToken::One, QChar()});
        else
            tokens.append({PatternToken::Literal, c.toCaseFolded()});
    }
    if (appendWildcard)
        tokens.append({PatternToken::Run, QChar()});
    return tokens;
}

// Blank entries vanish: " 01 ;; 02;" gives "01" and "02".
QStringList PatternList(const QString& list)
{
    QStringList out;
    for (const QString& p : list.split(QLatin1Char(';'))) {
        const QString t = TrimChars(p);
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

// Whether two token lists can match one common text: a search over pairs of positions.
bool PatternsIntersect(const QList<PatternToken>& a, const QList<PatternToken>& b)
{
    // A pair (i, j) means that some common text has used up i tokens of the first and j of the
    // second; reaching both ends proves an overlap. For "1*" and "*2" one route is (0,0), (1,0),
    // (1,1), (1,2), (2,2), which spells "12".
    const int m = int(a.size());
    const int n = int(b.size());
    QSet<std::pair<int, int>> seen;
    QList<std::pair<int, int>> todo{{0, 0}};
    while (!todo.isEmpty()) {
        const auto [i, j] = todo.takeLast();
        // Two runs facing each other lead back to the same pair, so without this test the search
        // would not end. It also limits the work to (m+1)(n+1) pairs.
        if (seen.contains({i, j}))
            continue;
        seen.insert({i, j});
        if (i == m && j == n)
            return true;
        // A run may also end here without taking another character.
        if (i < m && a[i].kind == PatternToken::Run)
            todo.append({i + 1, j});
        if (j < n && b[j].kind == PatternToken::Run)
            todo.append({i, j + 1});
        if (i < m && j < n) {
            const bool clash = a[i].kind == PatternToken::Literal && b[j].kind == PatternToken::Literal && a[i].ch != b[j].ch;
            if (!clash) {
                // One common character: a run stays where it is, anything else moves on.
                const int ni = a[i].kind == PatternToken::Run ? i : i + 1;
                const int nj = b[j].kind == PatternToken::Run ? j : j + 1;
                todo.append({ni, nj});
            }
        }
    }
    return false;
}

// A code of the list as a literal of the condition.
bool CodeListLiteral(const QString& code, bool numeric, int width, const KxSqlQuoter& quote, QString& literal)
{
    QString value = code;
    // With width 4, "12" becomes "0012". Longer codes and those with other characters than digits
    // stay as they are.
    if (width > 0 && !value.isEmpty() && IsDigitsOnly(value) && value.size() < width)
        value = value.rightJustified(width, QLatin1Char('0'));
    if (numeric) {
        // A numeric literal enters the condition unquoted, so it must be a number; a value made
        // only of "-" and "." has no digits left and is refused.
        const QString digits = RemoveChars(value, QStringLiteral("-."));
        if (value.isEmpty() || digits.isEmpty() || !IsNumberText(value))
            return false;
        literal = value;
    } else {
        // Text needs the caller's quoter; without one the condition fails instead of taking the
        // raw code.
        if (!quote)
            return false;
        literal = quote(value);
    }
    return true;
}

} // namespace

// Stops at the first error with one message. The order of the passes matters: the level check at
// the end relies on codes that are non-empty and strictly ascending. Whitespace, inner blanks
// included, is removed in the caller's own list and stays removed even when the check fails.
bool CheckCodeList(QStringList& codes)
{
    for (QString& code : codes)
        code = RemoveChars(code, QStringLiteral(" \t\r\n"));

    for (const QString& code : codes) {
        if (code.isEmpty()) {
            KxError(QStringLiteral("有空代码！"));
            return false;
        }
    }
    for (const QString& code : codes) {
        if (!IsDigitsOnly(code)) {
            KxError(FormatString("代码<%s>中，有非数字字符！", code));
            return false;
        }
    }
    for (int i = 0; i + 1 < codes.size(); ++i) {
        // The order is that of text, not of numbers, so "10" comes before "9". It places a parent
        // directly ahead of its descendants: "01", "0101", "0102", "02".
        const int order = QString::compare(codes.at(i), codes.at(i + 1));
        if (order == 0) {
            KxError(FormatString("代码<%s>，出现重码！", codes.at(i)));
            return false;
        }
        if (order > 0) {
            KxError(FormatString("代码<%s>之后，出现降序排列！", codes.at(i)));
            return false;
        }
    }
    // The parent of a code is the nearest earlier code that is a prefix of every code from it
    // up to this one; siblings share a parent and must have the same level length. The codes
    // still open as parents form a chain: one that is no prefix of a code never is again.
    QHash<QString, int> firstChildOf; // parent code → index of its first child
    QStringList open;
    for (int i = 0; i < codes.size(); ++i) {
        // In that list "0102" drops "0101" and finds "01" as its parent; "02" drops both open
        // codes and is left with the empty parent, which all top-level codes share.
        while (!open.isEmpty() && !codes.at(i).startsWith(open.back()))
            open.removeLast();
        const QString parent = open.isEmpty() ? QString() : open.back();
        open.append(codes.at(i));
        const auto first = firstChildOf.constFind(parent);
        if (first == firstChildOf.cend()) {
            firstChildOf.insert(parent, i);
            continue;
        }
        // Comparing with the first child is enough, since every sibling accepted before had its
        // length. After "01" and "0101", the code "01023" fails with 5 against 4.
        const QString& sibling = codes.at(*first);
        if (sibling.size() != codes.at(i).size()) {
            KxError(FormatString("%s与%s是同父兄弟关系，但他们的级长不一致！", sibling, codes.at(i)));
            return false;
        }
    }
    return true;
}

// With "." as separator "1.2.10" passes and "1.02" fails; "01.2" passes, as only levels after the
// first are barred from a leading zero. A maxLevels of 0 or less sets no limit.
bool IsLevelPath(const QString& text, QChar separator, int maxLevels)
{
    if (text.isEmpty() || text.front() == separator || text.back() == separator)
        return false;
    const QStringList levels = text.split(separator);
    if (maxLevels > 0 && levels.size() > maxLevels)
        return false;
    for (int i = 0; i < levels.size(); ++i) {
        const QString& level = levels.at(i);
        if (level.isEmpty() || !IsDigitsOnly(level))
            return false;
        if (i > 0 && level.front() == QLatin1Char('0'))
            return false;
    }
    return true;
}

bool MatchPattern(int mode, const QString& text, const QString& pattern, bool appendWildcard)
{
    const QList<PatternToken> tokens = PatternTokens(mode, pattern, appendWildcard);
    const QString t = text.toCaseFolded();
    // Greedy matching with a return to the last run on a mismatch.
    int ti = 0, pi = 0, runAt = -1, runText = 0;
    while (ti < t.size()) {
        if (pi < tokens.size()
            && (tokens[pi].kind == PatternToken::One || (tokens[pi].kind == PatternToken::Literal && tokens[pi].ch == t.at(ti)))) {
            ++ti;
            ++pi;
        } else if (pi < tokens.size() && tokens[pi].kind == PatternToken::Run) {
            runAt = pi++;
            runText = ti;
        } else if (runAt >= 0) {
            // The last run takes one more character and matching restarts behind it. For "aab" and
            // "*ab", the first try fails at the second "a"; the run then takes one "a" and "ab"
            // fits. Earlier runs need no second try, because the last one can absorb whatever they
            // could.
            pi = runAt + 1;
            ti = ++runText;
        } else {
            return false;
        }
    }
    // The text is used up, so only runs, which can match nothing, may remain.
    while (pi < tokens.size() && tokens[pi].kind == PatternToken::Run)
        ++pi;
    return pi == tokens.size();
}

bool MatchAnyPattern(const QString& text, const QString& patterns, int mode)
{
    const QStringList list = PatternList(patterns);
    // An empty pattern list means no restriction.
    if (list.isEmpty())
        return true;
    for (const QString& p : list)
        if (MatchPattern(mode, text, p, true))
            return true;
    return false;
}

// Each text needs at least one matching pattern, not the same one for all. A list without texts
// gives true.
bool MatchPatternList(int mode, const QString& texts, const QString& patterns)
{
    for (const QString& t : PatternList(texts))
        if (!MatchAnyPattern(t, patterns, mode))
            return false;
    return true;
}

// Patterns count as prefixes here too, so "01" and "0102" overlap while "01" and "02" do not.
// Unlike in MatchAnyPattern, an empty list matches nothing and gives false.
bool PatternListsOverlap(const QString& first, const QString& second, int mode)
{
    const QStringList a = PatternList(first);
    const QStringList b = PatternList(second);
    for (const QString& p : a)
        for (const QString& q : b)
            if (PatternsIntersect(PatternTokens(mode, p, true), PatternTokens(mode, q, true)))
                return true;
    return false;
}

// For the column c, numeric and width 0, "1;3:5" gives "(c=1 Or (c>=3 And c<=5))". The condition
// is cleared first and set only at the end, so it is empty after a failure. It is also empty, with
// the result true, when the text holds no codes; callers must allow for that before joining it to
// other SQL.
bool BuildCodeListCondition(const QString& text, const QString& column, bool numeric, int width,
                            const KxSqlQuoter& quote, QString& condition)
{
    condition.clear();
    QStringList terms;
    for (const QString& element : PatternList(text)) {
        // The first colon divides the range; both ends are trimmed and padded like single codes.
        const qsizetype colon = element.indexOf(QLatin1Char(':'));
        if (colon < 0) {
            QString value;
            if (!CodeListLiteral(element, numeric, width, quote, value))
                return false;
            terms << FormatString("%s=%s", column, value);
        } else {
            QString first, last;
            if (!CodeListLiteral(TrimChars(element.left(colon)), numeric, width, quote, first)
                || !CodeListLiteral(TrimChars(element.mid(colon + 1)), numeric, width, quote, last))
                return false;
            terms << FormatString("(%s>=%s And %s<=%s)", column, first, column, last);
        }
    }
    if (!terms.isEmpty())
        condition = FormatString("(%s)", terms.join(QStringLiteral(" Or ")));
    return true;
}

// Shares the ";" separator with PatternList but leaves the splitting and the returned value to
// SplitText.
int SplitCodeList(const QString& text, QStringList& codes, bool dropRepeats)
{
    return SplitText(text, codes, QLatin1Char(';'), QChar(), false, dropRepeats);
}
