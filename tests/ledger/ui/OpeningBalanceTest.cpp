// The opening-balance window: its document on the engine's year-begin rows and its grid,
// offscreen, typed into with keys and clicks, on every back end.

#include "CwPrjChildFrm.h"
#include "CwPrjDlg.h"
#include "CwPrjDoc.h"
#include "CwPrjView.h"
#include "KxDocTemplate.h"
#include "KxNumber.h"
#include "KxRecordset.h"
#include "KxUiSettings.h"
#include "KxUnitServices.h"
#include "LedgerWindowsFixture.h"
#include "SystemTables.h"
#include "UiTestSupport.h"

#include <QApplication>

#include <cmath>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidgetItemIterator>

namespace {

// The cell type handed to the grid whenever a test asks for a cell's rectangle, colour or
// editability.
const QString kText = QStringLiteral("TEXT");

} // namespace

// Fixture with a small chart of accounts covering the cases the window treats differently: plain
// leaves, a parent, a credit account, one with quantities and two kept by auxiliary items. Most
// tests use Open to build a document and view directly, without a frame, then type into the grid,
// save, and compare the cells with what Stored reads back from the engine. Two tests open the
// complete window through a template instead.
class OpeningBalanceTest : public LedgerWindowsTest
{
protected:
    void SetUp() override
    {
        LedgerWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The grid reads its fonts, widths and page settings from the system tables.
        ASSERT_TRUE(CSystemTables::CreateTables(Db()));
        if (!Db()->TableExists(QStringLiteral("SYSTAB"))) {
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table SYSTAB(NA CHAR(40),MM LONG)")));
        }
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From SysTab")));
        // One row with MM at 0 keeps the opening balances editable. The read-only test sets it to
        // 1 to lock them.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(NA,MM) Values('',0)")));
        Store(Account(1, "1001", "现金", "01"));
        Store(Account(1, "1002", "银行存款", "01"));
        Store(Account(1, "100201", "工行", "01"), "1002");
        // The last argument ties the account to auxiliary group 3, so its balance is entered per
        // item and not on the account's own line.
        CCwPrj card = Account(1, "100202", "信用卡", "01", "3");
        Store(card, "1002");
        CCwPrj loan = Account(1, "100203", "借款户", "01");
        // Direction -1 makes this a credit account: an amount typed as positive is stored as
        // negative.
        loan.Direction() = -1;
        Store(loan, "1002");
        CCwPrj material = Account(1, "1403", "原材料", "0100001");
        material.Text(CCwPrj::kQuantityUnit) = QStringLiteral("吨");
        Store(material);
        CCwPrj payable = Account(1, "2202", "应付账款", "02", "3");
        payable.Direction() = -1;
        Store(payable);
        // Chart -1 holds the auxiliary items. 3 is the group itself; 301 and 302 are leaves, while
        // 303 has a child and so cannot be used as an item directly.
        Store(Account(-1, "3", "部门"));
        Store(Account(-1, "301", "一车间"), "3");
        Store(Account(-1, "302", "二车间"), "3");
        Store(Account(-1, "303", "三车间"), "3");
        Store(Account(-1, "30301", "一班"), "303");
    }
    void TearDown() override
    {
        // The view goes first because it was given a pointer to the document, and both go before
        // the base fixture takes the database down.
        view.reset();
        doc.reset();
        LedgerWindowsTest::TearDown();
    }

    void Open(const char* code)
    {
        // On a second Open the old view must be gone before the assignment below destroys the
        // document it points to.
        view.reset();
        doc = std::make_unique<CCwPrjDoc>();
        doc->m_nTemplate = 100;
        doc->m_pDb = Db();
        doc->m_nBook = 1;
        doc->m_account.CodeValue() = QString::fromUtf8(code);
        // Database, book and account are set before this call, since the rows are loaded for them.
        // The view is attached only once the rows and the read-only state are there.
        doc->Refresh();
        doc->RefreshReadOnly();
        view = std::make_unique<CCwPrjView>();
        view->SetDocument(doc.get());
        view->resize(760, 420);
        view->OnInitialUpdate();
        view->show();
        // The window must be exposed and active before simulated clicks and keys can be relied on
        // to reach it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        QApplication::setActiveWindow(view.get());
        view->setFocus();
        KxTest::Pump();
        view->UpdateScrollSizes(true);
    }
    // Another account, as the tree hands it to the grid.
    void Switch(const char* code)
    {
        doc->m_account.CodeValue() = QString::fromUtf8(code);
        // The document gets the new code first; the command then makes the view reload for it,
        // including a new set of columns where needed.
        ASSERT_TRUE(view->OnCommand(43028));
        KxTest::Pump();
    }
    // Cells are addressed by column id, since positions shift when the quantity columns come and
    // go. A row or column that does not exist reads as an empty text.
    QString Cell(int row, int id) const { return doc->m_rows.value(row).value(doc->Column(id)); }
    void Click(int row, int id)
    {
        // The layout's rectangle ignores scrolling, so the scroll bar's offset is taken off. The
        // click lands 3 pixels inside the left edge, at the start of the text.
        const QRect r = view->Layout(false).CellRect(row, doc->Column(id), kText);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(r.left() + 3 - view->horizontalScrollBar()->value(), r.center().y()));
    }
    void TypeCell(int row, int id, const QString& text)
    {
        Click(row, id);
        // Over what the cell holds.
        QTest::keyClick(view.get(), Qt::Key_End);
        // End followed by Shift+Home selects the cell's whole text wherever the click put the
        // caret; Delete empties it, and Return commits the new value.
        QTest::keyClick(view.get(), Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClick(view.get(), Qt::Key_Delete);
        QTest::keyClicks(view.get(), text);
        QTest::keyClick(view.get(), Qt::Key_Return);
        KxTest::Pump();
    }
    QStringList Captions() const
    {
        QStringList captions;
        for (const CFormItem& c : doc->m_def.aColumns) {
            // Only columns typed 100 or above are counted. The caption is the part of the formula
            // before the first slash.
            if (c.nType >= 100)
                captions << c.sFormula.section(QLatin1Char('/'), 0, 0);
        }
        return captions;
    }
    // The year-begin balances of an account as "K0:amount" (debit positive), as the engine
    // sums them, in code order.
    QStringList Stored(const char* code)
    {
        QStringList rows;
        CLedgerBookContext context(Db(), 1);
        context.SumByAccount(1, QString::fromUtf8(code));
        for (const CVoucherLine& line : std::as_const(context.m_lines)) {
            // Sums of practically zero are left out, so a cleared balance looks the same as one
            // never entered. An 80 credit on item 301 reads 301:-80, and a debit of 100 without an
            // item reads :100.
            if (line.KNO == QString::fromUtf8(code) && std::fabs(line.MY) > 1e-9)
                rows << line.K[0] + QLatin1Char(':') + DoubleToText(line.MY);
        }
        return rows;
    }
    bool Save()
    {
        return doc->SaveData(0);
    }

    // Declared before the view so that, if both are still alive at the end, the view is destroyed
    // first.
    std::unique_ptr<CCwPrjDoc> doc;
    std::unique_ptr<CCwPrjView> view;
};

TEST_P(OpeningBalanceTest, AParentListsItsSubAccountsAndOnlyPlainLeavesTakeInput)
{
    // A year-begin row of 300 debit: period and number are empty and the ye argument is 0.
    Line(1, "", "", "", "100201", 1, 300, 0);
    Open("1002");
    EXPECT_FALSE(doc->IsAuxMode());
    EXPECT_EQ(Captions(), (QStringList{"科目代码", "科目名称", "方\\向", "金额"}));
    // The parent itself has no row; its three sub-accounts do, whether or not they have a balance.
    ASSERT_EQ(doc->m_rows.size(), 3);
    EXPECT_EQ(Cell(0, CCwDoc::COL_CODE), QStringLiteral("100201"));
    EXPECT_EQ(Cell(0, CCwDoc::COL_AMOUNT), QStringLiteral("300"));
    EXPECT_EQ(Cell(2, CCwDoc::COL_DIRECTION), QStringLiteral("贷"));
    const int amount = doc->Column(CCwDoc::COL_AMOUNT);
    EXPECT_TRUE(view->CanEditCell(0, amount, kText));
    EXPECT_FALSE(view->CanEditCell(1, amount, kText)) << "a sub-account kept by auxiliary items";
    EXPECT_FALSE(view->CanEditCell(0, doc->Column(CCwDoc::COL_CODE), kText));
    // Here the column comes before the row, the reverse of CanEditCell. Grey marks the line that
    // takes no input.
    EXPECT_EQ(view->GetCellTextColor(amount, 1, kText), QColor(127, 127, 127));

    // 100 on the debit account and 30 on the credit one: the footer shows 70 on 借.
    TypeCell(0, CCwDoc::COL_AMOUNT, QStringLiteral("100"));
    TypeCell(2, CCwDoc::COL_AMOUNT, QStringLiteral("30"));
    EXPECT_EQ(Cell(0, CCwDoc::COL_AMOUNT), QStringLiteral("100"));
    // One running sum per shown column, filled row by row as for the footer. The 30 on the credit
    // account counts against the debit: 100 - 30 = 70, and the positive result gives 借.
    QList<double> sums(doc->m_nShownColumns, 0.0);
    for (int r = 0; r < doc->m_rows.size(); ++r)
        doc->AddRowToTotals(doc->m_rows[r], sums);
    QStringList total(doc->m_nShownColumns);
    doc->FillTotalRow(sums, total);
    EXPECT_DOUBLE_EQ(total.value(amount).toDouble(), 70.0);
    EXPECT_EQ(total.value(doc->Column(CCwDoc::COL_DIRECTION)), QStringLiteral("借"));
    KxTest::SaveScreenshot(view.get(), QStringLiteral("opening_sub_accounts"));

    ASSERT_TRUE(Save());
    EXPECT_EQ(Stored("100201"), QStringList{":100"});
    // The 30 was typed without a sign; saving applies the account's credit direction.
    EXPECT_EQ(Stored("100203"), QStringList{":-30"});
}

TEST_P(OpeningBalanceTest, CombinationsAreAddedClearedAndNeverDoubled)
{
    Line(1, "", "", "", "2202", -1, 80, 0, 0, {"301"});
    Open("2202");
    ASSERT_TRUE(doc->IsAuxMode());
    EXPECT_EQ(Captions(), (QStringList{"部门", "方\\向", "金额"}));
    EXPECT_TRUE(view->CanAppendRows());
    ASSERT_GE(doc->m_rows.size(), 1);
    // The cell leaves out the group's code: item 301 of group 3 appears as 01. The full code and
    // name are kept in the row behind the shown columns.
    EXPECT_EQ(Cell(0, CCwDoc::COL_AUX), QStringLiteral("01"));
    EXPECT_EQ(Cell(0, CCwDoc::COL_DIRECTION), QStringLiteral("贷"));
    EXPECT_EQ(doc->m_rows[0].value(doc->m_nShownColumns + 1), QStringLiteral("301 一车间"));

    // A new combination typed into a new row.
    if (doc->m_rows.size() < 2)
        doc->AppendEmptyRow();
    TypeCell(1, CCwDoc::COL_AUX, QStringLiteral("02"));
    TypeCell(1, CCwDoc::COL_AMOUNT, QStringLiteral("50"));
    EXPECT_EQ(doc->m_rows[1].value(doc->m_nShownColumns + 1), QStringLiteral("302 二车间"));
    KxTest::SaveScreenshot(view.get(), QStringLiteral("opening_combinations"));
    ASSERT_TRUE(Save());
    EXPECT_EQ(Stored("2202"), (QStringList{"301:-80", "302:-50"}));

    // The same combination twice: refused, the second row selected, nothing written.
    Open("2202");
    // The duplicate is made by overwriting row 1, so that row must really be the one with item 02.
    ASSERT_EQ(doc->m_rows.value(1).value(doc->Column(CCwDoc::COL_AUX)), QStringLiteral("02"));
    // The value is put straight into the document, so the refusal that follows comes from the save
    // and not from typing in the grid.
    doc->m_rows[1][doc->Column(CCwDoc::COL_AUX)] = QStringLiteral("01");
    Prompt().ExpectMessage(QStringLiteral("出现相同的辅助核算项组合！"), IDOK, MB_ICONSTOP);
    EXPECT_FALSE(Save());
    EXPECT_EQ(view->m_cur.nRow, 1);
    EXPECT_EQ(Stored("2202"), (QStringList{"301:-80", "302:-50"}));

    // A deleted row is saved as zero, which clears its rows.
    Open("2202");
    // Rows and row flags are parallel lists: an entry removed from one must be removed from the
    // other, or the flags would belong to the wrong rows.
    doc->m_rows.removeAt(0);
    doc->m_rowFlags.removeAt(0);
    ASSERT_TRUE(Save());
    // Item 301 had 80 on the credit side. It no longer appears because its sum is now zero, while
    // 302 is untouched.
    EXPECT_EQ(Stored("2202"), QStringList{"302:-50"});
}

TEST_P(OpeningBalanceTest, RefusedItemsShowTheirCellAndKeepEverything)
{
    Open("2202");
    if (doc->m_rows.isEmpty())
        doc->AppendEmptyRow();
    // 303 has items of its own: Enter opens the picker on it (cancelled here), the cell shows
    // in blue, and the save stops on its cell.
    QString offered;
    // Queued before the typing, because the Return inside TypeCell opens the picker and does not
    // come back until it is closed.
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* picker = qobject_cast<CCwPrjDlg*>(w);
        ASSERT_NE(picker, nullptr);
        offered = picker->Chart() ? picker->Chart()->CodeValue() : QString();
        // Cancelling leaves the typed 03 in the cell, which the rest of the test depends on.
        picker->reject();
    });
    TypeCell(0, CCwDoc::COL_AUX, QStringLiteral("03"));
    EXPECT_EQ(offered, QStringLiteral("303"));
    TypeCell(0, CCwDoc::COL_AMOUNT, QStringLiteral("20"));
    EXPECT_EQ(view->GetCellTextColor(doc->Column(CCwDoc::COL_AUX), 0, kText), QColor(0, 0, 255));
    Prompt().ExpectMessage(QStringLiteral(""), IDOK, MB_ICONSTOP);
    EXPECT_FALSE(Save());
    // The failed save moves the cursor to the item cell, away from the amount that was typed last.
    EXPECT_EQ(view->m_cur.nColumn, doc->Column(CCwDoc::COL_AUX));
    EXPECT_EQ(Cell(0, CCwDoc::COL_AMOUNT), QStringLiteral("20")) << "typed values are kept";
    EXPECT_TRUE(Stored("2202").isEmpty());
}

TEST_P(OpeningBalanceTest, QuantitiesRebuildTheColumnsAndFollowThePrice)
{
    Open("1403");
    EXPECT_EQ(Captions(), (QStringList{"科目代码", "科目名称", "方\\向", "单位", "数量", "单价", "金额"}));
    EXPECT_EQ(Cell(0, CCwDoc::COL_UNIT), QStringLiteral("吨"));
    // With the price already present, entering the quantity works out the amount: 10 x 2.5 = 25.
    TypeCell(0, CCwDoc::COL_PRICE, QStringLiteral("2.5"));
    TypeCell(0, CCwDoc::COL_QUANTITY, QStringLiteral("10"));
    EXPECT_EQ(Cell(0, CCwDoc::COL_AMOUNT), QStringLiteral("25"));
    KxTest::SaveScreenshot(view.get(), QStringLiteral("opening_quantities"));
    ASSERT_TRUE(Save());
    EXPECT_EQ(Stored("1403"), QStringList{":25"});

    // A quantity against the amount's sign is refused on its cell; nothing changes.
    doc->m_rows[0][doc->Column(CCwDoc::COL_QUANTITY)] = QStringLiteral("-10");
    Prompt().ExpectMessage(QStringLiteral("数量、金额不同号！"), IDOK, MB_ICONSTOP);
    EXPECT_FALSE(Save());
    EXPECT_EQ(view->m_cur.nColumn, doc->Column(CCwDoc::COL_QUANTITY));
    EXPECT_EQ(Stored("1403"), QStringList{":25"});

    // An account without quantities: the quantity columns go.
    Switch("1001");
    EXPECT_EQ(Captions(), (QStringList{"科目代码", "科目名称", "方\\向", "金额"}));
    // The form number follows the account: 0 for the plain columns and 2 for the ones with
    // quantity and price.
    EXPECT_EQ(doc->GetFormNumber(), 0);
    Switch("1403");
    EXPECT_EQ(doc->GetFormNumber(), 2);
    // The quantity is 10 again, not the refused -10: switching accounts reloads the rows from what
    // was saved.
    EXPECT_EQ(Cell(0, CCwDoc::COL_QUANTITY), QStringLiteral("10"));
}

TEST_P(OpeningBalanceTest, AClosedMonthOrAMissingRightMakesTheGridReadOnly)
{
    Line(1, "", "", "", "1001", 1, 100, 0);
    // Done before Open, so the document sees the closed month while it loads.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set MM=1")));
    Open("1001");
    const int amount = doc->Column(CCwDoc::COL_AMOUNT);
    EXPECT_TRUE(doc->IsReadOnly());
    EXPECT_FALSE(view->CanEditCell(0, amount, kText));
    // The grid already refuses input; changing the row behind its back shows that SaveData checks
    // the lock as well.
    doc->m_rows[0][amount] = QStringLiteral("5");
    Prompt().ExpectMessage(QStringLiteral("年初余额不能修改！"), IDOK, MB_ICONSTOP);
    EXPECT_FALSE(Save());
    EXPECT_EQ(Stored("1001"), QStringList{":100"});

    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set MM=0")));
    GrantRights({"0101", "0102"});
    Open("1001");
    EXPECT_TRUE(doc->IsReadOnly()) << "without right 03";
    GrantRights({"0101", "0102", "0103"});
    // Checked on the same document without reopening it: the restored right takes effect at once.
    EXPECT_FALSE(doc->IsReadOnly());
}

// googletest expands a parameterised suite when the tests are registered, so the tests defined
// below this line run on the back ends too.
KX_INSTANTIATE_BACKENDS(OpeningBalanceTest);

TEST_P(OpeningBalanceTest, TheWindowShowsTheTreeBesideTheGridAndAsksBeforeLeavingChanges)
{
    Line(1, "", "", "", "1001", 1, 100, 0);
    // The real path: the template creates the document and the frame, with the account tree and
    // the grid as its two views, instead of the loose document and view that Open builds.
    CKxDocTemplate window(307, [] { return static_cast<CVrkDoc*>(new CCwPrjDoc); }, CCwPrjChildFrm::Factory(), 100,
                          false);
    window.m_nModule = 1;
    CFormEntry entry;
    entry.nForm = 0;
    entry.sName = QStringLiteral("科目年初余额");
    auto* opened = dynamic_cast<CCwPrjDoc*>(window.OpenFormEntry(entry, 1, true));
    ASSERT_TRUE(opened);
    auto* frame = dynamic_cast<CCwPrjChildFrm*>(opened->m_pFrame);
    ASSERT_TRUE(frame);
    frame->resize(900, 500);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    KxTest::Pump();
    ASSERT_TRUE(frame->GetTreeView() && frame->GetTreeView()->GetChartTree());
    CCwPrjTree* tree = frame->GetTreeView()->GetChartTree();
    QString cash = QStringLiteral("1001");
    tree->SelectCode(cash, true);
    KxTest::Pump();
    // Selecting a code in the tree has carried through to the document, which loaded the account's
    // rows.
    EXPECT_EQ(opened->m_account.CodeValue(), QStringLiteral("1001"));
    EXPECT_EQ(opened->m_rows.value(0).value(opened->Column(CCwDoc::COL_AMOUNT)), QStringLiteral("100"));
    KxTest::SaveScreenshot(frame, QStringLiteral("opening_window"));

    // A change, then another account in the tree: declining keeps the account and its rows.
    frame->GetGridView()->SetModified(true);
    QString material = QStringLiteral("1403");
    // Cancel abandons the switch, so the document must still be on 1001 afterwards.
    Prompt().ExpectMessage(QString(), IDCANCEL);
    tree->SelectCode(material, true);
    KxTest::Pump();
    EXPECT_EQ(opened->m_account.CodeValue(), QStringLiteral("1001"));

    // Without changes the grid follows the tree, columns and all.
    frame->GetGridView()->SetModified(false);
    tree->SelectCode(material, true);
    KxTest::Pump();
    EXPECT_EQ(opened->m_account.CodeValue(), QStringLiteral("1403"));
    EXPECT_GE(opened->Column(CCwDoc::COL_QUANTITY), 0);
    // The documents are closed while the template that opened them is still in scope and the
    // database is still open.
    window.CloseAllDocuments();
}

TEST_P(OpeningBalanceTest, F2PicksAnItemOfTheColumnsGroupAndTheBookOpensOnTheRow)
{
    Line(1, "", "", "", "2202", -1, 80, 0, 0, {"301"});
    Open("2202");
    ASSERT_GE(doc->m_rows.size(), 1);
    if (doc->m_rows.size() < 2)
        doc->AppendEmptyRow();
    // F2 on the new row's item cell: the auxiliary chart on group 3 (its list page); 二车间 chosen.
    KxWriteUiSetting(QString(), QStringLiteral("Tab760_Index"), QStringLiteral("1"));
    QString offered;
    // Handles the picker that F2 opens below. The codes it lists are collected in a variable
    // outside the handler, so that a failed check can print what was offered.
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* picker = qobject_cast<CCwPrjDlg*>(w);
        ASSERT_NE(picker, nullptr);
        CCwPrjList* list = picker->ChartList();
        ASSERT_NE(list, nullptr);
        int row = -1;
        for (int r = 0; r < list->GetRowCount(); ++r) {
            offered += list->GetItemText(r, 0) + u' ';
            // Matched by its ending, so the row is found whether the list shows the item with or
            // without its group code.
            if (list->GetItemText(r, 0).endsWith(QStringLiteral("02")))
                row = r;
        }
        KxTest::SaveScreenshot(picker, QStringLiteral("opening_picker"));
        ASSERT_GE(row, 0);
        const QRect r = list->visualItemRect(list->topLevelItem(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        // The double click may already accept and close the picker; it is accepted explicitly only
        // if it is still visible.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        if (picker->isVisible())
            picker->accept();
    });
    Click(1, CCwDoc::COL_AUX);
    QTest::keyClick(view.get(), Qt::Key_Escape);
    QTest::keyClick(view.get(), Qt::Key_F2);
    KxTest::Pump();
    EXPECT_TRUE(offered.contains(QStringLiteral("02"))) << offered.toStdString();
    EXPECT_EQ(Cell(1, CCwDoc::COL_AUX), QStringLiteral("02"));
    // Picking fills in the item's full code and name behind the shown columns, just as typing the
    // code does.
    EXPECT_EQ(doc->m_rows[1].value(doc->m_nShownColumns + 1), QStringLiteral("302 二车间"));

    // 查账 needs right 30 of the ledger; then the book opens on the row's account and unit.
    QStringList opened;
    // The opener is shared by all views, so the previous one is kept and put back. The replacement
    // only records its arguments, and it refers to a local list, so it must not stay installed
    // after this test.
    const CCwView::DetailBookOpener previous =
        CCwView::SetDetailBookOpener([&](int book, const QString& account, const QString& unit) {
            opened << QStringLiteral("%1|%2|%3").arg(book).arg(account, unit);
            return true;
        });
    // Puts the cursor on row 0, whose account and item 301 the command is expected to pass on.
    Click(0, CCwDoc::COL_AMOUNT);
    EXPECT_FALSE(view->IsCommandEnabled(ID_CW_DETAIL_BOOK)) << "without right 30";
    GrantRights({"0101", "0102", "0103", "0130"});
    EXPECT_TRUE(view->IsCommandEnabled(ID_CW_DETAIL_BOOK));
    EXPECT_TRUE(view->OnCommand(ID_CW_DETAIL_BOOK));
    CCwView::SetDetailBookOpener(previous);
    // The text is book, account and unit. The account part is 2202 with item 301 in the first of
    // five slots, and the unit is empty.
    EXPECT_EQ(opened, QStringList{QStringLiteral("1|") + CCwPrj::MakeAccountText(QStringLiteral("2202"),
                                                                                 {"301", "", "", "", ""})
                                  + QStringLiteral("|")});
}

TEST_P(OpeningBalanceTest, InTheWindowAClickPicksTheAccountAndTypingReplacesTheShownAmount)
{
    Line(1, "", "", "", "1001", 1, 100, 0);
    Line(1, "", "", "", "100201", 1, 300, 0);
    CKxDocTemplate window(307, [] { return static_cast<CVrkDoc*>(new CCwPrjDoc); }, CCwPrjChildFrm::Factory(), 100,
                          false);
    window.m_nModule = 1;
    CFormEntry entry;
    entry.nForm = 0;
    entry.sName = QStringLiteral("科目年初余额");
    auto* opened = dynamic_cast<CCwPrjDoc*>(window.OpenFormEntry(entry, 1, true));
    ASSERT_TRUE(opened);
    auto* frame = dynamic_cast<CCwPrjChildFrm*>(opened->m_pFrame);
    ASSERT_TRUE(frame);
    frame->resize(900, 500);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    // The frame is made the active window so that the key strokes sent to the grid take effect.
    QApplication::setActiveWindow(frame);
    KxTest::Pump();
    CCwPrjTree* tree = frame->GetTreeView()->GetChartTree();
    CCwPrjView* grid = frame->GetGridView();
    ASSERT_TRUE(tree && grid);
    // Selects an account with a real mouse click instead of SelectCode, which covers the tree's
    // own handling of clicks.
    const auto clickAccount = [&](const QString& code) {
        QTreeWidgetItem* item = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it && !item; ++it) {
            if (tree->ItemCode(*it) == code)
                item = *it;
        }
        ASSERT_TRUE(item) << code.toStdString();
        // An item under a collapsed parent has no visible rectangle to click, so all its ancestors
        // are opened before scrolling to it.
        for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
            up->setExpanded(true);
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(item).center());
        KxTest::Pump();
    };
    const auto clickAmount = [&](int row) {
        // Clicks the middle of the cell, unlike the fixture's Click, which aims at the left edge.
        const QRect r = grid->Layout(false).CellRect(row, opened->Column(CCwDoc::COL_AMOUNT), kText);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(r.center().x() - grid->horizontalScrollBar()->value(), r.center().y()));
        KxTest::Pump();
    };
    const auto amount = [&](int row) {
        return opened->m_rows.value(row).value(opened->Column(CCwDoc::COL_AMOUNT));
    };

    // Clicks in the tree choose the account clicked, a parent as well as a leaf.
    for (const QString& code : {QStringLiteral("1002"), QStringLiteral("1001"), QStringLiteral("1403"),
                               QStringLiteral("1001")}) {
        clickAccount(code);
        EXPECT_EQ(opened->m_account.CodeValue(), code);
    }
    ASSERT_EQ(amount(0), QStringLiteral("100"));

    // A click in the middle of the amount puts that cell in hand with all of it selected:
    // typing replaces the shown value.
    clickAmount(0);
    EXPECT_EQ(grid->m_cur.nRow, 0);
    EXPECT_EQ(grid->m_cur.nColumn, opened->Column(CCwDoc::COL_AMOUNT));
    EXPECT_EQ(grid->m_anchor.nCaret, 0);
    // The anchor at 0 and the caret at 3 enclose all three characters of 100.
    EXPECT_EQ(grid->m_cur.nCaret, 3);
    KxTest::SaveScreenshot(frame, QStringLiteral("opening_amount_selected"));
    // A second click edits inside the text, a third selects it all again.
    clickAmount(0);
    // Equal anchor and caret mean that nothing is selected: typing now would insert into the text.
    EXPECT_EQ(grid->m_anchor.nCaret, grid->m_cur.nCaret);
    clickAmount(0);
    EXPECT_EQ(grid->m_anchor.nCaret, 0);
    EXPECT_EQ(grid->m_cur.nCaret, 3);
    QTest::keyClicks(grid, QStringLiteral("5000"));
    QTest::keyClick(grid, Qt::Key_Return);
    KxTest::Pump();
    EXPECT_EQ(amount(0), QStringLiteral("5000"));

    // Another account asks first about the change: kept, then saved.
    Prompt().ExpectMessage(QString(), IDYES);
    clickAccount(QStringLiteral("1002"));
    EXPECT_EQ(Stored("1001"), QStringList{":5000"});

    // Reached by keys the next amount is selected too.
    ASSERT_EQ(amount(0), QStringLiteral("300"));
    clickAmount(0);
    QTest::keyClicks(grid, QStringLiteral("450"));
    QTest::keyClick(grid, Qt::Key_Return);
    KxTest::Pump();
    EXPECT_EQ(amount(0), QStringLiteral("450"));
    // Return has moved the cursor on, and Up brings it back to row 0. With its text selected on
    // arrival, typing 20 replaces 450 instead of being added to it.
    QTest::keyClick(grid, Qt::Key_Up);
    KxTest::Pump();
    EXPECT_EQ(grid->m_cur.nRow, 0);
    QTest::keyClicks(grid, QStringLiteral("20"));
    KxTest::Pump();
    // No Return was sent: the cell's value follows the typing directly.
    EXPECT_EQ(amount(0), QStringLiteral("20"));
    KxTest::SaveScreenshot(frame, QStringLiteral("opening_amount_typed"));
    // The typed 20 is dropped on purpose; with the flag cleared, closing the window has no changes
    // to ask about.
    grid->SetModified(false);
    window.CloseAllDocuments();
}
