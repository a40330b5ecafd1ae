// Dialogs 849 and 840 driven offscreen by keys and clicks, with screenshots: the dates with
// maker and reviewer, 修改 and 删除 on the newest date only, 复核 on any, the questions, a
// newest table moved to another day, a reviewed one refused, and 打开 needing a chosen date.

#include "AccountingPeriods.h"
#include "ChxjDateDialogs.h"
#include "ChxjRecord.h"
#include "InventoryFixture.h"
#include "KxLayout.h"
#include "KxPrompt.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include <QTest>

using KxTest::ClickControl;

// Saves two sales price tables, dated 20050215 and 20050301, and works through the dialog that
// lists them. The main test is one long sequence: review, move, delete and open each act on the
// list the step before left behind, and Rows gives the list as text for comparison. Questions have
// to be announced to Prompt before the click that raises them, and the nested date dialog needs
// its handler registered first. The second test checks the same dialog with a lesser right.
class ChxjDateDialogsTest : public InventoryTest
{
protected:
    void PrepareDatabase() override
    {
        ASSERT_TRUE(CChDataType().CreateTables(Db()));
        ASSERT_TRUE(CAccountingPeriods(Db(), 7).CreateTable());
    }
    void SetUp() override
    {
        InventoryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        OpenYear(2005, 1);
        GrantRights({"0781"});
        for (const char* date : {"20050215", "20050301"}) {
            CChxjRecord r;
            r.KNO = QStringLiteral("A");
            r.CHX = QStringLiteral("1");
            r.PR = 10;
            // The table's date is also the start date of its one row, and operator 101 is recorded
            // as its maker.
            r.T = QString::fromLatin1(date);
            r.OPR[0] = QStringLiteral("101");
            QString message;
            ASSERT_TRUE(CChxjRecord::SaveTable(Db(), 0, QString(), QString(), r.T, {r}, &message)) << qPrintable(message);
        }
    }
    static QStringList Rows(CChxjOpenDlg& dlg)
    {
        QStringList rows;
        // Each row reads date/maker/reviewer, so a table not yet reviewed ends in a slash, as in
        // "20050301/101/".
        for (int r = 0; r < dlg.List()->GetRowCount(); ++r)
            rows.append(dlg.List()->GetItemText(r, 0) + u'/' + dlg.List()->GetItemText(r, 1) + u'/'
                        + dlg.List()->GetItemText(r, 2));
        return rows;
    }
    static bool Enabled(QWidget* dlg, int id) { return KxFindControl(dlg, id)->isEnabled(); }
};

TEST_P(ChxjDateDialogsTest, TheNewestDateMovesOrGoesAndAnyDateIsReviewed)
{
    CChxjOpenDlg dlg(Db(), 0);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("销售价格表"));
    EXPECT_EQ(Rows(dlg), QStringList({"20050215/101/", "20050301/101/"}));
    // Row 0 is the older table: moving (1409) and deleting (1410) are barred, while reviewing
    // (1411) and a new table (1408) stay open.
    dlg.List()->SelectRow(0);
    EXPECT_FALSE(Enabled(&dlg, 1409));
    EXPECT_FALSE(Enabled(&dlg, 1410));
    EXPECT_TRUE(Enabled(&dlg, 1411));
    EXPECT_TRUE(Enabled(&dlg, 1408));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("inventory_price_dates"));
    // The older table reviewed by its maker.
    Prompt().ExpectMessage(QStringLiteral("真有要复核2005年02月15日销售价格表吗？"), IDYES);
    // The current operator is entered as reviewer, which turns "20050215/101/" into
    // "20050215/101/101".
    ClickControl(&dlg, 1411);
    Prompt().Verify();
    EXPECT_EQ(Rows(dlg), QStringList({"20050215/101/101", "20050301/101/"}));

    // The newest moved from the 1st to the 5th in 840.
    dlg.List()->SelectRow(1);
    ASSERT_TRUE(Enabled(&dlg, 1409));
    KxTest::WhenModalShown([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("指定销售价格表启用日期"));
        auto* day = qobject_cast<QComboBox*>(KxFindControl(w, 2006));
        ASSERT_NE(day, nullptr);
        EXPECT_EQ(day->currentText(), QStringLiteral("01日"));
        day->setFocus();
        // Four steps down from the 1st reach the 5th.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(day, Qt::Key_Down);
        EXPECT_EQ(day->currentText(), QStringLiteral("05日"));
        KxTest::SaveScreenshot(w, QStringLiteral("inventory_price_date"));
        ClickControl(w, IDOK);
        // If OK did not close the dialog, the date it held is reported and the dialog cancelled;
        // otherwise the modal loop would never return and the test would hang.
        if (w->isVisible()) {
            ADD_FAILURE() << qPrintable(qobject_cast<CChxjDateDlg*>(w)->Date());
            ClickControl(w, IDCANCEL);
        }
    });
    ClickControl(&dlg, 1409);
    EXPECT_EQ(Rows(dlg), QStringList({"20050215/101/101", "20050305/101/"}));

    // Deleted after the question; the remaining reviewed table can be neither moved nor deleted.
    dlg.List()->SelectRow(1);
    Prompt().ExpectMessage(QStringLiteral("真有要删除启用时间为2005年03月05日的销售价格表吗？"), IDNO);
    // Answered with No, so both rows must remain.
    ClickControl(&dlg, 1410);
    EXPECT_EQ(dlg.List()->GetRowCount(), 2);
    Prompt().ExpectMessage(QStringLiteral("真有要删除启用时间为2005年03月05日的销售价格表吗？"), IDYES);
    ClickControl(&dlg, 1410);
    Prompt().Verify();
    EXPECT_EQ(Rows(dlg), QStringList({"20050215/101/101"}));
    dlg.List()->SelectRow(0);
    // The question comes first and the refusal only after Yes, so both messages are expected in
    // this order.
    Prompt()
        .ExpectMessage(QStringLiteral("真有要删除启用时间为2005年02月15日的销售价格表吗？"), IDYES)
        .ExpectMessage(QStringLiteral("此销售价格表已经被复核！"));
    ClickControl(&dlg, 1410);
    Prompt().Verify();
    EXPECT_EQ(dlg.List()->GetRowCount(), 1);

    // 打开 needs a date; 新增 needs none.
    dlg.List()->clearSelection();
    Prompt().ExpectMessage(QStringLiteral("请选择要打开的销售价格表！"));
    ClickControl(&dlg, IDOK);
    Prompt().Verify();
    EXPECT_TRUE(dlg.isVisible());
    // A new table closes the dialog with nothing selected and sets m_bNew to 1; plain opening
    // leaves it 0, as the next test checks.
    ClickControl(&dlg, 1408);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.List()->m_bNew, 1);
}

TEST_P(ChxjDateDialogsTest, WithoutTheOperateRightOnlyOpening)
{
    // This replaces the 0781 granted in SetUp; the disabled buttons below depend on that.
    GrantRights({"0780"});
    AddCategory("01", "食品");
    CChxjOpenDlg dlg(Db(), 0);
    // The dates are set before the dialog is shown, so that they come up selected and OK can hand
    // the same two back.
    dlg.m_dates = QStringList({"20050215", "20050301"});
    // The price window's filters come in selected and go back out as codes.
    dlg.m_strItemClass = QStringLiteral("2");
    dlg.m_strItemCategory = QStringLiteral("01");
    dlg.show();
    auto* classes = qobject_cast<QComboBox*>(KxFindControl(&dlg, 2002));
    ASSERT_NE(classes, nullptr);
    EXPECT_TRUE(classes->currentText().startsWith(QStringLiteral("2 "))) << qPrintable(classes->currentText());
    EXPECT_FALSE(KxFindControl(&dlg, 1047)->isHidden());
    KxTest::SaveScreenshot(&dlg, QStringLiteral("inventory_price_dates_filters"));
    for (const int id : {1408, 1409, 1410, 1411})
        EXPECT_FALSE(Enabled(&dlg, id)) << id;
    ClickControl(&dlg, IDOK);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.m_dates, QStringList({"20050215", "20050301"}));
    EXPECT_EQ(dlg.List()->m_bNew, 0);
    EXPECT_EQ(dlg.m_strItemClass, QStringLiteral("2"));
    EXPECT_EQ(dlg.m_strItemCategory, QStringLiteral("01"));
}

KX_INSTANTIATE_BACKENDS(ChxjDateDialogsTest);
