#pragma once
// Transfer templates (AUTDIR headers, AUTCER lines) and carry-over flags (CWBZ) of the
// double-entry ledger, as the engine's template and flag operations read and write them.

#include <QString>

#include <functional>

// One AUTDIR row.
class CTransferTemplate
{
public:
    CTransferTemplate() { Clear(); }
    void Clear();

    int N = 1;
    QString NA;
    int bz = 0;      // carry-over flag of the vouchers it makes
    int lb = 0;      // 0 balance carry-over, 1 fixed pattern, 2 formula
    int usetime = 0; // 0 any time, 1 month end, 2 year end
    int ph = 0;      // basis of a balance carry-over
    QString cls;     // voucher category of the vouchers it makes
};

// One AUTCER row of a template.
class CTransferTemplateLine
{
public:
    CTransferTemplateLine() { Clear(); }
    void Clear();

    int RN = 1;
    QString MRY;
    QString KNO; // balance carry-over: transfer-out patterns "code\aux..;code.."; else one account text
    QString MNO; // transfer-in account text
    int F = 1;
    QString FML[3]; // amount, quantity, foreign amount
};

// One CWBZ row.
class CCarryOverFlag
{
public:
    CCarryOverFlag() { Clear(); }
    void Clear();

    int RN = 0;
    QString NA;
    QString NT;
};

QString GetTemplateKindText(int kind);
QString GetTemplateTimeText(int timing);
QString GetTemplateBasisText(int basis);
// Failure points of the year-end carry-forward, for the fault tests: called at each step with
// its name ("copy:<table>", "row", "old") and a running count; FALSE makes that step fail.
using KxCarryForwardFaultHook = std::function<bool(const QString& step, int count)>;
KxCarryForwardFaultHook SetCarryForwardFaultHook(KxCarryForwardFaultHook hook);
