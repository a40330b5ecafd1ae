// The asset directory driven offscreen by keys and clicks, with screenshots: kept from the
// function tree, and as the asset picker of a change in the asset-card dialog.

#include "AssetsFixture.h"

#include "Gd.h"
#include "GdDirDlg.h"
#include "GdModifyDlg.h"
#include "KxApp.h"
#include "KxCommandEvent.h"
#include "KxDep.h"
#include "KxEdit.h"
#include "RegistryKey.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <QAbstractButton>
#include <QTest>

using KxTest::ClickControl;

// Drives the asset directory dialog both on its own and as the picker behind a new change card.
// The fixture fills the tables with two assets and their opening entries, so list row 0 is asset 1
// and row 1 is asset 2, and the tests reach the second by pressing Down from the first. Two pieces
// of state outlive a dialog: the remembered asset code in the registry, which SetUp blanks, and
// the static asset picker of the card dialog, which TearDown clears.
class GdDirDlgTest : public AssetsTest
{
protected:
    void SetUp() override
    {
        AssetsTest::SetUp();
        // A fatal assertion in the base only leaves the base's own function, so the outcome has to
        // be asked for here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        CreateItemTables();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(CKxDep().CreateTable(Db(), 21));
        for (const char* sql : {"Insert Into GDLB(KNO,NA,FNO,NT,MATD) Values('01','房屋','','','0')",
                                "Insert Into GDUS(KNO,NA,NT,ZJ) Values('01','使用中','','1')",
                                "Insert Into GDBIS(KNO,NA,NT) Values('01','购入','')",
                                "Insert Into GDFUN(KNO,NA,NT) Values('1','生产','')",
                                "Insert Into GdDep(KNO,NA,FNO) Values('01','一车间','')",
                                "Insert Into Gd(HDO,KNO,NA,SPF,POS,OWNER,MAKER,LB,GB,BT,DW,UDW,NT) "
                                "Values('','1','车床','','','','','01','','20030115','台','年','')",
                                "Insert Into Gd(HDO,KNO,NA,SPF,POS,OWNER,MAKER,LB,GB,BT,DW,UDW,NT) "
                                "Values('','2','钻床','','','','','01','','20030115','台','年','')"})
            ASSERT_TRUE(Db()->Execute(QString::fromUtf8(sql)));
        Param(0, "0");
        // Each asset gets an opening of 1000 whose single value line carries the same 1000.
        for (const char* asset : {"1", "2"})
            Save(Business("", asset, gdOpening, "20040101", "", 1000), {Line("01", 1000)}, {Dep("01", 100)});
        KxTabState().SetRightsText(QStringLiteral("2109 2110"));
        // The first test leaves an asset code under this value; blanking it lets every test start
        // with nothing remembered.
        Remember(QString());
    }
    void TearDown() override
    {
        // Done here and not at the end of the test, because TearDown also runs when an assertion
        // ends the test early.
        CGdModifyDlg::SetAssetPicker(nullptr);
        AssetsTest::TearDown();
    }
    static void Remember(const QString& code)
    {
        ASSERT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, KxApp().GetAppRegistryKey(),
                                            QStringLiteral("GdDirDlg_GD"), code));
    }
    static QString Remembered()
    {
        // The result of the read is not checked: a failed read shows up as a wrong code in the
        // caller's comparison.
        QString code;
        CRegistryKey::GetString(HKEY_CURRENT_USER, KxApp().GetAppRegistryKey(), QStringLiteral("GdDirDlg_GD"), code);
        return code;
    }
    static void Press(QWidget* w, Qt::Key key)
    {
        // Focus comes first so that the key meets the control as it would for a user; the pump
        // lets queued work finish before the caller checks anything.
        w->setFocus();
        QTest::keyClick(w, key);
        KxTest::Pump();
    }
};

TEST_P(GdDirDlgTest, KeptFromTheFunctionTreeAndRemembersTheAssetAfterCancel)
{
    {
        CGdDirDlg dlg(Db(), 0);
        dlg.show();
        KxTest::Pump();
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("固定资产目录"));
        EXPECT_EQ(dlg.Item<QAbstractButton>(1411)->text(), QStringLiteral("&M.修改"));
        CKxTabList* list = dlg.GetList();
        // Fatal, since the steps below move to a second row.
        ASSERT_EQ(list->GetRowCount(), 2);
        // Cards are added with their business, never here; nor cut, copied or pasted.
        for (int id : {43004, 43177, 57635, 57634, 57637})
            EXPECT_FALSE(list->IsCommandAllowed(id)) << id;
        list->SelectRow(0);
        // The selection goes from row 0 to row 1 by keyboard, which makes asset 2 the current one.
        Press(list, Qt::Key_Down);
        EXPECT_TRUE(list->IsCommandAllowed(ID_KX_MODIFY));
        KxTest::SaveScreenshot(&dlg, QStringLiteral("GdDirDlg-keep"));
        ClickControl(&dlg, IDCANCEL);
        EXPECT_EQ(dlg.result(), IDCANCEL);
    }
    // Read after the dialog's scope has ended. Leaving by Cancel still stores the code of the
    // selected row: row 1, hence "2".
    EXPECT_EQ(Remembered(), QStringLiteral("2"));
    // Opened again, the remembered asset is selected.
    CGdDirDlg dlg(Db(), 0);
    dlg.show();
    KxTest::Pump();
    // Rows count from 0, so asset 2 is row 1.
    EXPECT_EQ(dlg.GetList()->GetSelectedRows(), QList<int>{1});
    dlg.reject();
}

TEST_P(GdDirDlgTest, ANewChangePicksItsAssetInTheDirectory)
{
    // Has to be installed before a card dialog is shown, because the directory comes up while that
    // dialog is opening.
    CGdModifyDlg::SetAssetPicker(&CGdDirDlg::PickAsset);
    CScriptedPrompt prompt;
    {
        // Cancel in the directory closes the card dialog.
        KxTest::WhenModalShown([](QWidget* modal) {
            // This handler is registered before the card dialog is shown; the cast makes sure that
            // the modal window is the directory and not some other question.
            auto* dir = qobject_cast<CGdDirDlg*>(modal);
            ASSERT_TRUE(dir);
            ClickControl(dir, IDCANCEL);
        });
        CGd card;
        CGdModifyDlg dlg(Db());
        dlg.AttachTable(&card, 0, 1, 0, 3);
        // Only the kind and the date are given. The asset code is left for the directory to
        // supply.
        dlg.m_business.yw = gdChange;
        dlg.m_business.T = QStringLiteral("20040310");
        dlg.show();
        KxTest::Pump(5);
        // Nothing clicked the card dialog itself: the Cancel in the directory has to carry through
        // to its visibility and result.
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), IDCANCEL);
    }
    KxTest::WhenModalShown([](QWidget* modal) {
        auto* dir = qobject_cast<CGdDirDlg*>(modal);
        ASSERT_TRUE(dir);
        // The same button 1411 reads 修改 when the directory is shown by itself and 打开 when it
        // picks.
        EXPECT_EQ(dir->Item<QAbstractButton>(1411)->text(), QStringLiteral("&O.打开"));
        CKxTabList* list = dir->GetList();
        list->SelectRow(0);
        Press(list, Qt::Key_Down);
        KxTest::SaveScreenshot(dir, QStringLiteral("GdDirDlg-pick"));
        // Return accepts the current row, asset 2, without using the button.
        Press(list, Qt::Key_Return);
    });
    CGd card;
    CGdModifyDlg dlg(Db());
    dlg.AttachTable(&card, 0, 1, 0, 3);
    dlg.m_business.yw = gdChange;
    dlg.m_business.T = QStringLiteral("20040310");
    dlg.show();
    KxTest::Pump(5);
    ASSERT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("新增：固定资产(变更)"));
    EXPECT_EQ(dlg.Item<CKxEdit>(1407)->text(), QStringLiteral("钻床"));
    // The picked row arrives both as the name on the card, 钻床, and as the code in the business
    // record.
    EXPECT_EQ(dlg.m_business.KNO, QStringLiteral("2"));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("GdDirDlg-picked-change"));
    dlg.reject();
}

KX_INSTANTIATE_BACKENDS(GdDirDlgTest);
