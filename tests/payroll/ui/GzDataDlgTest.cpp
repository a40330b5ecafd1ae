// The batch dialog of a month's payroll data, driven offscreen: its buttons in a closed month,
// a change of paying agency that keeps the account numbers, and the deletion of the chosen
// employees' rows.

#include "PayrollFixture.h"

#include "DropDownTree.h"
#include "GzDataDlg.h"
#include "KxTreeCtrl.h"
#include "GzPay.h"
#include "GzPayDlg.h"
#include "KxDep.h"
#include "KxDw.h"
#include "KxOperaters.h"
#include "KxTabDlg.h"
#include "KxUnitChoiceDlg.h"
#include "KxUnitServices.h"
#include "RegistryKey.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>

#include <functional>

using KxTest::ClickControl;

// Drives the batch dialog as a user would: keys choose the month, rows are selected in list 1048,
// and buttons 1049, 1051 and 1052 act on the selection. Each test chooses its month before it
// reads the list, since the rows shown depend on that month. What the dialog writes is checked in
// GzBook as well as in the list. Remembered selections and the current unit outlive a dialog, so
// SetUp blanks the former and the last test resets the latter.
class GzDataDlgTest : public PayrollTest
{
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so without this
        // check the rows below would be stored in a database that may not be ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Every test starts from "全部": no selection remembered by an earlier one.
        const QString key = QStringLiteral("Software\\zuzedad\\") + KxContext().GetProductKey();
        // The last test leaves 银行02 chosen. Without the blanking, the next run would open narrowed
        // to that agency and the counts of three rows would fail.
        for (const char* name : {"GzData_HDO", "GzData_XMC", "GzData_DEP", "GzData_BANK"})
            ASSERT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, key, QString::fromLatin1(name), QString()));
        for (const char* code : {"01", "02"}) {
            CGzPay agency;
            agency.CodeValue() = QString::fromLatin1(code);
            agency.NameValue() = QStringLiteral("银行") + agency.CodeValue();
            ASSERT_TRUE(agency.InsertRecord(Db(), 0));
        }
        StoreEmployee("001");
        StoreEmployee("002");
        StoreEmployee("003");
        // Both months get the same three rows, in department 01 and agency 01, so a change meant
        // for April can be checked against an untouched March.
        for (const char* e : {"001", "002", "003"}) {
            Put("200503", e, "01", 100, "01", "", "01");
            Put("200504", e, "01", 100, "01", "", "01");
        }
    }
    static void ChooseMonth(QWidget* dlg, const char* month)
    {
        // Home goes to the first month and each Down moves one further: "04" gives three presses,
        // from 01 to 04. This relies on the combo listing the months in order from 01.
        auto* combo = qobject_cast<QComboBox*>(KxFindControl(dlg, 2005));
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 1; i < QString::fromLatin1(month).toInt(); ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        KxTest::Pump();
    }
    static void SelectRows(QListWidget* list, std::initializer_list<int> rows)
    {
        // The numbers are positions in the list, not employee codes, and each must exist, so
        // callers check the count first. Clearing the old selection makes the given rows the whole
        // selection.
        list->setFocus();
        list->clearSelection();
        for (int r : rows)
            list->item(r)->setSelected(true);
        KxTest::Pump();
    }
};

TEST_P(GzDataDlgTest, AClosedMonthDisablesEveryCommand)
{
    // Month 3 is set before the dialog is built; March then counts as closed and April as open.
    GetAppEnvironment().m_nMM = 3;
    CGzDataDlg dlg(Db());
    dlg.show();
    ChooseMonth(&dlg, "03");
    auto* list = qobject_cast<QListWidget*>(dlg.GetDlgItem(1048));
    ASSERT_EQ(list->count(), 3);
    // Rows are selected so that the disabled buttons are due to the closed month and not to an
    // empty selection.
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
    // The rights changed without any event in the dialog, so its buttons must be recomputed by
    // hand. April and row 0 are still chosen, which leaves the missing right as the reason for the
    // refusal.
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
    // The handler is set before the click on 1051, because that click does not return until the
    // agency dialog has closed.
    KxTest::WhenModalShown([](QWidget* w) {
        auto* agencies = qobject_cast<CKxTabDlg*>(w);
        ASSERT_TRUE(agencies);
        // The dialog opens on the rows' agency 01; the user moves to 02 and chooses it.
        QWidget* view = nullptr;
        // Views on hidden pages are found too, so only a visible one may take the key.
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
    // Code, agency and account number are joined into one string per row. Rows 0 and 2 (001 and
    // 003) move to agency 02, 002 stays at 01, and all three account numbers survive.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO)+':'+rtrim(BANK)+':'+rtrim(BNO) From GzBook Where T='200504' Order By KNO")),
              QStringLiteral("001:02:ACC001,002:01:ACC002,003:02:ACC003"));
    // One row is still selected after the change, and the deletion below acts on it: April falls
    // from three rows to two while March keeps its three.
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

// Chooses the item whose text contains `text` in a drop-down tree, by the Return key.
static void ChooseInTree(QWidget* dlg, int id, const char* text)
{
    auto* selector = qobject_cast<CDropDownTree*>(KxFindControl(dlg, id));
    ASSERT_NE(selector, nullptr) << id;
    selector->ShowDropDown();
    QTreeWidgetItem* found = nullptr;
    // Walks the tree depth first, parents before children, and keeps the first match. A
    // std::function is used because the lambda has to call itself by name.
    std::function<void(QTreeWidgetItem*)> find = [&](QTreeWidgetItem* item) {
        if (!found && item->text(0).contains(QString::fromUtf8(text)))
            found = item;
        for (int i = 0; i < item->childCount(); ++i)
            find(item->child(i));
    };
    for (int i = 0; i < selector->GetTree()->topLevelItemCount(); ++i)
        find(selector->GetTree()->topLevelItem(i));
    ASSERT_NE(found, nullptr) << text;
    // Return accepts the current item, so the match must be made current before the key is sent.
    selector->GetTree()->setCurrentItem(found);
    QTest::keyClick(selector->GetTree(), Qt::Key_Return);
    KxTest::Pump();
}

static QString Entries(QListWidget* list)
{
    // Takes the code before the first space of each row and joins the codes in list order, so one
    // comparison checks both content and order. An empty list gives an empty string.
    QStringList codes;
    for (int i = 0; i < list->count(); ++i)
        codes.append(list->item(i)->text().section(u' ', 0, 0));
    return codes.join(u',');
}

// The unit selector and the department and agency trees narrow the list; a unit chosen brings
// its own departments; the trees open on what was chosen last time.
TEST_P(GzDataDlgTest, TheUnitAndTheTreesNarrowTheEmployees)
{
    CKxUnitServiceInstaller service;
    ASSERT_TRUE(CKxDw().CreateTable(Db(), 0));
    ASSERT_TRUE(CKxOperaters().CreateTable(Db(), 0));
    for (const auto& [code, name] : {std::pair{"01", "总部"}, std::pair{"02", "分厂"}}) {
        CKxDw unit;
        unit.CodeValue() = QString::fromUtf8(code);
        unit.NameValue() = QString::fromUtf8(name);
        unit.TextValue(unit.FindColumn(QStringLiteral("JA"))) = QString::fromUtf8(name);
        ASSERT_TRUE(unit.InsertRecord(Db(), 0));
        CSysCsParam grant(Db());
        grant.Set(4000, 1, QString::fromUtf8(code), QStringLiteral("101"));
        ASSERT_TRUE(grant.Insert());
    }
    // The shared unit list is reloaded after the inserts, so that the selector can offer both
    // units.
    CKxDw().SelectRecords(Db(), 0, QString(), QString(), &KxTabState().Units());
    SetCurrentUnit(QString());
    for (const auto& [code, name, unit] : {std::tuple{"01", "一部", ""}, std::tuple{"0101", "一组", ""},
                                           std::tuple{"09", "分厂部", "02"}}) {
        CKxDep dep;
        dep.CodeValue() = QString::fromUtf8(code);
        dep.NameValue() = QString::fromUtf8(name);
        dep.TextValue(dep.FindColumn(QStringLiteral("HDO"))) = QString::fromUtf8(unit);
        ASSERT_TRUE(dep.InsertRecord(Db(), 6)) << code;
    }
    // The three rows differ so that each filter has its own answer: 0101 finds 001, agency 02
    // finds 002 and unit 02 finds 003. SetUp stores nothing in May, so no other rows interfere.
    Put("200505", "001", "01", 100, "0101", "", "01", "01");
    Put("200505", "002", "01", 100, "01", "", "02", "01");
    Put("200505", "003", "01", 100, "09", "", "01", "02");
    {
        CGzDataDlg dlg(Db());
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        ChooseMonth(&dlg, "05");
        auto* list = qobject_cast<QListWidget*>(dlg.GetDlgItem(1048));
        EXPECT_TRUE(dlg.GetDlgItem(2001)->isVisible());
        EXPECT_EQ(Entries(list), QStringLiteral("001,002,003"));
        ChooseInTree(&dlg, 1505, "一组");
        EXPECT_EQ(Entries(list), QStringLiteral("001"));
        // Back to all departments, so that the next result comes from the unit alone.
        ChooseInTree(&dlg, 1505, "全部");
        ChooseInTree(&dlg, 2001, "分厂");
        EXPECT_EQ(GetCurrentUnitCode(), QStringLiteral("02"));
        EXPECT_EQ(Entries(list), QStringLiteral("003"));
        ChooseInTree(&dlg, 1505, "分厂部");
        EXPECT_EQ(Entries(list), QStringLiteral("003"));
        KxTest::SaveScreenshot(&dlg, QStringLiteral("GzDataDlg-unit"));
        // The first unit has no such department: its tree lacks it and the list shows the unit's rows.
        ChooseInTree(&dlg, 2001, "总部");
        auto* departments = qobject_cast<CDropDownTree*>(dlg.GetDlgItem(1505));
        // The search is recursive because departments are nested, and a match on the top level
        // alone could miss 09.
        EXPECT_FALSE(departments->GetTree()->findItems(QStringLiteral("09"), Qt::MatchStartsWith | Qt::MatchRecursive).size());
        EXPECT_EQ(Entries(list), QStringLiteral("001,002"));
        ChooseInTree(&dlg, 1503, "银行02");
        EXPECT_EQ(Entries(list), QStringLiteral("002"));
        KxTest::SaveScreenshot(&dlg, QStringLiteral("GzDataDlg-trees"));
        // Closing with Cancel still keeps the choice: the dialog opened below shows 银行02 again and
        // lists only 002.
        KxTest::ClickControl(&dlg, IDCANCEL);
    }
    CGzDataDlg again(Db());
    again.show();
    ChooseMonth(&again, "05");
    EXPECT_TRUE(qobject_cast<CDropDownTree*>(again.GetDlgItem(1503))->GetShownText().contains(QStringLiteral("银行02")));
    EXPECT_EQ(Entries(qobject_cast<QListWidget*>(again.GetDlgItem(1048))), QStringLiteral("002"));
    again.reject();
    // The current unit is shared state outside the dialog, so it is cleared for the tests that
    // follow.
    SetCurrentUnit(QString());
}

KX_INSTANTIATE_BACKENDS(GzDataDlgTest);
