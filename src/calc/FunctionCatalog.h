#pragma once
// The catalogue of formula functions the function wizard offers: branches of functions, each
// function with its caption, its help and the kinds of its arguments; an argument kind has a
// caption, a help text and, when a module can pick its value, the module number and the flag
// that module's picker takes.
//
// Argument kinds: 1 number, 2 text, 3 condition, 4 date (YYYYMMDD), 5 decimals, 6 length,
// 7 period (module 1, flag 2), 8 data file, 9 bracket starts and values, 10 account and auxiliary codes
// (module 1, flag 0), 11 cash-flow items (module 1, flag 1), 12 report area, 13 report path,
// 14 levels, 15 column number, 16 condition of a group function, 17 month code, 52 accounting
// units (module 1, flag 3), 66 inventory object (module 7, flag 0), 67 inventory objects (module 7, flag 1),
// 68 payroll object (module 6, argument 0), 69 payroll items (module 6, argument 1), 70 asset
// classification (module 21, flag 0), 71 asset classifications (module 21, flag 1).

#include <QList>
#include <QString>

struct KxFormulaArgKind
{
    int nKind = 0;
    QString strCaption;
    QString strHelp;
    // The module whose picker chooses a value (0: none) and the flag it is given.
    int nModule = 0;
    int nFlag = 0;
};

struct KxFormulaFunction
{
    QString strName;
    QString strCaption;
    QString strHelp;
    QList<int> args;
};

struct KxFormulaBranch
{
    QString strCaption;
    QList<KxFormulaFunction> functions;
};

class CFunctionCatalog
{
public:
    // The context in which a formula is written: 4 the whole-column value of a form, which
    // leaves out the account-book branches.
    static constexpr int kColumnContext = 4;

    // The branches offered in `context`.
    static QList<KxFormulaBranch> Branches(int context);
    // The argument kind `kind`; null when there is none.
    static const KxFormulaArgKind* FindArgKind(int kind);
    // The function of that name (without regard to case); null when there is none.
    static const KxFormulaFunction* FindFunction(const QString& name, int context = 0);
    // "name(a,b)": the call with its argument texts, trailing empty ones left out.
    static QString BuildCall(const QString& name, const QStringList& arguments);
};
