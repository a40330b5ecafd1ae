/*
 * Brings the payroll tables of older databases to the present layout. UpgradeGzTables fixes the
 * order: reshape the old tables where they stand, create the present ones, move the rows across,
 * then add columns that a database with the newer tables may still lack. A table or column that is
 * present or missing tells each upgrade step whether it has work left. The stages change data
 * inside transactions and return false before Commit when a statement fails, which also keeps the
 * later steps from running. Later stages rely on what earlier ones leave behind, such as HDO or
 * the agency codes.
 */
#include "GzLegacy.h"

#include "GzBook.h"
#include "GzEmpl.h"
#include "GzPay.h"
#include "GzXm.h"
#include "GzXmc.h"
#include "ImageStore.h"
#include "KxDatabase.h"
#include "KxDep.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxSqlText.h"
#include "KxTransaction.h"

namespace {

// The rows of a table, -1 when they could not be counted.
int Rows(CKxDatabase* db, const QString& table)
{
    bool ok = true;
    const int n = db->CountRecords(table, QString(), QString(), &ok);
    return ok ? n : -1;
}

// One text serves both kinds of database. Statements whose functions differ between them need
// RunPair, with one text for the file database and one for the server.
bool Run(CKxDatabase* db, const QString& sql, const QVariantList& values = {})
{
    return db->Execute(sql, QString(), values);
}

bool RunPair(CKxDatabase* db, const QString& fileSql, const QString& serverSql)
{
    return db->Execute(fileSql, serverSql);
}

// Moves the rows of `source` with an Insert ... Select and drops it only when every row
// arrived.
bool MoveAndDrop(CKxDatabase* db, const QString& insert, const QString& source, int expected)
{
    // The expected count has to be taken before the insert, and the caller supplies it because a
    // grouped Select yields fewer rows than the source has. A failed count, -1, stops here before
    // anything is written, and a differing number of inserted rows returns before the Drop.
    if (expected < 0 || !Run(db, insert))
        return false;
    if (db->GetRecordsAffected() != expected)
        return false;
    return Run(db, QStringLiteral("Drop Table ") + source);
}

// Counts digits without the sign: 0 gives 1, 999 gives 3, 1000 gives 4.
int DigitsOf(long long n)
{
    return int(QString::number(qAbs(n)).size());
}

// Each step tests a column to see whether it is due, so a database may enter at whichever state it
// has reached. The order counts: the second step compares TT with "01" to "12", which works only
// until the third turns TT into year and month.
bool Stage1(CKxDatabase* db)
{
    if (!db->ColumnExists(QStringLiteral("GzVal"), QStringLiteral("Sy"))) {
        KxInfo(QStringLiteral("该年度工资数据需要升级！"));
        // Both columns arrive in one transaction, so GzVal.Sy also answers for gzCol.bSTR.
        CKxTransaction tx(db);
        if (!tx.IsActive() || !Run(db, QStringLiteral("Alter Table gzCol Add bSTR Char(1)"))
            || !Run(db, QStringLiteral("Alter Table gzVal Add Sy Char(40)"))
            || !Run(db, QStringLiteral("Update gzCol Set bSTR='0'")) || !Run(db, QStringLiteral("Update gzVal Set Sy=''"))
            || !tx.Commit())
            return false;
    }
    if (!db->ColumnExists(QStringLiteral("GzMen"), QStringLiteral("DW"))) {
        KxInfo(QStringLiteral("该年度工资数据需要升级(员工代码的一致性)！"));
        QStringList months;
        for (int m = 1; m <= 12; ++m)
            months.append(ZeroPadInt(m, 2));
        const QString inMonths = QStringLiteral(" Where TT In ") + KxSqlInList(months, db);
        // The department is the first two characters of the employee code: "0203" gives "02". The
        // version mark is raised by 2 as a number, "9" to "11", and stored as text again; Trim
        // removes the blank that Str puts before a positive number.
        CKxTransaction tx(db);
        // The formats reach the employees before GzDw loses them.
        if (!tx.IsActive() || !Run(db, QStringLiteral("Alter Table gzMen Add DW Char(2)"))
            || !Run(db, QStringLiteral("Alter Table gzMen Add Fmt Char(1)"))
            || !Run(db, QStringLiteral("Alter Table gzVal Add DW Char(2)"))
            || !Run(db, QStringLiteral("Update GzMen Set DW=Left(KNO,2)") + inMonths)
            || !Run(db, QStringLiteral("Update GzVal Set DW=Left(KNO,2)") + inMonths)
            || !Run(db, QStringLiteral("Update GzMen Set Fmt=(Select max(rtrim(FMT)) From GzDw Where GzDw.KNO=GzMen.DW) "
                                       "Where DW In (Select KNO From GzDw)"))
            || !Run(db, QStringLiteral("Alter table GzDw drop column Fmt"))
            || !Run(db, QStringLiteral("CREATE INDEX GzMen1 ON GzMen(TT,DW)"))
            || !Run(db, QStringLiteral("CREATE INDEX GzVal1 ON GzVal(TT,DW)"))
            // The version mark may grow past one digit.
            || !RunPair(db, QStringLiteral("Update SysCsTab Set CsVal=Trim(Str(2+Val(CsVal))) Where Cs=9120 And CsN=1"),
                        QStringLiteral("Update SysCsTab Set CsVal=Cast(2+Cast(CsVal As INT) As VarChar(12)) Where Cs=9120 "
                                       "And CsN=1"))
            || !tx.Commit())
            return false;
    }
    int width = 0;
    // Two characters mean that TT holds the month alone; a wider TT is left as it is.
    if (db->ColumnExists(QStringLiteral("GzVal"), QStringLiteral("TT"), &width) && width == 2) {
        bool ok = true;
        // The old rows carry no year of their own, so all of them get the latest one in SysTab.
        // Without a usable year the upgrade stops before TT is touched.
        const int year = db->QueryInt(QStringLiteral("Select Max(PY) From SysTab"), QString(), QVariantList(), &ok);
        if (!ok || year <= 0)
            return false;
        for (const char* t : {"Men", "Val"}) {
            const QString table = QStringLiteral("gz") + QString::fromLatin1(t);
            // TT1 carries the month while TT is dropped and added again with six characters: with
            // year 2003, "05" becomes "200305". Indexes over TT, among them GzMen1 and GzVal1 from
            // the step above, go first, because a column still used by an index cannot be dropped.
            CKxTransaction tx(db);
            if (!tx.IsActive() || !db->DropColumnIndexes(table, QStringLiteral("TT"))
                || !Run(db, QStringLiteral("Alter Table ") + table + QStringLiteral(" Add TT1 Char(2)"))
                || !Run(db, QStringLiteral("Update ") + table + QStringLiteral(" Set TT1=TT"))
                || !Run(db, QStringLiteral("Alter table ") + table + QStringLiteral(" drop column TT"))
                || !Run(db, QStringLiteral("Alter Table ") + table + QStringLiteral(" Add TT Char(6)"))
                || !Run(db, QStringLiteral("Update ") + table + QStringLiteral(" Set TT=") + KxSqlLiteral(QString::number(year), db)
                                    + QStringLiteral("+TT1"))
                || !Run(db, QStringLiteral("Alter table ") + table + QStringLiteral(" drop column TT1")) || !tx.Commit())
                return false;
        }
    }
    // GzDw answers for all three tables, as they get HDO in one transaction. The empty text
    // matters: Stage2 joins on HDO with "=", which Null never satisfies.
    if (!db->ColumnExists(QStringLiteral("GzDw"), QStringLiteral("HDO"))) {
        CKxTransaction tx(db);
        if (!tx.IsActive())
            return false;
        for (const char* t : {"DW", "Men", "Val"}) {
            const QString table = QStringLiteral("Gz") + QString::fromLatin1(t);
            if (!Run(db, QStringLiteral("Alter Table ") + table + QStringLiteral(" Add HDO CHAR(14)"))
                || !Run(db, QStringLiteral("Update ") + table + QStringLiteral(" Set HDO=''")))
                return false;
        }
        if (!tx.Commit())
            return false;
    }
    return true;
}

// Makes every employee code as wide as the widest number among them.
bool EqualCodeWidths(CKxDatabase* db)
{
    // Codes of equal length need no change, even when they all begin with zeros, so the two
    // lengths are compared before any number is looked at.
    bool ok = true;
    const int lmax = db->QueryInt(QStringLiteral("Select max(Len(rtrim(KNO))) From GzEmpl"), QString(), QVariantList(), &ok);
    const int lmin = ok ? db->QueryInt(QStringLiteral("Select min(Len(rtrim(KNO))) From GzEmpl"), QString(), QVariantList(), &ok) : 0;
    if (!ok)
        return false;
    if (lmax == lmin)
        return true;
    const double top = db->QueryDoubleAndCount(QStringLiteral("max(Val(KNO)) From GzEmpl"),
                                               QStringLiteral("max(Cast(KNO As Int)) From GzEmpl"), QVariantList(), nullptr,
                                               &ok);
    if (!ok)
        return false;
    // The width comes from the largest number, not from the longest text: with "7", "345" and
    // "00012" the largest is 345 and w is 3.
    const int w = DigitsOf((long long)top);
    // Works through one length at a time. With w at 3, "7" gets "00" in front and becomes "007",
    // while "00012" is read from position 3 and becomes "012"; what is cut off are leading zeros,
    // since no number has more than w digits. Rows brought to w are not touched again, because
    // that length is skipped.
    for (int l = lmin; l <= lmax; ++l) {
        if (l == w)
            continue;
        // Both tables get the same change, otherwise the amounts would no longer match their
        // employee.
        for (const char* table : {"GzEmpl", "GzBook"}) {
            const QString t = QString::fromLatin1(table);
            QString server;
            if (l < w)
                server = QStringLiteral("Update ") + t + QStringLiteral(" Set KNO=") + KxSqlLiteral(QString(w - l, u'0'), db)
                         + QStringLiteral("+KNO");
            else
                server = QStringLiteral("Update ") + t + QStringLiteral(" Set KNO=SubString(KNO,%1,6)").arg(l - w + 1);
            server += QStringLiteral(" Where Len(rtrim(KNO))=%1").arg(l);
            // The file database calls the function Mid; the rest of the statement is the same for
            // both.
            QString file = server;
            file.replace(QStringLiteral("SubString("), QStringLiteral("Mid("));
            if (!db->Execute(file, server))
                return false;
        }
    }
    return true;
}

// Employee codes made unique across units: the unit code (or its number) in front.
bool UniqueCodesAcrossUnits(CKxDatabase* db)
{
    // TEL holds the unit code at this point, put there by the employee insert in Stage2. With a
    // single unit the codes stay as they are and only TEL is emptied.
    QStringList units[1];
    bool ok = true;
    db->QueryStringColumns(QStringLiteral("Select distinct rtrim(TEL) From GzEmpl"), QString(), QVariantList(), units, 1, &ok);
    if (!ok)
        return false;
    if (units[0].size() > 1) {
        const int w = db->QueryInt(QStringLiteral("Select max(Len(rtrim(KNO))) From GzEmpl"), QString(), QVariantList(), &ok);
        if (!ok)
            return false;
        bool sameLength = true;
        for (const QString& u : std::as_const(units[0]))
            sameLength = sameLength && u.size() == units[0].first().size();
        // The unit code itself becomes the prefix when all units are equally long and the result
        // fits the 10 characters of KNO: unit "02" and code "007" give "02007". GzBook takes the
        // same unit from its HDO.
        if (sameLength && w + units[0].first().size() <= 10) {
            if (!Run(db, QStringLiteral("Update GzEmpl Set KNO=rtrim(TEL)+KNO"))
                || !Run(db, QStringLiteral("Update GzBook Set KNO=rtrim(HDO)+KNO")))
                return false;
        } else {
            // Otherwise the prefix is a number, as wide as the count of units needs: 12 units give
            // 2 digits, so unit "3" is written as "03".
            const int d = DigitsOf(units[0].size());
            for (const QString& c : std::as_const(units[0])) {
                QString p = QString::number(TextToInt(c)).rightJustified(d, u'0');
                p = p.right(d);
                if (!Run(db, QStringLiteral("Update GzEmpl Set KNO=") + KxSqlLiteral(p, db) + QStringLiteral("+KNO Where TEL=?"), {c})
                    || !Run(db, QStringLiteral("Update GzBook Set KNO=") + KxSqlLiteral(p, db) + QStringLiteral("+KNO Where HDO=?"),
                            {c}))
                    return false;
            }
        }
    }
    // TEL is the telephone column, so the unit codes lodged there must be gone before anyone sees
    // the employees.
    return Run(db, QStringLiteral("Update GzEmpl Set TEL=''"));
}

bool Stage2(CKxDatabase* db)
{
    // The whole move is one transaction because GzFmt, whose presence calls for it, is dropped
    // along the way; a partial move would not be taken up again. The statements are ordered by
    // what they still need to read from the old tables.
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    // Values, account numbers, departments.
    if (!MoveAndDrop(db, QStringLiteral("Insert Into GzBook(T,HDO,KNO,DW,XM,XMC,My,SY,BANK,BNO) Select TT,HDO,KNO,DW,"
                                        "rtrim(FMT)+COL,FMT,My,SY,'','' From gzVal"),
                     QStringLiteral("gzVal"), Rows(db, QStringLiteral("gzVal"))))
        return false;
    // Has to run before gzMen is dropped and before the employee codes change, since it joins on
    // KNO and HDO. The Exists keeps BNO at '' for rows without an account number, where the
    // subquery alone would store Null.
    if (!Run(db, QStringLiteral("Update GzBook Set BNO=(Select max(rtrim(BANK)) From gzMen Where gzMen.KNO=GzBook.KNO And "
                                "gzMen.HDO=GzBook.HDO) Where Exists (Select KNO From gzMen Where gzMen.KNO=GzBook.KNO And "
                                "gzMen.HDO=GzBook.HDO And BANK<>'')")))
        return false;
    if (!MoveAndDrop(db, QStringLiteral("Insert Into GzDep(HDO,KNO,NA,FNO,MGR,NT) Select HDO,KNO,NA,' ',' ',' ' From gzDw"),
                     QStringLiteral("gzDw"), Rows(db, QStringLiteral("gzDw"))))
        return false;
    // A unit with a single department does without departments. GzBook is updated before the
    // Delete because the filter reads GzDep, where those units would no longer be found
    // afterwards.
    const QString single = QStringLiteral("(Select HDO From GzDep Group By HDO Having Count(*)<=1)");
    if (!Run(db, QStringLiteral("Update GzBook Set DW='' Where HDO In ") + single)
        || !Run(db, QStringLiteral("Delete From GzDep Where HDO In ") + single))
        return false;
    // Employees: the unit waits in TEL for the code steps.
    bool ok = true;
    // The insert below makes one employee of all gzMen rows with the same unit and code, so the
    // expected count uses the same grouping: twelve monthly rows of one employee count as 1, where
    // Rows would give 12.
    const int employees = db->QueryInt(QStringLiteral("Select Count(*) From (Select HDO,KNO From gzMen Group By HDO,KNO) g"),
                                       QString(), QVariantList(), &ok);
    if (!ok
        || !MoveAndDrop(db, QStringLiteral("Insert Into GzEmpl(KNO,NA,TEL,TT0,TT1,PID,MZ,XL,NTV,ADR) Select KNO,max(NA),HDO,"
                                           "'','','','汉','','','' From gzMen Group By HDO,KNO"),
                        QStringLiteral("GzMen"), employees))
        return false;
    // Widths come first: they are worked out from the bare numbers, which a unit prefix would
    // distort, and the prefix is then set before codes of one length.
    if (!EqualCodeWidths(db) || !UniqueCodesAcrossUnits(db))
        return false;
    // Items and styles.
    if (!MoveAndDrop(db, QStringLiteral("Insert Into GzXm(KNO,NA,LB,bSTR,TAX,bCOPY,FLA) Select rtrim(FMT)+KNO,NA,10,bSTR,'0',"
                                        "COPY,FLA From gzCol"),
                     QStringLiteral("gzCol"), Rows(db, QStringLiteral("gzCol"))))
        return false;
    // GzXmcs gets the style back from the first character of the item code, so it must be filled
    // before that character is cut off below.
    if (!MoveAndDrop(db, QStringLiteral("Insert Into GzXmc(KNO,NA) Select KNO,NA From gzFmt"), QStringLiteral("gzFmt"),
                     Rows(db, QStringLiteral("gzFmt")))
        || !Run(db, QStringLiteral("Insert Into GzXmcs(KNO,XM) Select Left(KNO,1),KNO From GzXm")))
        return false;
    const int styles = Rows(db, QStringLiteral("GzXmc"));
    if (styles < 0)
        return false;
    // With one style at most, the prefix distinguishes nothing. It is cut from the amounts and the
    // items together, "105" back to "05", and the style tables are emptied.
    if (styles <= 1
        && (!RunPair(db, QStringLiteral("Update GzBook Set XM=Mid(XM,2,10)"), QStringLiteral("Update GzBook Set XM=SubString(XM,2,10)"))
            || !RunPair(db, QStringLiteral("Update GzXm Set KNO=Mid(KNO,2,10)"), QStringLiteral("Update GzXm Set KNO=SubString(KNO,2,10)"))
            || !db->ClearTables(QStringLiteral("Gzxmc Gzxmcs"))))
        return false;
    return tx.Commit();
}

bool Stage3(CKxDatabase* db)
{
    QStringList names[1];
    bool ok = true;
    CKxTransaction tx(db);
    if (!tx.IsActive() || !Run(db, QStringLiteral("Alter Table GzEmpl Add SEX Char(2)"))
        || !Run(db, QStringLiteral("Update GzEmpl Set SEX='男'")) || !Run(db, QStringLiteral("Alter Table GzBook Add BANK Char(6)"))
        || !Run(db, QStringLiteral("Update GzBook Set BANK=''")))
        return false;
    // GzEmpl.BANK still holds agency names here. Taken once each and sorted, they are numbered in
    // that order.
    db->QueryStringColumns(QStringLiteral("Select distinct rtrim(BANK) From GzEmpl Where BANK<>'' Order By 1"), QString(), QVariantList(),
                           names, 1, &ok);
    if (!ok)
        return false;
    const int n = int(names[0].size());
    if (n > 0) {
        // Codes have at least two digits: 3 names get "01" to "03", 120 names get "001" to "120".
        const int width = qMax(2, DigitsOf(n));
        if (!CGzPay().CreateTable(db, 0))
            return false;
        QString sql = QStringLiteral("Insert Into GzPay(KNO,NA,FNO,MGR,NT) Values");
        QVariantList values;
        // Text and values grow together, one pair of marks and two values for each name, because
        // they are matched by position.
        for (int i = 0; i < n; ++i) {
            sql += i ? QStringLiteral(",(?,?,'','','')") : QStringLiteral("(?,?,'','','')");
            values << ZeroPadInt(i + 1, width) << names[0][i];
        }
        // Names in GzEmpl must be replaced by codes before GzBook copies them, or the amounts
        // would receive names. The Where clauses leave '' in place for employees without an
        // agency.
        if (!Run(db, sql, values)
            || !Run(db, QStringLiteral("Update GzEmpl Set BANK=(Select max(rtrim(KNO)) From GzPay Where rtrim(GzPay.NA)="
                                       "rtrim(GzEmpl.BANK)) Where BANK<>''"))
            || !Run(db, QStringLiteral("Update GzBook Set BANK=(Select max(rtrim(BANK)) From GzEmpl Where GzEmpl.KNO=GzBook.KNO "
                                       "And BANK<>'') Where KNO In (Select KNO From GzEmpl Where BANK<>'')")))
            return false;
    }
    return tx.Commit();
}

bool Stage4(CKxDatabase* db)
{
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    if (db->TableExists(QStringLiteral("GzPay")) && !db->ColumnExists(QStringLiteral("GzPay"), QStringLiteral("FNO"))
        && (!Run(db, QStringLiteral("Alter Table GzPay Add FNO Char(10)")) || !Run(db, QStringLiteral("Update GzPay Set FNO=''"))))
        return false;
    if (db->TableExists(QStringLiteral("GzPay")) && !db->ChangeColumnWidth(QStringLiteral("GzPay"), QStringLiteral("KNO"), 10))
        return false;
    // BANK in GzBook holds codes of GzPay, so it is widened to the same 10 characters as KNO
    // there.
    if (!Run(db, QStringLiteral("Alter Table GzBook Add BNO Char(40)")) || !Run(db, QStringLiteral("Update GzBook Set BNO=''"))
        || !db->ChangeColumnWidth(QStringLiteral("GzBook"), QStringLiteral("BANK"), 10))
        return false;
    // The account numbers are copied to GzBook before BKNO is dropped, and the answer is kept
    // because both steps depend on it.
    const bool hasAccounts = db->ColumnExists(QStringLiteral("GzEmpl"), QStringLiteral("BKNO"));
    if (hasAccounts
        && !Run(db, QStringLiteral("Update GzBook Set BNO=(Select max(rtrim(BKNO)) From GzEmpl Where GzEmpl.KNO=GzBook.KNO And "
                                   "BKNO<>'') Where KNO In (Select KNO From GzEmpl Where BKNO<>'')")))
        return false;
    // This column can go because Stage3 has already carried the agencies over to GzBook.
    if (db->ColumnExists(QStringLiteral("GzEmpl"), QStringLiteral("BANK"))
        && !Run(db, QStringLiteral("Alter Table GzEmpl Drop Column BANK")))
        return false;
    if (hasAccounts && !Run(db, QStringLiteral("Alter Table GzEmpl Drop Column BKNO")))
        return false;
    return tx.Commit();
}

} // namespace

bool UpgradeGzLegacyTables(CKxDatabase* db)
{
    bool ok = true;
    // A missing table means there is nothing to upgrade and counts as success; ok turns that into
    // a failure when the lookup itself failed.
    if (!db->TableExists(QStringLiteral("GzFmt"), &ok))
        return ok;
    return Stage1(db);
}

bool MoveGzLegacyData(CKxDatabase* db)
{
    bool ok = true;
    if (!db->TableExists(QStringLiteral("GzFmt"), &ok))
        return ok;
    // Stage2 reads columns that Stage1 adds and writes into tables that CreateGzTables makes, so
    // both must have run before.
    return Stage2(db);
}

bool AddGzPayingAgencies(CKxDatabase* db)
{
    // Stage3 adds BANK in its single transaction, so its presence means that the stage is done or
    // was never needed.
    if (!db->TableExists(QStringLiteral("GzBook")) || db->ColumnExists(QStringLiteral("GzBook"), QStringLiteral("BANK")))
        return true;
    return Stage3(db);
}

bool AddGzAccountNumbers(CKxDatabase* db)
{
    // Must come after AddGzPayingAgencies: Stage4 drops GzEmpl.BANK, the column from which Stage3
    // takes the agency names.
    if (!db->TableExists(QStringLiteral("GzBook")) || db->ColumnExists(QStringLiteral("GzBook"), QStringLiteral("BNO")))
        return true;
    return Stage4(db);
}

bool AddGzEmployeeColumns(CKxDatabase* db)
{
    // TT0 answers for all seven columns below, since they are added in one transaction.
    if (!db->TableExists(QStringLiteral("GzEmpl")) || db->ColumnExists(QStringLiteral("GzEmpl"), QStringLiteral("TT0")))
        return true;
    // The widths repeat those in CGzEmpl::DeclareTextColumns and have to stay equal to them. Empty
    // TT0 and TT1 leave existing employees paid in every month, as PaidInMonthClause reads them.
    static const struct
    {
        const char* column;
        int width;
        const char16_t* value;
    } columns[] = {{"TT0", 6, u""}, {"TT1", 6, u""}, {"PID", 18, u""}, {"MZ", 16, u"汉"},
                   {"XL", 20, u""},  {"NTV", 20, u""}, {"ADR", 255, u""}};
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    for (const auto& c : columns) {
        const QString name = QString::fromLatin1(c.column);
        if (!Run(db, QStringLiteral("Alter Table GzEmpl Add ") + name + QStringLiteral(" Char(%1)").arg(c.width))
            || !Run(db, QStringLiteral("Update GzEmpl Set ") + name + QStringLiteral("=?"), {QString::fromUtf16(c.value)}))
            return false;
    }
    return tx.Commit();
}

bool CreateGzTables(CKxDatabase* db)
{
    CKxDep departments;
    departments.m_nVariant = 6;
    return CGzXm().CreateTable(db, 0) && CGzEmpl().CreateTable(db, 0) && departments.CreateTable(db, 6)
           && CGzPay().CreateTable(db, 0) && CGzXmc().CreateTable(db, 0) && CreateGzBookTable(db)
           && CImageStore::CreateTable(db, 6);
}

bool UpgradeGzTables(CKxDatabase* db)
{
    // Each call runs only when the one before it succeeded. The tables are created between the two
    // legacy steps because the reshaping works on the old tables alone, while the move needs its
    // targets.
    return UpgradeGzLegacyTables(db) && CreateGzTables(db) && MoveGzLegacyData(db) && AddGzPayingAgencies(db)
           && AddGzAccountNumbers(db) && AddGzEmployeeColumns(db);
}
