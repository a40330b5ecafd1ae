// The batch dialog of a month's payroll data, driven offscreen: its buttons in a closed month,
// a change of paying agency that keeps the account numbers, and the deletion of the chosen
// employees' rows.

#include "PayrollFixture.h"

#include "GzDataDlg.h"
#include "GzPay.h"
#include "GzPayDlg.h"
#include "KxTabDlg.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>

using KxTest::ClickControl;

class GzDataDlgTest : public PayrollTest
{
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* code : {"01", "02"}) {
            CGzPay agency;
            agency.CodeValue() = QString::fromLatin1(code);
            agency.NameValue() = QStringLiteral("银行") + agency.CodeValue();
            ASSERT_TRUE(agency.InsertRecord(Db(), 0));
        }
        StoreEmployee("001");
        StoreEmployee("002");
        StoreEmployee("003");
        for (const char* e : {"001", "002", "003"}) {
            Put("200503", e, "01", 100, "01", "", "01");
            Put("200504", e, "01", 100, "01", "", "01");
        }
    }
    static void ChooseMonth(QWidget* dlg, const char* month)
    {
        auto* combo = qobject_cast<QComboBox*>(KxFindControl(dlg, 2005));
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 1; i < QString::fromLatin1(month).toInt(); ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        KxTest::Pump();
    }
    static void SelectRows(QListWidget* list, std::initializer_list<int> rows)
    {
        list->setFocus();
        list->clearSelection();
        for (int r : rows)
            list->item(r)->setSelected(true);
        KxTest::Pump();
    }
};

TEST_P(GzDataDlgTest, AClosedMonthDisablesEveryCommand)
{
    GetAppEnvironment().m_nMM = 3;
    CGzDataDlg dlg(Db());
    dlg.show();
    ChooseMonth(&dlg, "03");
    auto* list = qobject_cast<QListWidget*>(dlg.GetDlgItem(1048));
    ASSERT_EQ(list->count(), 3);
    SelectRows(list, {0, 1});
    for (const int id : {1049, 1051, 1052})
        EXPECT_FALSE(dlg.GetDlgItem(id)->isEnabled()) << id;
    KxTest::SaveScreenshot(&dlg, QStringLiteral("GzDataDlg-closed"));
    ChooseMonth(&dlg, "04");
    SelectRows(list, {0});
    for (const int id : {1049, 1051, 1052})
        EXPECT_TRUE(dlg.GetDlgItem(id)->isEnabled()) << id;
    // Without the right the engine refuses as well.
    GrantRights({"0601"});
    dlg.UpdateButtons();
    EXPECT_FALSE(dlg.GetDlgItem(1052)->isEnabled());
    dlg.reject();
}

TEST_P(GzDataDlgTest, AnAgencyChangeKeepsAccountNumbersAndADeletionEmptiesTheList)
{
    CGzDataDlg dlg(Db());
    dlg.show();
    ChooseMonth(&dlg, "04");
    auto* list = qobject_cast<QListWidget*>(dlg.GetDlgItem(1048));
    ASSERT_EQ(list->count(), 3);
    SelectRows(list, {0, 2});
    KxTest::WhenModalShown([](QWidget* w) {
        auto* agencies = qobject_cast<CKxTabDlg*>(w);
        ASSERT_TRUE(agencies);
        // The dialog opens on the rows' agency 01; the user moves to 02 and chooses it.
        QWidget* view = nullptr;
        for (QAbstractItemView* v : w->findChildren<QAbstractItemView*>()) {
            if (v->isVisible())
                view = v;
        }
        ASSERT_TRUE(view);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Down);
        KxTest::Pump();
        KxTest::SaveScreenshot(w, QStringLiteral("GzDataDlg-agencies"));
        ClickControl(w, 1411);
    });
    Prompt().ExpectMessage(QStringLiteral("真的要把2005年04月、所选择员工的工资代发机构修改成(02)银行02吗？"), IDYES);
    ClickControl(&dlg, 1051);
    Prompt().Verify();
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO)+':'+rtrim(BANK)+':'+rtrim(BNO) From GzBook Where T='200504' Order By KNO")),
              QStringLiteral("001:02:ACC001,002:01:ACC002,003:02:ACC003"));
    EXPECT_EQ(list->selectedItems().size(), 1);
    Prompt().ExpectMessage(QStringLiteral("真的要删除所选择员工的指定月份和样式的工资数据吗？"), IDYES);
    ClickControl(&dlg, 1052);
    Prompt().Verify();
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("GzBook"), QString(), QStringLiteral("Where T='200504'")), 2);
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("GzBook"), QString(), QStringLiteral("Where T='200503'")), 3);
    KxTest::SaveScreenshot(&dlg, QStringLiteral("GzDataDlg-after"));
    dlg.reject();
}

KX_INSTANTIATE_BACKENDS(GzDataDlgTest);
