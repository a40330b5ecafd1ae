/*
 * Evaluates a formula straight from its characters, without building a tree. From loosest to
 * tightest the levels are ||, &&, comparisons, joins, sums, products, signs and primaries; each
 * takes its operands from the next tighter level and folds them from left to right. Brackets and
 * arguments run in a fresh parser over a sub-range of the same text, so error offsets stay
 * relative to the whole text. The nested parsers share one calculator, which holds the error and
 * the depth count. A false result means an error is set and must be passed up at once. While
 * m_skip is on, values are meaningless.
 */
#include "KxExprParser.h"

#include "Caculate.h"
#include "KxNumber.h"

#include <cmath>

namespace {

bool IsWordStart(QChar ch)
{
    if (ch.unicode() < 128)
        return ch.isLetter() || ch == u'_';
    // A character beyond the 16-bit range arrives as two surrogates, and neither half counts as a
    // letter by itself, so both are admitted here to keep such a word whole.
    return ch.isLetter() || ch.isSurrogate();
}

// Digits may follow a word start but not open a word: A1 is one word, while 2A reads as the number
// 2 with a left-over A, which EvaluateAll reports as a syntax error.
bool IsWordChar(QChar ch)
{
    if (ch.unicode() < 128)
        return ch.isLetterOrNumber() || ch == u'_';
    return ch.isLetterOrNumber() || ch.isSurrogate();
}

bool IsBlankChar(QChar ch)
{
    // Just these four count as blanks. Another kind of space, such as a non-breaking one, is not
    // skipped and ends in a syntax error.
    return ch == u' ' || ch == u'\t' || ch == u'\r' || ch == u'\n';
}

// A text that holds a number: IsNumberText also admits the beginnings "-" and "." of one.
bool HoldsNumber(const QString& trimmed)
{
    if (trimmed.isEmpty() || !IsNumberText(trimmed))
        return false;
    for (QChar ch : trimmed) {
        if (ch.isDigit())
            return true;
    }
    return false;
}

bool NearlyEqual(double a, double b)
{
    // The tolerance is 1e-9 for values up to 1 in size and grows with larger ones: around 1000000
    // it is 0.001, so 1000000 and 1000000.0005 compare equal. This also absorbs the rounding of
    // sums such as 0.1+0.2 against 0.3.
    const double scale = std::max({1.0, std::fabs(a), std::fabs(b)});
    return std::fabs(a - b) <= 1e-9 * scale;
}

} // namespace

// --- values ----------------------------------------------------------------------------

KxCalcValue KxCalcValue::Number(double value)
{
    KxCalcValue v;
    v.type = KX_TYPE_NUMBER;
    v.number = value;
    v.hasNumber = true;
    // Marks the text as not yet written, which makes Text() format the number on demand. Leaving
    // it true would show an empty text.
    v.hasText = false;
    return v;
}

KxCalcValue KxCalcValue::Of(int type, const QString& text)
{
    KxCalcValue v;
    v.type = type;
    v.text = text;
    return v;
}

QString KxCalcValue::Text() const
{
    if (hasText)
        return text;
    return DoubleToText(number);
}

// Decides whether "+" adds or joins. A value typed as text is not numeric even when it holds
// digits, and neither is a blank untyped value, although ReadNumber accepts both.
bool KxCalcValue::IsNumeric() const
{
    if (type == KX_TYPE_NUMBER)
        return true;
    if (type == KX_TYPE_ANY) {
        return HoldsNumber(text.trimmed());
    }
    return false;
}

bool KxCalcValue::ReadNumber(double& value) const
{
    // The stored double goes first because it has full precision; going through the text would
    // round a computed value.
    if (hasNumber) {
        value = number;
        return true;
    }
    const QString t = text.trimmed();
    // Blank counts as 0 for every type. The test has to come before HoldsNumber, which refuses an
    // empty text.
    if (t.isEmpty()) {
        value = 0;
        return true;
    }
    if (type == KX_TYPE_NUMBER) {
        // A number a hook gave as text; what does not read is 0, as TextToDouble has it.
        value = TextToDouble(t);
        return true;
    }
    if (!HoldsNumber(t))
        return false;
    value = TextToDouble(t);
    return true;
}

// --- argument splitting ----------------------------------------------------------------

QList<KxArgSpan> KxSplitArguments(const QString& text, int from, int to)
{
    QList<KxArgSpan> spans;
    bool blank = true;
    for (int i = from; i < to; ++i) {
        if (!IsBlankChar(text.at(i))) {
            blank = false;
            break;
        }
    }
    // Without this early return, blank brackets would give one empty span and count as one
    // argument.
    if (blank)
        return spans;
    // Both bracket kinds share one depth, and a comma splits at depth 0 outside quotes. For
    // "1,(2,3)" from offset 0 the spans are 0 to 1 and 2 to 7, the ends being exclusive.
    int depth = 0;
    bool quoted = false;
    int start = from;
    for (int i = from; i < to; ++i) {
        const QChar ch = text.at(i);
        if (ch == u'"') {
            // A doubled quote inside a text flips the flag twice, so the state is right again
            // after it.
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (ch == u'(' || ch == u'[') {
            ++depth;
        } else if (ch == u')' || ch == u']') {
            if (depth > 0)
                --depth;
        } else if (ch == u',' && depth == 0) {
            spans.append({start, i});
            start = i + 1;
        }
    }
    // The last argument has no comma after it, so it is added here. Empty spans are kept: "a,,b"
    // has three arguments, and the middle one evaluates to a blank value.
    spans.append({start, to});
    return spans;
}

// --- parser ----------------------------------------------------------------------------

KxExprParser::KxExprParser(CCaculate& calc, const QString& text, int from, int to)
    : m_calc(calc), m_text(text), m_pos(from), m_end(to)
{
}

// Returns false so that a caller can report and leave in one statement. A negative position stands
// for the current reading position.
bool KxExprParser::SetError(int error, const QString& name, int position)
{
    m_calc.SetError(error, name, position < 0 ? m_pos : position);
    return false;
}

bool KxExprParser::Fail(int error)
{
    return SetError(error);
}

// Counts nesting in the calculator, so the limit covers all parsers working for it together. Each
// true result needs one Leave(), on failure paths too; after false, Leave() must not be called,
// because the increment is already undone.
bool KxExprParser::Enter()
{
    if (++m_calc.m_nDepth > CCaculate::kMaxDepth) {
        --m_calc.m_nDepth;
        return SetError(KXCALC_TOO_DEEP);
    }
    return true;
}

void KxExprParser::Leave()
{
    --m_calc.m_nDepth;
}

void KxExprParser::SkipBlanks()
{
    while (m_pos < m_end && IsBlankChar(m_text.at(m_pos)))
        ++m_pos;
}

bool KxExprParser::AtEnd()
{
    SkipBlanks();
    return m_pos >= m_end;
}

// Tests for an operator without consuming it, though blanks before it are skipped. That lets
// callers take m_pos afterwards as the operator's own offset for error reports.
bool KxExprParser::Peek(const char* op)
{
    SkipBlanks();
    int i = m_pos;
    for (const char* p = op; *p; ++p, ++i) {
        if (i >= m_end || m_text.at(i) != QLatin1Char(*p))
            return false;
    }
    return true;
}

bool KxExprParser::Take(const char* op)
{
    if (!Peek(op))
        return false;
    m_pos += int(qstrlen(op));
    return true;
}

// Every sum, product and sign stores its result through here, so an infinity or NaN becomes an
// overflow error instead of spreading. On failure v keeps its old value.
bool KxExprParser::Checked(KxCalcValue& v, double value, int position)
{
    if (!std::isfinite(value))
        return SetError(KXCALC_OVERFLOW, QString(), position);
    v = KxCalcValue::Number(value);
    return true;
}

bool KxExprParser::EvaluateAll(KxCalcValue& value)
{
    // A blank range is a valid expression with a blank result. Omitted arguments rely on this,
    // while ParsePrimary rejects empty brackets before getting here.
    if (AtEnd()) {
        value = KxCalcValue::Untyped();
        return true;
    }
    if (!ParseOr(value))
        return false;
    // The levels stop at the first character they cannot use, so anything left is an error: "2)"
    // reports brackets, "2 3" reports syntax.
    if (!AtEnd()) {
        const QChar ch = m_text.at(m_pos);
        return SetError(ch == u')' || ch == u']' ? KXCALC_BRACKETS : KXCALC_SYNTAX);
    }
    return true;
}

bool KxExprParser::ParseOr(KxCalcValue& v)
{
    return ParseLogical(v, true);
}

bool KxExprParser::ParseAnd(KxCalcValue& v)
{
    return ParseLogical(v, false);
}

// "||" over "&&" operands, or "&&" over comparisons. Once the left side decides (true for
// "||", false for "&&") the right side is read but not evaluated.
bool KxExprParser::ParseLogical(KxCalcValue& v, bool isOr)
{
    auto operand = [this, isOr](KxCalcValue& x) { return isOr ? ParseAnd(x) : ParseCompare(x); };
    if (!operand(v))
        return false;
    const char* op = isOr ? "||" : "&&";
    while (Peek(op)) {
        const int at = m_pos;
        m_pos += 2;
        double a = 0;
        if (!m_skip && !v.ReadNumber(a))
            return SetError(KXCALC_TYPE_MISMATCH, QString(), at);
        // In skip mode a is still 0 and this result means nothing, but m_skip stays on either way.
        const bool decided = isOr ? a != 0 : a == 0;
        const bool wasSkipping = m_skip;
        // The right side must still be read to find where it ends. In "0 && 1/0" the left side
        // decides, the division is passed over before its zero check, and the result is 0.
        // Unclosed brackets there still fail.
        m_skip = wasSkipping || decided;
        KxCalcValue r;
        const bool ok = operand(r);
        // Restored before the outcome is looked at, so that later operands are evaluated again as
        // the surrounding expression requires.
        m_skip = wasSkipping;
        if (!ok)
            return false;
        if (m_skip)
            continue;
        if (decided) {
            // The result is normalised to 1 or 0: "5 || 0" gives 1, not 5. A lone operand without
            // an operator passes through unchanged.
            v = KxCalcValue::Number(isOr ? 1 : 0);
            continue;
        }
        double b = 0;
        if (!r.ReadNumber(b))
            return SetError(KXCALC_TYPE_MISMATCH, QString(), at);
        v = KxCalcValue::Number(b != 0 ? 1 : 0);
    }
    return true;
}

// Comparisons chain from the left on the 1 or 0 of the previous one: "3 > 2 > 1" becomes "1 > 1"
// and gives 0.
bool KxExprParser::ParseCompare(KxCalcValue& v)
{
    if (!ParseJoin(v))
        return false;
    for (;;) {
        // Longest operators first.
        static const char* const ops[] = {"<=", ">=", "<>", "!=", "==", "=", "<", ">"};
        const char* op = nullptr;
        for (const char* candidate : ops) {
            if (Peek(candidate)) {
                op = candidate;
                break;
            }
        }
        if (!op)
            return true;
        const int at = m_pos;
        m_pos += int(qstrlen(op));
        KxCalcValue r;
        if (!ParseJoin(r))
            return false;
        if (m_skip)
            continue;
        int order = 0;
        double a = 0;
        double b = 0;
        // One numeric side is enough if the other can be read as a number. So 10 < "9" compares
        // numbers and gives 0, while "10" < "9" has two texts, compares character by character and
        // gives 1.
        const bool numeric = (v.IsNumeric() && r.ReadNumber(b) && v.ReadNumber(a))
                             || (r.IsNumeric() && v.ReadNumber(a) && r.ReadNumber(b));
        if (numeric)
            order = NearlyEqual(a, b) ? 0 : (a < b ? -1 : 1);
        else
            order = QString::compare(v.Text(), r.Text(), Qt::CaseSensitive);
        bool result = false;
        const QLatin1String o(op);
        if (o == QLatin1String("=") || o == QLatin1String("=="))
            result = order == 0;
        else if (o == QLatin1String("<>") || o == QLatin1String("!="))
            result = order != 0;
        else if (o == QLatin1String("<"))
            result = order < 0;
        else if (o == QLatin1String("<="))
            result = order <= 0;
        else if (o == QLatin1String(">"))
            result = order > 0;
        else
            result = order >= 0;
        Q_UNUSED(at);
        v = KxCalcValue::Number(result ? 1 : 0);
    }
}

// Joins operands around a colon, semicolon or backslash and keeps that character, so A1:B2 becomes
// the text "A1:B2". Sums bind tighter, so each side is calculated before the joining.
bool KxExprParser::ParseJoin(KxCalcValue& v)
{
    if (!ParseSum(v))
        return false;
    for (;;) {
        SkipBlanks();
        if (m_pos >= m_end)
            return true;
        const QChar ch = m_text.at(m_pos);
        if (ch != u':' && ch != u';' && ch != u'\\')
            return true;
        ++m_pos;
        KxCalcValue r;
        if (!ParseSum(r))
            return false;
        if (!m_skip)
            v = KxCalcValue::Text(v.Text() + ch + r.Text());
    }
}

bool KxExprParser::ParseSum(KxCalcValue& v)
{
    if (!ParseProduct(v))
        return false;
    for (;;) {
        SkipBlanks();
        if (m_pos >= m_end)
            return true;
        const QChar ch = m_text.at(m_pos);
        if (ch != u'+' && ch != u'-')
            return true;
        const int at = m_pos;
        ++m_pos;
        KxCalcValue r;
        if (!ParseProduct(r))
            return false;
        if (m_skip)
            continue;
        // Only "+" can join; "-" needs numbers on both sides. With a quoted operand, "5"+1 gives
        // "51" but "5"-1 gives 4.
        if (ch == u'+' && !(v.IsNumeric() && r.IsNumeric())) {
            // A text on either side: "+" joins the texts (char(col())+row() gives "C5").
            v = KxCalcValue::Text(v.Text() + r.Text());
            continue;
        }
        double a = 0;
        double b = 0;
        if (!v.ReadNumber(a) || !r.ReadNumber(b))
            return SetError(KXCALC_TYPE_MISMATCH, QString(), at);
        if (!Checked(v, ch == u'+' ? a + b : a - b, at))
            return false;
    }
}

bool KxExprParser::ParseProduct(KxCalcValue& v)
{
    if (!ParseUnary(v))
        return false;
    for (;;) {
        SkipBlanks();
        if (m_pos >= m_end)
            return true;
        const QChar ch = m_text.at(m_pos);
        if (ch != u'*' && ch != u'/' && ch != u'%')
            return true;
        const int at = m_pos;
        ++m_pos;
        KxCalcValue r;
        if (!ParseUnary(r))
            return false;
        if (m_skip)
            continue;
        double a = 0;
        double b = 0;
        if (!v.ReadNumber(a) || !r.ReadNumber(b))
            return SetError(KXCALC_TYPE_MISMATCH, QString(), at);
        double result = 0;
        if (ch == u'*') {
            result = a * b;
        } else {
            // Checked for both "/" and "%", before the calculation, so that a zero divisor gets
            // its own error rather than an overflow.
            if (b == 0)
                return SetError(KXCALC_DIVIDE_BY_ZERO, QString(), at);
            // The remainder takes the sign of the left operand: -7 % 3 gives -1.
            result = ch == u'/' ? a / b : std::fmod(a, b);
        }
        if (!Checked(v, result, at))
            return false;
    }
}

bool KxExprParser::ParseUnary(KxCalcValue& v)
{
    SkipBlanks();
    if (m_pos < m_end && (m_text.at(m_pos) == u'-' || m_text.at(m_pos) == u'+')) {
        const QChar sign = m_text.at(m_pos);
        const int at = m_pos;
        ++m_pos;
        // Each sign costs one level, which keeps a long run of signs from exhausting the stack.
        if (!Enter())
            return false;
        const bool ok = ParseUnary(v);
        Leave();
        if (!ok)
            return false;
        if (m_skip)
            return true;
        double a = 0;
        if (!v.ReadNumber(a))
            return SetError(KXCALC_TYPE_MISMATCH, QString(), at);
        // A plus sign is not a no-op: it turns a readable text into a number, so +"5"+1 gives 6.
        return Checked(v, sign == u'-' ? -a : a, at);
    }
    return ParsePrimary(v);
}

int KxExprParser::FindClose(int open)
{
    const QChar opener = m_text.at(open);
    const QChar closer = opener == u'(' ? u')' : u']';
    int depth = 0;
    bool quoted = false;
    for (int i = open; i < m_end; ++i) {
        const QChar ch = m_text.at(i);
        if (ch == u'"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (ch == u'(' || ch == u'[') {
            ++depth;
        } else if (ch == u')' || ch == u']') {
            // Both kinds share one depth, and only the bracket that brings it back to 0 is
            // compared with the opener. "(1]" therefore fails at the "]", while an opener without
            // a partner is reported at its own offset.
            if (--depth == 0)
                return ch == closer ? i : (SetError(KXCALC_BRACKETS, QString(), i), -1);
        }
    }
    SetError(quoted ? KXCALC_QUOTES : KXCALC_BRACKETS, QString(), open);
    return -1;
}

bool KxExprParser::ParsePrimary(KxCalcValue& v)
{
    SkipBlanks();
    if (m_pos >= m_end)
        return SetError(KXCALC_SYNTAX);
    const int start = m_pos;
    const QChar ch = m_text.at(m_pos);

    if (ch == u'(') {
        const int close = FindClose(m_pos);
        if (close < 0)
            return false;
        if (!Enter())
            return false;
        KxExprParser inner(m_calc, m_text, m_pos + 1, close);
        // A new parser starts with skipping off, so the state is handed down; otherwise brackets
        // on a side that does not count would be evaluated.
        inner.m_skip = m_skip;
        bool ok = true;
        if (inner.AtEnd())
            ok = inner.SetError(KXCALC_SYNTAX);
        else
            ok = inner.EvaluateAll(v);
        Leave();
        if (!ok)
            return false;
        m_pos = close + 1;
        return true;
    }

    if (ch == u'"') {
        QString text;
        int i = m_pos + 1;
        for (;;) {
            if (i >= m_end)
                return SetError(KXCALC_QUOTES, QString(), start);
            const QChar c = m_text.at(i);
            if (c == u'"') {
                // Two quotes in a row stand for one quote in the text: "a""b" reads as a"b. A
                // single one ends the text.
                if (i + 1 < m_end && m_text.at(i + 1) == u'"') {
                    text += u'"';
                    i += 2;
                    continue;
                }
                break;
            }
            text += c;
            ++i;
        }
        m_pos = i + 1;
        v = KxCalcValue::Text(text);
        return true;
    }

    // Reads digits with at most one point, so .5 and 5. are both accepted. Signs belong to
    // ParseUnary, and there is no exponent form: 1e5 stops after the 1.
    if (ch.isDigit() || (ch == u'.' && m_pos + 1 < m_end && m_text.at(m_pos + 1).isDigit())) {
        int i = m_pos;
        while (i < m_end && m_text.at(i).unicode() < 128 && m_text.at(i).isDigit())
            ++i;
        if (i < m_end && m_text.at(i) == u'.') {
            ++i;
            while (i < m_end && m_text.at(i).unicode() < 128 && m_text.at(i).isDigit())
                ++i;
        }
        const QString literal = m_text.mid(m_pos, i - m_pos);
        m_pos = i;
        if (m_skip)
            return true;
        bool ok = false;
        const double value = literal.toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return SetError(KXCALC_OVERFLOW, QString(), start);
        // Keeps the literal as written beside its value, so joining a text with 1.50 shows "1.50"
        // while arithmetic uses the double.
        v = KxCalcValue::NumberText(literal);
        v.number = value;
        v.hasNumber = true;
        return true;
    }

    if (ch == u'#') {
        int i = m_pos + 1;
        while (i < m_end && IsWordChar(m_text.at(i)))
            ++i;
        const QString name = m_text.mid(m_pos, i - m_pos);
        m_pos = i;
        if (m_skip)
            return true;
        int type = KX_TYPE_NUMBER;
        QString text;
        if (!Enter())
            return false;
        // Cleared first so that an error code found after a failed call comes from this lookup and
        // not from an earlier one.
        m_calc.ClearError();
        const bool ok = m_calc.GetVariableValue(name, type, text);
        Leave();
        if (!ok) {
            // A hook that refuses without saying why still fails with the variable error.
            if (m_calc.GetError() == 0)
                m_calc.SetError(KXCALC_BAD_VARIABLE, name, start);
            else if (m_calc.GetErrorPosition() < 0)
                m_calc.SetError(m_calc.GetError(), m_calc.GetErrorName().isEmpty() ? name : m_calc.GetErrorName(), start);
            return false;
        }
        v.type = (type == KX_TYPE_TEXT || type == KX_TYPE_ANY) ? type : KX_TYPE_NUMBER;
        v.text = text;
        v.hasText = true;
        // The value came as text, so ReadNumber must convert that text rather than use a number
        // left in v.
        v.hasNumber = false;
        return true;
    }

    if (IsWordStart(ch)) {
        int i = m_pos;
        while (i < m_end && IsWordChar(m_text.at(i)))
            ++i;
        const QString word = m_text.mid(m_pos, i - m_pos);
        m_pos = i;
        SkipBlanks();
        if (m_pos < m_end && m_text.at(m_pos) == u'(')
            return ParseCall(word, start, v);
        // A word without an opening bracket stands for itself as text, which is how unquoted names
        // such as A1 become values.
        v = KxCalcValue::Text(word);
        return true;
    }

    if (ch == u')' || ch == u']')
        return SetError(KXCALC_BRACKETS);
    return SetError(KXCALC_SYNTAX);
}

bool KxExprParser::ParseCall(const QString& name, int namePos, KxCalcValue& v)
{
    const int open = m_pos;
    const int close = FindClose(open);
    if (close < 0)
        return false;
    // Moves past the call before anything is evaluated, so in skip mode the whole call is passed
    // over with nothing but its brackets checked.
    m_pos = close + 1;
    if (m_skip)
        return true;
    if (!Enter())
        return false;
    m_calc.ClearError();
    bool known = false;
    bool ok = CallBuiltIn(name, open, close, v, known);
    // Built-in functions take precedence. A name they do not know goes to the calculator's hook
    // with the raw, unevaluated argument text between the brackets.
    if (!known) {
        QString result;
        int type = KX_TYPE_ANY;
        ok = m_calc.CallExtraFunction(name, m_text.mid(open + 1, close - open - 1), result, type);
        if (ok) {
            v = KxCalcValue::Untyped(result);
            v.type = (type == KX_TYPE_NUMBER || type == KX_TYPE_TEXT) ? type : KX_TYPE_ANY;
        }
    }
    Leave();
    if (!ok) {
        // The error names the function unless a nested evaluation named something already.
        if (m_calc.GetError() == 0)
            m_calc.SetError(KXCALC_BAD_FUNCTION, name, namePos);
        else
            m_calc.SetError(m_calc.GetError(),
                            m_calc.GetErrorName().isEmpty() ? name : m_calc.GetErrorName(),
                            m_calc.GetErrorPosition() < 0 ? namePos : m_calc.GetErrorPosition());
        return false;
    }
    // A function may fill in a number without going through Checked, so the finite test is
    // repeated for its result.
    if (v.type == KX_TYPE_NUMBER && v.hasNumber && !std::isfinite(v.number))
        return SetError(KXCALC_OVERFLOW, name, namePos);
    return true;
}

// Evaluates the argument anew on each call, so a function can leave an argument it does not need
// unevaluated, and reading one twice repeats the work. A missing argument is a blank value, not an
// error; CheckCount enforces the counts.
bool KxExprParser::Argument(int n, KxCalcValue& value)
{
    if (n < 0 || n >= m_args.size()) {
        value = KxCalcValue::Untyped();
        return true;
    }
    if (!Enter())
        return false;
    KxExprParser arg(m_calc, m_text, m_args.at(n).start, m_args.at(n).end);
    const bool ok = arg.EvaluateAll(value);
    Leave();
    return ok;
}

// A missing or blank argument reads as 0. A text that holds no number fails with a type mismatch
// at the start of that argument.
bool KxExprParser::ArgumentNumber(int n, double& value)
{
    KxCalcValue v;
    if (!Argument(n, v))
        return false;
    if (!v.ReadNumber(value))
        return SetError(KXCALC_TYPE_MISMATCH, QString(), n < m_args.size() ? m_args.at(n).start : -1);
    return true;
}

bool KxExprParser::ArgumentText(int n, QString& value)
{
    KxCalcValue v;
    if (!Argument(n, v))
        return false;
    value = v.Text();
    return true;
}

bool KxExprParser::CheckCount(int minimum, int maximum)
{
    const int count = ArgumentCount();
    if (count < minimum)
        return SetError(KXCALC_TOO_FEW_ARGUMENTS);
    // A negative maximum means there is no upper limit.
    if (maximum >= 0 && count > maximum)
        return SetError(KXCALC_TOO_MANY_ARGUMENTS);
    return true;
}
