/*
 * Moves small sample books to another year and reads the stored values back. WriteSampleBook makes
 * the book, Catalogue names its date columns and the version it belongs to, and
 * ShiftSampleDataYears gets the path, that version and the target year. The year in SYSTAB, the
 * month table and the catalogue's columns are checked separately, since a refusal or an uneven
 * catalogue can leave some of them as they were. Reading opens the file anew, so the tests compare
 * what really reached the disk.
 */
#include "KxDatabase.h"
#include "KxTestEnv.h"
#include "ProgramCatalogue.h"
#include "ScriptedPrompt.h"
#include "SetupTasks.h"
#include "TestMedium.h"

#include <gtest/gtest.h>

// Sample books are files: the year shift runs on the file kind only.
namespace {

// The text is only parsed, not loaded from a medium, so VersionText is set by hand; the shift
// finds its entry by it. CWPZ is listed twice because tables and columns go in pairs by position:
// CWPZ with RQ, then CWPZ with MM. EXPECT is used since ASSERT cannot stand in a function that
// returns a value.
CProgramCatalogue Catalogue()
{
    CProgramCatalogue c(KxTest::TempDir());
    EXPECT_TRUE(c.ParseText("PrgName 财务 PrgTitle Tavq PrgVerNa 6.5 PrgDataExt vuz UpdateTab CWPZ RQ UpdateTab CWPZ MM"));
    c.Entries()[0].VersionText = QStringLiteral("6.5");
    return c;
}

// Gives the single column of the query as text, one string per row. The database object is local,
// so the file is released before the next shift or query opens it.
QStringList Column(const QString& path, const QString& sql)
{
    CKxDatabase db(0);
    EXPECT_TRUE(db.Open(path));
    QStringList values;
    db.QueryStringColumns(sql, &values, 1);
    return values;
}

} // namespace

TEST(SampleYearShift, TwentyYearsOn)
{
    const QString path = KxTest::TempPath(QStringLiteral("2024.vuz"));
    ASSERT_TRUE(KxSetupTest::WriteSampleBook(path, 2004, {QStringLiteral("20040315"), QStringLiteral("20041231"), QString()}));
    const CProgramCatalogue catalogue = Catalogue();
    ASSERT_TRUE(CSetupTasks(catalogue).ShiftSampleDataYears(path, QStringLiteral("6.5"), 2024));
    EXPECT_EQ(Column(path, QStringLiteral("Select PY From SYSTAB")), QStringList{QStringLiteral("2024")});
    // The book was written with the rows 4, 9000 and 5; the shift leaves only 5.
    EXPECT_EQ(Column(path, QStringLiteral("Select Cs From SysCsTab")), QStringList{QStringLiteral("5")});
    // The empty date is still empty and sorts first; it must not turn into a date made of the year
    // alone.
    EXPECT_EQ(Column(path, QStringLiteral("Select RQ From CWPZ Order By RQ")),
              (QStringList{QString(), QStringLiteral("20240315"), QStringLiteral("20241231")}));
    EXPECT_EQ(Column(path, QStringLiteral("Select MM From CWPZ Order By MM")),
              (QStringList{QString(), QStringLiteral("202403"), QStringLiteral("202412")}));
    // Three values joined: 2024, 20240201 and 20240229. The end of the month was stored as
    // 20040228 and moves to the 29th because 2024 is a leap year.
    EXPECT_EQ(Column(path, QStringLiteral("Select YY||T0||T1 From VRKMONTH")),
              QStringList{QStringLiteral("20242024020120240229")});
}

TEST(SampleYearShift, FebruaryRuleForDayColumnsOnly)
{
    // The 28th and 29th of February both move to the last day of February in the new year, so
    // 20030228 becomes 20040229 and 20040229 becomes 20050228. The 27th lies outside the rule and
    // keeps its day.
    const struct
    {
        int from;
        const char* day;
        const char* shifted;
    } cases[] = {
        {2004, "20040229", "20050228"},
        {2003, "20030228", "20040229"},
        {2004, "20040228", "20050228"},
        {2004, "20040227", "20050227"},
    };
    const CProgramCatalogue catalogue = Catalogue();
    int n = 0;
    for (const auto& c : cases) {
        // A separate file for each case, so no book is shifted twice.
        const QString path = KxTest::TempPath(QStringLiteral("b%1.vuz").arg(n++));
        ASSERT_TRUE(KxSetupTest::WriteSampleBook(path, c.from, {QString::fromLatin1(c.day)}));
        ASSERT_TRUE(CSetupTasks(catalogue).ShiftSampleDataYears(path, QStringLiteral("6.5"), c.from + 1));
        EXPECT_EQ(Column(path, QStringLiteral("Select RQ From CWPZ")), QStringList{QString::fromLatin1(c.shifted)}) << c.day;
        // Month and year columns move by the year only.
        EXPECT_EQ(Column(path, QStringLiteral("Select MM From CWPZ")),
                  QStringList{QString::number(c.from + 1) + QStringLiteral("02")});
    }
}

TEST(SampleYearShift, RefusalsAndMismatch)
{
    CScriptedPrompt prompt;
    const QString path = KxTest::TempPath(QStringLiteral("2024.vuz"));
    ASSERT_TRUE(KxSetupTest::WriteSampleBook(path, 2004, {QStringLiteral("20040315")}));

    // Unequal UpdateTab lists: the year moves, the date columns do not.
    CProgramCatalogue uneven = Catalogue();
    // Leaves two tables and one column, so the pairs no longer match.
    uneven.UpdateColumns().removeLast();
    prompt.ExpectMessage(QStringLiteral("安装文件关于数据文件“%1”的表和时间字域数目不匹配!").arg(path));
    EXPECT_TRUE(CSetupTasks(uneven).ShiftSampleDataYears(path, QStringLiteral("6.5"), 2024));
    prompt.Verify();
    // The uneven lists are reported and the call still succeeds: even the pair CWPZ and RQ, which
    // is complete, is left alone.
    EXPECT_EQ(Column(path, QStringLiteral("Select RQ From CWPZ")), QStringList{QStringLiteral("20040315")});
    EXPECT_EQ(Column(path, QStringLiteral("Select PY From SYSTAB")), QStringList{QStringLiteral("2024")});

    // A version the catalogue does not know is not shifted.
    const CProgramCatalogue catalogue = Catalogue();
    EXPECT_FALSE(CSetupTasks(catalogue).ShiftSampleDataYears(path, QStringLiteral("7.0"), 2030));
    // 2024 comes from the shift above; the refused call has not moved it to 2030.
    EXPECT_EQ(Column(path, QStringLiteral("Select PY From SYSTAB")), QStringList{QStringLiteral("2024")});

    // No SYSTAB, or no row in it.
    const QString other = KxTest::TempPath(QStringLiteral("other.vuz"));
    {
        // The inner block closes the new database before the shift opens the same file.
        CKxDatabase db(0);
        ASSERT_TRUE(db.CreateDatabase(other));
        ASSERT_TRUE(db.Execute(QStringLiteral("Create Table T(A Integer)")));
    }
    prompt.ExpectMessage(QStringLiteral("“%1”不是岚衡泰数据文件!").arg(other));
    EXPECT_FALSE(CSetupTasks(catalogue).ShiftSampleDataYears(other, QStringLiteral("6.5"), 2024));
    {
        CKxDatabase db(0);
        ASSERT_TRUE(db.Open(other));
        ASSERT_TRUE(db.Execute(QStringLiteral("Create Table SYSTAB(PY Integer)")));
    }
    // A book with an empty SYSTAB gets another message than one without the table, so both stages
    // are tried on the same file.
    prompt.ExpectMessage(QStringLiteral("数据文件“%1”中无系统表!").arg(other));
    EXPECT_FALSE(CSetupTasks(catalogue).ShiftSampleDataYears(other, QStringLiteral("6.5"), 2024));
    prompt.Verify();
}

TEST(SampleYearShift, CatalogueNamesNeverReachSqlUnchecked)
{
    const QString path = KxTest::TempPath(QStringLiteral("2024.vuz"));
    ASSERT_TRUE(KxSetupTest::WriteSampleBook(path, 2004, {QStringLiteral("20040315")}));
    CProgramCatalogue catalogue = Catalogue();
    // A column is added along with the bad table name to keep both lists at three. With unequal
    // lists the date columns would be skipped altogether and the name would not be tried.
    catalogue.UpdateTables() << QStringLiteral("CWPZ;DROP TABLE SYSTAB");
    catalogue.UpdateColumns() << QStringLiteral("RQ");
    ASSERT_TRUE(CSetupTasks(catalogue).ShiftSampleDataYears(path, QStringLiteral("6.5"), 2005));
    // SYSTAB can still be read, so the DROP in the name was not carried out, and the bad pair did
    // not keep the good ones from being shifted.
    EXPECT_EQ(Column(path, QStringLiteral("Select PY From SYSTAB")), QStringList{QStringLiteral("2005")});
    EXPECT_EQ(Column(path, QStringLiteral("Select RQ From CWPZ")), QStringList{QStringLiteral("20050315")});
}
