// The payroll sheet editor (template 145) offscreen, typed into as a user would: only the
// editable cells take input, a changed item recomputes its row, 43029 recomputes the sheet
// after asking, and a refused save makes the failing cell current.

#include "PayrollFixture.h"

#include "FormDefinition.h"
#include "FormViewKeys.h"
#include "GzBookDoc.h"
#include "GzBookView.h"
#include "GzOpenSheet.h"
#include "GzPay.h"
#include "GzReportDoc.h"
#include "KxTabDlg.h"
#include "SystemTables.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QDialog>
#include <QScrollBar>
#include <QTest>

// Runs the editor on sheet 200503 in style 1, which has two employees with a stored amount for
// item 01 and nothing else. Computed cells therefore start empty, and a value in one shows that
// the editor has calculated the row.
class GzBookViewTest : public PayrollTest
{
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(CSystemTables::CreateTables(Db()));
        ASSERT_TRUE(CreateFormTables(Db()));
        StoreItem(Item("01", "基本工资", 10));
        StoreItem(Item("02", "奖金", 10));
        // A formula item worth a tenth of item 01. The arguments before the formula are the text
        // flag 0, the tax flag 0 and the copy flag 1.
        StoreItem(Item("03", "补贴", 10, 0, 0, 1, "#c01*0.1"));
        StoreItem(Item("04", "扣款", 20));
        StoreItem(Item("30", "应发合计", 30));
        StoreItem(Item("70", "实发合计", 70));
        StoreStyle("1", "01;02;03;04;30;70");
        StoreEmployee("01");
        StoreEmployee("02");
        Put("200503", "01", "01", 1000, "", "1");
        Put("200503", "02", "01", 2000, "", "1");
    }
    void TearDown() override
    {
        // The view goes before the document it shows, and both go before the base fixture, since
        // the document holds a pointer to its database.
        view.reset();
        doc.reset();
        PayrollTest::TearDown();
    }
    // `agencies`: as many paying agencies as the open dialog found.
    void Open(int agencies = 0)
    {
        // Takes the steps of the open dialog without showing it. The template is set before
        // InitDocument, the style and the months are chosen before OpenGzSheet fills the employee
        // list, and the view is shown last, on a document that is ready.
        doc = std::make_unique<CGzBookDoc>();
        doc->m_pDb = Db();
        doc->m_nTemplate = 145;
        doc->m_nAgencies = agencies;
        doc->InitDocument();
        QString error;
        ASSERT_TRUE(doc->m_xmc.LoadStyleItems(Db(), false, QStringLiteral("1"), &error));
        doc->AcceptSelection(QStringLiteral("2005"), QStringLiteral("03"), QStringLiteral("03"), false);
        OpenGzSheet(Db(), false, 1, doc->m_strFrom, doc->m_strTo, QString(), QStringLiteral("1"), QString(), QString(),
                    &doc->m_employees);
        doc->m_nTotalRows = 2;
        view = std::make_unique<CGzBookView>();
        ASSERT_TRUE(KxTest::ShowFormDocument(*doc, *view, 900, 420));
    }
    int ItemColumn(const char* item) const { return doc->FindItemColumn(QString::fromLatin1(item)); }
    // value() gives an empty string for a row or column out of range, so an empty result does not
    // by itself prove that the cell exists.
    QString Cell(int row, const char* item) const { return doc->m_rows.value(row).value(ItemColumn(item)); }
    void TypeCell(int row, int column, const QString& text) { KxTest::TypeFormCell(*view, row, column, text); }

    std::unique_ptr<CGzBookDoc> doc;
    std::unique_ptr<CGzBookView> view;
};

TEST_P(GzBookViewTest, OnlyEditableCellsTakeInputAndAChangedItemRecomputesItsRow)
{
    Open();
    ASSERT_EQ(doc->m_rows.size(), 2);
    EXPECT_EQ(view->m_cur.nColumn, ItemColumn("01")) << "the editor starts on the first item";
    // Traced through the row: item 01 becomes 1500, item 03 is 1500 * 0.1 = 150, and with no
    // deduction in item 04 the total 30 is 1500 + 150 = 1650.
    TypeCell(0, ItemColumn("01"), QStringLiteral("1500"));
    EXPECT_EQ(Cell(0, "01"), QStringLiteral("1500"));
    EXPECT_EQ(Cell(0, "03"), QStringLiteral("150"));
    EXPECT_EQ(Cell(0, "30"), QStringLiteral("1650"));
    EXPECT_EQ(Cell(1, "30"), QString()) << "the other row is left as it was";
    // A formula item and a computed total take no keys.
    TypeCell(0, ItemColumn("03"), QStringLiteral("9"));
    TypeCell(0, ItemColumn("30"), QStringLiteral("9"));
    EXPECT_EQ(Cell(0, "03"), QStringLiteral("150"));
    EXPECT_EQ(Cell(0, "30"), QStringLiteral("1650"));
    EXPECT_TRUE(view->IsModified());
    KxTest::SaveScreenshot(view.get(), QStringLiteral("GzBookView_typed"));
    // The save stores the typed row and keeps the sheet's other employee.
    ASSERT_TRUE(doc->DoFileSave());
    EXPECT_FALSE(view->IsModified());
    // Compared as a number, so the way a back end writes 1650 as text does not matter.
    EXPECT_EQ(Column(QStringLiteral("Select my From GzBook Where KNO='01' And XM='30'")).toDouble(), 1650.0);
    // Row 1 was not typed into; its stored 2000 has to survive the save of the whole sheet.
    EXPECT_EQ(Column(QStringLiteral("Select my From GzBook Where KNO='02' And XM='01'")).toDouble(), 2000.0);
}

TEST_P(GzBookViewTest, RecalculateAsksFirstThenComputesEveryRow)
{
    Open();
    Prompt().ExpectMessage(QStringLiteral("真的要按工资项目公式计算此工资表吗？"), IDNO);
    // True says that the command was handled, not that anything was computed: after the answer No
    // the total is still empty.
    EXPECT_TRUE(view->OnCommand(43029));
    EXPECT_EQ(Cell(1, "30"), QString());
    Prompt().ExpectMessage(QStringLiteral("真的要按工资项目公式计算此工资表吗？"), IDYES);
    EXPECT_TRUE(view->OnCommand(43029));
    // 1000 + 100 for the first employee and 2000 + 200 for the second; this time rows that nobody
    // typed into are computed as well.
    EXPECT_EQ(Cell(0, "30"), QStringLiteral("1100"));
    EXPECT_EQ(Cell(1, "30"), QStringLiteral("2200"));
    EXPECT_TRUE(view->IsModified());
}

TEST_P(GzBookViewTest, ARefusedSaveMakesTheFailingCellCurrent)
{
    // The last wage month equals the sheet's month. That is enough for a refusal, so the end month
    // itself no longer takes wages.
    StoreEmployee("03", "", "200503");
    Open();
    // FindValueColumn(10) is the employee code column; the code of employee 02 in the second row
    // is typed over with 03.
    TypeCell(1, doc->FindValueColumn(10), QStringLiteral("03"));
    // Each row carries extra values behind its shown columns: the employee's name at
    // m_nShownColumns + 1 and the agency's name at m_nShownColumns + 2.
    EXPECT_EQ(doc->m_rows[1][doc->m_nShownColumns + 1], QStringLiteral("员工03")) << "the typed employee's name";
    Prompt().ExpectMessage(QStringLiteral("员工(03)员工03止薪时间为2005年03月，本月不能录入他的工资数据！"), IDOK, MB_ICONHAND);
    EXPECT_FALSE(doc->DoFileSave());
    EXPECT_TRUE(view->IsModified());
    // The cursor has to point at the cause of the refusal, the employee code, and not at an amount
    // in that row.
    EXPECT_EQ(view->m_cur.nRow, 1);
    EXPECT_EQ(view->m_cur.nColumn, doc->FindValueColumn(10));
    KxTest::SaveScreenshot(view.get(), QStringLiteral("GzBookView_refused"));
}

// The pick dialog of the employee code cell: the user moves to the last employee and takes it.
static void PickLastRecord(QWidget* w)
{
    ASSERT_TRUE(qobject_cast<CKxTabDlg*>(w));
    QWidget* list = nullptr;
    // The dialog can hold more than one item view; the last visible one is taken as the list of
    // records.
    for (QAbstractItemView* v : w->findChildren<QAbstractItemView*>()) {
        if (v->isVisible())
            list = v;
    }
    ASSERT_TRUE(list);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_End);
    // Lets the move to the last record take effect before the button is pressed.
    KxTest::Pump();
    KxTest::SaveScreenshot(w, QStringLiteral("GzBookView_pick"));
    // In this dialog 1411 is the control that accepts the current record.
    KxTest::ClickControl(w, 1411);
}

TEST_P(GzBookViewTest, AnUnknownEmployeeCodeOpensThePickDialogAndThePickFillsTheRow)
{
    // The highest code on file, so the End key in the pick dialog lands on it, and a filled cell
    // cannot be mistaken for either employee already in the sheet.
    StoreEmployee("03");
    Open();
    const int code = doc->FindValueColumn(10);
    ASSERT_GE(code, 0);
    // Typed and left by Enter: not an employee, so the dialog opens; the pick fills the row.
    KxTest::ClickFormCell(*view, 0, code);
    // End followed by Shift+Home selects the cell's whole text, so the 9 replaces the old code
    // instead of being added to it.
    QTest::keyClick(view.get(), Qt::Key_End);
    QTest::keyClick(view.get(), Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClicks(view.get(), QStringLiteral("9"));
    // Registered before Enter is sent: the dialog runs its own event loop inside that key press,
    // and nothing after it in the test would get a turn while the dialog is open.
    KxTest::WhenModalShown(PickLastRecord);
    QTest::keyClick(view.get(), Qt::Key_Return);
    KxTest::Pump();
    EXPECT_EQ(doc->m_rows[0][code], QStringLiteral("03"));
    EXPECT_EQ(doc->m_rows[0][doc->m_nShownColumns + 1], QStringLiteral("员工03"));
    EXPECT_TRUE(view->IsModified());

    // 43043 on a known code opens the dialog too; cancelling leaves the cell.
    view->SetCurrentCell(1, code, QStringLiteral("TEXT"));
    bool shown = false;
    // The lambda sets shown because a cancelled dialog leaves no other trace; without it the
    // unchanged cell would pass even if nothing had opened.
    KxTest::WhenModalShown([&](QWidget* w) {
        shown = true;
        qobject_cast<QDialog*>(w)->reject();
    });
    EXPECT_TRUE(view->OnCommand(43043));
    KxTest::Pump();
    EXPECT_TRUE(shown);
    EXPECT_EQ(doc->m_rows[1][code], QStringLiteral("02"));
    bool remove = true;
    QString text;
    // The command's caption comes back through text; the value left in remove is not checked.
    doc->GetCommandText(43043, remove, text);
    EXPECT_EQ(text, QStringLiteral("目录查询"));
}

TEST_P(GzBookViewTest, AnUnknownAgencyCodeOpensThePickDialogAndThePickFillsTheRow)
{
    // Stored with InsertRecord, which raises no question for the first agency. Code 2 is the last
    // one, the record that PickLastRecord takes.
    for (const char* code : {"1", "2"}) {
        CGzPay agency;
        agency.CodeValue() = QString::fromLatin1(code);
        agency.NameValue() = QStringLiteral("机构") + agency.CodeValue();
        ASSERT_TRUE(agency.InsertRecord(Db(), 0));
    }
    // The number of agencies is handed to the document; with 0 the agency column is locked, as the
    // end of this test shows.
    Open(2);
    const int agency = doc->FindValueColumn(15);
    ASSERT_GE(agency, 0);
    // Typed and left by Enter: no such agency, so its dialog opens; the pick fills the cell
    // and the row's agency name.
    KxTest::ClickFormCell(*view, 0, agency);
    // Nothing needs selecting first: the stored rows have no agency, so the cell starts out empty.
    QTest::keyClicks(view.get(), QStringLiteral("9"));
    KxTest::WhenModalShown(PickLastRecord);
    QTest::keyClick(view.get(), Qt::Key_Return);
    KxTest::Pump();
    EXPECT_EQ(doc->m_rows[0][agency], QStringLiteral("2"));
    EXPECT_EQ(doc->m_rows[0][doc->m_nShownColumns + 2], QStringLiteral("机构2"));
    EXPECT_TRUE(view->IsModified());
    // A known agency typed is taken as it is.
    TypeCell(1, agency, QStringLiteral("1"));
    EXPECT_EQ(doc->m_rows[1][agency], QStringLiteral("1"));
    EXPECT_EQ(doc->m_rows[1][doc->m_nShownColumns + 2], QStringLiteral("机构1"));
    // Without agencies the column takes no input and opens nothing.
    view.reset();
    // The old view is already gone at this point, because Open replaces the document before it
    // creates the new view.
    Open(0);
    EXPECT_FALSE(view->IsCellEditable(0, doc->FindValueColumn(15), QStringLiteral("TEXT")));
}

// A block that covers a row's full width removes the row when cleared, although some of its cells
// refuse input on their own.
TEST_P(GzBookViewTest, ClearingWholeRowsDeletesThemThoughTheirTotalsTakeNoInput)
{
    Open();
    ASSERT_EQ(doc->m_rows.size(), 2);
    const int last = doc->m_nShownColumns - 1;
    KxTest::ClickFormCell(*view, 0, 0);
    // CellRect counts from the sheet's left edge, while the click needs a place in the viewport,
    // hence the scroll position taken off x. The Shift-click extends the block from the first cell
    // to the last column of row 0.
    const QRect r = view->Layout(false).CellRect(0, last, QStringLiteral("TEXT"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      QPoint(r.center().x() - view->horizontalScrollBar()->value(), r.center().y()));
    ASSERT_FALSE(view->IsCellEditable(0, ItemColumn("30"), QStringLiteral("TEXT"))) << "a total takes no keys";
    QTest::keyClick(view.get(), Qt::Key_Delete);
    KxTest::Pump();
    // The clearing state must have ended with the key press, or later edits would still be treated
    // as part of it.
    EXPECT_FALSE(view->IsClearingBlock());
    // Employee 02 has moved up to row 0, so the row was taken out and not merely blanked.
    EXPECT_EQ(doc->RowKey(0), QStringLiteral("02")) << "employee 01's row went";
    EXPECT_EQ(Cell(0, "01"), QStringLiteral("2000"));
}

KX_INSTANTIATE_BACKENDS(GzBookViewTest);

// The unpaid wages table (181) shows an unpaid payroll month as ×.
class GzNotViewTest : public PayrollTest
{
};

TEST_P(GzNotViewTest, UnpaidMonthsShowAsCrosses)
{
    ASSERT_TRUE(CSystemTables::CreateTables(Db()));
    ASSERT_TRUE(CreateFormTables(Db()));
    StoreItem(Item("01", "基本工资", 10));
    StoreEmployee("01");
    StoreEmployee("02");
    // Employee 01 is paid in all three months and so gets no row. Employee 02 has February alone
    // and lacks January and March, which gives the count of 2; the months from April on, where
    // nobody has a payroll row, are not counted.
    for (const char* month : {"200501", "200502", "200503"})
        Put(month, "01", "01", 10, "", "1");
    Put("200502", "02", "01", 10, "", "1");
    CGzNotDoc doc;
    doc.m_pDb = Db();
    doc.m_nTemplate = 181;
    doc.InitDocument();
    doc.AcceptSelection(QStringLiteral("2005"), QStringLiteral("01"), QStringLiteral("01"), false);
    // Declared after the document, so it is destroyed first, and both are gone before TearDown
    // closes the test.
    CGzNotView view;
    ASSERT_TRUE(KxTest::ShowFormDocument(doc, view, 900, 300));
    ASSERT_EQ(doc.m_rows.size(), 1);
    EXPECT_EQ(doc.m_rows[0][doc.FindValueColumn(62)], QStringLiteral("2"));
    KxTest::SaveScreenshot(&view, QStringLiteral("GzNotView"));
}

KX_INSTANTIATE_BACKENDS(GzNotViewTest);
