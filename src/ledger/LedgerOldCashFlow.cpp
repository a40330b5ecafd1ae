// The cash-flow items of the older form: the item table kept the item of each account in the
// chart (CASH0, CASH1) beside its own columns PRG0, PRG1, LB0 and LB1. The conversion makes
// the item tree with its parent codes, adds the missing frame items, moves the chart's items
// into the link table and drops the old columns; it runs inside the step's transaction.

#include "LedgerUpgrade.h"

#include "CwPrj.h"
#include "KxDatabase.h"
#include "KxSqlText.h"
#include "KxTab.h"
#include "KxTabArray.h"
#include "LedgerSeams.h"

bool CLedgerUpgrade::ConvertOldCashFlowItems()
{
    // Without the cashier's items the frame and the links cannot be written: refuse, unchanged.
    ICashFlowItems* cashFlow = CashFlowItems();
    CKxTabArray defaults;
    if (!cashFlow || cashFlow->BuildDefaultItems(defaults) <= 0) {
        m_message = QStringLiteral("数据文件的现金流量项目是旧版格式，本版本不能转换！");
        return false;
    }
    if (!cashFlow->CreateTable(m_db))
        return false;

    const QString items = QStringLiteral("CashFlow");
    if (!Run(QStringLiteral("Delete From CashFlow Where Left(KNO,1)<>'1'")))
        return false;
    if (!HasColumn(items, QStringLiteral("FNO"))
        && !Run(QStringLiteral("Alter Table CashFlow Add FNO CHAR(20)")))
        return false;
    if (!Run(QStringLiteral("Update CashFlow Set FNO=''")))
        return false;

    // In code order each item's parent ends as the longest other code its own begins with.
    bool ok = true;
    QStringList codes[1];
    m_db->QueryStringColumns(QStringLiteral("Select rtrim(KNO) From CashFlow Order By KNO"), QString(), QVariantList(),
                             codes, 1, &ok);
    if (!ok)
        return false;
    for (const QString& code : codes[0]) {
        if (code.isEmpty())
            continue;
        if (!m_db->Execute(QStringLiteral("Update CashFlow Set FNO=? Where KNO Like ") + KxLikePrefix(code, m_db)
                               + QStringLiteral(" And KNO<>?"),
                           QString(), {code, code}, 128, true))
            return false;
    }
    for (int i = 0; i < defaults.GetSize(); ++i) {
        CKxTab& item = defaults[i];
        if (!codes[0].contains(item.CodeValue()) && !item.InsertRecord(m_db, 0))
            return false;
    }

    // The chart's items become links with the column's index.
    const QString chart = QStringLiteral("CWPRG10");
    const bool units = HasColumn(chart, QStringLiteral("HDO"));
    for (int k = 0; k <= 1; ++k) {
        const QString column = QStringLiteral("CASH") + QString::number(k);
        if (!HasColumn(chart, column))
            continue;
        QStringList rows[2];
        m_db->QueryStringColumns(QStringLiteral("Select rtrim(KNO),rtrim(") + column + QStringLiteral(") From ") + chart
                                     + QStringLiteral(" Where ") + column + QStringLiteral("<>''")
                                     + (units ? QStringLiteral(" And HDO=''") : QString()),
                                 QString(), QVariantList(), rows, 2, &ok);
        if (!ok)
            return false;
        for (int r = 0; r < rows[0].size(); ++r) {
            if (!cashFlow->InsertItemLinks(m_db, rows[1].at(r), k, rows[0].at(r), QStringList()))
                return false;
        }
    }

    // Accounts marked as cash by the older release join the cash branch "0". A chart that
    // could not be read whole is not taken for one without such accounts.
    const int stored = m_db->QueryInt(QStringLiteral("Select Count(*) From CWPRG10"), QString(), QVariantList(), &ok);
    CKxTabArray accounts;
    CCwPrj reader(1);
    if (ok && stored > 0)
        reader.SelectRecords(m_db, 1, QString(), QString(), &accounts);
    if (!ok || accounts.GetSize() != stored)
        return false;
    for (int a = 0; a < accounts.GetSize(); ++a) {
        CCwPrj account(accounts[a]);
        account.m_nBook = 1;
        if (account.GetProperty(8) != 1)
            continue;
        const CCwPrj old = account;
        account.SetProperty(8, 0);
        if (!cashFlow->InsertItemLinks(m_db, QStringLiteral("0"), -1, account.CodeValue().trimmed(), QStringList())
            || !account.UpdateRecord(m_db, 1, old))
            return false;
    }

    for (int k = 0; k <= 1; ++k) {
        const QString n = QString::number(k);
        for (const QString& column : {QStringLiteral("PRG") + n, QStringLiteral("LB") + n}) {
            if (HasColumn(items, column) && !Run(QStringLiteral("Alter Table CashFlow Drop Column ") + column))
                return false;
        }
        for (const char* table : {"CWPRG10", "CWPRG20", "CWPRG11"}) {
            const QString name = QString::fromLatin1(table);
            if (HasTable(name) && HasColumn(name, QStringLiteral("CASH") + n)
                && !Run(QStringLiteral("Alter Table ") + name + QStringLiteral(" Drop Column CASH") + n))
                return false;
        }
    }
    return true;
}
