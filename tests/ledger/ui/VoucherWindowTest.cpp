// The voucher window: the entry grid and the auxiliary detail pane on one voucher document,
// opened through its template, offscreen, typed into with keys and clicks, on every back end.

#include "CkView.h"
#include "CwPrjDlg.h"
#include "CwpzDoc.h"
#include "CwpzView.h"
#include "KxApp.h"
#include "KxClock.h"
#include "KxDocTemplate.h"
#include "KxDw.h"
#include "KxNumber.h"
#include "KxOperaters.h"
#include "KxUnitChoiceDlg.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"
#include "CarryOver.h"
#include "LedgerTools.h"
#include "LedgerToolsWindow.h"
#include "VoucherTemplateDlg.h"
#include "LedgerWindowsFixture.h"
#include "SysCsParam.h"
#include "SystemTables.h"
#include "UiTestSupport.h"
#include "PrintTestSupport.h"
#include "VoucherBook.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QKeyEvent>
#include <QMenu>
#include <QPrinter>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <cmath>

namespace {

// Area name of the grid's body cells; the notes around it lie in the areas HEAD and FOOT.
const QString kVwText = QStringLiteral("TEXT");

// Entry-template dialogs that hand back scripted lines.
class ScriptedLedgerTools : public ILedgerTools
{
public:
    // With true the voucher window enables its template commands.
    bool HasTemplateDialogs() const override { return true; }
    // Records the mode and the position of the call, then hands over the scripted lines only in
    // mode 1 and only when the caller gave a list to fill. The result is whatever the test put
    // into ok.
    bool RunTemplateDialog(CKxDatabase*, int mode, const QString&, const QString&, int position,
                           CTemplateChoice* choice, QWidget*) override
    {
        modes << mode;
        positions << position;
        if (mode == 1 && choice && choice->pLines) {
            *choice->pLines = lines;
            choice->nTemplate = 7;
            choice->nCarryFlag = 0;
        }
        return ok;
    }
    // Counts its calls, so that a test can prove the editor was not reached.
    bool RunNewTemplateEditor(CKxDatabase*, int* number, QWidget*) override
    {
        ++editors;
        if (number)
            *number = 9;
        return ok;
    }

    QList<CVoucherLine> lines;
    QList<int> modes;
    QList<int> positions;
    int editors = 0;
    bool ok = true;
};

// Cash-flow items that record what the voucher window hands them.
class RecordingCashFlowItems : public ICashFlowItems
{
public:
    // Both table functions succeed without touching the database.
    bool CreateTable(CKxDatabase*) override { return true; }
    bool InsertDefaultItems(CKxDatabase*) override { return true; }
    QString ChooseItem(const QString& current) override { return current; }
    // Copies the lines and details, because the references belong to the caller and the test looks
    // at them after the command is over. The lines are handed back unchanged.
    int BuildVoucherCashFlow(CKxDatabase*, bool quiet, QList<CVoucherLine>& lines, const QList<CVoucherLine>* extra,
                             QString*) override
    {
        quietCalls += quiet ? 1 : 0;
        built = lines;
        details = extra ? *extra : QList<CVoucherLine>();
        return 1;
    }
    void ShowItemAmounts(const QList<CVoucherLine>& rows) override { shown = int(rows.size()); }

    QList<CVoucherLine> built;
    QList<CVoucherLine> details;
    int quietCalls = 0;
    // -1 means that the amounts were not shown at all, which differs from being shown with 0 rows.
    int shown = -1;
};

// Builds a scripted line: f is 1 for debit and -1 for credit, k0 the first auxiliary item or
// empty. Codes pass through Latin-1, so they must be plain digits or letters.
CVoucherLine TemplateLine(const char* code, int f, double my, const char* k0 = "")
{
    CVoucherLine line;
    line.KNO = QString::fromLatin1(code);
    line.F = f;
    line.MY = my;
    line.K[0] = QString::fromLatin1(k0);
    line.MRY = QStringLiteral("模板");
    return line;
}

} // namespace

// Fixture for the voucher window: SetUp builds a small chart, two operators and the carry-over
// flags, Open creates the document with its frame, and the typing helpers send real clicks and
// keys to the grid, the notes and the pane. A typed value is taken when the cursor leaves its
// cell, so many tests click elsewhere before they look at the document. The operator, the year,
// the choosers and the ledger tools are shared by the whole program; TearDown resets them after
// the documents are closed.
class VoucherWindowTest : public LedgerWindowsTest
{
protected:
    void SetUp() override
    {
        LedgerWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(CSystemTables::CreateTables(Db()));
        if (!Db()->TableExists(QStringLiteral("SYSTAB"))) {
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table SYSTAB(NA CHAR(40),MM LONG)")));
        }
        // Leaves exactly one row, for the current year, since the tests date their vouchers in the
        // current month.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From SysTab")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(NA,MM,PY) Values('',0,?)"), QString(),
                                  BoundValues({QDate::currentDate().year()})));
        Store(Account(1, "1001", "现金", "01"));
        Store(Account(1, "1002", "银行存款", "01"));
        Store(Account(1, "100201", "工行", "01"), "1002");
        // Accounts set up with "0100001" keep quantities as well: 1403 in the grid, 1123 in the
        // pane.
        Store(Account(1, "1403", "原材料", "0100001"));
        // The "3" ties an account to the auxiliary items under 3, which makes it take its amounts
        // from the pane.
        Store(Account(1, "1122", "应收账款", "01", "3"));
        Store(Account(1, "1123", "预付账款", "0100001", "3"));
        CCwPrj income = Account(1, "6001", "主营业务收入", "05");
        // Income is a credit account.
        income.Direction() = -1;
        Store(income);
        // Book -1 holds the auxiliary items. 301 has the sub-item 30102, while 302 has none.
        Store(Account(-1, "3", "部门"));
        Store(Account(-1, "301", "一车间"), "3");
        Store(Account(-1, "30102", "一班"), "301");
        Store(Account(-1, "302", "二车间"), "3");
        // Two operators are needed because the maker of a voucher may not review it: 101 makes,
        // 102 reviews.
        for (const auto& [code, name] : {std::pair{"101", "管理员"}, std::pair{"102", "复核员"}}) {
            CKxOperaters op;
            op.CodeValue() = QString::fromLatin1(code);
            op.NameValue() = QString::fromUtf8(name);
            ASSERT_TRUE(op.InsertRecord(Db(), 0));
        }
        // Reads the operators just inserted into the shared list.
        CKxOperaters().SelectRecords(Db(), 0, QString(), QString(), &State().Operators());
        GrantRights({"0101", "0102", "0103", "0112", "0113", "0115", "0130", "0140"});
        {
            CLedgerBookContext flags(Db(), 1);
            // The template tables are needed by the template tests, the flags by the combo box in
            // the tool bar.
            ASSERT_TRUE(flags.CreateTemplateTables());
            ASSERT_TRUE(flags.InitCarryOverFlags());
        }
        // Both values are saved before BecomeOperator and the year below replace them.
        m_savedYear = GetAppEnvironment().m_nPY;
        m_savedOperator = GetAppEnvironment().GetOperatorCode();
        BecomeOperator("101", "管理员");
        GetAppEnvironment().m_nPY = QDate::currentDate().year();
        // Answers the question for a unit with yes, so that no dialog comes up; the last test puts
        // the window's own chooser back.
        m_previousChooser = CCwpzDoc::SetUnitChooser([](CVrkDoc*) { return true; });
        // These parameters outlive a window, so a period or date from an earlier test is dropped.
        VoucherOpenParams().clear();
    }
    void TearDown() override
    {
        // The documents go first, while the choosers and tools they may use are still in place.
        if (m_template)
            m_template->CloseAllDocuments();
        m_template.reset();
        CCwpzDoc::SetUnitChooser(m_previousChooser);
        // A year of -1 means SetUp stopped before saving anything, and then nothing is written
        // back.
        if (m_savedYear >= 0) {
            GetAppEnvironment().m_nPY = m_savedYear;
            GetAppEnvironment().SetOperatorCode(m_savedOperator);
        }
        // The runners capture the fixture and locals of the test by reference, so none may stay
        // behind.
        CCwpzDoc::SetDirectoryRunner(nullptr);
        SetLedgerTools(nullptr);
        LedgerWindowsTest::TearDown();
    }

    // A new voucher in its window, or the chosen keys through the directory.
    bool Open(int mode = 0)
    {
        // Tests open several windows in a row; the earlier one is closed before its template is
        // replaced, and doc and frame are set anew below.
        if (m_template)
            m_template->CloseAllDocuments();
        m_template = std::make_unique<CKxDocTemplate>(307, [] { return static_cast<CVrkDoc*>(new CCwpzDoc); },
                                                      CCwpzChild::Factory(), 101, false);
        m_template->m_nModule = 1;
        CFormEntry entry;
        entry.nForm = 0;
        entry.nModule = 1;
        entry.nTemplate = 101;
        entry.sName = QStringLiteral("记账凭证");
        // Mode 0 starts a new voucher; with mode 1 the directory runner decides which vouchers are
        // opened or whether a new one is made. A refusal leaves doc null.
        doc = dynamic_cast<CCwpzDoc*>(m_template->OpenFormEntry(entry, mode, true));
        if (!doc)
            return false;
        frame = dynamic_cast<CCwpzChild*>(doc->m_pFrame);
        if (!frame)
            return false;
        frame->resize(1000, 720);
        frame->show();
        if (!QTest::qWaitForWindowExposed(frame))
            return false;
        // Without an active window and the focus in the grid, keys and focus changes would not
        // behave as on screen.
        QApplication::setActiveWindow(frame);
        View()->setFocus();
        KxTest::Pump();
        View()->UpdateScrollSizes(true);
        return true;
    }
    // Typed characters, Chinese ones as the input method hands them over.
    static void Keys(QWidget* view, const QString& text)
    {
        // Characters below 128 go as ordinary key clicks. The others have no key of their own and
        // are sent as a key press with key 0 that carries the character as its text.
        for (const QChar ch : text) {
            if (ch.unicode() < 128) {
                QTest::keyClick(view, ch.toLatin1());
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(view, &press);
        }
    }
    void BecomeOperator(const char* code, const char* name)
    {
        // The operator is held in two places, the shared context and the application environment;
        // both are set, so that they agree.
        KxContext().SetOperator(QString::fromLatin1(code), QString::fromUtf8(name));
        GetAppEnvironment().SetOperatorCode(QString::fromLatin1(code));
        GetAppEnvironment().SetOperatorName(QString::fromUtf8(name));
    }
    // Types into a head or foot note, then leaves it for the first grid cell.
    void TypeNote(const char* name, const QString& text)
    {
        int line = 0, position = 0, footer = 0;
        // Notes are found by name, and a nonzero footer says that the position counts in the foot
        // area.
        ASSERT_TRUE(doc->FindNoteByName(QString::fromUtf8(name), line, position, footer)) << name;
        const QString area = footer ? QStringLiteral("FOOT") : QStringLiteral("HEAD");
        const QRect r = View()->Layout(false).CellRect(line, position, area);
        // Clicks three pixels inside the left edge. The layout gives positions in the whole form,
        // so the horizontal scroll offset is taken off to get a point in the viewport.
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(r.left() + 3 - View()->horizontalScrollBar()->value(), r.center().y()));
        KxTest::Pump(1);
        ASSERT_EQ(View()->CurrentNoteName(), QString::fromUtf8(name));
        // End, Shift+Home and Delete clear whatever the note held before the typing.
        QTest::keyClick(View(), Qt::Key_End);
        QTest::keyClick(View(), Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClick(View(), Qt::Key_Delete);
        Keys(View(), text);
        // Leaving the note is what makes the document take the text.
        ClickIn(View(), 0, 0);
    }
    CCwpzView* View() const { return frame->GetVoucherView(); }
    CCkView* Pane() const { return frame->GetPane(); }
    // Gives the present position of a value column: 1 summary, 2 account, 10 quantity, 14 price,
    // 20 debit, 22 credit. Quantity columns appear while typing, so the position is looked up for
    // each use and not kept.
    int Col(int id) const { return doc->FindValueColumn(id); }
    // Missing rows and columns give an empty string, so a failed lookup looks like an empty cell.
    QString Cell(int row, int id) const { return doc->m_rows.value(row).value(Col(id)); }

    // Clicks near the left edge of a body cell, in the grid or in the pane. The move also ends the
    // typing in the cell that was left.
    void ClickIn(CKxFormView* view, int row, int column)
    {
        const QRect r = view->Layout(false).CellRect(row, column, kVwText);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(r.left() + 3 - view->horizontalScrollBar()->value(), r.center().y()));
        KxTest::Pump(1);
    }
    // Over what the cell holds, then Enter.
    void TypeIn(CKxFormView* view, int row, int column, const QString& text, bool enter = true)
    {
        // Clears the cell before typing. Without Enter the text stays in the cell's hands until
        // the caller moves the cursor away.
        ClickIn(view, row, column);
        QTest::keyClick(view, Qt::Key_End);
        QTest::keyClick(view, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClick(view, Qt::Key_Delete);
        Keys(view, text);
        if (enter)
            QTest::keyClick(view, Qt::Key_Return);
        KxTest::Pump(1);
    }
    void Type(int row, int id, const QString& text, bool enter = true) { TypeIn(View(), row, Col(id), text, enter); }
    // Rows enough for `rows` lines.
    void EnsureRows(int rows)
    {
        // Only adds rows. The view's own count of body rows is raised together with the
        // document's, so that the two stay in step.
        while (doc->m_rows.size() < rows) {
            View()->AddRows(1);
            ++View()->m_nBodyRows;
        }
        View()->UpdateScrollSizes(true);
    }

    // Owns the window; doc and frame below are borrowed from it and change with every successful
    // Open.
    std::unique_ptr<CKxDocTemplate> m_template;
    CCwpzDoc* doc = nullptr;
    CCwpzChild* frame = nullptr;
    CCwpzDoc::UnitChooser m_previousChooser;
    // -1 until SetUp has saved the environment's year.
    int m_savedYear = -1;
    QString m_savedOperator;
    // This month, where new vouchers are dated.
    const QByteArray m_period = QDate::currentDate().toString(QStringLiteral("yyyyMM")).toLatin1();
    // Valid as long as the fixture lives, since it points into m_period.
    const char* Period() const { return m_period.constData(); }
};

KX_INSTANTIATE_BACKENDS(VoucherWindowTest);

// Goes through the entry of three lines: how an account code is taken, refused or looked up, how
// debit and credit exclude each other, and how F2 fills in what is missing.
TEST_P(VoucherWindowTest, ANewVoucherStartsOnItsNumberAndTypedLinesShowTheDifference)
{
    ASSERT_TRUE(Open());
    // The book has no voucher categories here, so the cursor starts on the number and not on a
    // class word.
    EXPECT_EQ(View()->CurrentNoteName(), QStringLiteral("凭证号"));
    EXPECT_NE(View()->m_cur.sArea, kVwText);

    EnsureRows(3);
    // A leaf account moves on; a parent opens the picker at its code; an unknown code is kept
    // in the error colour.
    QStringList asked;
    // The finder stands in for the picker: it records book, group and text and returns nothing, as
    // when the user picks no account.
    CCwView::SetAccountFinder([&](CKxDatabase*, int book, int group, const QString& text) {
        asked << QStringLiteral("%1/%2/%3").arg(book).arg(group).arg(text);
        return QString();
    });
    Type(0, 1, QStringLiteral("购料"));
    Type(0, 2, QStringLiteral("1001"));
    EXPECT_NE(View()->m_cur.nColumn, Col(2)) << "a leaf moves on";
    EXPECT_EQ(View()->HiddenCell(0, 0), QStringLiteral("现金"));
    Type(1, 2, QStringLiteral("1002"));
    EXPECT_EQ(asked, QStringList{QStringLiteral("1/-1/1002")});
    // Nothing was picked, so the cursor stays on the account.
    EXPECT_EQ(View()->m_cur.nColumn, Col(2));
    Type(2, 2, QStringLiteral("9999"), false);
    // Moving to another cell ends the typing; the unknown code is kept and only coloured.
    ClickIn(View(), 2, Col(1));
    EXPECT_EQ(Cell(2, 2), QStringLiteral("9999"));
    EXPECT_EQ(View()->GetCellTextColor(Col(2), 2, kVwText), QColor(0, 0, 255));
    // The finder captures a local list and must not outlive it.
    CCwView::SetAccountFinder(nullptr);

    // Debit 100 empties a credit of 50.
    Type(1, 2, QStringLiteral("1001"));
    Type(1, 22, QStringLiteral("50"));
    Type(1, 20, QStringLiteral("100"));
    EXPECT_EQ(Cell(1, 22), QString());
    // Debit 100 and credit 30: "借-贷=70.00"; F2 fills 70 on a credit, -70 on a debit.
    Type(0, 20, QStringLiteral("30"), false);
    // The debit of 30 is emptied again, so row 0 counts only with its credit: 100 - 30 = 70.
    Type(0, 20, QString(), false);
    Type(0, 22, QStringLiteral("30"));
    EXPECT_EQ(View()->DifferenceText(0, int(doc->m_rows.size())), QStringLiteral("借-贷=70.00"));
    Type(2, 2, QStringLiteral("6001"));
    ClickIn(View(), 2, Col(22));
    QTest::keyClick(View(), Qt::Key_F2);
    KxTest::Pump(1);
    EXPECT_EQ(Cell(2, 22), QStringLiteral("70"));
    // 100 debit against 30 + 70 credit leaves no difference, and the text is empty.
    EXPECT_EQ(View()->DifferenceText(0, int(doc->m_rows.size())), QString());
    Type(2, 22, QString());
    ClickIn(View(), 2, Col(20));
    QTest::keyClick(View(), Qt::Key_F2);
    KxTest::Pump(1);
    // On the debit side the same gap needs a negative amount: 100 - 70 = 30, equal to the credit.
    EXPECT_EQ(Cell(2, 20), QStringLiteral("-70"));
    // A row with both amounts is left alone.
    doc->m_rows[2][Col(22)] = QStringLiteral("5");
    QTest::keyClick(View(), Qt::Key_F2);
    EXPECT_EQ(Cell(2, 20), QStringLiteral("-70"));
    KxTest::SaveScreenshot(frame, QStringLiteral("voucher_window_lines"));
}

TEST_P(VoucherWindowTest, TabMovesOnAsEnterDoes)
{
    ASSERT_TRUE(Open());
    EnsureRows(2);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Tab}) {
        // Enter is tried on row 0 and Tab on row 1, so the second pass does not meet values of the
        // first.
        const int row = key == Qt::Key_Return ? 0 : 1;
        Type(row, 1, QStringLiteral("购料"), false);
        QTest::keyClick(View(), key);
        KxTest::Pump(1);
        EXPECT_EQ(View()->m_cur.nColumn, Col(2)) << "from the summary to the account, key " << key;
        // Typed without a click, into the cell the key has just led to.
        Keys(View(), QStringLiteral("1001"));
        QTest::keyClick(View(), key);
        KxTest::Pump(1);
        EXPECT_EQ(View()->HiddenCell(row, 0), QStringLiteral("现金")) << "the account is taken, key " << key;
        EXPECT_NE(View()->m_cur.nColumn, Col(2)) << "a leaf moves on, key " << key;
    }
    KxTest::SaveScreenshot(frame, QStringLiteral("voucher_window_tab"));
}

TEST_P(VoucherWindowTest, QuantityAndPriceKeepTheAmountOfTheRow)
{
    ASSERT_TRUE(Open());
    EnsureRows(2);
    Type(0, 2, QStringLiteral("1403"));
    // The account is taken on leaving its cell, and only then do the quantity columns exist.
    ClickIn(View(), 0, Col(1));
    ASSERT_GE(Col(10), 0) << "the quantity columns appear for a quantity account";
    Type(0, 20, QStringLiteral("100"));
    Type(0, 10, QStringLiteral("4"));
    // With the amount known, the quantity gives the price: 100 / 4 = 25.
    EXPECT_DOUBLE_EQ(TextToDouble(Cell(0, 14)), 25.0);
    Type(1, 2, QStringLiteral("1403"));
    Type(1, 14, QStringLiteral("-3"));
    // A price is kept without its sign, so -3 becomes 3.
    EXPECT_DOUBLE_EQ(TextToDouble(Cell(1, 14)), 3.0);
    Type(1, 10, QStringLiteral("2"));
    // With the price known, the quantity gives the amount: 2 × 3 = 6.00, on the debit side.
    EXPECT_EQ(Cell(1, 20), QStringLiteral("6.00"));
}

// An account with auxiliary items gets its amount from the pane. The test follows one pane row
// from the typed item to the stored detail and to the sum in the grid, then adds and removes a
// second row.
TEST_P(VoucherWindowTest, ThePaneTakesTheAuxiliaryLinesAndTheLineFollowsItsSum)
{
    ASSERT_TRUE(Open());
    EnsureRows(2);
    // Before an auxiliary account the pane is disabled.
    EXPECT_FALSE(Pane()->isEnabled());
    Type(0, 2, QStringLiteral("1123"));
    ClickIn(View(), 0, Col(20));
    EXPECT_EQ(doc->m_nDirection, 1) << "the column fixes the side";
    EXPECT_TRUE(Pane()->isEnabled());
    ASSERT_TRUE(Pane()->m_bEditable);
    EXPECT_FALSE(View()->IsCellEditable(0, Col(20), kVwText)) << "the amount comes from the pane";

    const int code = doc->PaneColumnOfField(0);
    // Enter on an item with sub-items opens the auxiliary chart at it.
    QString started;
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* chart = dynamic_cast<CCwPrjDlg*>(w);
        ASSERT_TRUE(chart);
        started = chart->Chart()->CodeValue();
        // Closed through the event loop once this handler is done, without choosing an item.
        QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
    });
    TypeIn(Pane(), 0, code, QStringLiteral("01"), true);
    // Items are typed without the code of their group: "01" under group 3 is 301, which has 30102
    // below it.
    EXPECT_EQ(started, QStringLiteral("301"));
    EXPECT_EQ(Pane()->m_cur.nColumn, code) << "the cursor stays on the item";
    TypeIn(Pane(), 0, code, QStringLiteral("0102"), false);
    TypeIn(Pane(), 0, doc->PaneColumnOfField(CCwpzDoc::FIELD_PRICE), QStringLiteral("2.345"), false);
    TypeIn(Pane(), 0, doc->PaneColumnOfField(CCwpzDoc::FIELD_QUANTITY), QStringLiteral("3"), false);
    ClickIn(Pane(), 0, code);
    const int d = doc->DetailIndexOfPaneRow(0);
    // A negative index means the pane row has no detail line yet, so this is checked before it is
    // used.
    ASSERT_GE(d, 0);
    EXPECT_EQ(doc->m_details[d].K[0], QStringLiteral("30102"));
    // The detail takes its side from the column clicked in the grid.
    EXPECT_EQ(doc->m_details[d].F, 1);
    // 2.345 × 3 = 7.035, rounded to 7.04.
    EXPECT_NEAR(doc->m_details[d].MY, 7.04, 1e-9);
    QString text, type;
    int width = 0, decimals = 0;
    doc->GetPaneCellInfo(0, code, kVwText, text, type, width, decimals);
    // Stored as 30102, shown without the leading group code.
    EXPECT_EQ(text, QStringLiteral("0102"));
    EXPECT_EQ(Cell(0, 20), QStringLiteral("7.04")) << "the line follows the pane";
    KxTest::SaveScreenshot(frame, QStringLiteral("voucher_window_pane"));

    // A second pane row adds to the line; deleting it takes it off again.
    Pane()->AddRows(1);
    // As in EnsureRows, the count of body rows follows the row that was added.
    ++Pane()->m_nBodyRows;
    TypeIn(Pane(), 1, doc->PaneColumnOfField(CCwpzDoc::FIELD_AMOUNT), QStringLiteral("10"), false);
    ClickIn(Pane(), 0, code);
    // 7.04 from the first pane row and 10 from the second.
    EXPECT_EQ(Cell(0, 20), QStringLiteral("17.04"));
    // A count of -1 takes the second row away although the cursor is on the first.
    Pane()->AddRows(-1);
    EXPECT_EQ(Cell(0, 20), QStringLiteral("7.04"));
}

// Scripted tools replace the real dialog, so the order of the lines and the empty result can be
// set at will.
TEST_P(VoucherWindowTest, TemplatesPutDebitsFirstAndRefuseEmptyOnes)
{
    ScriptedLedgerTools tools;
    SetLedgerTools(&tools);
    ASSERT_TRUE(Open());
    ClickIn(View(), 0, Col(1));
    // The credit comes first on purpose. The window moves it behind the two debits, which keep
    // their own order.
    tools.lines = {TemplateLine("6001", -1, 50), TemplateLine("1001", 1, 20), TemplateLine("1122", 1, 30, "301")};
    ASSERT_TRUE(View()->IsCommandEnabled(ID_PZ_TEMPLATE));
    ASSERT_TRUE(View()->OnCommand(ID_PZ_TEMPLATE));
    KxTest::Pump(1);
    EXPECT_EQ(tools.modes, QList<int>{1});
    ASSERT_GE(doc->m_rows.size(), 3);
    EXPECT_EQ(Cell(0, 2), QStringLiteral("1001"));
    EXPECT_EQ(Cell(1, 2), QStringLiteral("1122"));
    EXPECT_EQ(Cell(2, 2), QStringLiteral("6001"));
    EXPECT_EQ(Cell(2, 22), QStringLiteral("50"));
    // The cursor goes to the row after the three inserted lines, or stays on the last row when
    // there is no further one.
    EXPECT_EQ(View()->m_cur.nRow, std::min(3, int(doc->m_rows.size()) - 1));

    // The dialog still reports success here, but with no lines, and the window answers with a
    // message.
    tools.lines.clear();
    Prompt().ExpectMessage(QStringLiteral("没有有效的凭证分录行！"));
    View()->OnCommand(ID_PZ_TEMPLATE);

    // An empty voucher is not saved as a template.
    ASSERT_TRUE(Open());
    Prompt().ExpectMessage(QStringLiteral("空凭证！"));
    View()->OnCommand(ID_PZ_SAVE_AS_TEMPLATE);
    EXPECT_EQ(tools.editors, 0);

    // Without the template dialogs the commands stay disabled.
    SetLedgerTools(nullptr);
    EXPECT_FALSE(View()->IsCommandEnabled(ID_PZ_TEMPLATE));
    EXPECT_FALSE(View()->IsCommandEnabled(ID_PZ_SAVE_AS_TEMPLATE));
}

// Two stored vouchers are browsed and reviewed, 0001 balanced and 0002 not. The operator changes
// halfway, since the one who made them may not review them.
TEST_P(VoucherWindowTest, ReviewWithF11AndBrowseWithCtrlPageDown)
{
    Voucher(1, "", Period(), "0001", "");
    Line(1, "", Period(), "0001", "1001", 1, 100);
    Line(1, "", Period(), "0001", "6001", -1, 100);
    Voucher(1, "", Period(), "0002", "");
    Line(1, "", Period(), "0002", "1001", 1, 100);
    // Credit 60 against debit 100, for the refusal further down.
    Line(1, "", Period(), "0002", "6001", -1, 60);
    // Takes the place of the directory dialog. Keys are joined by semicolons, each made of the
    // period, the number and a last part that stays empty here.
    CCwpzDoc::SetDirectoryRunner([this](int, QStringList&, int, bool, QString* keys, bool* newChosen) {
        *keys = QString::fromLatin1(m_period) + QStringLiteral("_0001_;") + QString::fromLatin1(m_period) + QStringLiteral("_0002_");
        *newChosen = false;
        return true;
    });
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWBOOK1 Set MRY='销售'")));
    ASSERT_TRUE(Open(1));
    EXPECT_EQ(doc->m_header.CER, QStringLiteral("0001"));

    // The maker may not review his own voucher.
    Prompt().ExpectMessage(QStringLiteral("操作员与复核员相同！"));
    QTest::keyClick(View(), Qt::Key_F11);
    KxTest::Pump(1);
    // OPN holds the reviewer's code and is still empty after the refusal.
    EXPECT_TRUE(doc->m_header.OPN.isEmpty());

    // Ctrl+PageDown, or the context menu's entry, goes through the chosen vouchers and wraps
    // from the last to the first.
    QMenu menu;
    View()->FillContextMenu(&menu);
    QAction* next = nullptr;
    for (QAction* a : menu.actions()) {
        // The entry is found by its full caption, shortcut text included.
        if (a->text() == QStringLiteral("下一张凭证\tCtrl+PaDn"))
            next = a;
    }
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(next->isEnabled());
    next->trigger();
    KxTest::Pump(1);
    EXPECT_EQ(doc->m_header.CER, QStringLiteral("0002"));
    QMenu paneMenu;
    Pane()->FillContextMenu(&paneMenu);
    QStringList paneCaptions;
    for (QAction* a : paneMenu.actions())
        paneCaptions << a->text();
    EXPECT_TRUE(paneCaptions.contains(QStringLiteral("附表与凭证同时打印")));
    QTest::keyClick(View(), Qt::Key_PageUp, Qt::ControlModifier);
    KxTest::Pump(1);
    ASSERT_EQ(doc->m_header.CER, QStringLiteral("0001"));
    QTest::keyClick(View(), Qt::Key_PageDown, Qt::ControlModifier);
    KxTest::Pump(1);
    EXPECT_EQ(doc->m_header.CER, QStringLiteral("0002"));
    // The step from the last voucher, 0002, leads back to 0001.
    QTest::keyClick(View(), Qt::Key_PageDown, Qt::ControlModifier);
    KxTest::Pump(1);
    EXPECT_EQ(doc->m_header.CER, QStringLiteral("0001"));

    // Another operator reviews the balanced voucher; the unbalanced one is refused.
    BecomeOperator("102", "复核员");
    // The voucher was opened for operator 101, so what may be changed is worked out again for 102.
    doc->RefreshReadOnly();
    QTest::keyClick(View(), Qt::Key_F11);
    KxTest::Pump(1);
    EXPECT_EQ(doc->m_header.OPN, QStringLiteral("102"));
    EXPECT_EQ(frame->StatusMessage(), QStringLiteral("凭证0001已复核"));
    KxTest::SaveScreenshot(frame, QStringLiteral("voucher_window_reviewed"));
    QTest::keyClick(View(), Qt::Key_PageDown, Qt::ControlModifier);
    KxTest::Pump(1);
    ASSERT_EQ(doc->m_header.CER, QStringLiteral("0002"));
    Prompt().ExpectMessage(QStringLiteral("借贷不平！"));
    QTest::keyClick(View(), Qt::Key_F11);
    KxTest::Pump(1);
    EXPECT_TRUE(doc->m_header.OPN.isEmpty());
    EXPECT_EQ(frame->StatusMessage(), QStringLiteral("凭证0001已复核")) << "a refused review changes nothing";
    QTest::keyClick(View(), Qt::Key_PageDown, Qt::ControlModifier);
    KxTest::Pump(1);
    // F11 works both ways: on a voucher already reviewed it withdraws the review and empties OPN.
    QTest::keyClick(View(), Qt::Key_F11);
    KxTest::Pump(1);
    EXPECT_TRUE(doc->m_header.OPN.isEmpty());
    EXPECT_EQ(frame->StatusMessage(), QStringLiteral("凭证0001已取消复核"));
}

// The number of pages depends on the row spacing, so the test looks for a spacing that gives three
// pages and then checks that each page carries its own number.
TEST_P(VoucherWindowTest, ALongVoucherPrintsItsPagesBehindTheNumber)
{
    Voucher(1, "", Period(), "0001", "");
    // The lines alternate between debit on 1001 and credit on 6001. Dividing by 2 gives both lines
    // of a pair the same amount, 10 and 10 up to 15 and 15, so the voucher balances.
    for (int i = 0; i < 12; ++i)
        Line(1, "", Period(), "0001", i % 2 ? "6001" : "1001", i % 2 ? -1 : 1, 10 + i / 2);
    CCwpzDoc::SetDirectoryRunner([this](int, QStringList&, int, bool, QString* keys, bool* newChosen) {
        *keys = QString::fromLatin1(m_period) + QStringLiteral("_0001_");
        *newChosen = false;
        return true;
    });
    ASSERT_TRUE(Open(1));
    ASSERT_EQ(doc->m_rows.size(), 12);
    // A row spacing that puts the twelve lines on three pages.
    std::unique_ptr<CTestPrintSeam> seam;
    int pages = 0;
    // Widens the spacing in steps of 5 until the print has three pages. A negative page count ends
    // the search as well, and the check below then fails.
    for (int spacing = 20; spacing <= 400 && pages != 3 && pages >= 0; spacing += 5) {
        View()->m_settings.PageRow = spacing;
        // The old seam has to be gone before the next one is made; a plain assignment would build
        // the new one while the old still exists.
        seam.reset();
        seam = std::make_unique<CTestPrintSeam>(QStringLiteral("voucher_pages.pdf"));
        // Switched on only around the print command.
        View()->m_bDirectPrint = 1;
        View()->OnCommand(57607);
        View()->m_bDirectPrint = 0;
        pages = ReadPdfInfo(seam->File()).pages;
    }
    ASSERT_EQ(pages, 3);
    const QList<PdfWord> words = ReadPdfWords(seam->File());
    ASSERT_EQ(ReadPdfInfo(seam->File()).pages, 3);
    for (int page = 1; page <= 3; ++page) {
        const QString text = PageText(words, page);
        EXPECT_TRUE(text.contains(QStringLiteral("(%1/3)").arg(page))) << text.toStdString();
    }
}

// A line without an amount stops the save, nothing reaches the database, and the cursor goes to
// that line. Once the amount is there the same key saves.
TEST_P(VoucherWindowTest, CtrlSSavesAndARefusedLineGetsTheCursor)
{
    // The note for the class word exists only when the book has a category.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CERCLS(CNO,NA,BK) Values('记','记账凭证',16777215)")));
    ASSERT_TRUE(Open());
    // The class word gives the first free number of its class.
    TypeNote("凭证字", QStringLiteral("记"));
    EXPECT_EQ(doc->m_header.CER, QStringLiteral("记0001"));
    EnsureRows(2);
    Type(0, 1, QStringLiteral("收款"));
    Type(0, 2, QStringLiteral("1001"));
    Type(0, 20, QStringLiteral("100"));
    Type(1, 2, QStringLiteral("6001"));
    // Leaves the account cell, so that the line counts with its account but without an amount.
    ClickIn(View(), 1, Col(1));
    Prompt().ExpectMessage(QStringLiteral("金额为零！"));
    QTest::keyClick(View(), Qt::Key_S, Qt::ControlModifier);
    KxTest::Pump(1);
    EXPECT_EQ(View()->m_cur.nRow, 1);
    // The check comes before any writing, so not even the directory row exists.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1")), 0);

    Type(1, 22, QStringLiteral("100"));
    QTest::keyClick(View(), Qt::Key_S, Qt::ControlModifier);
    KxTest::Pump(1);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1")), 1);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1")), 2);
    // The saved voucher is now open as an existing one, no longer as new.
    EXPECT_EQ(doc->m_nOpenMode, 1);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1 Where CER='记0001'")), 1);
}

// A window opened in a book without categories offers the class word as soon as it comes back
// from the window where the first category was added; what was typed stays.
TEST_P(VoucherWindowTest, ACategoryAddedWhileTheWindowIsOpenIsOfferedAtOnce)
{
    ASSERT_TRUE(Open());
    int line = 0, position = 0, footer = 0;
    // No category yet, so the window has no note for the class word.
    ASSERT_FALSE(doc->FindNoteByName(QStringLiteral("凭证字"), line, position, footer));
    TypeNote("附件数", QStringLiteral("3"));

    // A plain second window takes the activation away, as the window for the categories would.
    QWidget categories;
    categories.resize(300, 200);
    categories.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&categories));
    QApplication::setActiveWindow(&categories);
    KxTest::Pump();
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CERCLS(CNO,NA,BK) Values('记','记账凭证',16777215)")));
    categories.close();
    // Coming back to the frame is the step that makes the window look at the categories again.
    QApplication::setActiveWindow(frame);
    View()->setFocus();
    KxTest::Pump();

    // The notes were laid out anew, so the position is looked up again.
    ASSERT_TRUE(doc->FindNoteByName(QStringLiteral("凭证字"), line, position, footer));
    TypeNote("凭证字", QStringLiteral("记"));
    EXPECT_EQ(doc->m_header.CER, QStringLiteral("记0001"));
    EXPECT_EQ(doc->m_header.PN, 3) << "the typed attachments stay";
    EnsureRows(2);
    Type(0, 1, QStringLiteral("收款"));
    Type(0, 2, QStringLiteral("1001"));
    Type(0, 20, QStringLiteral("100"));
    Type(1, 2, QStringLiteral("6001"));
    Type(1, 22, QStringLiteral("100"));
    KxTest::SaveScreenshot(frame, QStringLiteral("voucher_window_category_added"));
    QTest::keyClick(View(), Qt::Key_S, Qt::ControlModifier);
    KxTest::Pump(1);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1")), 1);
    // The attachment count typed before the change is saved along with the new number.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1 Where CER='记0001' And PN=3")), 1);
}

TEST_P(VoucherWindowTest, WithoutTheMakingRightTheWindowStaysShut)
{
    // Replaces the rights given in SetUp with a shorter list that lacks the one for making
    // vouchers.
    GrantRights({"0101", "0102", "0103", "0113"});
    Prompt().ExpectMessage(QStringLiteral("您无记账凭证制作权！"));
    EXPECT_FALSE(Open());
}

// The command is disabled without installed items, refuses an empty voucher, and otherwise passes
// on the checked lines.
TEST_P(VoucherWindowTest, CashFlowItemsGetTheCheckedLinesOfTheVoucher)
{
    ASSERT_TRUE(Open());
    EXPECT_FALSE(View()->IsCommandEnabled(ID_PZ_CASH_FLOW)) << "no cash-flow items installed";
    RecordingCashFlowItems items;
    // Puts the earlier items back even when an ASSERT leaves the test early. It is declared after
    // items and so destroyed before it, which keeps the global pointer from outliving its object.
    struct Installed
    {
        ICashFlowItems* previous;
        ~Installed() { SetCashFlowItems(previous); }
    } installed{SetCashFlowItems(&items)};
    ASSERT_TRUE(View()->IsCommandEnabled(ID_PZ_CASH_FLOW));
    Prompt().ExpectMessage(QStringLiteral("空凭证！"));
    View()->OnCommand(ID_PZ_CASH_FLOW);
    // The empty voucher was refused before the items were asked for anything.
    EXPECT_EQ(items.shown, -1);

    EnsureRows(2);
    Type(0, 1, QStringLiteral("收款"));
    Type(0, 2, QStringLiteral("1001"));
    Type(0, 20, QStringLiteral("100"));
    Type(1, 2, QStringLiteral("6001"));
    Type(1, 22, QStringLiteral("100"));
    View()->OnCommand(ID_PZ_CASH_FLOW);
    // Rows without content are not passed on, only the two typed lines.
    ASSERT_EQ(items.built.size(), 2);
    EXPECT_EQ(items.built[1].MRY, QStringLiteral("收款")) << "an empty summary takes the one above";
    // The command asks openly, not in quiet mode.
    EXPECT_EQ(items.quietCalls, 0);
    EXPECT_EQ(items.shown, 2);
}

// An item that does not exist is kept and coloured while typing, but the save refuses it and
// places both cursors: the grid on the line, the pane on the item.
TEST_P(VoucherWindowTest, AnUnknownItemInThePaneStopsTheSaveOnItsCell)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CERCLS(CNO,NA,BK) Values('记','记账凭证',16777215)")));
    ASSERT_TRUE(Open());
    TypeNote("凭证字", QStringLiteral("记"));
    EnsureRows(2);
    Type(0, 1, QStringLiteral("预付"));
    Type(0, 2, QStringLiteral("1123"));
    ClickIn(View(), 0, Col(20));
    ASSERT_TRUE(Pane()->m_bEditable);
    const int code = doc->PaneColumnOfField(0);
    const int amount = doc->PaneColumnOfField(CCwpzDoc::FIELD_AMOUNT);
    // There is no item 99 under group 3.
    TypeIn(Pane(), 0, code, QStringLiteral("99"), false);
    TypeIn(Pane(), 0, amount, QStringLiteral("5"), false);
    ClickIn(Pane(), 0, code);
    EXPECT_EQ(Pane()->GetCellTextColor(code, 0, kVwText), QColor(0, 0, 255)) << "not an item of the group";
    // The amount reaches the line even though the item is unknown.
    EXPECT_EQ(Cell(0, 20), QStringLiteral("5"));
    Type(1, 2, QStringLiteral("1001"));
    Type(1, 22, QStringLiteral("5"));
    // The save stops on the pane's cell.
    Pane()->SetCurrentCell(0, amount, kVwText);
    Prompt().ExpectMessage(QStringLiteral("科目为空、不存在、不是末级科目、或不匹配！"));
    View()->setFocus();
    QTest::keyClick(View(), Qt::Key_S, Qt::ControlModifier);
    KxTest::Pump(1);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1")), 0);
    EXPECT_EQ(View()->m_cur.nRow, 0);
    EXPECT_EQ(Pane()->m_cur.nRow, 0);
    EXPECT_EQ(Pane()->m_cur.nColumn, code);
}

TEST_P(VoucherWindowTest, TheToolBarListsTheCarryOverFlags)
{
    ASSERT_TRUE(Open());
    QComboBox* combo = frame->GetCarryFlagCombo();
    ASSERT_TRUE(combo);
    ASSERT_GE(combo->count(), 2);
    EXPECT_TRUE(combo->isEnabled());
    // An entry begins with the number of its flag, followed by a blank.
    EXPECT_TRUE(combo->currentText().startsWith(QString::number(doc->m_header.bz)));
    // The flag already in the header changes nothing; another one is taken.
    View()->SetModified(false);
    combo->setCurrentIndex(combo->currentIndex());
    // Setting the index from code is not a user's choice and emits no activated signal, so the
    // handler is called directly.
    View()->OnCarryFlagChosen();
    EXPECT_FALSE(View()->IsModified());
    // Any entry but the current one will do.
    const int other = combo->currentIndex() == 0 ? 1 : 0;
    combo->setCurrentIndex(other);
    View()->OnCarryFlagChosen();
    // The header takes the number in front of the first blank.
    EXPECT_EQ(doc->m_header.bz, combo->itemText(other).section(QLatin1Char(' '), 0, 0).toInt());
    EXPECT_TRUE(View()->IsModified());
}

TEST_P(VoucherWindowTest, AttachmentTablesPrintAfterTheirVoucher)
{
    Voucher(1, "", Period(), "0001", "");
    Line(1, "", Period(), "0001", "1001", 1, 30);
    // An auxiliary account keeps an empty summary line beside its detail lines.
    Line(1, "", Period(), "0001", "1122", -1, 0);
    // The detail line carries the item 301 and the real amount of 30.
    Line(1, "", Period(), "0001", "1122", -1, 30, 1, 0, {"301"});
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWBOOK1 Set MRY='收回'")));
    CCwpzDoc::SetDirectoryRunner([this](int, QStringList&, int, bool, QString* keys, bool* newChosen) {
        *keys = QString::fromLatin1(m_period) + QStringLiteral("_0001_");
        *newChosen = false;
        return true;
    });
    ASSERT_TRUE(Open(1));
    // The summary line and its detail line share one grid row, so three stored lines give two
    // rows.
    ASSERT_EQ(doc->m_rows.size(), 2);
    // The amount of the row comes from its detail: 30 debit against 30 credit.
    EXPECT_EQ(View()->DifferenceText(0, 2), QString());
    // Option 2 decides whether the attachment table is printed together with the voucher.
    doc->m_paneOptions[2] = 0;
    {
        // The inner block ends this seam before the second one starts.
        CTestPrintSeam seam(QStringLiteral("voucher_alone.pdf"));
        View()->PrintSeveral(1, 0);
        EXPECT_EQ(seam.dialogs, 1);
        EXPECT_FALSE(PageText(ReadPdfWords(seam.File()), 1).contains(QStringLiteral("记账凭证附表")));
    }
    doc->m_paneOptions[2] = 1;
    CTestPrintSeam seam(QStringLiteral("voucher_attached.pdf"));
    View()->PrintSeveral(1, 0);
    EXPECT_EQ(seam.dialogs, 1) << "the attachment table prints without asking";
    // The table is the last print into the file: the auxiliary line's item and amount.
    const QString text = PageText(ReadPdfWords(seam.File()), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("记账凭证附表"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("30.00"))) << text.toStdString();
}

// Runs the real dialog against a stored template, where the scripted tools above only stand in for
// it.
TEST_P(VoucherWindowTest, AVoucherFromATemplateOfTheTemplateDialog)
{
    // Template 1 with formula lines: 6001 credit 80 and 1001 debit 80.
    {
        CLedgerBookContext context(Db(), 1);
        CTransferTemplate t;
        t.N = 1;
        t.NA = QStringLiteral("收款");
        // The same kind the editor sets for formula lines.
        t.lb = 2;
        ASSERT_TRUE(context.InsertTransferTemplate(t));
        CTransferTemplateLine credit;
        credit.RN = 1;
        credit.MRY = QStringLiteral("\"收款\"");
        credit.KNO = QStringLiteral("6001");
        credit.F = -1;
        credit.FML[0] = QStringLiteral("80");
        ASSERT_TRUE(context.InsertTransferLine(1, credit));
        // Copied from the credit, so the summary and the formula 80 are the same and the voucher
        // balances.
        CTransferTemplateLine debit = credit;
        debit.RN = 2;
        debit.KNO = QStringLiteral("1001");
        debit.F = 1;
        ASSERT_TRUE(context.InsertTransferLine(1, debit));
    }
    InstallLedgerTools();
    ASSERT_TRUE(Open());
    ClickIn(View(), 0, Col(1));
    ASSERT_TRUE(View()->IsCommandEnabled(ID_PZ_TEMPLATE));
    bool shown = false;
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* dlg = dynamic_cast<CVoucherTemplateDlg*>(w);
        ASSERT_TRUE(dlg);
        shown = true;
        dlg->Templates()->setFocus();
        // Return on the list takes the template selected there.
        QTest::keyClick(dlg->Templates(), Qt::Key_Return);
    });
    View()->OnCommand(ID_PZ_TEMPLATE);
    KxTest::Pump(1);
    // Without this check a dialog that did not open would show only as missing rows.
    ASSERT_TRUE(shown);
    ASSERT_GE(doc->m_rows.size(), 2);
    EXPECT_EQ(Cell(0, 2), QStringLiteral("1001")) << "debits first";
    EXPECT_DOUBLE_EQ(TextToDouble(Cell(0, 20)), 80.0);
    EXPECT_EQ(Cell(1, 2), QStringLiteral("6001"));
    EXPECT_DOUBLE_EQ(TextToDouble(Cell(1, 22)), 80.0);
    // The quotes of the summary formula are gone from the result.
    EXPECT_EQ(Cell(0, 1), QStringLiteral("收款"));
    EXPECT_EQ(View()->DifferenceText(0, int(doc->m_rows.size())), QString());
}

// Saving as a template opens two modal windows, one after the other: the editor for the name, then
// the list standing on the new template.
TEST_P(VoucherWindowTest, AVoucherSavedAsATemplateKeepsItsLines)
{
    InstallLedgerTools();
    ASSERT_TRUE(Open());
    EnsureRows(2);
    Type(0, 1, QStringLiteral("收款"));
    Type(0, 2, QStringLiteral("1001"));
    Type(0, 20, QStringLiteral("50"));
    Type(1, 2, QStringLiteral("6001"));
    Type(1, 22, QStringLiteral("50"));
    bool listed = false;
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* editor = dynamic_cast<CVoucherTemplateEditDlg*>(w);
        ASSERT_TRUE(editor);
        KxTest::TypeInto(editor, 1029, QStringLiteral("收款模板"));
        // Queued before OK is clicked, because the list comes up after the editor closes.
        KxTest::WhenModalShown([&](QWidget* list) {
            auto* dlg = dynamic_cast<CVoucherTemplateDlg*>(list);
            ASSERT_TRUE(dlg);
            listed = true;
            EXPECT_EQ(dlg->m_current.N, 1) << "positioned on the new template";
            QMetaObject::invokeMethod(list, "reject", Qt::QueuedConnection);
        });
        KxTest::ClickControl(editor, IDOK);
    });
    View()->OnCommand(ID_PZ_SAVE_AS_TEMPLATE);
    KxTest::Pump(1);
    EXPECT_TRUE(listed);
    // AUTDIR holds one row per template, AUTCER one per line: the debit and the credit of the
    // voucher.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From AUTDIR")), 1);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From AUTCER Where N=1")), 2);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From AUTCER Where N=1 And F=-1")), 1);
}

// The date of a new voucher has to lie in the chosen period. The clock stands on 15 June, and the
// cases put the period before, after and on that month, with and without a date used last.
TEST_P(VoucherWindowTest, ANewVoucherIsDatedInsideThePeriodChosenInTheDirectory)
{
    const int year = GetAppEnvironment().m_nPY;
    // Puts the year in front: "0331" becomes that year's 31 March, "03" its month of March.
    const auto day = [year](const char* mmdd) { return QString::number(year) + QString::fromLatin1(mmdd); };
    const KxClock::Scoped clock(QDateTime(QDate(year, 6, 15), QTime(10, 0)));
    struct Case
    {
        const char* period;
        const char* lastDate;
        const char* expected;
    };
    const Case cases[] = {
        {"03", "", "0331"},     // a month gone by: its last day
        {"09", "", "0901"},     // a month to come: its first day
        {"06", "", "0615"},     // this month: today
        {"03", "0310", "0310"}, // the date used last, when it lies in the month
        {"03", "0710", "0331"}, // not when it lies elsewhere
    };
    for (const Case& c : cases) {
        const QString period = day(c.period).left(6);
        CCwpzDoc::SetDirectoryRunner([&](int, QStringList& params, int, bool, QString* keys, bool* newChosen) {
            // The list may come in shorter, so it is filled up before entries are written by
            // index.
            while (params.size() < 20)
                params << QString();
            params[CCwpzDoc::OP_PERIOD] = period;
            params[CCwpzDoc::OP_LAST_DATE] = c.lastDate[0] ? day(c.lastDate) : QString();
            // No keys and the new flag set: the directory was left by asking for a new voucher.
            keys->clear();
            *newChosen = true;
            return true;
        });
        ASSERT_TRUE(Open(1)) << c.period;
        EXPECT_EQ(doc->m_header.T, day(c.expected)) << "period " << c.period << ", last date " << c.lastDate;
        EXPECT_EQ(doc->m_header.TT, period);
    }
    KxTest::SaveScreenshot(frame, QStringLiteral("voucher_window_period_date"));
}

// An empty summary cell offers the text of the line above when the cursor enters it. The test
// takes the offer once, types over it once, and leaves two offers untouched to see that they are
// not saved.
TEST_P(VoucherWindowTest, ANewLineOffersTheSummaryAboveAndAccountsShowCodeAndFullName)
{
    ASSERT_TRUE(Open());
    EnsureRows(4);
    Type(0, 1, QStringLiteral("提现"));
    Type(0, 2, QStringLiteral("1001"));
    Type(0, 20, QStringLiteral("100"));
    // The next line's summary cell holds the one above, selected: Enter takes it.
    ClickIn(View(), 1, Col(1));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("提现"));
    EXPECT_EQ(View()->m_anchor.nCaret, 0);
    // The caret counts a Chinese character as two, so 0 to 4 covers the whole of the two-character
    // text.
    EXPECT_EQ(View()->m_cur.nCaret, 4);
    QTest::keyClick(View(), Qt::Key_Return);
    // Enter led to the account, and the code is typed there without a click.
    Keys(View(), QStringLiteral("100201"));
    QTest::keyClick(View(), Qt::Key_Return);
    KxTest::Pump(1);
    Type(1, 22, QStringLiteral("100"));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("提现"));
    // Enter at the end of a line reaches the next one's summary, offered too: typing replaces it.
    ASSERT_EQ(View()->m_cur.nRow, 2);
    ASSERT_EQ(View()->m_cur.nColumn, Col(1));
    EXPECT_EQ(Cell(2, 1), QStringLiteral("提现"));
    Keys(View(), QStringLiteral("利息"));
    KxTest::Pump(1);
    EXPECT_EQ(Cell(2, 1), QStringLiteral("利息"));
    // Emptied on purpose: entering the cell again below brings the offer back.
    Type(2, 1, QString());

    // Accounts read "code full name" in the grid (the cell in hand keeps the typed code).
    ClickIn(View(), 2, Col(1));
    EXPECT_EQ(View()->ShownAccountText(0), QStringLiteral("1001 现金"));
    // The full name joins the names from the top account down with a slash.
    EXPECT_EQ(View()->ShownAccountText(1), QStringLiteral("100201 银行存款/工行"));
    EXPECT_EQ(View()->ShownAccountText(2), QString());
    KxTest::SaveScreenshot(frame, QStringLiteral("voucher_window_summary_and_names"));

    // Offers left alone on otherwise empty lines are withdrawn at the save.
    EXPECT_EQ(Cell(2, 1), QStringLiteral("提现"));
    ClickIn(View(), 3, Col(1));
    EXPECT_EQ(Cell(3, 1), QStringLiteral("提现"));
    QTest::keyClick(View(), Qt::Key_S, Qt::ControlModifier);
    KxTest::Pump();
    EXPECT_EQ(frame->StatusMessage(), QStringLiteral("凭证") + doc->m_header.CER + QStringLiteral("已保存"));
    QStringList stored;
    CVoucherBook book(Db(), 1);
    // An empty unit, for vouchers that belong to none.
    const QString unit;
    ASSERT_GT(book.LoadVoucherLines(&unit, doc->m_header.TT, doc->m_header.CER), 0);
    for (const CVoucherLine& line : std::as_const(book.m_lines))
        stored << line.MRY + u' ' + line.KNO;
    // Rows 2 and 3 held nothing but the offered summary and are not among the stored lines.
    EXPECT_EQ(stored, (QStringList{QStringLiteral("提现 1001"), QStringLiteral("提现 100201")}));
}

// The height of the pane depends on whether it has anything to show. For a new voucher the chart
// decides, for a stored one its own lines.
TEST_P(VoucherWindowTest, TheLinesTakeTheRoomOfTheWindow)
{
    // With auxiliary accounts in the chart the pane below keeps a third; without, next to nothing.
    ASSERT_TRUE(Open());
    // Two parts for the lines and one for the pane, with 8 pixels of tolerance.
    EXPECT_GE(View()->height(), 2 * Pane()->height() - 8);
    // Compared at the end with the same window without auxiliary accounts.
    const int withPane = View()->Layout(false).RowsPerPage();

    // A stored voucher keeps the third only when it has auxiliary lines.
    Voucher(1, "", Period(), "0001", "");
    Line(1, "", Period(), "0001", "1001", 1, 30);
    Line(1, "", Period(), "0001", "1122", -1, 0);
    Line(1, "", Period(), "0001", "1122", -1, 30, 1, 0, {"301"});
    Voucher(1, "", Period(), "0002", "");
    Line(1, "", Period(), "0002", "1001", 1, 10);
    Line(1, "", Period(), "0002", "6001", -1, 10);
    const struct
    {
        const char* number;
        bool third;
    } stored[] = {{"0001", true}, {"0002", false}};
    for (const auto& c : stored) {
        SCOPED_TRACE(c.number);
        CCwpzDoc::SetDirectoryRunner([&](int, QStringList&, int, bool, QString* keys, bool* newChosen) {
            *keys = QString::fromLatin1(m_period) + QLatin1Char('_') + QString::fromLatin1(c.number) + QLatin1Char('_');
            *newChosen = false;
            return true;
        });
        ASSERT_TRUE(Open(1));
        ASSERT_EQ(doc->m_header.CER, QString::fromLatin1(c.number));
        if (c.third)
            EXPECT_GT(Pane()->height(), frame->height() / 6);
        else
            EXPECT_LT(Pane()->height(), frame->height() / 6);
    }

    // Removes the two accounts that are tied to auxiliary items, so a new voucher can no longer
    // need the pane.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CWPRG10 Where KNO In ('1122','1123')")));
    ASSERT_TRUE(Open());
    EXPECT_LT(Pane()->height(), frame->height() / 6);
    EXPECT_GT(View()->Layout(false).RowsPerPage(), withPane);
    KxTest::SaveScreenshot(frame, QStringLiteral("voucher_window_lines_fit"));
}

// A new voucher in a book with units asks for its unit among those the operator may use: an
// operator granted one unit of two chooses it (the units' own dialog, which only an operator
// with every unit may open, would refuse him); cancelling opens nothing; without units nothing
// is asked.
TEST_P(VoucherWindowTest, ANewVoucherTakesTheUnitChosenAmongTheOperatorsUnits)
{
    // Takes out the chooser from SetUp, which answers without asking, so that the real question is
    // reached.
    CCwpzDoc::SetUnitChooser(nullptr);
    CKxUnitServiceInstaller service;
    // A dialog shown here would be closed by the first event its loop runs.
    QTimer::singleShot(0, qApp, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "asked for a unit in a book without units";
            KxTest::ClickControl(modal, IDCANCEL);
        }
    });
    ASSERT_TRUE(Open());
    EXPECT_EQ(doc->m_header.HDO, QString());
    m_template->CloseAllDocuments();
    m_template.reset();

    // Two units, of which operator 102 is to see only the second.
    for (const auto& [code, name] : {std::pair{"01", "总部"}, std::pair{"02", "分厂"}}) {
        CKxDw unit;
        unit.CodeValue() = QString::fromUtf8(code);
        unit.NameValue() = QString::fromUtf8(name);
        unit.TextValue(unit.FindColumn(QStringLiteral("JA"))) = QString::fromUtf8(name);
        ASSERT_TRUE(unit.InsertRecord(Db(), 0));
    }
    // 102 may use 02 alone.
    CSysCsParam grant(Db());
    grant.Set(4000, 1, QStringLiteral("02"), QStringLiteral("102"));
    ASSERT_TRUE(grant.Insert());
    // The units were inserted after the shared list was filled, so it is read again.
    CKxDw().SelectRecords(Db(), 0, QString(), QString(), &State().Units());
    BecomeOperator("102", "复核员");
    // No unit is current, which leaves the choice to the dialog.
    SetCurrentUnit(QString());

    KxTest::WhenModalShown([](QWidget* w) {
        ASSERT_NE(qobject_cast<CUnitChoiceDlg*>(w), nullptr) << "the unit choice, not the units' dialog";
        KxTest::ClickControl(w, IDCANCEL);
    });
    EXPECT_FALSE(Open());
    // Cancelling the choice creates no document at all.
    EXPECT_EQ(doc, nullptr);

    QStringList offered;
    KxTest::WhenModalShown([&offered](QWidget* w) {
        auto* dlg = qobject_cast<CUnitChoiceDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        ASSERT_NE(dlg->m_pUnitSelector, nullptr);
        // Picks the unit and also collects the entries of the drop-down for the check after the
        // window has opened.
        ASSERT_TRUE(KxTest::ChooseInDropDown(dlg->m_pUnitSelector, QString::fromUtf8("分厂"), &offered));
        KxTest::SaveScreenshot(w, QStringLiteral("voucher_unit_choice"));
        KxTest::ClickControl(w, IDOK);
    });
    ASSERT_TRUE(Open());
    EXPECT_FALSE(offered.join(u'|').contains(QString::fromUtf8("总部"))) << offered.join(u'|').toStdString();
    // The chosen unit becomes the current one and is written into the header of the voucher.
    EXPECT_EQ(GetCurrentUnitCode(), QStringLiteral("02"));
    EXPECT_EQ(doc->m_header.HDO, QStringLiteral("02"));
    // The current unit is shared by the whole program, so it is cleared for the tests that follow.
    SetCurrentUnit(QString());
}
