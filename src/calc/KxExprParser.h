#pragma once
// The evaluator behind CCaculate: a recursive-descent parser that evaluates as it reads.
// Internal to the calculator library; CCaculate.h documents the grammar.

#include <QList>
#include <QString>

class CCaculate;

// One value: a text with its type; a number also keeps its value, and its text is written
// only when somebody asks for it, so that chained arithmetic loses no precision.
struct KxCalcValue
{
    int type = 100;
    QString text;
    double number = 0;
    bool hasNumber = false;
    bool hasText = true;

    static KxCalcValue Number(double value);
    // A value of `type` given as text.
    static KxCalcValue Of(int type, const QString& text);
    static KxCalcValue NumberText(const QString& text) { return Of(4, text); }
    static KxCalcValue Text(const QString& text) { return Of(5, text); }
    static KxCalcValue Untyped(const QString& text = QString()) { return Of(100, text); }

    // The text as a result shows it (a computed number with up to six decimals).
    QString Text() const;
    // A number, or untyped with a text that holds a number.
    bool IsNumeric() const;
    // Reads as a number: a number, or a text that holds a number or is blank (0).
    bool ReadNumber(double& value) const;
};

// Offsets of the top-level arguments of a function's argument text: commas inside quotes,
// round and square brackets do not separate. A blank text has no argument.
struct KxArgSpan
{
    int start;
    int end;
};
QList<KxArgSpan> KxSplitArguments(const QString& text, int from, int to);

class KxExprParser
{
public:
    // Evaluates text[from, to) for `calc`.
    KxExprParser(CCaculate& calc, const QString& text, int from, int to);

    // The whole range as one expression; false with the calculator's error set.
    bool EvaluateAll(KxCalcValue& value);

    // For the built-in functions: their arguments and helpers that read them.
    int ArgumentCount() const { return int(m_args.size()); }
    bool Argument(int n, KxCalcValue& value);
    bool ArgumentNumber(int n, double& value);
    bool ArgumentText(int n, QString& value);
    bool CheckCount(int minimum, int maximum);
    bool Fail(int error);
    CCaculate& Calc() { return m_calc; }

private:
    bool ParseOr(KxCalcValue& v);
    bool ParseAnd(KxCalcValue& v);
    bool ParseLogical(KxCalcValue& v, bool isOr);
    bool ParseCompare(KxCalcValue& v);
    bool ParseJoin(KxCalcValue& v);
    bool ParseSum(KxCalcValue& v);
    bool ParseProduct(KxCalcValue& v);
    bool ParseUnary(KxCalcValue& v);
    bool ParsePrimary(KxCalcValue& v);
    bool ParseCall(const QString& name, int namePos, KxCalcValue& v);
    bool CallBuiltIn(const QString& name, int open, int close, KxCalcValue& v, bool& known);

    void SkipBlanks();
    bool AtEnd();
    bool Peek(const char* op);
    bool Take(const char* op);
    bool Enter();
    void Leave();
    bool SetError(int error, const QString& name = QString(), int position = -1);
    bool Checked(KxCalcValue& v, double value, int position);
    // The offset of the bracket that closes the one at `open`, or -1 with the error set.
    int FindClose(int open);

    CCaculate& m_calc;
    const QString& m_text;
    int m_pos;
    int m_end;
    // Reading only, to pass over the side of "&&" or "||" that does not count.
    bool m_skip = false;
    QList<KxArgSpan> m_args;
};
