// The fixed-asset parameters on every back end: the texts of the defaults, a change stored and
// logged in one transaction under right "80", the depreciation guard, the link reset of A4,
// and a failure after the reset keeping links, TT and CER.

#include "AssetsFixture.h"

#include "CwPrj.h"
#include "GdLink.h"
#include "GdParams.h"
#include "KxLogTask.h"
#include "KxOperationBackup.h"
#include "ToZwLink.h"

class GdParamsTest : public AssetsTest
{
protected:
    void SetUp() override
    {
        AssetsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        KxTabState().SetRightsText(QStringLiteral("2180 2113"));
        ASSERT_TRUE(CreateToZwTable(Db()));
        ASSERT_TRUE(CCwPrj(1).CreateTable(Db(), 1));
        ASSERT_TRUE(Db()->Execute(QStringLiteral(
            "Insert Into ToZw(LB,HDO,KNO0,KNO1,KNO2,KNO3,ZNO) Values(2100,'','','','','','1601')")));
        CGdBusinessRecord a = Business("", "1", gdAcquisition, "20040105", "0001", 1200);
        a.TT = QStringLiteral("200401");
        a.CER = QStringLiteral("7");
        Save(a);
    }
    QStringList Shown()
    {
        QStringList values;
        for (int i = 0; i < 5; ++i)
            values.append(FixedAssetParamChoiceText(i, GetFixedAssetParamInt(i, Db())));
        return values;
    }
    int Posted() { return Count("GdBk0", QStringLiteral("Where TT<>'' And CER<>''")) + Count("GdBk1", QStringLiteral("Where TT<>'' And CER<>''")); }
};

TEST_P(GdParamsTest, ChangesAreStoredAndLogged)
{
    EXPECT_EQ(Shown(), QStringList({"计提", "不使用", "保留", "连接", "100KB以内"}));
    ASSERT_TRUE(CreateLogTables(Db()));
    ASSERT_TRUE(BeginWorkSession(Db()));
    QString message;
    ASSERT_TRUE(SetFixedAssetParam(Db(), 2, 0, &message)) << message.toStdString();
    ASSERT_TRUE(SetFixedAssetParam(Db(), 4, 5, &message)) << message.toStdString();
    ASSERT_TRUE(SetFixedAssetParam(Db(), 4, 0, &message)) << message.toStdString();
    EXPECT_EQ(Shown(), QStringList({"计提", "不使用", "不保留", "连接", "原图"}));
    EXPECT_EQ(Count("SysCsTab", QStringLiteral("Where Cs=4210 And CsN=4")), 1);
    QStringList notes;
    Db()->QueryStringColumns(QStringLiteral("Select sNote From KxLog Where sNote Like '设置核算参数%' Order By sNote"), &notes, 1);
    EXPECT_TRUE(notes.contains(QStringLiteral("设置核算参数(年度结转时是否保留历年固定资产业务记录)：保留->不保留")))
        << notes.join(u'|').toStdString();
    EXPECT_EQ(notes.size(), 3);
    // The links and the vouchers' references stay unless A4 changes.
    EXPECT_EQ(Count("ToZw"), 1);
    EXPECT_EQ(Posted(), 2);
    ASSERT_TRUE(EndWorkSession());

    // A stored value outside the list shows empty; any listed value is then a change.
    Param(0, "7");
    EXPECT_EQ(Shown().first(), QString());
    ASSERT_TRUE(SetFixedAssetParam(Db(), 0, 1, &message)) << message.toStdString();
    EXPECT_EQ(Shown().first(), QStringLiteral("计提"));
}

TEST_P(GdParamsTest, RefusalsChangeNothing)
{
    QString message;
    EXPECT_FALSE(SetFixedAssetParam(Db(), 4, 6, &message)) << "no choice 6";
    EXPECT_FALSE(SetFixedAssetParam(Db(), 5, 0, &message));
    // Depreciation made, reviewed or not, in any unit.
    CGdBusinessRecord d = Business("09", "", gdDepreciation, "20040131", "0001", 0);
    d.OPR1 = QStringLiteral("102");
    ASSERT_TRUE(d.Insert(Db(), 0));
    EXPECT_FALSE(SetFixedAssetParam(Db(), 0, 0, &message));
    EXPECT_EQ(message, QStringLiteral("已发生折旧业务，不能再更改折旧计提状态！"));
    EXPECT_EQ(GetFixedAssetParamInt(0, Db()), 1);
    EXPECT_EQ(Count("SysCsTab", QStringLiteral("Where Cs=4210")), 0);
    // Without right 80 nothing is looked at.
    KxTabState().SetRightsText(QStringLiteral("2101"));
    EXPECT_FALSE(SetFixedAssetParam(Db(), 2, 0, &message));
    EXPECT_FALSE(message.isEmpty());
    KxTabState().SetRightsText(QStringLiteral("2180 2113"));
    // A failed backup stops the change before anything is written.
    const KxBackupHook hook = SetKxBackupBeforeOperation([] { return false; });
    EXPECT_FALSE(SetFixedAssetParam(Db(), 2, 0, &message));
    SetKxBackupBeforeOperation(hook);
    EXPECT_EQ(Count("SysCsTab", QStringLiteral("Where Cs=4210")), 0);
}

TEST_P(GdParamsTest, TheLinkSettingResetsLinksAllOrNothing)
{
    QString message;
    // A failure after the reset (the parameter row cannot be written) keeps links, TT and CER.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table SysCsTab")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table SysCsTab(Cs Long,CsN Long,CsNa Char(20),LPO Char(30))")));
    EXPECT_FALSE(SetFixedAssetParam(Db(), 3, 0, &message));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(Count("ToZw"), 1);
    EXPECT_EQ(Posted(), 2);
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table SysCsTab")));
    ASSERT_TRUE(CSysCsParam::EnsureTables(Db()));
    // Unlinking, then linking again: each change empties links and references.
    ASSERT_TRUE(SetFixedAssetParam(Db(), 3, 0, &message)) << message.toStdString();
    EXPECT_EQ(Count("ToZw"), 0);
    EXPECT_EQ(Posted(), 0);
    EXPECT_TRUE(GetGdLinkKinds(true).isEmpty());
    ASSERT_TRUE(Db()->Execute(QStringLiteral(
        "Insert Into ToZw(LB,HDO,KNO0,KNO1,KNO2,KNO3,ZNO) Values(2103,'','','','','','4001')")));
    ASSERT_TRUE(SetFixedAssetParam(Db(), 3, 1, &message)) << message.toStdString();
    EXPECT_EQ(Count("ToZw"), 0);
}

KX_INSTANTIATE_BACKENDS(GdParamsTest);
