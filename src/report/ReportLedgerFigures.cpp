#include "ReportLedgerFigures.h"

#include "CaculateChild.h"
#include "KxText.h"
#include "LedgerSums.h"
#include "VoucherBook.h"

KxFigureRow CLedgerFigureSource::MakeRow(const CAuxLedgerSum& sum)
{
    KxFigureRow row;
    row.codes[0] = sum.KNO;
    for (int i = 0; i < 5; ++i)
        row.codes[i + 1] = sum.K[i];
    // The sums give the balance up to the period's end; the opening is the balance before it.
    row.opening = sum.balance - sum.periodDebit + sum.periodCredit;
    row.debit = sum.periodDebit;
    row.credit = sum.periodCredit;
    row.yearDebit = sum.yearDebit;
    row.yearCredit = sum.yearCredit;
    return row;
}

bool CLedgerFigureSource::LoadFigureRows(const KxFigureScope& scope, QList<KxFigureRow>& rows, QString* error)
{
    // The application's data file, or another data file of the suite opened read-only by a
    // calculator of its own (the rules a formula's data-file argument follows).
    CCaculateChild calc;
    CKxDatabase* db = calc.SelectDataFile(scope.dataFile) ? calc.GetDatabase() : nullptr;
    if (!db) {
        if (error)
            *error = FormatString("打开数据库%s失败！", scope.dataFile);
        return false;
    }
    CAuxLedgerQuery q;
    q.dates[0] = scope.from;
    q.dates[1] = scope.to;
    QStringList units;
    for (const QString& u : scope.units)
        if (!u.trimmed().isEmpty())
            units << u.trimmed();
    q.units[0] = units.join(QLatin1Char(';'));
    q.codes[5] = scope.accounts.join(QLatin1Char(';'));
    q.includeUnreviewed = false;
    q.groupLevels = scope.auxLevels;
    CLedgerBookContext ctx(db, 1);
    QList<CAuxLedgerSum> sums;
    if (!ctx.SumAuxLedger(q, sums)) {
        if (error)
            *error = QString::fromUtf8("账簿数据无法读取！");
        return false;
    }
    rows.clear();
    for (const CAuxLedgerSum& s : sums)
        if (s.kind == scope.measure)
            rows << MakeRow(s);
    return true;
}

void InstallLedgerFigureSource()
{
    static CLedgerFigureSource source;
    SetKxReportFigureSource(&source);
}
