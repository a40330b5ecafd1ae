// Feeds arbitrary texts to the calculator: as an expression with comments and passes, to
// the argument splitter and to the parsers of the report-formula calculator. Any crash,
// hang, sanitizer report or stack exhaustion is a fault; every input must end in a result
// or an error number.
//
//   build-fuzz/fuzz/fuzz_calculate -dict=fuzz/calculate.dict fuzz/corpus/calculate

#include "CaculateChild.h"

#include <QPoint>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    CCaculateChild calc;
    calc.m_bStrip = 1;
    calc.m_varList.RemoveAll();
    calc.m_varList.SetVariable(QStringLiteral("#a"), QStringLiteral("1+#a"), 100, QString());
    calc.m_varList.SetVariable(QStringLiteral("#b"), QStringLiteral("#c*2"), 4, QString());
    calc.m_varList.SetVariable(QStringLiteral("#c"), QStringLiteral("iif(#b>1,#b,3)"), 4, QString());
    calc.m_varList.SetVariable(QStringLiteral("#t"), text.left(200), 5, QString());

    QString result;
    int type = 0;
    if (!calc.Calculate(text, result, type)) {
        QString message;
        int position = -1;
        if (calc.GetErrorText(message, &position) == 0)
            __builtin_trap(); // a failure must say why
    }
    calc.m_bPass = 1;
    calc.m_nPass = 1;
    calc.Calculate(text, result, type);
    calc.Calculate(QStringLiteral("#t"), result, type);

    const int count = CCaculate::CountArguments(text);
    for (int i = 0; i <= count && i < 8; ++i) {
        int start = 0;
        int end = 0;
        CCaculate::GetArgument(text, i, &start, &end);
    }

    QString from;
    QString to;
    calc.ParsePeriodRange(text, from, to);
    QPoint first;
    QPoint second;
    CCaculateChild::ParseRange(text, first, second);
    QString name = text;
    QChar direction = u'j';
    QChar balance = u'm';
    QString digits;
    int module = 0;
    int measure = 0;
    CCaculateChild::ParseFigureKind(name, direction, balance, digits, module, measure);
    QString condition = text;
    calc.BuildAuxCondition(condition, {QStringLiteral("K0"), QStringLiteral("K1"), QStringLiteral("K2")});
    CCaculateChild::GetWordAtCaret(text, int(size / 2));
    return 0;
}
