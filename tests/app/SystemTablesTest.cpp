// The system tables of a data file: a brand-new first-year file, opening a file again, the
// version stamp of a newer program, and the carrying of the system items into a new year.

#include "AccountingPeriods.h"
#include "AppFixture.h"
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
    void RegisterTemplates() override { m_nType = 6; }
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
        if (IsSkipped() || HasFatalFailure())
            return;
        m_rights.Register();
        // The layers above install these; stand-ins show when each runs.
        KxSystemTableHooks& hooks = CSystemTables::Hooks();
        hooks.createFormTables = [](CKxDatabase* db) {
            return db->TableExists(QStringLiteral("KxFormList"))
                || db->Execute(QStringLiteral("Create Table KxFormList(nNo Long)"));
        };
        hooks.createPrintTables = [](CKxDatabase* db) {
            return db->TableExists(QStringLiteral("KXPAGESET"))
                || db->Execute(QStringLiteral("Create Table KXPAGESET(nNo Long)"));
        };
    }
    QStringList Tables(CKxDatabase* db)
    {
        QStringList tables;
        db->ListTables(&tables);
        for (QString& t : tables)
            t = t.toUpper();
        std::sort(tables.begin(), tables.end());
        return tables;
    }
    QString Stamp(CKxDatabase* db)
    {
        CSysCsParam p(db);
        return p.Load(9133, 1) == 1 ? p.CsNa + QLatin1Char('|') + p.CsVal : QStringLiteral("rows: %1").arg(p.Load(9133, 1));
    }

    CRightsModule m_rights;
};


TEST_P(SystemTablesTest, ANewFirstYearFileHoldsExactlyTheSystemTablesAndRows)
{
    ASSERT_TRUE(CreateAllModuleTables(Db()));
    const QStringList expected = {"KXDW", "KXEXCUSIVE", "KXFORMLIST", "KXINCOMTAX", "KXLOG", "KXLOGOP", "KXPAGESET",
                                  "KXTASK", "KXVAR", "NOMENU", "OPR", "PWR", "SYSCSTAB", "SYSPRTCS", "SYSTAB",
                                  "TABOPR", "VRKMONTH"};
    EXPECT_EQ(Tables(Db()), expected);
    // The brackets wait for the book's row: a file being restored gets the archive's.
    EXPECT_EQ(Rows(QStringLiteral("KxIncomTax")), 0);
    EXPECT_EQ(Stamp(Db()), QStringLiteral("rows: 0")) << "the stamp waits for every module";

    ASSERT_TRUE(InitNewDataFile(Db(), 2024));
    EXPECT_EQ(Tables(Db()), expected);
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
    ASSERT_EQ(logSwitch.Load(0, 0), 1);
    EXPECT_EQ(logSwitch.CsNa, QString::fromUtf8("日志开关"));
    EXPECT_EQ(logSwitch.CsVal, QStringLiteral("1"));

    for (const char* code : {"101", "102"}) {
        CKxOperaters op;
        ASSERT_EQ(op.LoadByKeyDefault(Db(), QLatin1String(code), nullptr, 0, nullptr, -1), 1) << code;
        EXPECT_TRUE(op.VerifyPassword(QString())) << "an empty password";
        const QString where = QStringLiteral("Where OPNO='%1'").arg(QLatin1String(code));
        EXPECT_EQ(Rows(QStringLiteral("PWR"), where + QStringLiteral(" And PWR In ('0601','0602')")), 2) << code;
    }
    EXPECT_EQ(Rows(QStringLiteral("OPR")), 2);
    EXPECT_EQ(Rows(QStringLiteral("KXDW")), 0);
    EXPECT_EQ(Rows(QStringLiteral("VRKMONTH")), 0);
    CKxTabArray defaults;
    EXPECT_EQ(Rows(QStringLiteral("KxIncomTax")), CKxIncomTax::GetDefaultBrackets(defaults));
}

TEST_P(SystemTablesTest, OpeningAFileAgainOnlyRenewsTheStampAndTheUnits)
{
    MakeNewBook(2024);
    const QStringList tables = Tables(Db());
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into KXDW(KNO,NA) Values('01','一分厂')")));
    // An older program's stamp, twice.
    CSysCsParam p(Db());
    p.Set(9133, 1, QStringLiteral("0"), QStringLiteral("11  5"));
    ASSERT_TRUE(p.Insert());

    ASSERT_TRUE(UpgradeModules(Db()));
    EXPECT_EQ(Tables(Db()), tables);
    EXPECT_EQ(Stamp(Db()), QStringLiteral("%1|12  11").arg(Kind()));
    EXPECT_EQ(KxTabState().Units().GetSize(), 1);
    CKxTabArray defaults;
    EXPECT_EQ(Rows(QStringLiteral("KxIncomTax")), CKxIncomTax::GetDefaultBrackets(defaults))
        << "the brackets are not inserted twice";

    // A file stamped by a newer program keeps its stamp.
    ASSERT_TRUE(p.Delete(9133, 1));
    p.Set(9133, 1, QString::number(Kind()), QStringLiteral("13  2"));
    ASSERT_TRUE(p.Insert());
    ASSERT_TRUE(UpgradeModules(Db()));
    int kind = -1;
    int version = 0;
    int revision = 0;
    EXPECT_FALSE(Env().StampDataVersion(Db(), &kind, &version, &revision));
    EXPECT_EQ(Stamp(Db()), QStringLiteral("%1|13  2").arg(Kind()));
    EXPECT_EQ(version, 13);
    EXPECT_EQ(revision, 2);
    EXPECT_EQ(ReadDataVersionStamp(Db(), &kind, &version, &revision), 1);
    EXPECT_EQ(version * 10000 + revision, 130002);
}

TEST_P(SystemTablesTest, TheStampIsWrittenWhenMissingAndRenewedWhenOld)
{
    int kind = -1;
    int version = -1;
    int revision = -1;
    EXPECT_EQ(ReadDataVersionStamp(Db(), &kind, &version, &revision), 0);
    EXPECT_EQ(version, -1) << "no rows leave the outputs alone";
    EXPECT_TRUE(Env().StampDataVersion(Db(), &kind, &version, &revision));
    EXPECT_EQ(kind, Kind());
    EXPECT_EQ(version, 0);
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
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set MM=12,NA='甲公司'")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into KXDW(KNO,NA) Values('01','一分厂')")));
    CAccountingPeriods periods(Db(), 1);
    QStringList dates;
    periods.GetYearDates(QStringLiteral("2025"), dates);
    dates[0] = QStringLiteral("20241226");
    dates[23] = QStringLiteral("20251225");
    ASSERT_TRUE(periods.WriteYearDates(QStringLiteral("2025"), dates));
    CSysCsParam p(Db());
    for (int cs : {5, 6, 9000}) {
        p.Set(cs, 1, QStringLiteral("n"), QStringLiteral("v"));
        ASSERT_TRUE(p.Insert());
    }

    CKxDatabase* next = MakeYearDatabase(2025);
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(CreateAllModuleTables(next));
    QList<int> numbers;
    QStringList names;
    QStringList tables;
    ASSERT_EQ(CollectCarryItems(numbers, names, tables), 7);
    EXPECT_EQ(numbers, (QList<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(names[3], QString::fromUtf8("业务月"));
    CKxDataType* gl = FindModuleDataType(0, false);
    ASSERT_NE(gl, nullptr);
    for (int item : numbers) {
        QString message;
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
    EXPECT_EQ(nextDates[0], QStringLiteral("20251226")) << "the year after is added";
    EXPECT_EQ(nextDates[23], QStringLiteral("20261225"));
    EXPECT_EQ(next->CountRecords(CSysCsParam::GetTableName(0), QString(), QStringLiteral("Where Cs In (6,9000)")), 0);
    EXPECT_EQ(next->CountRecords(CSysCsParam::GetTableName(0), QString(), QStringLiteral("Where Cs=5")), 1);
    // The previous year itself is untouched by the carrying.
    EXPECT_EQ(Db()->QueryIntAndCount(QStringLiteral("Max(MM) From SysTab")), 12);
}

KX_INSTANTIATE_BACKENDS(SystemTablesTest);
