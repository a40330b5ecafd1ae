// Opening balances: the opening rows of partners (one per sign, unit and code, the balance
// with its sign reversed in WLK) and of items (per unit, warehouse, item and batch, expiry or
// identity number), read for the lists and dialogs and replaced in one transaction.

#include "StockDocEngine.h"

#include "AccountingPeriods.h"
#include "ChCodeTables.h"
#include "ChDataType.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxTabArray.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"
#include "ToZwLink.h"

#include <memory>

namespace {

QString OpeningText(const char* text) { return QString::fromUtf8(text); }

bool Refuse(QString& message, const QString& text)
{
    message = text;
    return false;
}

bool MayEnterOpeningBalances(const char* right, QString& message)
{
    if (HasModuleRight(7, QString::fromLatin1(right)))
        return true;
    return Refuse(message, OpeningText("你没有录入年初余额的权限！"));
}

// Opening values change only in a leaf unit while no month of the year is closed.
bool OpeningValuesOpen(const QString& unit) { return CheckLeafUnit(unit, nullptr) && GetAppEnvironment().m_nMM < 1; }

// An opening row of the current year made by the current operator; FALSE when the year's
// first day could not be read.
bool MakeOpeningRow(CKxDatabase* db, const QString& unit, CStockDocEngine& row)
{
    row.Reset();
    row.YW = -1;
    row.F = 1;
    CAccountingPeriods periods(db, 7);
    row.T = periods.GetMonthDate(-1, 1, 0).trimmed();
    row.TT = QString::number(GetAppEnvironment().m_nPY) + QStringLiteral("01");
    const QString op = KxContext().GetOperatorCode();
    for (QString& o : row.OPR)
        o = op;
    row.MRY = OpeningText("    年初余额");
    row.HDO = unit;
    return row.T.size() == 8;
}

// The opening rows of partners of one side: the unit with its sub-units, `code` as a prefix.
QString CustomerOpeningFilter(CKxDatabase* db, const QString& unit, const QString& code)
{
    QString where = QStringLiteral("Where DOCASE<>'4' And F=? And FNO<>'' And YW=''");
    if (!unit.isEmpty())
        where += AppendUnitTreeCondition(2, &unit);
    if (!code.isEmpty())
        where += QStringLiteral(" And FNO Like ") + KxLikePrefix(code, db);
    return where;
}

} // namespace

// ----- Partners -----------------------------------------------------------------------------------------

double CStockDocEngine::GetCustomerOpeningBalance(CKxDatabase* db, int sign, const QString& unit,
                                                  const QString& code, bool* ok)
{
    return db->QueryDoubleAndCount(QStringLiteral("-Sum(WLK) From ") + GetStockDocTableName(0, false) + u' '
                                       + CustomerOpeningFilter(db, unit, code),
                                   QString(), {sign}, nullptr, ok);
}

int CStockDocEngine::FillCustomerOpeningBalances(CKxDatabase* db, int sign, const QString& unit,
                                                 const QString& prefix, CKxTabArray& rows)
{
    if (rows.size() > 1) {
        const std::unique_ptr<CKxTab> total(rows[0].CreateObject());
        total->CodeValue() = prefix;
        total->NameValue() = OpeningText("合计");
        rows.Add(*total);
    }
    QList<double> sums(rows.size(), 0.0);
    QStringList columns[2];
    bool ok = true;
    db->QueryStringColumns(QStringLiteral("Select -Sum(WLK),rtrim(FNO) From ") + GetStockDocTableName(0, false) + u' '
                               + CustomerOpeningFilter(db, unit, prefix) + QStringLiteral(" Group By rtrim(FNO)"),
                           QString(), {sign}, columns, 2, &ok);
    if (!ok)
        return -1;
    for (int k = 0; k < columns[0].size(); ++k) {
        const double balance = TextToDouble(columns[0][k]);
        for (int i = 0; i < rows.size(); ++i) {
            const QString code = rows[i].CodeValue();
            if (code.isEmpty() || columns[1][k].startsWith(code))
                sums[i] = RoundDouble(sums[i] + balance, 2);
        }
    }
    for (int i = 0; i < rows.size(); ++i)
        rows[i].TextValue(CChKh::kNote) = FormatNumber(sums[i], 0, 2, 2);
    if (rows.size() > 1)
        rows.Last().CodeValue().clear();
    return rows.size();
}

bool CStockDocEngine::DeleteCustomerOpeningRows(CKxDatabase* db, int sign, const QString& unit, const QString& code)
{
    // Exactly this partner's rows: a prefix would take its sub-codes' rows with them.
    return db->Execute(QStringLiteral("Delete From ") + GetStockDocTableName(0, false)
                           + QStringLiteral(" Where YW='' And F=? And HDO=? And FNO=?"),
                       QString(), {sign, unit, code}, 128, true);
}

bool CStockDocEngine::SetCustomerOpeningBalance(CKxDatabase* db, int sign, const QString& unit, const QString& code,
                                                double amount, QString* message)
{
    QString local;
    QString& m = message ? *message : local;
    if (!MayEnterOpeningBalances(sign > 0 ? "64" : "75", m))
        return false;
    CChKh partner(sign > 0 ? 0 : 1);
    const int found = partner.LoadByCode(db, partner.m_nKind, &unit, code, false, &m);
    // A group's balance is the sum of its partners': it has none of its own.
    if (found != 1)
        return false;
    if (!OpeningValuesOpen(unit))
        return false;
    CKxTransaction tx(db);
    if (!tx.IsActive() || !DeleteCustomerOpeningRows(db, sign, unit, code))
        return Refuse(m, db->LastError());
    if (qAbs(amount) >= 0.001) {
        CStockDocEngine row;
        if (!MakeOpeningRow(db, unit, row))
            return Refuse(m, OpeningText("读不到本年度的年初日！"));
        row.F = sign;
        row.FNO = code;
        row.WLK = -amount;
        if (!row.InsertRecord(db, 0, false))
            return Refuse(m, db->LastError());
    }
    if (!tx.Commit())
        return Refuse(m, db->LastError());
    return true;
}

void InstallPartnerOpeningBalances()
{
    ChKhBalanceHooks hooks;
    hooks.read = [](CKxDatabase* db, int sign, const QString& unit, const QString& code, double* amount) {
        bool ok = true;
        *amount = CStockDocEngine::GetCustomerOpeningBalance(db, sign, unit, code, &ok);
        return ok;
    };
    hooks.store = [](CKxDatabase* db, int sign, const QString& unit, const QString& code, double amount,
                     QString* message) {
        return CStockDocEngine::SetCustomerOpeningBalance(db, sign, unit, code, amount, message);
    };
    hooks.refreshYearBegin = [](CKxDatabase* db, int linkKind, const QString& unit, const QString& code) {
        const QString codes[4] = {code, QString(), QString(), QString()};
        for (CToZwLinkSet& set : CChDataType::GetLinkSets()) {
            if (set.LB == linkKind)
                return set.RefreshYearBeginForItem(db, unit, codes);
        }
        return true;
    };
    SetChKhBalanceHooks(std::move(hooks));
}
