// External units' auxiliary-ledger lines taken over into the book (JC 1, K4 the unit's code).

#include "LedgerSums.h"

#include "CwPrj.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxDw.h"
#include "KxPrompt.h"
#include "KxRecordset.h"
#include "KxSqlText.h"
#include "KxTabArray.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"
#include "UnitReportData.h"

// Checks another unit's database and, if it passes, replaces that unit's lines in this book with
// its current ones. Control runs from cheap tests (tables, year) over the unit's own balance and
// review checks to the comparison of the two charts, and nothing is written before these have
// passed. The import then deletes, reads, converts and inserts under one write lock and one
// transaction, so a failure at any step withholds the commit. The two functions at the end work on
// the same imported lines, found by JC='1' and the unit code in K4.
bool CLedgerBookContext::CheckUnitDataFile(const QString& month, const QString& unitCode, const QString& unitName,
                                           CKxDatabase* unitDb, QString* message)
{
    const QString title = unitName + QStringLiteral("数据文件：\n") + unitDb->GetDatabaseName() + QStringLiteral("\n，");
    // Puts the unit and its file in front of the text and returns false, so a test can refuse and
    // leave in one statement. The text goes to `message` or, without one, to a box.
    auto refuse = [&](const QString& text) {
        if (message)
            *message = title + text;
        else
            KxMessageBox(title + text, MB_OK | MB_ICONSTOP);
        return false;
    };
    if (!CUnitReportData::HasUnitTables(unitDb, m_nBook, m_db))
        return refuse(QStringLiteral("没有所需要的辅助账报表！"));
    int count = 0;
    const int year = unitDb->QueryIntAndCount(QStringLiteral("max(PY) From SysTab"), QString(), &count);
    if (count == 0 || year != GetAppEnvironment().m_nPY)
        return refuse(QStringLiteral("与当前账套文件的年度不一致！"));

    // The unit's own checks over all its units.
    CLedgerBookContext unitBook(unitDb, m_nBook);
    // A control with an empty code has to be passed: with a null pointer the checks would fall
    // back to the current unit's code.
    CKxDw allUnits;
    allUnits.CodeValue().clear();
    // Passed so that the checks open no box of their own; their texts are dropped and refuse()
    // gives one message instead.
    QString status;
    QString detail;
    const QString monthText = FormatDateRangeText(month, QString());
    if (m_nBook == 1 && !unitBook.FindUnbalancedUnits(&allUnits, month, QString(), 0, &status, &detail))
        return refuse(monthText + QStringLiteral("末余额不平！"));
    if (!unitBook.ReportUnreviewed(&allUnits, m_nBook, month, QString(), &status, &detail))
        return refuse(monthText + QStringLiteral("前还有未复核的凭证或单据！"));

    // The unit's chart against this book's: accounts with auxiliary accounting missing here or
    // kept otherwise, then the auxiliary items they use. Both report (and ask) themselves.
    QString usedGroups;
    if (!CCwPrj::CheckConsolidationAux(m_nBook, unitName, &usedGroups, m_db, unitDb)
        || !CCwPrj::CheckConsolidationSubAccounts(unitName, usedGroups, m_db, unitDb))
        return false;

    // The leaf accounts with auxiliary groups, with their accounts in the summary book.
    CCwPrj chart(m_nBook);
    CKxTabArray accounts;
    QList<QList<int>> noExtras;
    if (!chart.SelectRecordsWith(unitDb, m_nBook, QString(), QStringLiteral("Order By KNO"), QStringList(), accounts,
                                 noExtras))
        return refuse(unitDb->LastError());
    QHash<QString, QString> kept;
    for (int i = 0; i < accounts.size(); ++i) {
        const QString code = accounts[i].CodeValue();
        // This relies on the order by KNO, where descendants directly follow their parent. In
        // 1001, 100101, 1002 the first is no leaf because the next code starts with it; the other
        // two are.
        const bool leaf = i + 1 >= accounts.size() || !accounts[i + 1].CodeValue().startsWith(code);
        if (leaf && !accounts[i].TextValue(CCwPrj::kGroups).trimmed().isEmpty())
            kept.insert(code, accounts[i].TextValue(CCwPrj::kSummaryAccount).trimmed());
    }

    // The unit's earlier lines go and its current ones come in one transaction, under the
    // write lock the caller holds or, without one, taken here.
    const bool ownLock = !m_db->HoldsWriteLock();
    if (ownLock && !m_db->LockExclusiveWrite(m_strLines, QStringLiteral("引入外部单位数据")))
        return refuse(m_db->LastError());
    auto unlock = [&] {
        if (ownLock)
            m_db->UnlockExclusiveWrite();
    };
    // The inner block ends the transaction object's life before unlock(), so the lock still covers
    // whatever its destructor does.
    bool ok = true;
    {
        CKxTransaction tx(m_db);
        const QString unit = GetCurrentUnitCode();
        // The empty month prefix deletes the unit's earlier lines of all months, while the read
        // below stops at `month`. After an import for an earlier month, the later months are
        // therefore gone from the book.
        ok = tx.IsActive() && DeleteExternalAuxRows(QString(), unitCode, &unit);
        const QString operatorCode = KxContext().GetOperatorCode();
        // YE 0 and YE 1 are read and inserted separately, as InsertLines takes one value for the
        // whole batch.
        for (int ye = 0; ok && ye < 2; ++ye) {
            // Only lines with an auxiliary code come over: the others are left in the file (the
            // test below still decides, on the codes as read).
            QString where = QStringLiteral("Where YE=? And (K0<>'' Or K1<>'' Or K2<>'' Or K3<>'' Or K4<>'')");
            QVariantList params{QString::number(ye)};
            if (!month.isEmpty()) {
                where += QStringLiteral(" And TT<=?");
                params.append(month);
            }
            bool read = true;
            const int rows = unitBook.LoadVoucherRows(where, QString(), false, params, &read);
            ok = read;
            QList<CVoucherHeader> headers;
            QList<CVoucherLine> lines;
            QList<int> rns;
            for (int k = 0; ok && k < rows; ++k) {
                // A copy, so the changes below leave the lines held by unitBook as they were read.
                CVoucherLine l = unitBook.m_lines.at(k);
                if (!l.HasAuxiliaryCodes() || !kept.contains(l.KNO))
                    continue;
                CVoucherHeader h = unitBook.m_headers.at(k);
                const QString summary = kept.value(l.KNO);
                // Without a summary account the line keeps the unit's own account code.
                if (!summary.isEmpty())
                    l.KNO = summary;
                l.OPNO = operatorCode;
                h.OPP = operatorCode;
                // Overwrites whatever K4 held, so it must come after the test for auxiliary codes,
                // which would otherwise always succeed. DeleteExternalAuxRows finds the lines by
                // this code at the next import.
                l.K[4] = unitCode;
                headers.append(h);
                lines.append(l);
                // The number is the row's position in the read, so skipped lines leave gaps: if
                // rows 1 and 3 are kept, they carry 1 and 3.
                rns.append(k + 1);
            }
            ok = ok && InsertLines(headers, lines, rns, ye, 1, false);
        }
        // The hook runs before the commit, after both passes, and by returning false it stops the
        // commit of the whole import.
        ok = ok && (!UnitImportHook() || UnitImportHook()(unitCode)) && tx.Commit();
    }
    // Taken before unlock(), which works on the same database object.
    const QString error = m_db->LastError();
    unlock();
    return ok ? true : refuse(error);
}

// Returns a reference to the one stored function, so callers install a hook by assigning to the
// result. Until then it is empty and the import skips it.
std::function<bool(const QString&)>& CLedgerBookContext::UnitImportHook()
{
    static std::function<bool(const QString&)> hook;
    return hook;
}

bool CLedgerBookContext::DeleteExternalAuxRows(const QString& monthPrefix, const QString& unitCodes, const QString* unit)
{
    const QString months = monthPrefix.isEmpty() ? QString() : QStringLiteral(" And TT Like ") + KxLikePrefix(monthPrefix, m_db);
    bool all = true;
    for (const QString& code : unitCodes.split(u';')) {
        // An empty entry, as after a trailing semicolon, would be a prefix of every code and
        // delete the lines of all external units.
        if (code.isEmpty())
            continue;
        // Execute stands before `all`, so a failure for one code does not keep the remaining codes
        // from being deleted.
        all = m_db->Execute(QStringLiteral("Delete From ") + m_strLines + QStringLiteral(" Where JC='1' And K4 Like ")
                                + KxLikePrefix(code, m_db) + months + AppendUnitTreeCondition(2, unit))
              && all;
    }
    return all;
}

// Counts different K4 codes, not lines, because the query groups by K4. `counts` runs parallel to
// `unitCodes` and stays at zero when the query fails.
void CLedgerBookContext::CountExternalAuxCodes(const QStringList& unitCodes, const QString& prefix, const QString& month,
                                               const QString& unit, QList<int>& counts)
{
    counts = QList<int>(unitCodes.size(), 0);
    QStringList lists[1];
    bool ok = true;
    m_db->QueryStringColumns(QStringLiteral("Select rtrim(K4) From ") + m_strLines + QStringLiteral(" Where jc='1' And K4 Like ")
                                 + KxLikePrefix(prefix, m_db) + QStringLiteral(" And TT=") + KxSqlLiteral(month, m_db)
                                 + AppendUnitTreeCondition(2, &unit) + QStringLiteral(" Group By K4"),
                             QString(), QVariantList(), lists, 1, &ok);
    if (!ok)
        return;
    for (int i = 0; i < unitCodes.size(); ++i) {
        for (const QString& code : lists[0]) {
            // A code counts for each entry it starts with: with entries 01 and 0101, the code 0101
            // adds one to both.
            if (code.startsWith(unitCodes.at(i)))
                ++counts[i];
        }
    }
}
