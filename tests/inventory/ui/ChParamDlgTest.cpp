// The inventory parameters dialog, driven by keys and clicks: the setting button only with
// right "02", the warning by parameter, a change stored after the backup, a declined warning
// storing nothing.

#include "BookCardField.h"
#include "ChDataType.h"
#include "ChDocFieldDlg.h"
#include "ChParamDlg.h"
#include "StockDocEngine.h"
#include "InventoryFixture.h"
#include "InventoryWindow.h"
#include "KxListCtrl.h"
#include "KxOperationBackup.h"
#include "KxPrompt.h"
#include "UiTestSupport.h"

#include <QTest>
#include <QTreeWidget>

// Runs the parameters dialog, and the field-set dialog it opens, inside real modal loops. Each
// test first queues the prompts it expects and registers a handler; DoModal then blocks while the
// handler sends keys and clicks, and returns once the handler has closed the dialog with IDCANCEL.
// ChangeRow packs this path for one row and leaves what it read in m_rows and m_selected, so a
// test can check it after the dialog is gone. Results are then checked in the stored parameters
// and the document tables. Hooks a test replaces are global and are put back at its end.
class ChParamDlgTest : public InventoryTest
{
protected:
    // Opens the dialog, selects row `row` with the keys, presses 设置 and closes.
    void ChangeRow(int row, const char* screenshot)
    {
        // Registered before DoModal, which does not return until the dialog closes. Capturing by
        // reference is sound because the arguments outlive that call.
        KxTest::WhenModalShown([&](QWidget* w) {
            auto* dlg = qobject_cast<CChParamDlg*>(w);
            ASSERT_NE(dlg, nullptr);
            dlg->List()->setFocus();
            // Home gives a known start whatever row was selected on opening, so the number of Down
            // presses equals the row: row 8 takes eight.
            QTest::keyClick(dlg->List(), Qt::Key_Home);
            for (int i = 0; i < row; ++i)
                QTest::keyClick(dlg->List(), Qt::Key_Down);
            KxTest::ClickControl(dlg, IDOK);
            KxTest::SaveScreenshot(dlg, QString::fromUtf8(screenshot));
            // Cleared because a test may call ChangeRow twice. The texts are read after the click
            // on IDOK has been dealt with and before the dialog closes, so they show the refreshed
            // list.
            m_rows.clear();
            for (int r = 0; r < dlg->List()->GetRowCount(); ++r)
                m_rows.append(dlg->List()->GetItemText(r, 2));
            m_selected = dlg->List()->GetSelectedIndex();
            KxTest::ClickControl(dlg, IDCANCEL);
        });
        CChParamDlg dlg(Db());
        dlg.DoModal();
    }
    QStringList m_rows;
    // Stays -1 until a handler has run, so it cannot be taken for row 0.
    int m_selected = -1;
};

TEST_P(ChParamDlgTest, TheListShowsTheDefaultsAndTheButtonNeedsTheRight)
{
    GrantRights({"0701"});
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<CChParamDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("存货核算参数"));
        EXPECT_FALSE(dlg->GetDlgItem(IDOK)->isEnabled());
        // Counting the codes with A gives 16, and row 16 starts with D, so the parameters fill
        // rows 0 to 15. Rows count from 0 and codes from 1: A7 stands in row 6.
        int parameters = 0;
        for (int r = 0; r < dlg->List()->GetRowCount(); ++r)
            parameters += dlg->List()->GetItemText(r, 0).startsWith(u'A') ? 1 : 0;
        EXPECT_EQ(parameters, 16);
        EXPECT_EQ(dlg->List()->GetItemText(16, 0).left(1), QStringLiteral("D")) << "the field sets follow";
        EXPECT_EQ(dlg->List()->GetItemText(6, 0), QStringLiteral("A7"));
        EXPECT_EQ(dlg->List()->GetItemText(6, 2), QStringLiteral("按月、仓库(资金账户)"));
        EXPECT_EQ(dlg->List()->GetItemText(15, 2), QStringLiteral("100KB以内"));
        KxTest::SaveScreenshot(dlg, QStringLiteral("inventory_param_no_right"));
        KxTest::ClickControl(dlg, IDCANCEL);
    });
    CChParamDlg dlg(Db());
    dlg.DoModal();
}

TEST_P(ChParamDlgTest, AChangeIsStoredAfterTheWarningAndTheBackup)
{
    int backups = 0;
    // Returning true lets the change go on. The hook holds a reference to the local counter, so
    // the previous one must be back in place before this test returns.
    const KxBackupHook previous = SetKxBackupBeforeOperation([&] {
        ++backups;
        return true;
    });
    // The ledger link switched off: the extra warning, declined first.
    StoreParam(1, 1);
    // Prompts are answered in the order queued: first the choice of value 0, then IDNO to the
    // extra warning.
    Prompt().ExpectChoice(QStringLiteral("与复式账是否连接"), 0);
    Prompt().ExpectMessage(QStringLiteral("删除存货与复账的连接后"), IDNO, MB_ICONQUESTION);
    ChangeRow(1, "inventory_param_declined");
    // No backup ran and the value is still 1, so the question comes before both the backup and the
    // storing.
    EXPECT_EQ(backups, 0);
    EXPECT_EQ(GetInventoryParamInt(1, Db()), 1);

    // The 2 is the index in the list of choices and also the value stored: parameter 8 becomes 2,
    // shown as 6位.
    Prompt().ExpectChoice(QStringLiteral("单号长度"), 2);
    Prompt().ExpectMessage(QStringLiteral("你真的要修改此核算参数吗？"), IDYES, MB_ICONQUESTION);
    ChangeRow(8, "inventory_param_changed");
    EXPECT_EQ(backups, 1);
    EXPECT_EQ(GetInventoryParamInt(8, Db()), 2);
    EXPECT_EQ(m_rows.value(8), QStringLiteral("6位"));
    EXPECT_EQ(m_selected, 8) << "the same row selected again";
    SetKxBackupBeforeOperation(previous);
}

// The field-set rows after the parameters: each with its table's title and its count; 设置 on
// one opens dialog 694 on that set. A field given another number takes its values into its new
// column, a deleted field's column is emptied, and a failing move leaves the definition and the
// values as they were.
TEST_P(ChParamDlgTest, FieldSetsAreListedAndTheirValuesFollowTheirFields)
{
    CChDataType module;
    ASSERT_TRUE(module.CreateTables(Db()));
    CBookCardField field;
    field.KNO = QStringLiteral("D0011");
    field.rn = 1;
    field.NA = QString::fromUtf8("车号");
    field.lb = CBookCardField::Text;
    field.dot = 20;
    ASSERT_TRUE(field.Insert(Db(), kStockDocFieldCards));
    for (const char* dh : {"0001", "0002"})
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into DCH0(F,YW,DH,NT1) Values(1,'0',?,?)"), QString(),
                                  {QString::fromLatin1(dh), QStringLiteral("A-") + QString::fromLatin1(dh)}));
    // Built from the same document title the dialog uses, so one string checks both the list row
    // and the caption of the dialog opened from it.
    const QString title = CStockDocEngine::GetDocTitle(true, 0, 0, 1, false) + QString::fromUtf8("附加信息");
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<CChParamDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        CKxListCtrl* list = dlg->List();
        // The row is searched by its code, as its place depends on the sets listed before it. If
        // D0011 is absent, -1 fails the check below before any key is sent.
        int row = -1;
        for (int r = 0; r < list->GetRowCount(); ++r) {
            if (list->GetItemText(r, 0) == QStringLiteral("D0011"))
                row = r;
            if (list->GetItemText(r, 0) == QStringLiteral("D0010")) {
                EXPECT_EQ(list->GetItemText(r, 2), QString::fromUtf8("未设置"));
            }
        }
        ASSERT_GE(row, 0);
        EXPECT_EQ(list->GetItemText(row, 1), title);
        EXPECT_EQ(list->GetItemText(row, 2), QString::fromUtf8("共1项"));
        KxTest::SaveScreenshot(dlg, QStringLiteral("inventory_param_field_sets"));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < row; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        // The inner handler has to be registered before the click on IDOK, because that click
        // opens the second modal dialog and comes back after it has closed. The outer dialog is
        // closed last.
        KxTest::WhenModalShown([&](QWidget* fields) {
            EXPECT_EQ(fields->windowTitle(), title);
            auto* tree = qobject_cast<QTreeWidget*>(fields->findChild<QTreeWidget*>());
            ASSERT_TRUE(tree);
            EXPECT_EQ(tree->topLevelItemCount(), 1);
            KxTest::SaveScreenshot(fields, QStringLiteral("inventory_doc_fields"));
            KxTest::ClickControl(fields, IDCANCEL);
        });
        KxTest::ClickControl(dlg, IDOK);
        KxTest::ClickControl(dlg, IDCANCEL);
    });
    {
        CChParamDlg dlg(Db());
        dlg.DoModal();
    }

    // This dialog is never shown; its methods are called directly. The numbers 0, 0, 1, 1 name the
    // same set in GetStockDocCardFields below.
    CChDocFieldDlg fields(0, 0, 1, 1, title, Db());
    EXPECT_EQ(fields.TableName(), QStringLiteral("DCH0"));
    // Gives each document as NT1|NT3 in order of number. "A-0001|,A-0002|" therefore means both
    // values are in NT1 and NT3 is empty.
    const auto values = [&] {
        QStringList rows;
        QStringList lists[2];
        Db()->QueryStringColumns(QStringLiteral("Select rtrim(NT1),rtrim(NT3) From DCH0 Order By DH"), QString(),
                                 QVariantList(), lists, 2);
        for (int i = 0; i < lists[0].size(); ++i)
            rows.append(lists[0][i] + u'|' + lists[1][i]);
        return rows.join(u',');
    };
    // A copy that differs in rn alone: going from 1 to 3 means the values must leave NT1 for NT3.
    CBookCardField moved = field;
    moved.rn = 3;
    // The move fails in the table: nothing changes.
    ASSERT_TRUE(AddFailingTrigger(QStringLiteral("DCH0"), QStringLiteral("NT3"), QStringLiteral("A-0002"), true));
    // Two messages are expected in this order: the failing statement, then the save that failed
    // because of it.
    Prompt().ExpectMessage(QString::fromUtf8("执行下列SQL语句时出错"), IDOK);
    Prompt().ExpectMessage(QString::fromUtf8("保存附加信息主题失败"), IDOK);
    EXPECT_FALSE(fields.ModifyField(field, moved));
    ASSERT_TRUE(RemoveFailingTrigger(QStringLiteral("DCH0")));
    // The trigger is set for A-0002, yet A-0001 must be in NT1 as well: the move is undone as a
    // whole and not row by row.
    EXPECT_EQ(values(), QStringLiteral("A-0001|,A-0002|"));
    EXPECT_EQ(GetStockDocCardFields(0, 0, 1, 1, Db()).value(0).rn, 1);
    // The move: the values go with the field.
    ASSERT_TRUE(fields.ModifyField(field, moved));
    EXPECT_EQ(values(), QStringLiteral("|A-0001,|A-0002"));
    EXPECT_EQ(GetStockDocCardFields(0, 0, 1, 1).value(0).rn, 3) << "the cache was read again";
    // Deleted: its column is emptied.
    Prompt().ExpectMessage(QString::fromUtf8("真的要删除"), IDYES);
    // Takes the moved copy, not the first one, since the field now has number 3 and NT3 is the
    // column to empty.
    ASSERT_TRUE(fields.DeleteField(moved));
    EXPECT_EQ(values(), QStringLiteral("|,|"));
    EXPECT_TRUE(GetStockDocCardFields(0, 0, 1, 1).isEmpty());
}

// The module as the program starts it: a new number length chosen in the dialog rewrites
// every document number in the same change.
TEST_P(ChParamDlgTest, TheNumberLengthChosenRewritesTheDocumentNumbers)
{
    // The current action is taken out and kept before InitInventoryWindows sets the module up, so
    // the last line can restore it for later tests.
    const InventoryParamSideAction previousAction = SetInventoryParamSideAction({});
    InitInventoryWindows();
    const KxBackupHook previous = SetKxBackupBeforeOperation([] { return true; });
    for (int c = 0; c < 3; ++c)
        for (const bool d : {false, true})
            ASSERT_TRUE(CreateStockDocTable(Db(), c, d));
    CStockDocEngine doc;
    doc.YW = 0;
    doc.F = 1;
    doc.T = QStringLiteral("20050301");
    doc.TT = QStringLiteral("200503");
    doc.LNO = QStringLiteral("01");
    doc.RD = 1;
    doc.RN = 1;
    // Each number is written to both the head table and the line table, which have to be
    // renumbered alike or lines would lose their document.
    for (const char* dh : {"0001", "0002"}) {
        doc.DH = QString::fromLatin1(dh);
        ASSERT_TRUE(doc.InsertRecord(Db(), 0, true));
        ASSERT_TRUE(doc.InsertRecord(Db(), 0, false));
    }
    // Choice 2 means six digits, so the stored 0001 is filled with zeros on the left to 000001,
    // and 0002 to 000002.
    Prompt().ExpectChoice(QStringLiteral("单号长度"), 2);
    Prompt().ExpectMessage(QStringLiteral("你真的要修改此核算参数吗？"), IDYES, MB_ICONQUESTION);
    ChangeRow(8, "inventory_param_number_length");
    EXPECT_EQ(GetInventoryParamInt(8, Db()), 2);
    EXPECT_EQ(m_rows.value(8), QStringLiteral("6位"));
    for (const char* t : {"DCH0", "PCH0"})
        EXPECT_EQ(Column(QStringLiteral("Select rtrim(DH) From ") + QString::fromLatin1(t) + QStringLiteral(" Order By DH")),
                  QStringLiteral("000001,000002"))
            << t;
    SetKxBackupBeforeOperation(previous);
    SetInventoryParamSideAction(previousAction);
}

KX_INSTANTIATE_BACKENDS(ChParamDlgTest);
