/*
 * Gives both engines the Basic-style functions that SQL texts may call, such as Val, Mid and Str.
 * For SQLite they are C++ callbacks, which KxRegisterFileFunctions ties to one connection, so each
 * new connection needs the call again. Every callback answers NULL as soon as one argument is
 * NULL, then reads its arguments through shared helpers and sets a result or an SQL error; none
 * keeps state between calls. For PostgreSQL, KxServerSupportSql lists statements that create the
 * counterparts in the schema kx, among them kx.version(), whose stored number
 * KxServerSupportVersionQuery reads back. The two sets do not agree in every detail, for example
 * in Len and Str.
 */
#include "KxEngineFunctions.h"

#include <QString>

#include <sqlite3.h>

#include <cmath>
#include <limits>

namespace {

QString ArgText(sqlite3_value* v)
{
    // The text must be fetched before its size: this call converts the value to UTF-16, and the
    // byte count then refers to that form. 10 bytes make 5 characters. A number arrives as its
    // text. QString copies the characters, since SQLite's buffer does not outlive the call.
    const void* data = sqlite3_value_text16(v);
    const int bytes = sqlite3_value_bytes16(v);
    return QString(static_cast<const QChar*>(data), bytes / int(sizeof(QChar)));
}

void ResultText(sqlite3_context* ctx, const QString& s)
{
    // The size is in bytes, so 5 characters are passed as 10. SQLITE_TRANSIENT makes SQLite copy
    // the text at once; `s` is often a temporary that is gone when the callback returns.
    sqlite3_result_text16(ctx, s.utf16(), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT);
}

bool AnyNull(int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    }
    return false;
}

// Looks at how the value is stored, not at what it says: the text '12' is no number here.
// ArgNumber is the one that also accepts such texts.
bool IsNumber(sqlite3_value* v)
{
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

// The leading number of a text, blanks anywhere ignored; &H and &O prefixes read hex and
// octal; 0 when there is none.
double JetVal(const QString& text)
{
    QString s;
    s.reserve(text.size());
    // Blanks go first, even between digits: "1 2" reads as 12.
    for (QChar c : text) {
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            s += c;
    }
    // A bare "&H" is too short for this branch; it falls through to the decimal part, which finds
    // no digit and returns 0.
    if (s.size() > 2 && s[0] == u'&' && (s[1] == u'H' || s[1] == u'h' || s[1] == u'O' || s[1] == u'o')) {
        const int base = (s[1] == u'H' || s[1] == u'h') ? 16 : 8;
        qlonglong value = 0;
        for (int i = 2; i < s.size(); ++i) {
            // toInt gives 0 for a character that is no digit of the base, so a 0 from anything but
            // "0" ends the number. "&H1FZ" gives 1, then 1 * 16 + 15 = 31, and stops at Z; "&O17"
            // gives 15.
            const int digit = QStringView(s).mid(i, 1).toInt(nullptr, base);
            if (digit == 0 && s[i] != u'0')
                break;
            value = value * base + digit;
        }
        return double(value);
    }
    int i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    const int digitsFrom = i;
    while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128)
        ++i;
    if (i < s.size() && s[i] == u'.') {
        ++i;
        while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128)
            ++i;
    }
    // Nothing after the sign, or only a point, is no number. ".5" and "5." both pass, being two
    // characters long.
    if (i == digitsFrom || (i == digitsFrom + 1 && s[digitsFrom] == u'.'))
        return 0;
    // The exponent counts only when a digit follows it: "12E+" stays 12, while "1.5D2" is taken
    // whole.
    int end = i;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E' || s[i] == u'd' || s[i] == u'D')) {
        int j = i + 1;
        if (j < s.size() && (s[j] == u'+' || s[j] == u'-'))
            ++j;
        if (j < s.size() && s[j].isDigit()) {
            while (j < s.size() && s[j].isDigit())
                ++j;
            end = j;
        }
    }
    QString number = s.left(end);
    number.replace(u'd', u'e').replace(u'D', u'e');
    return number.toDouble();
}

void FnVal(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (AnyNull(argc, argv))
        return sqlite3_result_null(ctx);
    // A stored number is returned directly, without a detour through text that could cost digits.
    if (IsNumber(argv[0]))
        return sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
    sqlite3_result_double(ctx, JetVal(ArgText(argv[0])));
}

void FnMid(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (AnyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const QString s = ArgText(argv[0]);
    const qint64 start = sqlite3_value_int64(argv[1]);
    // Without a length the rest of the text is taken; the limit to the text's size below makes
    // this large value harmless.
    const qint64 length = argc > 2 ? sqlite3_value_int64(argv[2]) : std::numeric_limits<int>::max();
    if (start < 1 || length < 0)
        return sqlite3_result_error(ctx, "Mid: invalid start or length", -1);
    // SQL counts from 1, QString from 0: start 2 and length 3 of "hello" give mid(1, 3), "ell". A
    // start past the end is held at the size and yields an empty text, not an error.
    ResultText(ctx, s.mid(qsizetype(qMin<qint64>(start - 1, s.size())), qsizetype(qMin<qint64>(length, s.size()))));
}

// Left and Right: n characters from one end.
template <bool FromRight>
void FnSide(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (AnyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0)
        return sqlite3_result_error(ctx, "Left/Right: negative length", -1);
    const QString s = ArgText(argv[0]);
    // Asking for more characters than there are returns the whole text.
    const qsizetype count = qsizetype(qMin<qint64>(n, s.size()));
    ResultText(ctx, FromRight ? s.right(count) : s.left(count));
}

void FnLen(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (AnyNull(argc, argv))
        return sqlite3_result_null(ctx);
    // Counts UTF-16 units and includes trailing blanks: "ab" with two blanks gives 4 here, while
    // kx.len on the server gives 2.
    sqlite3_result_int64(ctx, ArgText(argv[0]).size());
}

// The number a conversion function reads: numbers as they are, texts when they hold one.
bool ArgNumber(sqlite3_value* v, double* out)
{
    if (IsNumber(v)) {
        *out = sqlite3_value_double(v);
        return true;
    }
    // Unlike JetVal, the whole trimmed text must be a number: "12abc" is refused here, where Val
    // reads 12. An empty text is refused too.
    bool ok = false;
    *out = ArgText(v).trimmed().toDouble(&ok);
    return ok;
}

void ResultWhole(sqlite3_context* ctx, double d)
{
    // The limit lies below the largest 64-bit integer, about 9.22e18, so the conversion cannot
    // overflow. Larger values stay floating point.
    if (std::fabs(d) < 9.0e18)
        sqlite3_result_int64(ctx, qint64(d));
    else
        sqlite3_result_double(ctx, d);
}

// Goes down for negative numbers too: -2.5 becomes -3, where Truncate gives -2.
double Floor(double d) { return std::floor(d); }
double Truncate(double d) { return std::trunc(d); }
// nearbyint follows the current rounding mode, which by default takes halves to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4.
double RoundHalfEven(double d) { return std::nearbyint(d); }

// Int (down), Fix (toward zero), CInt and CLng (half to even): a whole number.
template <double (*Whole)(double)>
void FnWhole(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (AnyNull(argc, argv))
        return sqlite3_result_null(ctx);
    double d = 0;
    // A text that is no number raises an SQL error, so the statement fails instead of going on
    // with 0.
    if (!ArgNumber(argv[0], &d))
        return sqlite3_result_error(ctx, "type mismatch", -1);
    ResultWhole(ctx, Whole(d));
}

void FnCDbl(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (AnyNull(argc, argv))
        return sqlite3_result_null(ctx);
    double d = 0;
    if (!ArgNumber(argv[0], &d))
        return sqlite3_result_error(ctx, "CDbl: type mismatch", -1);
    sqlite3_result_double(ctx, d);
}

QString NumberText(double d)
{
    // Whole numbers below 1e15 are written out digit by digit. From there on the general form
    // applies, and 1e15 becomes "1E+15".
    if (d == std::trunc(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    // 15 digits hide the noise of binary fractions: 0.1 + 0.2 prints as .3. The zero before the
    // point is then dropped: 0.5 gives ".5", -0.25 gives "-.25".
    QString s = QString::number(d, 'g', 15).toUpper();
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    return s;
}

// A number as text with a leading blank where the sign would stand.
void FnStr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (AnyNull(argc, argv))
        return sqlite3_result_null(ctx);
    double d = 0;
    if (!ArgNumber(argv[0], &d))
        return sqlite3_result_error(ctx, "Str: type mismatch", -1);
    const QString s = NumberText(d);
    // 12 becomes a blank and "12", -12 becomes "-12", so both are equally long.
    ResultText(ctx, d < 0 ? s : u' ' + s);
}

// Differs from Str in two ways: a number gets no leading blank, and a text passes unchanged
// without having to hold a number.
void FnCStr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (AnyNull(argc, argv))
        return sqlite3_result_null(ctx);
    if (IsNumber(argv[0]))
        return ResultText(ctx, NumberText(sqlite3_value_double(argv[0])));
    ResultText(ctx, ArgText(argv[0]));
}

void FnUCase(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (AnyNull(argc, argv))
        return sqlite3_result_null(ctx);
    // Qt maps letters beyond ASCII as well, which SQLite's own upper() does not do unless built
    // with ICU. The result may be longer than the text: "ß" becomes "SS".
    ResultText(ctx, ArgText(argv[0]).toUpper());
}

void FnLCase(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (AnyNull(argc, argv))
        return sqlite3_result_null(ctx);
    ResultText(ctx, ArgText(argv[0]).toLower());
}

void FnSpace(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (AnyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const qint64 n = sqlite3_value_int64(argv[0]);
    // Checked before the text is built, so an oversized count costs no memory. 0 is allowed and
    // gives an empty text.
    if (n < 0 || n > 1000000)
        return sqlite3_result_error(ctx, "Space: invalid length", -1);
    ResultText(ctx, QString(qsizetype(n), u' '));
}

// "+" where the texts do not tell whether it adds or joins: two texts are joined, anything
// else is added.
void FnPlus(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (AnyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const int ta = sqlite3_value_type(argv[0]);
    const int tb = sqlite3_value_type(argv[1]);
    // Only the stored types decide: '1' + '2' is '12', while '1' + 2 goes on to the addition and
    // gives 3.
    if (ta == SQLITE_TEXT && tb == SQLITE_TEXT)
        return ResultText(ctx, ArgText(argv[0]) + ArgText(argv[1]));
    if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) {
        qint64 sum = 0;
        // Integers stay integers while the sum fits into 64 bits. On overflow nothing is returned
        // here, and the sum is formed below in floating point.
        if (!__builtin_add_overflow(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]), &sum))
            return sqlite3_result_int64(ctx, sum);
    }
    double a = 0, b = 0;
    if (!ArgNumber(argv[0], &a) || !ArgNumber(argv[1], &b))
        return sqlite3_result_error(ctx, "+: type mismatch", -1);
    sqlite3_result_double(ctx, a + b);
}

using SqlFunction = void (*)(sqlite3_context*, int, sqlite3_value**);

} // namespace

bool KxRegisterFileFunctions(sqlite3* db)
{
    struct Entry
    {
        const char* name;
        int args;
        SqlFunction fn;
    };
    // SQLite picks a function by name and argument count, so "mid" needs one entry for each of its
    // two forms.
    static const Entry entries[] = {
        {"val", 1, FnVal},
        {"mid", 2, FnMid},
        {"mid", 3, FnMid},
        {"kx_left", 2, FnSide<false>},
        {"kx_right", 2, FnSide<true>},
        {"len", 1, FnLen},
        {"int", 1, FnWhole<Floor>},
        {"fix", 1, FnWhole<Truncate>},
        {"cint", 1, FnWhole<RoundHalfEven>},
        {"clng", 1, FnWhole<RoundHalfEven>},
        {"cdbl", 1, FnCDbl},
        {"str", 1, FnStr},
        {"cstr", 1, FnCStr},
        {"ucase", 1, FnUCase},
        {"lcase", 1, FnLCase},
        {"space", 1, FnSpace},
        {"kx_plus", 2, FnPlus},
    };
    bool ok = true;
    for (const Entry& e : entries) {
        // The UTF-16 flag matches the form ArgText and ResultText work in. SQLITE_DETERMINISTIC
        // promises the same result for the same arguments, so a function that depends on time or
        // state must not join this table. The call stands before "&& ok" so that one failure does
        // not keep the others from being registered.
        ok = sqlite3_create_function_v2(db, e.name, e.args, SQLITE_UTF16 | SQLITE_DETERMINISTIC, nullptr, e.fn,
                                        nullptr, nullptr, nullptr)
                == SQLITE_OK
            && ok;
    }
    return ok;
}

// Raise this with every change to KxServerSupportSql: the number ends up in kx.version(), and
// without a new one a server holding the old functions looks the same as an up-to-date one.
int KxServerSupportVersion()
{
    return 2;
}

QString KxServerSupportVersionQuery()
{
    // Reads the function's body from the catalogue instead of calling it: the result is the text
    // "SELECT 2", not a number, and a server without the function gives no row rather than an
    // error.
    return QStringLiteral("SELECT p.prosrc FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                          "WHERE n.nspname = 'kx' AND p.proname = 'version'");
}

// The order matters: the schema comes before its contents, kx.concat_text before the operator
// built on it, and kx.version() last, so that a run stopping earlier has not yet stored the new
// number.
QStringList KxServerSupportSql()
{
    // The statements can be run again on the same server: functions are replaced, and the
    // operator, for which PostgreSQL has no OR REPLACE, is looked up first. Some results to keep:
    // kx.str(12345, 4) gives "****", kx.cint('2.9') gives 2, and kx.charindex takes the text
    // sought first, so its arguments are swapped for strpos.
    return {
        QStringLiteral("CREATE SCHEMA IF NOT EXISTS kx"),
        // Val: the leading number, blanks ignored, 0 when there is none.
        QStringLiteral("CREATE OR REPLACE FUNCTION kx.val(text) RETURNS double precision LANGUAGE sql IMMUTABLE AS "
                       "$f$SELECT coalesce(substring(regexp_replace($1, '[ \\t\\n\\r]', '', 'g') FROM "
                       "'^([+-]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][+-]?[0-9]+)?)')::double precision, 0)$f$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION kx.val(double precision) RETURNS double precision "
                       "LANGUAGE sql IMMUTABLE AS $f$SELECT $1$f$"),
        // The server dialect's Len ignores trailing blanks.
        QStringLiteral("CREATE OR REPLACE FUNCTION kx.len(text) RETURNS integer LANGUAGE sql IMMUTABLE AS "
                       "$f$SELECT length(rtrim($1, ' '))$f$"),
        // Str(number, width 10, decimals 0): right-aligned, stars when it does not fit.
        QStringLiteral("CREATE OR REPLACE FUNCTION kx.str(double precision, integer DEFAULT 10, integer DEFAULT 0) "
                       "RETURNS text LANGUAGE sql IMMUTABLE AS $f$SELECT CASE WHEN length(s) > $2 THEN repeat('*', $2) "
                       "ELSE lpad(s, $2) END FROM (SELECT round($1::numeric, $3)::text AS s) t$f$"),
        // Cast(x As Int) truncates; a blank text is 0.
        QStringLiteral("CREATE OR REPLACE FUNCTION kx.cint(text) RETURNS integer LANGUAGE sql IMMUTABLE AS "
                       "$f$SELECT trunc(coalesce(nullif(btrim($1), ''), '0')::numeric)::integer$f$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION kx.cint(double precision) RETURNS integer LANGUAGE sql IMMUTABLE AS "
                       "$f$SELECT trunc($1)::integer$f$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION kx.cint(numeric) RETURNS integer LANGUAGE sql IMMUTABLE AS "
                       "$f$SELECT trunc($1)::integer$f$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION kx.cint(bigint) RETURNS integer LANGUAGE sql IMMUTABLE AS "
                       "$f$SELECT $1::integer$f$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION kx.cint(integer) RETURNS integer LANGUAGE sql IMMUTABLE AS "
                       "$f$SELECT $1$f$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION kx.cdbl(text) RETURNS double precision LANGUAGE sql IMMUTABLE AS "
                       "$f$SELECT coalesce(nullif(btrim($1), ''), '0')::double precision$f$"),
        // Left and Right of a number take its text, as the server dialect's do.
        QStringLiteral("CREATE OR REPLACE FUNCTION kx.left(text, integer) RETURNS text LANGUAGE sql IMMUTABLE AS "
                       "$f$SELECT left($1, $2)$f$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION kx.left(double precision, integer) RETURNS text LANGUAGE sql "
                       "IMMUTABLE AS $f$SELECT left($1::text, $2)$f$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION kx.right(text, integer) RETURNS text LANGUAGE sql IMMUTABLE AS "
                       "$f$SELECT right($1, $2)$f$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION kx.right(double precision, integer) RETURNS text LANGUAGE sql "
                       "IMMUTABLE AS $f$SELECT right($1::text, $2)$f$"),
        // Round(x, n) of a double as of an exact number, halves away from zero.
        QStringLiteral("CREATE OR REPLACE FUNCTION kx.round(double precision, integer) RETURNS double precision "
                       "LANGUAGE sql IMMUTABLE AS $f$SELECT round($1::numeric, $2)::double precision$f$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION kx.round(numeric, integer) RETURNS numeric "
                       "LANGUAGE sql IMMUTABLE AS $f$SELECT round($1, $2)$f$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION kx.cdbl(double precision) RETURNS double precision "
                       "LANGUAGE sql IMMUTABLE AS $f$SELECT $1$f$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION kx.space(integer) RETURNS text LANGUAGE sql IMMUTABLE AS "
                       "$f$SELECT repeat(' ', $1)$f$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION kx.charindex(text, text) RETURNS integer LANGUAGE sql IMMUTABLE AS "
                       "$f$SELECT strpos($2, $1)$f$"),
        // "+" between two texts joins them.
        QStringLiteral("CREATE OR REPLACE FUNCTION kx.concat_text(text, text) RETURNS text LANGUAGE sql IMMUTABLE AS "
                       "$f$SELECT $1 || $2$f$"),
        QStringLiteral("DO $d$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_operator o JOIN pg_namespace n "
                       "ON n.oid = o.oprnamespace WHERE n.nspname = 'kx' AND o.oprname = '+') THEN "
                       "CREATE OPERATOR kx.+ (LEFTARG = text, RIGHTARG = text, FUNCTION = kx.concat_text); "
                       "END IF; END $d$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION kx.version() RETURNS integer LANGUAGE sql IMMUTABLE AS "
                       "$f$SELECT %1$f$")
            .arg(KxServerSupportVersion()),
    };
}
