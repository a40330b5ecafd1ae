#pragma once
// Text helpers every layer uses: printf-style formatting, replacing, trimming, fields of
// delimited texts, splitting and joining, character classes and the small text rules of
// forms, grids and imports. Lengths and positions that count bytes are GBK bytes (KxGbk.h).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <type_traits>

// The blanks that the suite trims from typed texts and codes: space, line feed, tab and
// carriage return.
inline QString KxBlankChars() { return QStringLiteral(" \n\t\r"); }

namespace KxFormatDetail {

// Texts travel to the formatter as UTF-8 byte arrays that live until the call returns;
// numbers and C strings pass unchanged.
template <class T>
decltype(auto) Hold(const T& value)
{
    using D = std::decay_t<const T>;
    if constexpr (std::is_same_v<D, QString>)
        return value.toUtf8();
    else if constexpr (std::is_same_v<D, QStringView>)
        return value.toUtf8();
    else if constexpr (std::is_same_v<D, QByteArray>)
        return static_cast<const QByteArray&>(value);
    else if constexpr (std::is_same_v<D, QLatin1String>)
        return QByteArray(value.data(), value.size());
    else if constexpr (std::is_enum_v<D>)
        return static_cast<std::underlying_type_t<D>>(value);
    else {
        static_assert(std::is_arithmetic_v<D> || std::is_pointer_v<D> || std::is_array_v<T>,
                      "FormatString takes texts, numbers and C strings");
        return static_cast<D>(value);
    }
}

template <class T>
auto Pass(const T& value)
{
    if constexpr (std::is_same_v<T, QByteArray>)
        return value.constData();
    else
        return value;
}

template <class... Held>
QString Call(const char* format, const Held&... held)
{
    return QString::asprintf(format, Pass(held)...);
}

} // namespace KxFormatDetail

// printf-style formatting into a new text. "%s" takes a QString (or a UTF-8 C string), the
// number conversions take numbers as printf does.
template <class... Args>
QString FormatString(const char* format, const Args&... args)
{
    return KxFormatDetail::Call(format, KxFormatDetail::Hold(args)...);
}
template <class... Args>
QString FormatString(const QString& format, const Args&... args)
{
    const QByteArray f = format.toUtf8();
    return KxFormatDetail::Call(f.constData(), KxFormatDetail::Hold(args)...);
}

// A copy with every occurrence of `search` replaced, left to right, without overlaps; an
// empty search text changes nothing.
QString ReplaceAll(const QString& text, const QString& search, const QString& replacement);
// The text without leading and trailing characters of `set`.
QString TrimChars(const QString& text, const QString& set = KxBlankChars());
// The text without trailing characters of `set` ("/\" for folders, "_" for summaries).
QString TrimTrailingChars(const QString& text, const QString& set);
// The text without any character of `set`.
QString RemoveChars(const QString& text, const QString& set);
// The part before the first blank, line feed, carriage return or tab; all of it when none.
QString CutAtBlank(const QString& text);
QString MakeUpperCopy(const QString& text);
QString MakeLowerCopy(const QString& text);
// TRUE when every character of `a` occurs in `b`.
bool AllCharsIn(const QString& a, const QString& b);
// TRUE when every character is a decimal digit 0-9 (also for an empty text).
bool IsDigitsOnly(const QString& text);
// The length of the text not counting its leading "0" characters.
int LengthWithoutLeadingZeros(const QString& text);
// The part before the last `ch`; empty when `ch` does not occur.
QString LeftOfLastChar(const QString& text, QChar ch);
// TRUE when the text is empty or blank; mode 1 trims leading blanks, 2 trailing blanks and
// 3 removes every space from the text in place; mode 0 leaves it as it is.
bool TrimByMode(QString& text, int mode);

// Character classes of KeepCharClasses.
enum KxCharClass : int {
    KX_CHARS_DIGITS = 1,   // 0-9
    KX_CHARS_LETTERS = 2,  // A-Z and a-z
    KX_CHARS_UPPER = 4,    // A-Z
    KX_CHARS_LOWER = 8,    // a-z
    KX_CHARS_DOUBLE = 16,  // characters of two or more GBK bytes (Chinese, full-width)
};
// The text with every character outside the given classes removed; blanks and other
// one-byte characters belong to no class.
QString KeepCharClasses(const QString& text, int classes);
// Every one-byte digit 0-9 and capital A-Z turned into its full-width form (０-９, Ａ-Ｚ).
QString GetFullWidthText(const QString& text);
// Blanks and "\" removed, the full-width brackets "（" "）" made "(" ")": a name that can
// serve as a table or column name.
QString CleanNameText(const QString& text);

// Fields of a text split at `separator`. Separators between an odd number of `quote`
// characters do not split (quote 0: none); the quotes stay in the field. An empty text has
// one empty field.
int CountDelimitedFields(const QString& text, QChar separator, QChar quote = QChar());
// Field `n` counted from 0; empty past the last field.
QString GetDelimitedField(const QString& text, int n, QChar separator, QChar quote = QChar());
// Clears `fields` and fills it with the fields of the text; without `keepEmpty` empty fields
// are left out, with `dropRepeats` a field equal to an earlier one (without regard to case
// when `ignoreCase`) is left out. Returns the number of fields kept.
int SplitText(const QString& text, QStringList& fields, QChar separator, QChar quote = QChar(),
              bool keepEmpty = false, bool dropRepeats = false, bool ignoreCase = false);
// The elements joined with `separator`; empty ones left out unless `keepEmpty`. With
// `dropRepeats` an element equal to an earlier one is removed from the list itself first.
QString JoinStringArray(QStringList& list, const QString& separator, bool keepEmpty = false,
                        bool dropRepeats = false);
// The same for a list that must stay as it is.
QString JoinStringArray(const QStringList& list, const QString& separator, bool keepEmpty = false,
                        bool dropRepeats = false);

// Tab-separated texts as they come from the clipboard: "\r\n", "\n\r" and "\r" count as
// "\n". The number of lines (at least 1) and the number of fields of the first line.
void GetTabTextSize(const QString& text, int& lines, int& fields);
// Field `field` of line `line` (both from 0); empty when either does not exist.
QString NormalizeTabText(const QString& text, int line, int field);

// The text cut into pieces of about equal GBK length of at most `maxBytes` bytes (0 or less:
// the text's own length), whole characters only, joined by "\"; the pieces are also put in
// `pieces` when given.
QString SplitTextEvenly(int maxBytes, const QString& text, QStringList* pieces = nullptr);
inline QString SplitTextEvenly(const QString& text, int maxBytes) { return SplitTextEvenly(maxBytes, text); }

// Splits a tagged parameter such as "L01;02\B01;05" (blanks removed, upper-cased) into parts
// that begin at an ASCII letter or after a "\"; a part that begins with a letter gives that
// letter and the rest, another part gives 0 and the whole part. Returns the number of parts.
int SplitLetterTaggedParts(const QString& text, QList<int>& letters, QStringList& parts);

// Formatting codes of rich cell texts: ESC and a letter "A" to "I" (two characters), ESC and
// "O", "P" or "Q" up to and including the next FS, ESC with any other letter (ESC alone).
// Keeps visible characters until `count` visible GBK bytes are kept (a character whole or
// not at all; a negative count keeps every one). `text` becomes that plain text, `count`
// the number of visible bytes kept; returns the index in the original text just after them
// (after the codes that precede the next visible character when `count` is 0).
int StripTextCodes(QString& text, int& count);

// The text to insert for one typed character code. Control and unprintable codes give
// nothing; the first half of a surrogate pair waits in `pending` until its second half
// comes, and the two then give the character.
void ComposeInputChar(QString& out, char16_t& pending, char32_t code);

// Lets the user choose one of the ";"-separated options; its index, or -1 when cancelled.
int ChooseOptionText(const QString& options, const QString& prompt, const QString& title, int preselected = 0);
