// Older asset data upgraded when the module prepares a file: the account columns of the
// category and department tables become links, once, and a step that fails leaves the data
// as it was and unmarked.

#include "AssetsFixture.h"

#include "ScriptedPrompt.h"
#include "SystemTables.h"
#include "ToZwLink.h"

class GdUpgradeTest : public AssetsTest
{
protected:
    void SetUp() override
    {
        AssetsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The category and department tables of the older layout, with their account columns.
        for (const char* letter : {"Y", "Z"}) {
            for (const char* suffix : {"NO", "0", "1", "2", "3", "4"})
                ASSERT_TRUE(Db()->Execute(QStringLiteral("Alter Table GDLB Add %1%2 Char(20)").arg(QLatin1String(letter), QLatin1String(suffix))));
        }
        ASSERT_TRUE(Db()->Execute(QStringLiteral(
            "Create Table GdDep(KNO Char(20),NA Char(100),MNO Char(20),M0 Char(20),M1 Char(20),M2 Char(20),M3 Char(20),M4 Char(20))")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GDLB Set YNO='',ZNO=''")));
        // 01 and its sub-category 0101 both carry accounts: only 01 is linked. 03 twice: neither.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GDLB Set YNO='1601',Y0='A1',ZNO='1602' Where KNO='01'")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GDLB Set ZNO='1603' Where KNO='02'")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GDLB Set YNO='1609' Where KNO='03'")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into GDLB(KNO,NA,YNO,ZNO) Values('0101','子类','160101','160201')")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into GDLB(KNO,NA,YNO,ZNO) Values('03','重复','1608','')")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into GdDep(KNO,NA,MNO,M4) Values('D1','一部','5101','')")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into GdDep(KNO,NA,MNO,M4) Values('D2','二部','5102','X')")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into GdDep(KNO,NA,MNO,M4) Values('D3','三部','','')")));
    }
    // "kind|key0|key1|account|aux0|aux4" of every link.
    QString Links()
    {
        QStringList columns[6];
        bool ok = false;
        Db()->QueryStringColumns(QStringLiteral("Select LB,rtrim(KNO0),rtrim(KNO1),rtrim(ZNO),rtrim(Z0),rtrim(Z4) From ToZw "
                                                "Order By LB,KNO0,KNO1"),
                                 QString(), {}, columns, 6, &ok);
        EXPECT_TRUE(ok);
        QStringList rows;
        for (int i = 0; i < columns[0].size(); ++i) {
            QStringList row;
            for (const QStringList& c : columns)
                row.append(c[i]);
            rows.append(row.join(u'|'));
        }
        return rows.join(QStringLiteral(", "));
    }
    bool Marked()
    {
        bool ok = false;
        const bool done = CSystemTables::IsStepDone(Db(), 2102, &ok);
        EXPECT_TRUE(ok);
        return done;
    }
    bool HasColumn(const char* table, const char* column)
    {
        return Db()->ColumnExists(QString::fromLatin1(table), QString::fromLatin1(column));
    }
};

TEST_P(GdUpgradeTest, AccountColumnsBecomeLinksOnce)
{
    ASSERT_TRUE(CGdBusinessRecord::UpgradeOlderData(Db()));
    const QString links = QStringLiteral("2100|01||1601|A1|, 2101|01||1602||, 2101|02||1603||, 2102||D1|5101||, 2102||D2|5102||X");
    EXPECT_EQ(Links(), links);
    for (const auto& [table, column] : {std::pair{"GDLB", "YNO"}, {"GDLB", "Y4"}, {"GDLB", "ZNO"}, {"GdDep", "MNO"}, {"GdDep", "M0"}})
        EXPECT_FALSE(HasColumn(table, column)) << table << '.' << column;
    EXPECT_TRUE(HasColumn("GDLB", "MATD"));
    EXPECT_TRUE(Marked());
    // Marked, the step does not run again.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Alter Table GDLB Add ZNO Char(20)")));
    ASSERT_TRUE(CGdBusinessRecord::UpgradeOlderData(Db()));
    EXPECT_EQ(Links(), links);
}

TEST_P(GdUpgradeTest, AFileWithoutTheOldColumnsIsMarkedAndUnchanged)
{
    ASSERT_TRUE(Db()->DropTables(QStringLiteral("GdDep")));
    ASSERT_TRUE(Db()->DropTables(QStringLiteral("GDLB")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table GDLB(KNO Char(20),NA Char(100),FNO Char(20),NT Char(255),MATD Char(1))")));
    ASSERT_TRUE(CGdBusinessRecord::UpgradeOlderData(Db()));
    EXPECT_TRUE(Marked());
    EXPECT_EQ(Count("ToZw"), 0);
}

TEST_P(GdUpgradeTest, AFailedStepKeepsItsSourcesAndStaysUnmarked)
{
    ASSERT_TRUE(CreateToZwTable(Db()));
    // The second pass fails after the first has dropped its columns.
    ASSERT_TRUE(AddFailingTrigger(QStringLiteral("ToZw"), QStringLiteral("ZNO"), QStringLiteral("1603")));
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QString::fromUtf8("执行下列SQL语句时出错"));
        EXPECT_FALSE(CGdBusinessRecord::UpgradeOlderData(Db()));
        prompt.Verify();
    }
    EXPECT_FALSE(Marked());
    EXPECT_EQ(Count("ToZw"), 0);
    for (const auto& [table, column] : {std::pair{"GDLB", "YNO"}, {"GDLB", "Y0"}, {"GDLB", "ZNO"}, {"GdDep", "MNO"}})
        EXPECT_TRUE(HasColumn(table, column)) << table << '.' << column;
    EXPECT_EQ(Db()->QueryStringAndCount(QStringLiteral("rtrim(Y0) From GDLB Where KNO='01'")), QStringLiteral("A1"));
}

KX_INSTANTIATE_BACKENDS(GdUpgradeTest);
