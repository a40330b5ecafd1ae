#pragma once
// The expression calculator every formula of the suite runs through: column formulas of
// forms, fetch and audit formulas of reports, payroll items, voucher templates and the
// calculator dialogs. A subclass adds variables and functions through the virtual hooks
// and passes its context on to the fresh copies that evaluate nested expressions.
//
// Grammar (blanks, tabs and line ends between tokens are ignored):
//
//   expression := and { "||" and }
//   and        := compare { "&&" compare }
//   compare    := join { ("=" | "==" | "<>" | "!=" | "<" | "<=" | ">" | ">=") join }
//   join       := sum { (":" | ";" | "\") sum }          texts joined with the operator itself
//   sum        := product { ("+" | "-") product }        "+" joins texts when either side is a text
//   product    := unary { ("*" | "/" | "%") unary }
//   unary      := ("-" | "+") unary | primary
//   primary    := number | text | variable | word | call | "(" expression ")"
//   number     := digits [ "." digits ] | "." digits      keeps its text as written ("007")
//   text       := '"' { character other than '"' | '""' } '"'
//   variable   := "#" { letter | digit | "_" }           asked of GetVariableValue
//   word       := letter { letter | digit | "_" }        a text of itself (codes, cells: A1)
//   call       := word "(" [ argument { "," argument } ] ")"
//
// Letters include every non-ASCII character, so Chinese names are words. Commas inside
// quotes, round and square brackets do not separate arguments. The join operators let
// period ranges, cell ranges and code lists be written without quotes: 1:3, A1:B2,
// 0101;0102. A function the calculator does not know goes to CallExtraFunction with the
// text between its brackets; the built-in ones are listed in FunctionNames().
//
// Values are texts with a type: 4 a number, 5 a text, 100 untyped (nothing evaluated, or a
// function that does not say). Arithmetic reads a text that holds a number (a blank text
// reads as 0) and fails with -14 on any other; comparisons are numeric when one side is a
// number and the other reads as one, else they compare the texts exactly. A computed number
// is written with up to six decimals; true is 1, false 0.

#include <QString>
#include <QStringList>

#include <memory>

// Result and variable types.
constexpr int KX_TYPE_NUMBER = 4;
constexpr int KX_TYPE_TEXT = 5;
constexpr int KX_TYPE_ANY = 100;

// Error numbers of the calculator; CCaculate::ErrorMessage gives their texts.
enum KxCalcError : int {
    KXCALC_OK = 0,
    KXCALC_SYNTAX = -1,
    KXCALC_BRACKETS = -2,
    KXCALC_DIVIDE_BY_ZERO = -3,
    KXCALC_OVERFLOW = -4,
    KXCALC_TOO_DEEP = -5,
    KXCALC_BAD_VARIABLE = -6,
    KXCALC_BAD_FUNCTION = -7,
    KXCALC_VARIABLE_LOOP = -8,
    KXCALC_NO_COPY = -9,
    KXCALC_BAD_ARGUMENT = -10,
    KXCALC_TOO_FEW_ARGUMENTS = -11,
    KXCALC_TOO_MANY_ARGUMENTS = -12,
    KXCALC_QUOTES = -13,
    KXCALC_TYPE_MISMATCH = -14,
    KXCALC_BAD_RANGE = -200,
    KXCALC_NO_DEFAULT_REPORT = -201,
    KXCALC_REPORT_NOT_LOADED = -202,
    KXCALC_TOO_MANY_FILES = -203,
    KXCALC_OPEN_DATABASE = -206,
    KXCALC_BAD_PERIOD = -207,
    KXCALC_AUX_LEVELS = -208,
    KXCALC_BAD_DEFAULT_REPORT = -211,
    KXCALC_BAD_UNIT = -212,
    KXCALC_DEFAULT_REPORT_NOT_LOADED = -213,
    // A module refused to give the figure to this operator (its text names the right); the
    // report shows the text in the cell.
    KXCALC_REFUSED = -220,
};

class KxExprParser;

class CCaculate
{
public:
    CCaculate();
    virtual ~CCaculate();
    CCaculate(const CCaculate&) = delete;
    CCaculate& operator=(const CCaculate&) = delete;

    // Evaluates `expression` into `result` and its `type`. Empties the result first; FALSE
    // with the error kept in the calculator. With m_bStrip set, comments are removed and the
    // pass prefix ("2:") is taken into m_nOrder; with m_bPass also set, an expression of
    // another pass than m_nPass is not evaluated and gives TRUE with an empty, untyped result.
    bool Calculate(const QString& expression, QString& result, int& type);
    // Evaluates `expression` as a number; FALSE when it fails or gives another type (-14).
    bool CalculateNumber(const QString& expression, double& value);

    // Comment and pass prefix handling of the decoration flag.
    bool StripLineComment(QString& text);
    bool StripBlockComments(QString& text, bool braces);
    static int TakeOrderPrefix(QString& text);

    // Arguments of a function: the text between its brackets, split at top-level commas.
    static int CountArguments(const QString& arguments);
    // Argument n (from 0), with its start and end offsets in `arguments`; empty past the end.
    static QString GetArgument(const QString& arguments, int n, int* start = nullptr, int* end = nullptr);
    bool CheckArgumentCount(const QString& arguments, int minimum, int maximum);
    bool CheckArgumentCountIs(const QString& arguments, int count);
    // Evaluates in a fresh calculator of this one's class that received CopyContextTo;
    // on failure this calculator takes the copy's error.
    bool CalculateInCopy(const QString& expression, QString& result, int& type);
    bool EvaluateArgument(const QString& arguments, int n, QString& result, int* type = nullptr);

    // The last error: number (0 none), the name it concerns, its offset in the expression.
    int GetError() const { return m_nError; }
    const QString& GetErrorName() const { return m_strErrorName; }
    int GetErrorPosition() const { return m_nErrorPos; }
    void SetError(int error, const QString& name = QString(), int position = -1);
    // An error whose text is given here instead of the table's.
    void SetErrorMessage(int error, const QString& message, const QString& name = QString());
    void ClearError();
    // The text of an error number; empty for a number without one.
    static QString ErrorMessage(int error);
    // The names of the built-in functions, for the function wizard and the tests.
    static QStringList FunctionNames();
    // Deeper nesting than this (brackets, signs, calls, copies) fails with -5, so that no
    // input can run the stack out.
    static constexpr int kMaxDepth = 100;

    // Hooks, in this order.
    // The error number, its message ("name：" before the text when there is a name) and its
    // offset in the expression.
    virtual int GetErrorText(QString& text, int* position = nullptr) const;
    // Asked for every token that begins with "#"; TRUE with the value's type (4 or 5) and
    // text. The base knows no variable (-6).
    virtual bool GetVariableValue(const QString& name, int& type, QString& text);
    // Asked for every function the base does not know; the base fails with -7.
    virtual bool CallExtraFunction(const QString& name, const QString& arguments, QString& result, int& type);
    // Gives a fresh calculator of the same class what nested evaluations need.
    virtual void CopyContextTo(CCaculate& other) const;
    virtual void CopyErrorFrom(const CCaculate& other);
    virtual bool IsReady() { return true; }

    // Decoration flag, pass-selection flag, current pass, pass of the last expression and
    // the description ("{...}") of the last expression.
    int m_bStrip = 0;
    int m_bPass = 0;
    int m_nPass = 0;
    int m_nOrder = 0;
    QString m_strComment;

protected:
    // A new calculator of the same class; every subclass declares it with KX_CACULATE_CLASS.
    virtual std::unique_ptr<CCaculate> CreateEmpty() const;
    // Evaluates the expression of variable `name` in a copy; refuses a variable that is
    // already being evaluated further up (-8).
    bool CalculateVariableInCopy(const QString& name, const QString& expression, QString& result, int& type);

private:
    friend class KxExprParser;
    int m_nError = 0;
    int m_nErrorPos = -1;
    QString m_strErrorName;
    QString m_strErrorMessage;
    // Nesting of the evaluation, carried into copies, so that no input can exhaust the stack.
    int m_nDepth = 0;
    // Variables being evaluated further up the chain of copies.
    QStringList m_activeVariables;
};

// In the class body of every calculator subclass, so that nested evaluations run in a
// calculator of the same class.
#define KX_CACULATE_CLASS(Class)                                                               \
protected:                                                                                     \
    std::unique_ptr<CCaculate> CreateEmpty() const override { return std::make_unique<Class>(); } \
                                                                                               \
private:
