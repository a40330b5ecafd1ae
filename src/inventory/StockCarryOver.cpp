// Carrying the stock books into the next year's data file: the documents already dated in the
// new year and the open orders are copied, the stock and partner balances become the new
// file's opening rows, all in one transaction of the new file checked by its row counts. The
// old file loses its new-year documents only in a finisher, once every module has carried.

#include "StockDocEngine.h"

#include "AccountingPeriods.h"
#include "ChCatalogue.h"
#include "ChCodeTables.h"
#include "CopyDatabaseTable.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRecordset.h"
#include "KxSqlText.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "NewDataFile.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace {

constexpr double kCarryTolerance = 0.001;

bool CarryFail(QString* message, const QString& text)
{
    if (message)
        *message = text;
    return false;
}

QString CarryText(const char* text) { return QString::fromUtf8(text); }

// A table and the condition of the rows copied from it.
struct CarryRows
{
    QString table;
    QString where;
    int count = 0;
};

QList<CarryRows> RowsToCopy(CKxDatabase* db, int year)
{
    const QString y = KxSqlLiteral(QString::number(year), db);
    QList<CarryRows> rows;
    for (int docClass = 0; docClass < 3; ++docClass)
        for (const bool directory : {false, true})
            rows.append({GetStockDocTableName(docClass, directory), QStringLiteral("Where Left(TT,4)=") + y});
    // Orders still open go along with their lines and stay in the old file too.
    for (const bool directory : {true, false})
        rows.append({GetStockDocTableName(1, directory),
                     QStringLiteral("Where Left(TT,4)<") + y + QStringLiteral(" And (DOCASE='0' Or DOCASE='1')")});
    return rows;
}

int CountRows(CKxDatabase* db, const CarryRows& rows, bool* ok)
{
    return db->QueryInt(QStringLiteral("Select Count(*) From ") + rows.table + u' ' + rows.where, QString(),
                        QVariantList(), ok);
}

// The opening row of the new year with the marks every carried balance has.
CStockDocEngine OpeningRow(const QString& start, int year)
{
    CStockDocEngine r;
    r.YW = -1;
    r.F = 1;
    r.T = start;
    r.TT = QString::number(year) + QStringLiteral("01");
    r.MRY = QStringLiteral("  上年结转");
    for (QString& o : r.OPR)
        o = QStringLiteral("101");
    return r;
}

// The codes of `table` among `codes` that may carry a balance (found, without sub-items),
// per unit; the others with the reason a lookup gives.
bool CheckCodes(CKxDatabase* db, CKxTab&& table, const QHash<QString, QStringList>& codesByUnit,
                QHash<QString, QString>* refused, QString* message)
{
    for (auto it = codesByUnit.cbegin(); it != codesByUnit.cend(); ++it) {
        QHash<QString, int> states;
        const QString unit = it.key();
        if (!table.LoadKeyStates(db, 0, it.value(), &unit, 0, &states))
            return CarryFail(message, db->LastError().isEmpty() ? CarryText("读不到") + table.GetCaption(0)
                                                                : db->LastError());
        for (const QString& code : it.value()) {
            const int state = states.value(code);
            if (state & CKxTab::KEY_FOUND && !(state & CKxTab::KEY_HAS_DESCENDANTS))
                continue;
            refused->insert(unit + u'\n' + code,
                            table.ExpandTemplateText(0, state & CKxTab::KEY_FOUND ? CarryText("此##rds@存在##sub@！")
                                                                                : CarryText("此##rds@不存在！")));
        }
    }
    return true;
}

} // namespace

QString ReadNewYearStartDate(CKxDatabase* next, int* year)
{
    bool ok = true;
    const int y = next->QueryInt(QStringLiteral("Select Max(PY) From SysTab"), QString(), QVariantList(), &ok);
    if (year)
        *year = ok ? y : 0;
    if (!ok || y <= 0)
        return QString();
    CAccountingPeriods periods(next, 7);
    QString start = periods.GetMonthDate(y, 1, 0);
    start.remove(QRegularExpression(QStringLiteral("[ \\n\\t\\r]")));
    return start.size() == 8 ? start : QString();
}

bool CStockDocEngine::CarryForwardToNewYear(CKxDatabase* current, CKxDatabase* next, QString* message,
                                            QStringList* notices)
{
    if (message)
        message->clear();
    int year = 0;
    const QString start = ReadNewYearStartDate(next, &year);
    if (start.isEmpty())
        return CarryFail(message, CarryText("从新年度账套中取得的年初日错误，不能结转账簿！"));
    const QString lastYear = QString::number(year - 1);

    // Stock per unit, warehouse, class, category, item, batch, expiry and identity.
    CStockDocEngineArray stock;
    {
        CKxRecordset rs(0, 3, 8, current);
        if (!rs.Open(QStringLiteral("Select Sum(F*NU),Sum(F*MY),Sum(F*TAX),rtrim(HDO),rtrim(LNO),rtrim(CHZ),rtrim(CHD),"
                                    "rtrim(KNO),rtrim(PNO),rtrim(QNO),rtrim(MNO) From PCH0 Where KNO<>'' And "
                                    "DOCASE<>'4' And Left(TT,4)<=? Group By HDO,LNO,CHZ,CHD,KNO,PNO,QNO,MNO"),
                     QString(), {lastYear}))
            return CarryFail(message, current->LastError());
        for (; !rs.IsEOF(); rs.MoveNext()) {
            CStockDocEngine r = OpeningRow(start, year);
            r.NU = rs.GetDouble(0);
            r.MY = RoundDouble(rs.GetDouble(1), 2);
            r.TAX = RoundDouble(rs.GetDouble(2), 2);
            r.HDO = rs.GetString(0);
            r.LNO = rs.GetString(1);
            r.CHZ = rs.GetString(2);
            r.CHD = rs.GetString(3);
            r.KNO = rs.GetString(4);
            r.PNO = rs.GetString(5);
            r.QNO = rs.GetString(6);
            r.MNO = rs.GetString(7);
            if (std::fabs(r.NU) > kCarryTolerance || std::fabs(r.MY) > kCarryTolerance
                || std::fabs(r.TAX) > kCarryTolerance)
                stock.append(r);
        }
    }
    // What each supplier (F 1) and customer (F -1) still owes or is owed.
    CStockDocEngineArray partners;
    {
        CKxRecordset rs(1, 1, 2, current);
        if (!rs.Open(QStringLiteral("Select F,Sum(WLK-") + GetSettledAmountExpression()
                         + QStringLiteral("),rtrim(HDO),rtrim(FNO) From PCH0 Where DOCASE<>'4' And FNO<>'' And "
                                          "(YW='' Or YW='0' Or YW='7') And Left(TT,4)<=? Group By F,HDO,FNO"),
                     QString(), {lastYear}))
            return CarryFail(message, current->LastError());
        for (; !rs.IsEOF(); rs.MoveNext()) {
            CStockDocEngine r = OpeningRow(start, year);
            r.F = rs.GetInt(0) < 1 ? -1 : 1;
            r.WLK = RoundDouble(rs.GetDouble(0), 2);
            r.HDO = rs.GetString(0);
            r.FNO = rs.GetString(1);
            if (std::fabs(r.WLK) > kCarryTolerance)
                partners.append(r);
        }
    }

    // Balances whose warehouse, item or partner is gone are named and left behind.
    QHash<QString, QStringList> warehouses, items, customers[2];
    for (const CStockDocEngine& r : std::as_const(stock)) {
        warehouses[r.HDO].append(r.LNO);
        items[r.HDO].append(r.KNO);
    }
    for (const CStockDocEngine& r : std::as_const(partners))
        customers[r.F < 1 ? 1 : 0][r.HDO].append(r.FNO);
    QHash<QString, QString> badWarehouses, badItems, badCustomers[2];
    if (!CheckCodes(current, CChLb(0), warehouses, &badWarehouses, message)
        || !CheckCodes(current, CCh(), items, &badItems, message)
        || !CheckCodes(current, CChKh(0), customers[0], &badCustomers[0], message)
        || !CheckCodes(current, CChKh(1), customers[1], &badCustomers[1], message))
        return false;
    QStringList skipped;
    CStockDocEngineArray openings;
    for (const CStockDocEngine& r : std::as_const(stock)) {
        if (const auto w = badWarehouses.constFind(r.HDO + u'\n' + r.LNO); w != badWarehouses.cend())
            skipped.append(FormatString(CarryText("存货仓库：“%s”,%s其余额未被结转！"), r.LNO, *w));
        else if (const auto i = badItems.constFind(r.HDO + u'\n' + r.KNO); i != badItems.cend())
            skipped.append(FormatString(CarryText("存货：“%s”,%s其余额未被结转！"), r.KNO, *i));
        else
            openings.append(r);
    }
    for (const CStockDocEngine& r : std::as_const(partners)) {
        const QHash<QString, QString>& bad = badCustomers[r.F < 1 ? 1 : 0];
        if (const auto c = bad.constFind(r.HDO + u'\n' + r.FNO); c != bad.cend())
            skipped.append(FormatString(CarryText("客户：“%s”,%s其余额未被结转！"), r.FNO, *c));
        else
            openings.append(r);
    }

    // The new file: every copy counted against the old file, then the opening rows.
    QList<CarryRows> copies = RowsToCopy(current, year);
    bool ok = true;
    for (CarryRows& c : copies) {
        c.count = CountRows(current, c, &ok);
        if (!ok)
            return CarryFail(message, current->LastError());
    }
    CKxTransaction tx(next);
    if (!tx.IsActive())
        return CarryFail(message, next->LastError());
    for (const CarryRows& c : std::as_const(copies)) {
        const int before = CountRows(next, c, &ok);
        QString copyMessage;
        if (!ok || !CopyDatabaseTable(current, next, c.table, c.where, QString(), &copyMessage))
            return CarryFail(message, copyMessage.isEmpty() ? next->LastError() : copyMessage);
        const int after = CountRows(next, c, &ok);
        if (!ok)
            return CarryFail(message, next->LastError());
        if (after - before != c.count)
            return CarryFail(message, FormatString(CarryText("%s只复制了%d行，应为%d行，不能结转账簿！"), c.table,
                                                   after - before, c.count));
    }
    if (!InsertRecords(next, 0, false, openings))
        return CarryFail(message, next->LastError());
    if (!tx.Commit())
        return CarryFail(message, next->LastError());

    // The old file keeps the new year's documents until every module has carried; then they
    // go, provided they are still exactly the ones copied.
    QList<CarryRows> moved = copies.mid(0, 6);
    AddCarryForwardFinisher(QStringLiteral("stock"), [moved](CKxDatabase* previous, QString* text) {
        for (const CarryRows& c : moved) {
            bool read = true;
            const int now = CountRows(previous, c, &read);
            if (!read)
                return CarryFail(text, previous->LastError());
            if (now != c.count)
                return CarryFail(text, FormatString(CarryText("%s中的新年度单据在结转后有变动，不能结转账簿！"),
                                                    c.table));
            if (!previous->Execute(QStringLiteral("Delete From ") + c.table + u' ' + c.where, QString(),
                                   QVariantList(), 128, false))
                return CarryFail(text, previous->LastError());
        }
        return true;
    });

    if (notices)
        *notices = skipped;
    else
        for (const QString& text : std::as_const(skipped))
            KxMessageBox(text, MB_OK | MB_ICONINFORMATION);
    return true;
}
