/*
 * Evaluates an expression to a result text and a type, and reports failure as a number with an
 * optional name, message and position. Calculate clears the old state, strips comments and a
 * leading order number when m_bStrip is set, and gives the remaining text to KxExprParser together
 * with this object. Variables and extra functions fail here unless a subclass supplies them.
 * Nested expressions run in a fresh object of the same class, so the outer comment and order
 * survive, and an error in the copy is carried back.
 */
#include "Caculate.h"

#include "KxExprParser.h"
#include "KxNumber.h"

#include <typeinfo>

namespace {

struct KxCalcErrorText
{
    int error;
    const char* text;
};

// Every error number the calculators set, with its text.
const KxCalcErrorText kCalcErrorTexts[] = {
    {KXCALC_SYNTAX, "表达式语法错误！"},
    {KXCALC_BRACKETS, "括号不配对！"},
    {KXCALC_DIVIDE_BY_ZERO, "除数为零！"},
    {KXCALC_OVERFLOW, "数值溢出！"},
    {KXCALC_TOO_DEEP, "表达式嵌套太深！"},
    {KXCALC_BAD_VARIABLE, "变量名出错！"},
    {KXCALC_BAD_FUNCTION, "函数名出错！"},
    {KXCALC_VARIABLE_LOOP, "变量循环引用！"},
    {KXCALC_NO_COPY, "计算器不能复制！"},
    {KXCALC_BAD_ARGUMENT, "函数参数出错！"},
    {KXCALC_TOO_FEW_ARGUMENTS, "函数参数数目过少！"},
    {KXCALC_TOO_MANY_ARGUMENTS, "函数参数数目过多！"},
    {KXCALC_QUOTES, "引号不配对！"},
    {KXCALC_TYPE_MISMATCH, "数据类型不匹配！"},
    {KXCALC_BAD_RANGE, "报表区域参数出错！"},
    {KXCALC_NO_DEFAULT_REPORT, "未设置默认报表！"},
    {KXCALC_REPORT_NOT_LOADED, "报表读取失败！"},
    {KXCALC_TOO_MANY_FILES, "文件名参数不能多于两个文件！"},
    {KXCALC_OPEN_DATABASE, "打开数据库失败！"},
    {KXCALC_BAD_PERIOD, "期间参数出错！"},
    {KXCALC_AUX_LEVELS, "辅助科目级次太多"},
    {KXCALC_BAD_DEFAULT_REPORT, "默认报表变量出错！"},
    {KXCALC_BAD_UNIT, "单位变量出错！"},
    {KXCALC_DEFAULT_REPORT_NOT_LOADED, "默认报表读取失败！"},
    {KXCALC_REFUSED, "没有取数的权限！"},
};

// Scans for double quotes: whether `text[i]` toggles the quoted state.
bool IsQuote(const QString& text, int i)
{
    // A doubled quote inside a string toggles twice, so the quoted state is the same after it.
    return text.at(i) == u'"';
}

} // namespace

CCaculate::CCaculate() = default;
CCaculate::~CCaculate() = default;

QString CCaculate::ErrorMessage(int error)
{
    // A number without an entry gives an empty string; GetErrorText then clears its text but still
    // returns the number.
    for (const KxCalcErrorText& entry : kCalcErrorTexts) {
        if (entry.error == error)
            return QString::fromUtf8(entry.text);
    }
    return QString();
}

void CCaculate::SetError(int error, const QString& name, int position)
{
    // Naming or placing the same error again keeps a message given for it.
    if (error != m_nError)
        m_strErrorMessage.clear();
    m_nError = error;
    m_strErrorName = name;
    m_nErrorPos = position;
}

void CCaculate::SetErrorMessage(int error, const QString& message, const QString& name)
{
    // Unlike SetError, this sets the message outright. A later SetError with the same number keeps
    // it, and one with another number drops it.
    m_nError = error;
    m_strErrorName = name;
    m_strErrorMessage = message;
    m_nErrorPos = -1;
}

void CCaculate::ClearError()
{
    m_nError = 0;
    m_nErrorPos = -1;
    m_strErrorName.clear();
    m_strErrorMessage.clear();
}

int CCaculate::GetErrorText(QString& text, int* position) const
{
    // A message given for this error wins over the table. With the name X and KXCALC_BAD_VARIABLE
    // the text becomes "X：变量名出错！".
    const QString message = m_strErrorMessage.isEmpty() ? ErrorMessage(m_nError) : m_strErrorMessage;
    if (message.isEmpty())
        text.clear();
    else if (m_strErrorName.isEmpty())
        text = message;
    else
        text = m_strErrorName + QStringLiteral("：") + message;
    if (position)
        *position = m_nErrorPos;
    return m_nError;
}

bool CCaculate::GetVariableValue(const QString& name, int& type, QString& text)
{
    Q_UNUSED(type);
    text.clear();
    // No variable is known at this level, so every name is an error until a subclass overrides the
    // lookup.
    SetError(KXCALC_BAD_VARIABLE, name);
    return false;
}

bool CCaculate::CallExtraFunction(const QString& name, const QString& arguments, QString& result, int& type)
{
    Q_UNUSED(arguments);
    Q_UNUSED(type);
    result.clear();
    SetError(KXCALC_BAD_FUNCTION, name);
    return false;
}

void CCaculate::CopyContextTo(CCaculate& other) const
{
    // Nothing is handed over at this level. A subclass whose variables or functions depend on its
    // own fields has to copy them here, or nested expressions run without them.
    Q_UNUSED(other);
}

void CCaculate::CopyErrorFrom(const CCaculate& other)
{
    m_nError = other.m_nError;
    m_strErrorName = other.m_strErrorName;
    m_strErrorMessage = other.m_strErrorMessage;
    // A position in the copy's text means nothing in this one's.
    m_nErrorPos = -1;
}

std::unique_ptr<CCaculate> CCaculate::CreateEmpty() const
{
    // A subclass has to return its own class here, or CalculateInCopy refuses with KXCALC_NO_COPY.
    return std::make_unique<CCaculate>();
}

// --- evaluation ------------------------------------------------------------------------

bool CCaculate::Calculate(const QString& expression, QString& result, int& type)
{
    result.clear();
    type = KX_TYPE_ANY;
    m_strComment.clear();
    m_nOrder = 0;
    ClearError();
    // An empty expression is a success with an empty result and KX_TYPE_ANY, not a syntax error.
    if (expression.isEmpty())
        return true;

    QString text = expression;
    if (m_bStrip) {
        if (!StripLineComment(text) || !StripBlockComments(text, false) || !StripBlockComments(text, true))
            return false;
        m_nOrder = TakeOrderPrefix(text);
        // An expression of another order is skipped as a success with an empty result. One without
        // a prefix has order 0, so it runs only when m_nPass is 0.
        if (m_bPass && m_nOrder != m_nPass)
            return true;
    }

    KxCalcValue value;
    KxExprParser parser(*this, text, 0, int(text.size()));
    if (!parser.EvaluateAll(value)) {
        // A more exact error set during parsing is kept; syntax is the fallback.
        if (m_nError == 0)
            SetError(KXCALC_SYNTAX);
        return false;
    }
    result = value.Text();
    type = value.type;
    return true;
}

bool CCaculate::CalculateNumber(const QString& expression, double& value)
{
    value = 0;
    QString result;
    int type = KX_TYPE_ANY;
    if (!Calculate(expression, result, type))
        return false;
    // The type decides, not the look of the text: a string that happens to read as a number is
    // refused, and value stays 0.
    if (type != KX_TYPE_NUMBER) {
        SetError(KXCALC_TYPE_MISMATCH);
        return false;
    }
    value = TextToDouble(result.trimmed());
    return true;
}

bool CCaculate::StripLineComment(QString& text)
{
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        if (IsQuote(text, i)) {
            quoted = !quoted;
        } else if (!quoted && text.at(i) == u'/' && i + 1 < text.size() && text.at(i + 1) == u'/') {
            // Everything after the slashes goes, further lines included, and quotes beyond the cut
            // are not checked.
            text.truncate(i);
            return true;
        }
    }
    if (quoted) {
        SetError(KXCALC_QUOTES);
        return false;
    }
    return true;
}

bool CCaculate::StripBlockComments(QString& text, bool braces)
{
    const QString open = braces ? QStringLiteral("{") : QStringLiteral("/*");
    const QString close = braces ? QStringLiteral("}") : QStringLiteral("*/");
    QString out;
    out.reserve(text.size());
    bool quoted = false;
    int i = 0;
    while (i < text.size()) {
        if (IsQuote(text, i)) {
            quoted = !quoted;
            out += text.at(i++);
            continue;
        }
        if (!quoted && QStringView(text).mid(i).startsWith(open)) {
            const int from = i + int(open.size());
            int to = int(text.indexOf(close, from));
            // An unclosed comment runs to the end of the text.
            const int bodyEnd = to < 0 ? int(text.size()) : to;
            // Only brace comments are kept, and the last one wins: "A{note}+1" leaves "A+1" in the
            // text and "note" in m_strComment.
            if (braces)
                m_strComment = text.mid(from, bodyEnd - from);
            i = to < 0 ? int(text.size()) : to + int(close.size());
            continue;
        }
        out += text.at(i++);
    }
    if (quoted) {
        SetError(KXCALC_QUOTES);
        return false;
    }
    // Replaced only on success, so unpaired quotes leave the caller's text as it was.
    text = out;
    return true;
}

int CCaculate::TakeOrderPrefix(QString& text)
{
    int i = 0;
    while (i < text.size() && (text.at(i) == u' ' || text.at(i) == u'\t' || text.at(i) == u'\r' || text.at(i) == u'\n'))
        ++i;
    int digits = 0;
    // Up to three digits are counted so that a longer number can be told apart: "12:A+1" returns
    // 12 and leaves "A+1", while "123:A" returns 0 and stays whole. The range test is needed
    // because isDigit also accepts digits of other scripts.
    while (i + digits < text.size() && digits < 3 && text.at(i + digits).unicode() < 128 && text.at(i + digits).isDigit())
        ++digits;
    if (digits < 1 || digits > 2 || i + digits >= text.size() || text.at(i + digits) != u':')
        return 0;
    const int order = text.mid(i, digits).toInt();
    text.remove(0, i + digits + 1);
    return order;
}

// --- arguments -------------------------------------------------------------------------

int CCaculate::CountArguments(const QString& arguments)
{
    return int(KxSplitArguments(arguments, 0, int(arguments.size())).size());
}

QString CCaculate::GetArgument(const QString& arguments, int n, int* start, int* end)
{
    const QList<KxArgSpan> spans = KxSplitArguments(arguments, 0, int(arguments.size()));
    // Arguments count from 0. One that does not exist gives an empty string and positions of -1,
    // which tells it apart from an argument that is merely empty.
    if (n < 0 || n >= spans.size()) {
        if (start)
            *start = -1;
        if (end)
            *end = -1;
        return QString();
    }
    if (start)
        *start = spans.at(n).start;
    if (end)
        *end = spans.at(n).end;
    return arguments.mid(spans.at(n).start, spans.at(n).end - spans.at(n).start);
}

bool CCaculate::CheckArgumentCount(const QString& arguments, int minimum, int maximum)
{
    const int count = CountArguments(arguments);
    if (count < minimum) {
        SetError(KXCALC_TOO_FEW_ARGUMENTS);
        return false;
    }
    // A negative maximum means no upper limit.
    if (maximum >= 0 && count > maximum) {
        SetError(KXCALC_TOO_MANY_ARGUMENTS);
        return false;
    }
    return true;
}

bool CCaculate::CheckArgumentCountIs(const QString& arguments, int count)
{
    return CheckArgumentCount(arguments, count, count);
}

bool CCaculate::CalculateInCopy(const QString& expression, QString& result, int& type)
{
    result.clear();
    std::unique_ptr<CCaculate> copy = CreateEmpty();
    // A subclass without KX_CACULATE_CLASS would evaluate nested expressions without its
    // variables and functions; refuse rather than give a wrong value.
    if (!copy || typeid(*copy) != typeid(*this)) {
        SetError(KXCALC_NO_COPY);
        return false;
    }
    CopyContextTo(*copy);
    copy->m_nDepth = m_nDepth + 1;
    // The copy inherits the names being evaluated, so a loop is noticed however many copies deep
    // it closes.
    copy->m_activeVariables = m_activeVariables;
    if (copy->m_nDepth > kMaxDepth) {
        SetError(KXCALC_TOO_DEEP);
        return false;
    }
    if (!copy->Calculate(expression, result, type)) {
        CopyErrorFrom(*copy);
        return false;
    }
    return true;
}

bool CCaculate::EvaluateArgument(const QString& arguments, int n, QString& result, int* type)
{
    int t = KX_TYPE_ANY;
    // A missing argument arrives as an empty string, which Calculate accepts, so callers that need
    // it have to check the count first.
    const bool ok = CalculateInCopy(GetArgument(arguments, n), result, t);
    if (type)
        *type = t;
    return ok;
}

bool CCaculate::CalculateVariableInCopy(const QString& name, const QString& expression, QString& result, int& type)
{
    // If A is defined as B+1 and B as A, the list holds A and B when A is asked for again, and the
    // evaluation stops here instead of nesting up to the depth limit.
    if (m_activeVariables.contains(name)) {
        SetError(KXCALC_VARIABLE_LOOP, name);
        return false;
    }
    m_activeVariables.append(name);
    const bool ok = CalculateInCopy(expression, result, type);
    // Taken off on failure too; a name left behind would make its next, separate use look like a
    // loop.
    m_activeVariables.removeLast();
    // A name set deeper down is kept, so the message points at the innermost culprit.
    if (!ok && m_strErrorName.isEmpty())
        m_strErrorName = name;
    return ok;
}
