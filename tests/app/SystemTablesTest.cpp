// The system tables of a data file: a brand-new first-year file, opening a file again, the
// version stamp of a newer program, and the carrying of the system items into a new year.

#include "AccountingPeriods.h"
#include "AppFixture.h"
#include "KxContext.h"
#include "KxDw.h"
#include "KxIncomTax.h"
#include "KxOperaters.h"
#include "KxRecordset.h"
#include "ModuleBroadcasts.h"
#include "ScriptedPrompt.h"
#include "SysCsParam.h"

#include <gtest/gtest.h>

#include <algorithm>

// A module with two rights, to see that the new operators hold every right.
class CRightsModule : public CKxDataType
{
public:
    // The type is the first half of a right's code: 6 with "01" and "02" gives '0601' and '0602',
    // which the first test looks for in PWR.
    void RegisterTemplates() override { m_nType = 6; }
    // Codes and names are parallel lists: the same index belongs to one right.
    void GetFunctionRights(QStringList& codes, QStringList& names) override
    {
        codes << QStringLiteral("01") << QStringLiteral("02");
        names << QStringLiteral("a") << QStringLiteral("b");
    }
};

class SystemTablesTest : public AppDbTest
{
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        // An assertion or a skip in the base SetUp ends only that function, so it is asked for
        // here.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Registered before a test makes its tables or operators, so that these rights are there
        // to be granted.
        m_rights.Register();
        // The layers above install these; stand-ins show when each runs.
        KxSystemTableHooks& hooks = CSystemTables::Hooks();
        // Looks for the table first, because upgrading an existing file runs the step again and a
        // second Create Table would fail.
        hooks.createFormTables = [](CKxDatabase* db) {
            return db->TableExists(QStringLiteral("KxFormList"))
                || db->Execute(QStringLiteral("Create Table KxFormList(nNo Long)"));
        };
        hooks.createPrintTables = [](CKxDatabase* db) {
            return db->TableExists(QStringLiteral("KXPAGESET"))
                || db->Execute(QStringLiteral("Create Table KXPAGESET(nNo Long)"));
        };
    }
    // Back ends store names in different case and list them in different order, so both are evened
    // out before lists are compared.
    QStringList Tables(CKxDatabase* db)
    {
        QStringList tables;
        db->ListTables(&tables);
        for (QString& t : tables)
            t = t.toUpper();
        std::sort(tables.begin(), tables.end());
        return tables;
    }
    // The name and value of the stamp row, as in "0|12  11" for kind 0, version 12, revision 11.
    // If there is not exactly one row the count is returned instead, so comparing with a stamp
    // also proves that it is not there twice.
    QString Stamp(CKxDatabase* db)
    {
        CSysCsParam p(db);
        return p.Load(9133, 1) == 1 ? p.CsNa + QLatin1Char('|') + p.CsVal : QStringLiteral("rows: %1").arg(p.Load(9133, 1));
    }

    // A member, so it lives as long as the test that has it registered.
    CRightsModule m_rights;
};


TEST_P(SystemTablesTest, ANewFirstYearFileHoldsExactlyTheSystemTablesAndRows)
{
    // The first of two stages: the tables alone. The rows follow with InitNewDataFile, and the
    // test looks at the file after each stage.
    ASSERT_TRUE(CreateAllModuleTables(Db()));
    // In capitals and sorted, as Tables returns them. KXFORMLIST and KXPAGESET come from the hooks
    // set in SetUp, so their absence would mean a hook had not run.
    const QStringList expected = {"KXDW", "KXEXCUSIVE", "KXFORMLIST", "KXINCOMTAX", "KXLOG", "KXLOGOP", "KXPAGESET",
                                  "KXTASK", "KXVAR", "NOMENU", "OPR", "PWR", "SYSCSTAB", "SYSPRTCS", "SYSTAB",
                                  "TABOPR", "VRKMONTH"};
    EXPECT_EQ(Tables(Db()), expected);
    // The brackets wait for the book's row: a file being restored gets the archive's.
    EXPECT_EQ(Rows(QStringLiteral("KxIncomTax")), 0);
    EXPECT_EQ(Stamp(Db()), QStringLiteral("rows: 0")) << "the stamp waits for every module";

    ASSERT_TRUE(InitNewDataFile(Db(), 2024));
    // The second stage adds rows and no further table.
    EXPECT_EQ(Tables(Db()), expected);
    // Two whole numbers and six texts, each kind counted from 0 by itself: GetInt(0) is PY and
    // GetInt(1) is MM, while GetString(0) is NA and GetString(4) is T1.
    CKxRecordset rs(2, 0, 6, Db());
    ASSERT_TRUE(rs.Open(QStringLiteral("Select PY,MM,rtrim(NA),rtrim(KJ),rtrim(AN),rtrim(JT),rtrim(T1),rtrim(T13) From SysTab")));
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.GetInt(0), 2024);
    EXPECT_EQ(rs.GetInt(1), 0);
    EXPECT_EQ(rs.GetString(0), QString::fromUtf8("××单位"));
    EXPECT_EQ(rs.GetString(1), QString::fromUtf8("×××"));
    EXPECT_EQ(rs.GetString(2), QString());
    EXPECT_EQ(rs.GetString(4), QString::fromUtf8("×××"));
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF()) << "exactly one row";
    rs.Close();
    CSysCsParam logSwitch(Db());
    // One row for the switch, with "1" as its value in a new file.
    ASSERT_EQ(logSwitch.Load(0, 0), 1);
    EXPECT_EQ(logSwitch.CsNa, QString::fromUtf8("日志开关"));
    EXPECT_EQ(logSwitch.CsVal, QStringLiteral("1"));

    for (const char* code : {"101", "102"}) {
        CKxOperaters op;
        ASSERT_EQ(op.LoadByKeyDefault(Db(), QLatin1String(code), nullptr, 0, nullptr, -1), 1) << code;
        EXPECT_TRUE(op.VerifyPassword(QString())) << "an empty password";
        const QString where = QStringLiteral("Where OPNO='%1'").arg(QLatin1String(code));
        // Exactly two rows for each operator: both rights of the module granted, and neither of
        // them twice.
        EXPECT_EQ(Rows(QStringLiteral("PWR"), where + QStringLiteral(" And PWR In ('0601','0602')")), 2) << code;
    }
    EXPECT_EQ(Rows(QStringLiteral("OPR")), 2);
    EXPECT_EQ(Rows(QStringLiteral("KXDW")), 0);
    EXPECT_EQ(Rows(QStringLiteral("VRKMONTH")), 0);
    CKxTabArray defaults;
    // GetDefaultBrackets returns how many it put into the array. The table held none after the
    // first stage, so they come with the book's row.
    EXPECT_EQ(Rows(QStringLiteral("KxIncomTax")), CKxIncomTax::GetDefaultBrackets(defaults));
}

TEST_P(SystemTablesTest, OpeningAFileAgainOnlyRenewsTheStampAndTheUnits)
{
    MakeNewBook(2024);
    // Kept for comparison, since upgrading a current file must neither add nor lose a table.
    const QStringList tables = Tables(Db());
    // Written by plain SQL, behind the back of the units held in memory; the upgrade has to read
    // them again to find it.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into KXDW(KNO,NA) Values('01','一分厂')")));
    // An older program's stamp, twice.
    CSysCsParam p(Db());
    p.Set(9133, 1, QStringLiteral("0"), QStringLiteral("11  5"));
    ASSERT_TRUE(p.Insert());

    ASSERT_TRUE(UpgradeModules(Db()));
    EXPECT_EQ(Tables(Db()), tables);
    // Kind, version and revision are all renewed, and a single row is left, or Stamp would give a
    // count here.
    EXPECT_EQ(Stamp(Db()), QStringLiteral("%1|12  11").arg(Kind()));
    EXPECT_EQ(KxTabState().Units().GetSize(), 1);
    CKxTabArray defaults;
    EXPECT_EQ(Rows(QStringLiteral("KxIncomTax")), CKxIncomTax::GetDefaultBrackets(defaults))
        << "the brackets are not inserted twice";

    // A file stamped by a newer program keeps its stamp.
    ASSERT_TRUE(p.Delete(9133, 1));
    p.Set(9133, 1, QString::number(Kind()), QStringLiteral("13  2"));
    ASSERT_TRUE(p.Insert());
    // A newer stamp is no failure of the upgrade; it is kept and the call still succeeds.
    ASSERT_TRUE(UpgradeModules(Db()));
    int kind = -1;
    int version = 0;
    int revision = 0;
    // False says that the stamp was not written, yet the outputs are filled with what the file
    // holds, so a caller can tell the user which version it met.
    EXPECT_FALSE(Env().StampDataVersion(Db(), &kind, &version, &revision));
    EXPECT_EQ(Stamp(Db()), QStringLiteral("%1|13  2").arg(Kind()));
    EXPECT_EQ(version, 13);
    EXPECT_EQ(revision, 2);
    EXPECT_EQ(ReadDataVersionStamp(Db(), &kind, &version, &revision), 1);
    // 13 * 10000 + 2 = 130002. The result 1 above means that one stamp row was found.
    EXPECT_EQ(version * 10000 + revision, 130002);
}

TEST_P(SystemTablesTest, TheStampIsWrittenWhenMissingAndRenewedWhenOld)
{
    int kind = -1;
    int version = -1;
    int revision = -1;
    EXPECT_EQ(ReadDataVersionStamp(Db(), &kind, &version, &revision), 0);
    EXPECT_EQ(version, -1) << "no rows leave the outputs alone";
    // The outputs tell what was found before writing: version 0 when there was no stamp. The
    // second call below finds the 12 and 11 that this one wrote.
    EXPECT_TRUE(Env().StampDataVersion(Db(), &kind, &version, &revision));
    EXPECT_EQ(kind, Kind());
    EXPECT_EQ(version, 0);
    // Row 2 goes with the stamp and holds readable text: "A" for kind 0 and "S" for the other
    // kinds, before the program's version.
    CSysCsParam row2(Db());
    ASSERT_EQ(row2.Load(9133, 2), 1);
    EXPECT_EQ(row2.CsVal, QString::fromUtf8("岚衡泰财务软件（") + QLatin1String(Kind() ? "S" : "A")
                              + QString::fromUtf8("6.5.11版）"));
    EXPECT_TRUE(Env().StampDataVersion(Db(), &kind, &version, &revision));
    EXPECT_EQ(version, 12);
    EXPECT_EQ(revision, 11);
    EXPECT_EQ(ReadDataVersionStamp(Db(), &kind, &version, &revision), 1);
}

TEST_P(SystemTablesTest, TheSystemItemsAreCarriedIntoTheNextYear)
{
    MakeNewBook(2024);
    // All twelve months are closed, so the 0 found in the new year later was set by the carrying
    // and not copied.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set MM=12,NA='甲公司'")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into KXDW(KNO,NA) Values('01','一分厂')")));
    CAccountingPeriods periods(Db(), 1);
    QStringList dates;
    periods.GetYearDates(QStringLiteral("2025"), dates);
    // Twenty-four dates, a first and a last day for each month: index 0 opens the year and index
    // 23 closes it.
    dates[0] = QStringLiteral("20241226");
    dates[23] = QStringLiteral("20251225");
    ASSERT_TRUE(periods.WriteYearDates(QStringLiteral("2025"), dates));
    CSysCsParam p(Db());
    // Three parameter groups as probes: 5 has to come over, 6 and 9000 have to stay behind.
    for (int cs : {5, 6, 9000}) {
        p.Set(cs, 1, QStringLiteral("n"), QStringLiteral("v"));
        ASSERT_TRUE(p.Insert());
    }

    CKxDatabase* next = MakeYearDatabase(2025);
    ASSERT_NE(next, nullptr);
    // Tables only. InitNewDataFile is left out, so the operators and the book row found below can
    // have come from the carrying alone.
    ASSERT_TRUE(CreateAllModuleTables(next));
    QList<int> numbers;
    QStringList names;
    QStringList tables;
    // The lists are parallel, with the item numbered 4 at index 3.
    ASSERT_EQ(CollectCarryItems(numbers, names, tables), 7);
    EXPECT_EQ(numbers, (QList<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(names[3], QString::fromUtf8("业务月"));
    // The system items belong to the module of type 0.
    CKxDataType* gl = FindModuleDataType(0, false);
    ASSERT_NE(gl, nullptr);
    for (int item : numbers) {
        QString message;
        // Each item is carried by a call of its own and must leave the message empty. For 1 to 7
        // the remainder is the number itself.
        EXPECT_TRUE(gl->CarryToNewYear(item % 100, Db(), next, &message)) << item;
        EXPECT_TRUE(message.isEmpty()) << item;
    }

    EXPECT_EQ(next->CountRecords(QStringLiteral("SysTab")), 1);
    EXPECT_EQ(next->QueryIntAndCount(QStringLiteral("Max(PY) From SysTab")), 2025);
    EXPECT_EQ(next->QueryIntAndCount(QStringLiteral("Max(MM) From SysTab")), 0);
    EXPECT_EQ(next->CountRecords(QStringLiteral("OPR")), 2);
    EXPECT_EQ(next->CountRecords(QStringLiteral("KXDW")), 1);
    QStringList nextDates;
    CAccountingPeriods(next, 1).GetYearDates(QStringLiteral("2026"), nextDates);
    // Carried on from 2025, which ends on 20251225: the year after begins the next day and ends on
    // 20261225.
    EXPECT_EQ(nextDates[0], QStringLiteral("20251226")) << "the year after is added";
    EXPECT_EQ(nextDates[23], QStringLiteral("20261225"));
    EXPECT_EQ(next->CountRecords(CSysCsParam::GetTableName(0), QString(), QStringLiteral("Where Cs In (6,9000)")), 0);
    EXPECT_EQ(next->CountRecords(CSysCsParam::GetTableName(0), QString(), QStringLiteral("Where Cs=5")), 1);
    // The previous year itself is untouched by the carrying.
    EXPECT_EQ(Db()->QueryIntAndCount(QStringLiteral("Max(MM) From SysTab")), 12);
}

KX_INSTANTIATE_BACKENDS(SystemTablesTest);

namespace {

// A module whose creation fails while it is told to.
class CFailingModule : public CKxDataType
{
public:
    // A type of its own, different from the system module's 0 and the 6 of the rights module.
    void RegisterTemplates() override { m_nType = 9; }
    // Creates nothing either way; the result alone decides whether the upgrade goes on.
    bool CreateTables(CKxDatabase*) override { return !fail; }
    // Starts out failing. Clearing it lets a later upgrade run through with the same registered
    // module.
    bool fail = true;
};

// Makes every delete of parameter group 4 fail, as a full disk or a lost connection would.
void BlockOldPeriodDeletes(CKxDatabase* db, bool block)
{
    // PostgreSQL needs a function for a trigger to call, while SQLite takes the statement in the
    // trigger itself. In both the condition is on the row, so deletes in other parameter groups go
    // through. An assertion that fails in here ends this helper, not the test.
    if (db->IsServer()) {
        if (block) {
            ASSERT_TRUE(db->ExecuteNative(QStringLiteral(
                "CREATE OR REPLACE FUNCTION kx_test_block() RETURNS trigger LANGUAGE plpgsql AS "
                "$$BEGIN RAISE EXCEPTION 'blocked'; END$$")));
            ASSERT_TRUE(db->ExecuteNative(QStringLiteral("CREATE TRIGGER kx_test_block BEFORE DELETE ON syscstab "
                                                         "FOR EACH ROW WHEN (old.cs = 4) EXECUTE FUNCTION kx_test_block()")));
        } else {
            // PostgreSQL ties a trigger to its table, so the table has to be named. The function
            // may stay: CREATE OR REPLACE accepts it the next time.
            ASSERT_TRUE(db->ExecuteNative(QStringLiteral("DROP TRIGGER kx_test_block ON syscstab")));
        }
    } else if (block) {
        // ABORT undoes the whole delete statement, so no part of the group is lost.
        ASSERT_TRUE(db->ExecuteNative(QStringLiteral(
            "CREATE TRIGGER kx_test_block BEFORE DELETE ON SysCsTab WHEN old.Cs=4 BEGIN SELECT RAISE(ABORT,'blocked'); END")));
    } else {
        ASSERT_TRUE(db->ExecuteNative(QStringLiteral("DROP TRIGGER kx_test_block")));
    }
}

} // namespace

TEST_P(SystemTablesTest, AnUpgradeStepThatFailsIsRetriedAndTheStampWaitsForEveryStep)
{
    // An old data file: the book row, its thirteen month boundaries in group 4, an old stamp
    // and no period table.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("CREATE TABLE SYSTAB(NA CHAR(40),KJ CHAR(8),AN CHAR(10),PY Long,MM Long,"
                                             "JT CHAR(3),T1 CHAR(8),T13 CHAR(8))"),
                              QStringLiteral("CREATE TABLE SYSTAB(NA CHAR(40),KJ CHAR(8),AN CHAR(10),PY INT,MM INT,"
                                             "JT CHAR(3),T1 CHAR(8),T13 CHAR(8))")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(NA,PY,MM) Values('甲公司',2024,0)")));
    // The old file is put together by hand, so the parameter table has to exist before the
    // boundaries can be inserted.
    ASSERT_TRUE(CSysCsParam::EnsureTables(Db()));
    // The first day of each of the twelve months and, as the thirteenth, the last day of the year:
    // January starts on 20231226 and December ends on 20241225.
    const QStringList bounds = {"20231226", "20240126", "20240226", "20240326", "20240426", "20240526", "20240626",
                                "20240726", "20240826", "20240926", "20241026", "20241126", "20241225"};
    CSysCsParam p(Db());
    for (int i = 0; i < bounds.size(); ++i) {
        // The month's position is the number within the group, 0 to 12.
        p.Set(4, i, QString(), bounds[i]);
        ASSERT_TRUE(p.Insert());
    }
    p.Set(9133, 1, QString::number(Kind()), QStringLiteral("11  5"));
    ASSERT_TRUE(p.Insert());
    const QString oldStamp = QStringLiteral("%1|11  5").arg(Kind());

    // The conversion fails: no mark, no stamp, the boundaries stay where they were.
    BlockOldPeriodDeletes(Db(), true);
    {
        // The failing statement reports itself in a message box, which needs an answer in the
        // test. The later failure comes from a module that says nothing, so it has no script.
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QString::fromUtf8("执行下列SQL语句时出错"));
        EXPECT_FALSE(UpgradeModules(Db()));
        prompt.Verify();
    }
    EXPECT_EQ(Stamp(Db()), oldStamp);
    bool ok = false;
    // False with `ok` true means that the mark was looked for and is not there. If it could not be
    // read, `ok` would be false.
    EXPECT_FALSE(CSystemTables::IsStepDone(Db(), KxStepConvertPeriods, &ok));
    EXPECT_TRUE(ok);
    // All thirteen are still there, so the next attempt has everything it needs to start again.
    EXPECT_EQ(Rows(QStringLiteral("SysCsTab"), QStringLiteral("Where Cs=4")), 13);

    // A module after the system tables fails: the system steps are done, the stamp still waits.
    BlockOldPeriodDeletes(Db(), false);
    CFailingModule failing;
    // Registered only now, so that the first failure came from the conversion alone.
    failing.Register();
    EXPECT_FALSE(UpgradeModules(Db()));
    EXPECT_EQ(Stamp(Db()), oldStamp);
    // The finished step keeps its mark although the upgrade as a whole failed, so the next run
    // need not repeat it.
    EXPECT_TRUE(CSystemTables::IsStepDone(Db(), KxStepConvertPeriods, &ok));
    EXPECT_EQ(Rows(QStringLiteral("SysCsTab"), QStringLiteral("Where Cs=4")), 0);
    QStringList dates;
    CAccountingPeriods(Db(), 2).GetYearDates(QStringLiteral("2024"), dates);
    // The thirteen boundaries have become twenty-four dates: the first boundary opens January and
    // the last closes December.
    EXPECT_EQ(dates[0], QStringLiteral("20231226"));
    EXPECT_EQ(dates[23], QStringLiteral("20241225"));

    // Every step done: stamped, and the conversion is not run again.
    failing.fail = false;
    // Counted before the last upgrade. A conversion that ran again would change the number of
    // periods or fail on boundaries that are gone.
    const int monthRows = Rows(QStringLiteral("VRKMONTH"));
    EXPECT_TRUE(UpgradeModules(Db()));
    EXPECT_EQ(Stamp(Db()), QStringLiteral("%1|12  11").arg(Kind()));
    EXPECT_EQ(Rows(QStringLiteral("VRKMONTH")), monthRows);
    EXPECT_EQ(Rows(QStringLiteral("SysCsTab"), QStringLiteral("Where Cs=9134")), 2) << "one mark a step";
}

TEST_P(SystemTablesTest, UnitCodesAreWidenedEverywhereEvenWhenTheUnitTableWasWidenedBefore)
{
    MakeNewBook(2024);
    // An older file whose widening stopped after the unit table: the record rights still
    // hold ten characters, and the step never finished.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table TABOPR")));
    // Ten characters for HDO, as in the older file, and a row to see that the content survives the
    // widening.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("CREATE TABLE TABOPR(HDO Char(10),TNA Char(20),KNO Char(30),OPR Char(3))")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into TABOPR(HDO,TNA,KNO,OPR) Values('0101','CK','01','102')")));
    // MakeNewBook has marked the step as done. Without this delete the upgrade would pass over it
    // and the narrow column would stay.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From SysCsTab Where Cs=9134 And CsN=?"), QString(),
                              QVariantList{int(KxStepWidenUnitCodes)}));

    ASSERT_TRUE(UpgradeModules(Db()));
    int width = 0;
    EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("TABOPR"), QStringLiteral("HDO"), &width));
    // The unit table is already wide in this file, so its width must not be taken as a sign that
    // the other tables are done too.
    EXPECT_EQ(width, CKxDw::kCodeWidth);
    EXPECT_EQ(Db()->QueryStringAndCount(QStringLiteral("max(rtrim(HDO)) From TABOPR")), QStringLiteral("0101"));
    bool ok = false;
    EXPECT_TRUE(CSystemTables::IsStepDone(Db(), KxStepWidenUnitCodes, &ok));
}

TEST_P(SystemTablesTest, ADeletedOperatorLeavesNoRightsAndOneWithRestrictionsIsKept)
{
    MakeNewBook(2024);
    // Rights are written by the administrator only.
    KxContext().SetOperator(QStringLiteral("101"), QString());
    // The lambda returns nothing, so it can use ASSERT_TRUE, but a failure ends the lambda and not
    // the test.
    auto addOperator = [&](const char* code) {
        CKxOperaters op;
        op.CodeValue() = QLatin1String(code);
        op.NameValue() = QString::fromUtf8("张三");
        ASSERT_TRUE(op.InsertRecord(Db(), 0));
        ASSERT_TRUE(SetFunctionRights(true, op.CodeValue(), QString(), QString(), Db()));
    };
    // 1 when the operator was deleted, 0 when he was refused, with the reason in `message`.
    auto remove = [&](const char* code, QString* message) {
        CKxOperaters op;
        op.CodeValue() = QLatin1String(code);
        return op.DoDelete(Db(), 0, message);
    };
    const QString pwr103 = QStringLiteral("Where OPNO='103'");
    addOperator("103");
    // There must be rights to lose, or the count of 0 after the deletion would prove nothing.
    ASSERT_GT(Rows(QStringLiteral("PWR"), pwr103), 0);

    QString message;
    ASSERT_EQ(remove("103", &message), 1) << message.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("PWR"), pwr103), 0);
    // A new operator under the old code starts with nothing.
    CKxOperaters fresh;
    fresh.CodeValue() = QStringLiteral("103");
    fresh.NameValue() = QString::fromUtf8("李四");
    ASSERT_TRUE(fresh.InsertRecord(Db(), 0));
    // LoadRightsText reads the rights of the current operator. Rows left in PWR would pass to the
    // new holder of code 103 here.
    Env().m_strOperatorCode = QStringLiteral("103");
    ASSERT_TRUE(Env().LoadRightsText());
    EXPECT_EQ(Env().GetRightsText(), QString());
    ASSERT_EQ(remove("103", &message), 1);

    // Unit, menu and record rights name the operator where they are kept: the operator stays
    // until they are taken back, and the refusal says which table holds them.
    struct
    {
        const char* table;
        const char* insert;
    } const restrictions[] = {
        {"核算单位表", "Insert Into SysCsTab(Cs,CsN,CsNa,CsVal,LPO) Values(4000,1,'01','104','')"},
        {"操作员菜单权限表", "Insert Into NOMENU(OPNO,nTyp,nFlag,nForm) Values('104',1,0,3)"},
        {"操作员附加权限表", "Insert Into TABOPR(HDO,TNA,KNO,OPR) Values('','CK','01','104')"},
    };
    for (const auto& r : restrictions) {
        // Every round ends with 104 deleted, so he can be added afresh for the next table.
        addOperator("104");
        ASSERT_TRUE(Db()->Execute(QString::fromUtf8(r.insert))) << r.table;
        EXPECT_EQ(remove("104", &message), 0) << r.table;
        EXPECT_TRUE(message.contains(QString::fromUtf8(r.table))) << message.toStdString();
        EXPECT_EQ(Rows(QStringLiteral("OPR"), QStringLiteral("Where OPNO='104'")), 1) << r.table;
        // The refusal is all or nothing: the function rights are still there together with the
        // operator's own row.
        EXPECT_GT(Rows(QStringLiteral("PWR"), QStringLiteral("Where OPNO='104'")), 0) << "nothing was taken";
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From SysCsTab Where Cs=4000")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From NOMENU")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From TABOPR")));
        // With the restriction gone the same deletion succeeds, so it was the restriction that
        // held it back.
        ASSERT_EQ(remove("104", &message), 1) << r.table << message.toStdString();
    }
}

// A class of its own lets this test run on the server back ends alone; the lock and the time limit
// below are PostgreSQL statements.
class CarryCheckTest : public SystemTablesTest
{
};

TEST_P(CarryCheckTest, ATableThatCannotBeCountedRefusesTheCarryWithTheServersWords)
{
    MakeNewBook(2024);
    // Another session holds the period table; this one gives up waiting at once.
    CKxDatabase other(Kind());
    // A second connection to the same database, since a session is not held up by its own lock.
    ASSERT_TRUE(other.OpenSameAs(*Db()));
    // The lock lasts as long as the transaction, so it stays until the Rollback below.
    ASSERT_TRUE(other.BeginTrans());
    ASSERT_TRUE(other.ExecuteNative(QStringLiteral("LOCK TABLE vrkmonth IN ACCESS EXCLUSIVE MODE")));
    // In milliseconds. Without a limit the count would wait for a lock that this same test
    // releases only afterwards, and it would never end.
    ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("SET lock_timeout = 200")));

    CKxDataType module;
    QString message;
    {
        CScriptedPrompt prompt;
        // -1 is a refusal. A table that cannot be counted must not pass for an empty one, or the
        // year would be carried on a guess.
        EXPECT_EQ(module.CheckCarryForward(0, QString::fromUtf8("业务月"), QStringLiteral("VRKMONTH"), 0, Db(), &message),
                  -1);
    }
    EXPECT_TRUE(message.startsWith(QString::fromUtf8("业务月："))) << message.toStdString();
    EXPECT_FALSE(message.contains(QString::fromUtf8("已有内容"))) << "an unread table is not said to hold data";
    // The server's own reason follows the caption, so the user learns that the table is locked and
    // not merely that something failed.
    EXPECT_TRUE(message.contains(QStringLiteral("lock"), Qt::CaseInsensitive)) << message.toStdString();

    other.Rollback();
    // 0 takes the limit off again for this session.
    ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("SET lock_timeout = 0")));
    // The same question once the lock is gone: a new book has no periods, so the check passes and
    // the refusal was due to the lock.
    EXPECT_EQ(module.CheckCarryForward(0, QString::fromUtf8("业务月"), QStringLiteral("VRKMONTH"), 0, Db(), &message), 0);
}

KX_INSTANTIATE_SERVER_BACKENDS(CarryCheckTest);
