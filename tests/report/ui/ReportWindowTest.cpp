// The report window driven as a user drives it: keys, typed and composed characters, clicks
// and drags on cells and headers, the report bar and the cell dialogs; screenshots of the
// window and of every dialog are kept.

#include "AccountingApp.h"
#include "KxDw.h"
#include "KxIncomTax.h"
#include "KxApp.h"
#include "KxLayout.h"
#include "KxTabState.h"
#include "KxbbChildFrm.h"
#include "KxbbDoc.h"
#include "KxbbView.h"
#include "ReportFixture.h"
#include "ScriptedPrompt.h"
#include "SysCsParam.h"
#include "UiTestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Begins a format code inside cell text. The letter after it names the code: the bold command
// below turns "two" into this character, G, "two", this character, H.
const QString kWinEsc = QString(QChar(0x1B));

// Fixture for tests that need no data file. Open() builds a document and its window and keeps
// both, the static helpers send events to the view or read and write raw cell text, and the tests
// then check the document's sheet. Cells are named column first, then row, both from zero, so (1,
// 2) is B3.
class ReportWindow : public ::testing::Test
{
protected:
    // The rights live in a state shared by the whole program, so each test sets them afresh and
    // TearDown clears them. With 0302 alone the column boundaries can no longer be dragged, which
    // one test below relies on.
    void SetUp() override { KxTabState().SetRightsText(QStringLiteral("0302 0303 0304")); }
    void TearDown() override
    {
        // Each frame was built on a plain pointer to its document, so the frames go first. Left to
        // the destructor the order would be the reverse, because docs is declared after frames and
        // members are destroyed last to first.
        frames.clear();
        docs.clear();
        KxTabState().Clear();
    }
    // A window on a new report of rows × cols (none: the report asks for its size).
    CKxbbChildFrm* Open(int rows, int cols)
    {
        auto doc = std::make_unique<CKxbbDoc>();
        doc->OnNewDocument();
        if (rows > 0 && cols > 0) {
            // The count of columns comes before the count of rows here, while Open() itself takes
            // rows first.
            doc->InsertRowsCols(0, 0, cols, rows);
            // The tests count their key presses from A1, so the current cell is put there before
            // the window is built.
            doc->sheet.nCurCol = doc->sheet.nCurRow = 0;
        }
        auto frame = std::make_unique<CKxbbChildFrm>(doc.get());
        // Taken before the move below, after which the local frame is null.
        CKxbbChildFrm* f = frame.get();
        docs.push_back(std::move(doc));
        frames.push_back(std::move(frame));
        f->show();
        KxTest::Pump();
        return f;
    }
    // Panes are addressed row first, unlike cells: ViewAt(1, 0) is the lower left pane. A window
    // that has not been split has its view at (0, 0).
    static CKxbbView* View(CKxbbChildFrm* f) { return f->ViewAt(0, 0); }
    // The point is worked out from the present scroll position and column widths, so take it again
    // after a scroll or a resize instead of keeping an old one.
    static QPoint Centre(CKxbbView* v, int col, int row) { return v->GetScreenCellRect(col, row).center(); }
    static void Mouse(CKxbbView* v, QEvent::Type type, QPoint at, Qt::KeyboardModifiers mods = {})
    {
        // Qt reports the buttons still held after the event, so a release of the only button
        // carries none, while a press and a move carry the left one.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, v->viewport()->mapToGlobal(at), Qt::LeftButton, buttons, mods);
        // Mouse events of a scroll area arrive at its viewport, not at the view itself.
        // sendEvent() delivers them before it returns, so the next line of a test can already
        // check the result.
        QApplication::sendEvent(v->viewport(), &e);
    }
    static void Click(CKxbbView* v, QPoint at, Qt::KeyboardModifiers mods = {})
    {
        Mouse(v, QEvent::MouseButtonPress, at, mods);
        Mouse(v, QEvent::MouseButtonRelease, at, mods);
    }
    // Hands over finished text as an input method does, in one event without key presses. It is
    // the way to enter Chinese characters, which QTest::keyClicks() cannot type, and it goes to
    // the view, not to the viewport.
    static void Compose(CKxbbView* v, const QString& text)
    {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(v, &commit);
    }
    // Gives the stored text as it is, with format codes and all parts of the cell, not the text
    // shown on screen. An index outside the sheet gives an empty string.
    static QString Text(CKxbbChildFrm* f, int c, int r)
    {
        const CKxbbData& s = f->Document()->sheet;
        return s.arrCellText.value(s.CellIndex(c, r));
    }
    // Writes straight into the sheet and so leaves no undo record, which keeps the record counts
    // of a test to the commands it runs. The cell must already exist.
    static void Put(CKxbbChildFrm* f, int c, int r, const QString& text)
    {
        CKxbbData& s = f->Document()->sheet;
        s.arrCellText[s.CellIndex(c, r)] = text;
    }

    // Owned here so that the plain pointers returned by Open() stay valid to the end of the test.
    std::vector<std::unique_ptr<CKxbbChildFrm>> frames;
    std::vector<std::unique_ptr<CKxbbDoc>> docs;
};

TEST_F(ReportWindow, ColumnsAndHeadersFollowTheZoom)
{
    CKxbbChildFrm* f = Open(30, 8);
    CKxbbView* v = View(f);
    const int header = v->GetHeaderOffset().x();
    EXPECT_EQ(header, 30);
    // A new column is 300 tenths of a millimetre wide; 300 × 0.379147 is 113.7 pixels, cut to 113.
    EXPECT_EQ(v->GetScreenCellRect(0, 0).width(), 113);
    EXPECT_EQ(v->GetScreenCellPos(1, 0).x() - header, 113);
    // Each column is cut to whole pixels before the widths are added: 113 + 113 is 226, where 600
    // converted at once would give 227.
    EXPECT_EQ(v->GetScreenCellPos(2, 0).x() - header, 226);
    KxTest::SaveScreenshot(f, QStringLiteral("report_window_new"));

    const int changes = f->Document()->ChangeCount(8);
    f->ZoomBox()->setCurrentIndex(3);
    // QComboBox sends activated() only when a user picks an entry, not on setCurrentIndex(), so
    // the test sends the signal itself. Picking the entry that is already current must still send
    // it.
    emit f->ZoomBox()->activated(3);
    EXPECT_EQ(f->Document()->ChangeCount(8), changes) << "the current zoom again changes nothing";
    f->ZoomBox()->setCurrentIndex(0);
    emit f->ZoomBox()->activated(0);
    EXPECT_EQ(f->Document()->sheet.nScrFact, 25);
    // The headers shrink with the cells: 30 and 20 pixels at a quarter are 7.5 and 5, cut to 7 and
    // 5.
    EXPECT_EQ(v->GetHeaderOffset(), QPoint(7, 5));
    EXPECT_EQ(f->Document()->ChangeCount(8), changes + 1);
    KxTest::SaveScreenshot(f, QStringLiteral("report_window_zoom25"));
}

TEST_F(ReportWindow, ANewReportAsksForItsSizeAndStartsThirtyByEight)
{
    // The callback has to be in place before the window opens. A modal dialog holds up the code
    // that started it, so nothing after that call could fill it in or close it.
    KxTest::WhenModalShown([](QWidget* dlg) {
        EXPECT_EQ(qobject_cast<QLineEdit*>(KxFindControl(dlg, 1029))->text(), QStringLiteral("30"));
        EXPECT_EQ(qobject_cast<QLineEdit*>(KxFindControl(dlg, 1031))->text(), QStringLiteral("8"));
        // Field 1025 takes the row to start from. An empty sheet has no row to choose, so it is
        // disabled.
        EXPECT_FALSE(KxFindControl(dlg, 1025)->isEnabled());
        // Inserting and deleting share one dialog, and this label tells them apart: it ends in 增加
        // here and in 删除 for the deletion further down.
        EXPECT_EQ(qobject_cast<QLabel*>(KxFindControl(dlg, 1047))->text(), QString::fromUtf8("行处开始增加"));
        KxTest::SaveScreenshot(dlg, QStringLiteral("report_rowcol_dialog"));
        KxTest::ClickControl(dlg, IDOK);
    });
    CKxbbChildFrm* f = Open(0, 0);
    // The size is asked for some time after the window is shown, so events are run until the sheet
    // has rows. The limit of 50 rounds lets the test fail instead of hanging when no dialog comes.
    for (int i = 0; i < 50 && f->Document()->sheet.nRowNum == 0; ++i)
        KxTest::Pump();
    const CKxbbData& s = f->Document()->sheet;
    EXPECT_EQ(s.nRowNum, 30);
    EXPECT_EQ(s.nColNum, 8);
    // Index 29 is the last of the 30 rows, so the sizes were filled in to the end. 70 is 7 mm.
    EXPECT_EQ(s.arrRowHeight.value(29), 70);
    EXPECT_EQ(s.arrLineColor.value(5).a, 0xC0C0C0);
    View(f)->setFocus();
    QTest::keyClick(View(f), Qt::Key_Down);
    // The status names columns by letter and counts rows from one, so row index 1 reads as row 2.
    EXPECT_EQ(f->StatusText(2), QString::fromUtf8("A栏,2行"));

    // Too many rows: the message, and the dialog stays for a correction.
    CScriptedPrompt prompt;
    // The expected message is set before the command runs, because the box comes up inside
    // RunCommand(). With 30 rows present at most 870 can be added to reach 900, so 871 is one too
    // many.
    prompt.ExpectMessage(QString::fromUtf8("企图增加的行数太多！"));
    KxTest::WhenModalShown([](QWidget* dlg) {
        KxTest::TypeInto(dlg, 1029, QStringLiteral("871"));
        KxTest::ClickControl(dlg, IDOK);
        EXPECT_TRUE(dlg->isVisible());
        KxTest::TypeInto(dlg, 1029, QStringLiteral("2"));
        KxTest::ClickControl(dlg, IDOK);
    });
    f->RunCommand(KxbbCmd::InsertRowsCols);
    prompt.Verify();
    // 30 rows and the 2 of the corrected entry; the refused 871 left nothing behind.
    EXPECT_EQ(s.nRowNum, 32);

    // Deleting the rows the pane starts in, and undoing an insertion, keep the pane inside the sheet.
    View(f)->ScrollPanesVert(31);
    KxTest::WhenModalShown([](QWidget* dlg) {
        EXPECT_EQ(qobject_cast<QLabel*>(KxFindControl(dlg, 1047))->text(), QString::fromUtf8("行处开始删除"));
        KxTest::TypeInto(dlg, 1025, QStringLiteral("21"));
        KxTest::TypeInto(dlg, 1029, QStringLiteral("12"));
        KxTest::ClickControl(dlg, IDOK);
    });
    f->RunCommand(KxbbCmd::DeleteRowsCols);
    EXPECT_EQ(s.nRowNum, 20);
    EXPECT_LE(View(f)->nFirstRow, 19);
    // The current cell lay above the deleted rows and stays where it was.
    EXPECT_EQ(s.nCurRow, 1);
    // The dialogs had the activation and the focus; the view needs both back to receive the keys
    // that follow.
    f->activateWindow();
    View(f)->setFocus();
    // The records are undone in reverse order: the deletion (20 to 32 rows), the insertion of two
    // rows (32 to 30) and the first insertion (30 to 0). One redo then brings back the 30 rows.
    QTest::keyClick(View(f), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(s.nRowNum, 32);
    QTest::keyClick(View(f), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(View(f), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(s.nRowNum, 0) << "back to the empty new report";
    QTest::keyClick(View(f), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(s.nRowNum, 30);
}

TEST_F(ReportWindow, TheCaretWalksTwoLettersAndAChineseCharacterThenLeavesTheCell)
{
    CKxbbChildFrm* f = Open(30, 8);
    CKxbbView* v = View(f);
    v->setFocus();
    QTest::keyClicks(v, QStringLiteral("ab"));
    Compose(v, QString::fromUtf8("汉"));
    const CKxbbData& s = f->Document()->sheet;
    EXPECT_EQ(Text(f, 0, 0), QStringLiteral("ab") + QString::fromUtf8("汉"));
    // The caret counts bytes of GBK, not characters: one for "a", one for "b" and two for the
    // Chinese character make 4.
    EXPECT_EQ(s.nCaret, 4);
    KxTest::SaveScreenshot(f, QStringLiteral("report_window_typing"));
    // A character outside two-byte GBK is refused.
    Compose(v, QString::fromUcs4(U"\U00020000"));
    EXPECT_EQ(Text(f, 0, 0), QStringLiteral("ab") + QString::fromUtf8("汉"));

    QTest::keyClick(v, Qt::Key_Home);
    // Collects the caret after Home and after each step to the right. It goes from 2 to 4 and
    // never stops at 3, which would split the two bytes of the Chinese character.
    QList<int> carets{s.nCaret};
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(v, Qt::Key_Right);
        carets << s.nCaret;
    }
    EXPECT_EQ(carets, (QList<int>{0, 1, 2, 4}));
    EXPECT_EQ(s.nCurCol, 0);
    QTest::keyClick(v, Qt::Key_Right);
    EXPECT_EQ(s.nCurCol, 1) << "only then the next cell";
    // Column B is empty, so its caret is already at the start and a single Left goes back to A.
    QTest::keyClick(v, Qt::Key_Left);
    EXPECT_EQ(s.nCurCol, 0);
    QList<int> back;
    QTest::keyClick(v, Qt::Key_End);
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(v, Qt::Key_Left);
        back << s.nCaret;
    }
    // The way back from the end, 4, skips 3 as well.
    EXPECT_EQ(back, (QList<int>{2, 1, 0}));

    // Enter moves down with the caret at the start; Tab with Shift extends the block.
    QTest::keyClick(v, Qt::Key_End);
    QTest::keyClick(v, Qt::Key_Return);
    EXPECT_EQ(s.nCurRow, 1);
    EXPECT_EQ(s.nCaret, 0);
    QTest::keyClick(v, Qt::Key_Tab, Qt::ShiftModifier);
    // nInputState tells what is selected: 0 nothing, 1 text inside the current cell, 2 a block of
    // cells. The tests below read it in this sense.
    EXPECT_EQ(s.nInputState, 2);
    EXPECT_EQ(s.ptSelEnd, (KxIntPair{1, 1}));
    QTest::keyClick(v, Qt::Key_Escape);
    EXPECT_EQ(s.nInputState, 0);

    // Undo takes the whole typing run back at once.
    QTest::keyClick(v, Qt::Key_Z, Qt::ControlModifier);
    // The letters came as key events and the Chinese character from the input method, yet all
    // three form a single record. Undo therefore empties the cell, although the current cell is by
    // now in another row.
    EXPECT_EQ(Text(f, 0, 0), QString());
    QTest::keyClick(v, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Text(f, 0, 0), QStringLiteral("ab") + QString::fromUtf8("汉"));

    // Hidden rows are stepped over; the status names the cell.
    f->Document()->sheet.arrRowHeight[3] = 0;
    f->Document()->sheet.arrRowHeight[4] = 0;
    Click(v, Centre(v, 1, 2));
    QTest::keyClick(v, Qt::Key_Down);
    EXPECT_EQ(s.nCurRow, 5);
    EXPECT_EQ(f->StatusText(2), QString::fromUtf8("B栏,6行"));
    QTest::keyClick(v, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(s.nCurRow, 29);

    // Page Up from the bottom moves a screen of rows and scrolls with it; at the top it stops.
    const int firstRow = v->nFirstRow;
    // The checks on scrolling mean something only if the jump to the last row really scrolled the
    // pane.
    ASSERT_GT(firstRow, 0);
    QTest::keyClick(v, Qt::Key_PageUp);
    // How many rows make a screen depends on the size of the window, so only the direction is
    // checked and no exact row.
    EXPECT_LT(s.nCurRow, 29);
    EXPECT_LT(v->nFirstRow, firstRow);
    QTest::keyClick(v, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(s.nCurRow, 0);
    EXPECT_EQ(v->nFirstRow, 0);
    QTest::keyClick(v, Qt::Key_PageUp);
    EXPECT_EQ(s.nCurRow, 0);
    QTest::keyClick(v, Qt::Key_PageDown);
    EXPECT_GT(s.nCurRow, 5);
}

TEST_F(ReportWindow, TextSelectedWithShiftIsCopiedMadeBoldAndReplacedByTyping)
{
    CKxbbChildFrm* f = Open(6, 4);
    CKxbbView* v = View(f);
    v->setFocus();
    const CKxbbData& s = f->Document()->sheet;
    QTest::keyClicks(v, QStringLiteral("one two three"));
    QTest::keyClick(v, Qt::Key_Home);
    // Four steps from the start put the caret before the "t" of "two", at 4; three more with Shift
    // take the selection to 7, just behind the word.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(v, Qt::Key_Right);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(v, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(s.nInputState, 1);
    EXPECT_EQ(s.nTextSelStart, 4);
    EXPECT_EQ(s.nTextSelEnd, 7);
    // Brings the bar's buttons into line with the selection before their state is read.
    f->UpdateBar();
    ASSERT_TRUE(f->BarAction(KxbbCmd::Copy)->isEnabled());
    QTest::keyClick(v, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("two"));
    f->BarAction(KxbbCmd::Bold)->trigger();
    // The code for bold goes in front of the word and the one that ends it behind, so the blank
    // before "three" is plain again. The G and the H belong to the codes, not to the words.
    EXPECT_EQ(Text(f, 0, 0), QStringLiteral("one ") + kWinEsc + QStringLiteral("Gtwo") + kWinEsc + QStringLiteral("H three"));
    f->UpdateBar();
    EXPECT_TRUE(f->BarAction(KxbbCmd::Bold)->isChecked());
    KxTest::SaveScreenshot(f, QStringLiteral("report_window_bold_word"));
    // Typing replaces the selection; the new text takes the look of the text before it.
    QTest::keyClicks(v, QStringLiteral("2"));
    // Both codes went with the replaced word, so no empty bold run stays behind in the stored
    // text.
    EXPECT_EQ(Text(f, 0, 0), QStringLiteral("one 2 three"));
    EXPECT_EQ(s.nInputState, 0);

    // A long text scrolls in the edit look so that the caret stays in the cell; Home goes back.
    QTest::keyClick(v, Qt::Key_Down);
    QTest::keyClicks(v, QStringLiteral("a rather long text that does not fit in one cell at all"));
    // repaint() draws at once, without waiting for the event loop, so the scroll is read after the
    // text has been laid out with the new caret.
    v->viewport()->repaint();
    EXPECT_GT(s.nTextScroll, 0);
    KxTest::SaveScreenshot(f, QStringLiteral("report_window_long_text"));
    QTest::keyClick(v, Qt::Key_Home);
    v->viewport()->repaint();
    EXPECT_EQ(s.nTextScroll, 0);
}

TEST_F(ReportWindow, MouseSelectsRowsBlocksAndCtrlBlocksAndDragsAColumnWider)
{
    CKxbbChildFrm* f = Open(12, 6);
    CKxbbView* v = View(f);
    const CKxbbData& s = f->Document()->sheet;
    // A click on the header of row 4.
    const QPoint rowHeader(10, Centre(v, 0, 3).y());
    Click(v, rowHeader);
    EXPECT_EQ(s.nInputState, 2);
    EXPECT_EQ(s.nCurCol, 0);
    EXPECT_EQ(s.nCurRow, 3);
    // Column -1 stands for the row header, which counts as selected along with the cells up to the
    // last column.
    EXPECT_TRUE(f->Document()->IsCellSelected(-1, 3));
    EXPECT_TRUE(f->Document()->IsCellSelected(5, 3));
    KxTest::SaveScreenshot(f, QStringLiteral("report_window_row_selected"));

    // A plain click, then Ctrl-clicks on three more cells: four selected cells.
    Click(v, Centre(v, 1, 1));
    EXPECT_EQ(s.nInputState, 0);
    Click(v, Centre(v, 2, 2), Qt::ControlModifier);
    Click(v, Centre(v, 3, 3), Qt::ControlModifier);
    Click(v, Centre(v, 4, 4), Qt::ControlModifier);
    // The list holds three ranges although four cells are selected, so the number of selected
    // cells must not be read from its size.
    EXPECT_EQ(s.arrSelRanges.size(), 3);
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(f->Document()->IsCellSelected(i, i)) << i;
    // B3 lies between the clicked cells and stays free: Ctrl adds single cells and does not
    // stretch a rectangle over them.
    EXPECT_FALSE(f->Document()->IsCellSelected(1, 2));

    // A drag across cells makes a block.
    Click(v, Centre(v, 0, 0));
    Mouse(v, QEvent::MouseButtonPress, Centre(v, 1, 1));
    Mouse(v, QEvent::MouseMove, Centre(v, 2, 3));
    Mouse(v, QEvent::MouseButtonRelease, Centre(v, 2, 3));
    EXPECT_EQ(s.nInputState, 2);
    EXPECT_EQ(s.ptSelAnchor, (KxIntPair{1, 1}));
    EXPECT_EQ(s.ptSelEnd, (KxIntPair{2, 3}));

    // Dragging the right boundary of column C shows its width while the button is held.
    Click(v, Centre(v, 0, 0));
    const QRect c = v->GetScreenCellRect(2, 0);
    // The boundary is left plus width, one pixel beyond QRect::right(). y = 10 lies inside the 20
    // pixel high column header.
    const QPoint edge(c.left() + c.width(), 10);
    Mouse(v, QEvent::MouseButtonPress, edge);
    Mouse(v, QEvent::MouseMove, edge + QPoint(38, 0));
    EXPECT_TRUE(f->StatusText(0).startsWith(QString::fromUtf8("C 栏宽："))) << f->StatusText(0).toStdString();
    EXPECT_TRUE(f->StatusText(0).endsWith(QString::fromUtf8("毫米")));
    Mouse(v, QEvent::MouseButtonRelease, edge + QPoint(38, 0));
    // The width is shown only during the drag; the release clears the field.
    EXPECT_EQ(f->StatusText(0), QString());
    // The new width is converted back from pixels: 113 + 38 is 151, and 151 / 0.379147 is 398.3,
    // cut to 398.
    EXPECT_EQ(s.arrColWidth.value(2), int((113 + 38) / 0.379147));
    QTest::keyClick(v, Qt::Key_Z, Qt::ControlModifier);
    // Undo puts back the stored width itself. Converting the 113 pixels would give 298 and not
    // 300.
    EXPECT_EQ(s.arrColWidth.value(2), 300);
}

TEST_F(ReportWindow, BoundaryDragsHideAndReopenColumnsAndARightClickKeepsTheBlock)
{
    CKxbbChildFrm* f = Open(8, 6);
    CKxbbView* v = View(f);
    const CKxbbData& s = f->Document()->sheet;
    // Dragging the right edge of C to 20 pixels left of C's own left edge hides C and
    // narrows B by the rest.
    const QRect c = v->GetScreenCellRect(2, 0);
    const QPoint edge(c.left() + c.width(), 10);
    Mouse(v, QEvent::MouseButtonPress, edge);
    // The move ends beyond the column's own left edge, so the drag takes away the full width of C
    // and then 20 pixels of B.
    Mouse(v, QEvent::MouseMove, QPoint(c.left() - 20, 10));
    KxTest::SaveScreenshot(f, QStringLiteral("report_window_boundary_drag"));
    Mouse(v, QEvent::MouseButtonRelease, QPoint(c.left() - 20, 10));
    EXPECT_EQ(s.arrColWidth.value(2), 0);
    // B keeps 113 - 20 = 93 pixels, and 93 / 0.379147 is 245.3, stored as 245.
    EXPECT_EQ(s.arrColWidth.value(1), int((113 - 20) / 0.379147));
    // Just right of the boundary of the hidden column grabs it, so it can be opened again.
    const int right = v->GetScreenCellRect(1, 0).left() + v->GetScreenCellRect(1, 0).width();
    QPoint hit;
    // The result tells what lies under the point: 1 a plain header, 2 the boundary of a visible
    // column, 3 that of a hidden one. The second argument receives the column that a drag would
    // change, with -1 as the row of the column header. Two pixels to either side of the same line
    // thus give C or B.
    EXPECT_EQ(v->HitTestHeaders(QPoint(right + 2, 10), hit), 3);
    EXPECT_EQ(hit, QPoint(2, -1));
    EXPECT_EQ(v->HitTestHeaders(QPoint(right - 2, 10), hit), 2);
    EXPECT_EQ(hit, QPoint(1, -1));
    Mouse(v, QEvent::MouseButtonPress, QPoint(right + 2, 10));
    Mouse(v, QEvent::MouseMove, QPoint(right + 50, 10));
    Mouse(v, QEvent::MouseButtonRelease, QPoint(right + 50, 10));
    // Only that the column is visible again is checked, not its exact width.
    EXPECT_GT(s.arrColWidth.value(2), 0);
    // Without the right to change the format a boundary is only a header.
    KxTabState().SetRightsText(QStringLiteral("0302"));
    EXPECT_EQ(v->HitTestHeaders(QPoint(right - 2, 10), hit), 1);
    KxTabState().SetRightsText(QStringLiteral("0302 0303 0304"));

    // A right click inside a selected block keeps the block; the menu follows the state.
    Click(v, Centre(v, 0, 1));
    // The block is A2:B4. The right click goes to A3, inside it but not on its last cell, so a
    // moved selection would show in ptSelEnd.
    Click(v, Centre(v, 1, 3), Qt::ShiftModifier);
    // Built by hand because Mouse() sends left button events only.
    QMouseEvent rightPress(QEvent::MouseButtonPress, Centre(v, 0, 2), v->viewport()->mapToGlobal(Centre(v, 0, 2)),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(v->viewport(), &rightPress);
    EXPECT_EQ(s.nInputState, 2);
    EXPECT_EQ(s.ptSelEnd, (KxIntPair{1, 3}));
    // The menu is built without being shown, so no popup waits for a user. The caller owns it.
    std::unique_ptr<QMenu> menu(v->BuildContextMenu());
    QMap<int, bool> enabled;
    // Each entry carries its command number in data(). Separators carry none and would all end up
    // under 0.
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            enabled[a->data().toInt()] = a->isEnabled();
    EXPECT_TRUE(enabled.value(KxbbCmd::Copy));
    EXPECT_FALSE(enabled.value(KxbbCmd::EditFormula)) << "not with a block";
    EXPECT_FALSE(enabled.value(KxbbCmd::Redo));
    EXPECT_TRUE(enabled.value(KxbbCmd::Calculate)) << "a new report, calculated before it is saved";
    // Holds when the entry is missing as well as when it is there but disabled.
    EXPECT_FALSE(enabled.contains(KxbbCmd::ConsolidateUnits) && enabled.value(KxbbCmd::ConsolidateUnits));
}

TEST_F(ReportWindow, BarPresetsAndAlignmentPaintSpansAndLines)
{
    CKxbbChildFrm* f = Open(12, 6);
    CKxbbView* v = View(f);
    v->setFocus();
    const CKxbbData& s = f->Document()->sheet;
    Put(f, 1, 1, QString::fromUtf8("跨栏标题"));
    Put(f, 0, 5, QString::fromUtf8("报 表"));
    // Select B2:D2 with the keys and centre across it.
    Click(v, Centre(v, 1, 1));
    Click(v, Centre(v, 3, 1), Qt::ShiftModifier);
    f->BarAction(KxbbCmd::SpanCentre)->trigger();
    // Checked on D2, the last cell of the three: the alignment is stored in each cell of the
    // block, not only in the one with the text.
    EXPECT_EQ(s.arrAlign.value(s.CellIndex(3, 1)), (KxIntPair{6, 0}));
    EXPECT_TRUE(f->BarAction(KxbbCmd::SpanCentre)->isChecked());
    // A 3 × 3 block gets 框粗网细.
    Click(v, Centre(v, 1, 3));
    // The block grows from B4 to D6. B4 is empty; in a cell with text Shift+Right would first
    // select the text.
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(v, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(v, Qt::Key_Down, Qt::ShiftModifier);
    }
    f->BarAction(KxbbCmd::FrameThickGridThin)->trigger();
    // Line styles are stored at the corners of cells. Corner (1, 4) lies on the left frame of the
    // block and gets the thick style 2, corner (2, 4) lies inside it and gets the thin style 1.
    EXPECT_EQ(s.arrLineStyle.value(s.VertexIndex(1, 4)).a, 2);
    EXPECT_EQ(s.arrLineStyle.value(s.VertexIndex(2, 4)).a, 1);
    Click(v, Centre(v, 0, 5));
    f->BarAction(KxbbCmd::AlignDistributed)->trigger();
    // Moves the selection off the formatted cells before the screenshot. The loop below then makes
    // sure that formatting A6 did not touch the span in row 2.
    Click(v, Centre(v, 5, 10));
    for (int c = 1; c <= 3; ++c)
        EXPECT_EQ(s.arrAlign.value(s.CellIndex(c, 1)), (KxIntPair{6, 0})) << "the span stays " << c;
    KxTest::SaveScreenshot(f, QStringLiteral("report_window_spans_and_lines"));
}

TEST_F(ReportWindow, TheCellDialogsCheckAndApply)
{
    CKxbbChildFrm* f = Open(30, 8);
    CKxbbView* v = View(f);
    v->setFocus();
    const CKxbbData& s = f->Document()->sheet;

    // Widths: 200.1 is refused once heights are kept; 200.0 is taken.
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QString::fromUtf8("栏宽不合理！"));
    KxTest::WhenModalShown([](QWidget* dlg) {
        // The total height of the sheet: 30 rows of 70 tenths of a millimetre are 2100, or 21.0
        // cm.
        EXPECT_EQ(qobject_cast<QLabel*>(KxFindControl(dlg, 1037))->text(), QString::fromUtf8("21.0厘米"));
        EXPECT_EQ(qobject_cast<QLabel*>(KxFindControl(dlg, 1012))->text(), QString::fromUtf8("30 行"));
        // Tells the dialog to keep the heights as they are, which disables the height field, so OK
        // applies the widths alone.
        KxTest::ClickControl(dlg, 1015);
        EXPECT_FALSE(KxFindControl(dlg, 1009)->isEnabled());
        KxTest::TypeInto(dlg, 1032, QStringLiteral("200.1"));
        KxTest::ClickControl(dlg, IDOK);
        // The refused OK left the dialog open, so the same callback goes on with the corrected
        // width.
        KxTest::TypeInto(dlg, 1032, QStringLiteral("200.0"));
        KxTest::SaveScreenshot(dlg, QStringLiteral("report_size_dialog"));
        KxTest::ClickControl(dlg, IDOK);
    });
    f->RunCommand(KxbbCmd::RowColSize);
    prompt.Verify();
    // The field takes millimetres and the sheet stores tenths of them, so 200.0 becomes 2000. The
    // row height is still the 70 of a new report.
    EXPECT_EQ(s.arrColWidth.value(0), 2000);
    EXPECT_EQ(s.arrRowHeight.value(0), 70);

    // Number format: 文字型 stores (-1, 0) in the selected cells.
    QTest::keyClick(v, Qt::Key_Right);
    QTest::keyClick(v, Qt::Key_Right, Qt::ShiftModifier);
    KxTest::WhenModalShown([](QWidget* dlg) {
        EXPECT_TRUE(qobject_cast<QRadioButton*>(KxFindControl(dlg, 1092))->isChecked());
        EXPECT_EQ(qobject_cast<QLineEdit*>(KxFindControl(dlg, 1045))->text(), QString::fromUtf8("2 位小数"));
        EXPECT_TRUE(qobject_cast<QLabel*>(KxFindControl(dlg, 1026))->text().startsWith(QStringLiteral("123 --> 123.00")));
        KxTest::ClickControl(dlg, 1093);
        KxTest::SaveScreenshot(dlg, QStringLiteral("report_number_format_dialog"));
        KxTest::ClickControl(dlg, IDOK);
    });
    f->RunCommand(KxbbCmd::NumberFormat);
    EXPECT_EQ(s.arrNumFormat.value(s.CellIndex(1, 0)), (KxIntPair{-1, 0}));
    EXPECT_EQ(s.arrNumFormat.value(s.CellIndex(2, 0)), (KxIntPair{-1, 0}));

    // Lines: cancel leaves everything as it was.
    const int records = int(f->Document()->UndoRecords().size());
    KxTest::WhenModalShown([](QWidget* dlg) {
        EXPECT_TRUE(qobject_cast<QRadioButton*>(KxFindControl(dlg, 1021))->isChecked());
        KxTest::ClickControl(dlg, 1020);
        EXPECT_TRUE(qobject_cast<QRadioButton*>(KxFindControl(dlg, 1025))->isChecked()) << "a 1 × 2 block has no grid";
        KxTest::SaveScreenshot(dlg, QStringLiteral("report_line_dialog"));
        KxTest::ClickControl(dlg, IDCANCEL);
    });
    f->RunCommand(KxbbCmd::Lines);
    // No new record means that the cancelled dialog wrote nothing, not even a change without
    // effect.
    EXPECT_EQ(f->Document()->UndoRecords().size(), records);

    // Alignment: the dialog's choice on the block.
    KxTest::WhenModalShown([](QWidget* dlg) {
        KxTest::ClickControl(dlg, 1047);
        KxTest::SaveScreenshot(dlg, QStringLiteral("report_align_dialog"));
        KxTest::ClickControl(dlg, IDOK);
    });
    f->RunCommand(KxbbCmd::AlignDialog);
    // The same value 6 that the bar's command for centring across cells stores, so both ways lead
    // to one format.
    EXPECT_EQ(s.arrAlign.value(s.CellIndex(2, 0)).a, 6);
    // The first cell of a span notes the column where it ends: B1 points to index 2, column C.
    EXPECT_EQ(s.arrSpanEnd.value(s.CellIndex(1, 0)).a, 2);
}

// Clicks the up or down arrow of spin `id`.
void Spin(QWidget* dlg, int id, bool up)
{
    QWidget* spin = KxFindControl(dlg, id);
    // An ASSERT leaves only this function, not the test that called it, so a missing control is
    // reported while the caller's next lines still run.
    ASSERT_NE(spin, nullptr) << id;
    // The two arrows are told apart by their object names.
    auto* arrow = spin->findChild<QAbstractButton*>(up ? QStringLiteral("up") : QStringLiteral("down"));
    ASSERT_NE(arrow, nullptr);
    QTest::mouseClick(arrow, Qt::LeftButton);
}

TEST_F(ReportWindow, SpinButtonsStopAtTheirLimits)
{
    CKxbbChildFrm* f = Open(30, 8);
    View(f)->setFocus();
    // The row count stops at 900 minus the sheet's rows; the start row at the row count.
    KxTest::WhenModalShown([](QWidget* dlg) {
        auto* count = qobject_cast<QLineEdit*>(KxFindControl(dlg, 1029));
        KxTest::TypeInto(dlg, 1029, QStringLiteral("869"));
        // The first click goes from 869 to 870, which is 900 less the 30 rows present. The second
        // one must leave it there.
        Spin(dlg, 1030, true);
        Spin(dlg, 1030, true);
        EXPECT_EQ(count->text(), QStringLiteral("870"));
        auto* column = qobject_cast<QLineEdit*>(KxFindControl(dlg, 1027));
        Spin(dlg, 1028, false);
        EXPECT_EQ(column->text(), QStringLiteral("A"));
        Spin(dlg, 1028, true);
        EXPECT_EQ(column->text(), QStringLiteral("B"));
        KxTest::ClickControl(dlg, IDCANCEL);
    });
    f->RunCommand(KxbbCmd::InsertRowsCols);
    EXPECT_EQ(f->Document()->sheet.nRowNum, 30) << "cancel inserts nothing";

    // Sizes: rows stop at 1 and the row count, columns at A and the last, sizes at 0 and 200 mm;
    // a kept group's spins change nothing.
    KxTest::WhenModalShown([](QWidget* dlg) {
        // One row for each click: the field, its spin, the text typed first, the direction and the
        // text expected afterwards. Each row types its own start value, so no row depends on what
        // an earlier one left in its field.
        struct Case
        {
            int field, spin;
            const char* start;
            bool up;
            const char* after;
        } cases[] = {
            {1004, 1006, "1", false, "1"},     {1004, 1006, "1", true, "2"},
            {1007, 1008, "30", true, "30"},    {1007, 1008, "30", false, "29"},
            {1024, 1026, "A", false, "A"},     {1024, 1026, "A", true, "B"},
            {1027, 1029, "H", true, "H"},      {1027, 1029, "H", false, "G"},
            {1009, 1010, "199.9", true, "200.0"}, {1009, 1010, "200.0", true, "200.0"},
            {1032, 1031, "0.1", false, "0.0"},  {1032, 1031, "0.0", false, "0.0"},
        };
        for (const Case& c : cases) {
            KxTest::TypeInto(dlg, c.field, QString::fromLatin1(c.start));
            Spin(dlg, c.spin, c.up);
            EXPECT_EQ(qobject_cast<QLineEdit*>(KxFindControl(dlg, c.field))->text(), QString::fromLatin1(c.after))
                << c.field << (c.up ? " up from " : " down from ") << c.start;
        }
        KxTest::ClickControl(dlg, 1015);
        Spin(dlg, 1010, true);
        // A kept group shows an empty field, and the click on its arrow must not fill in a number.
        EXPECT_EQ(qobject_cast<QLineEdit*>(KxFindControl(dlg, 1009))->text(), QString());
        KxTest::ClickControl(dlg, IDCANCEL);
    });
    f->RunCommand(KxbbCmd::RowColSize);
    EXPECT_EQ(f->Document()->sheet.arrRowHeight.value(0), 70) << "cancel sets nothing";

    // The minimum never passes the maximum, neither goes past 6.
    KxTest::WhenModalShown([](QWidget* dlg) {
        auto* minimum = qobject_cast<QLineEdit*>(KxFindControl(dlg, 1045));
        auto* maximum = qobject_cast<QLineEdit*>(KxFindControl(dlg, 1050));
        // Both numbers start at 2, so each blocks the other: the minimum cannot go up past the
        // maximum, nor the maximum down past the minimum.
        Spin(dlg, 1049, true);
        EXPECT_EQ(minimum->text(), QString::fromUtf8("2 位小数"));
        Spin(dlg, 1051, false);
        EXPECT_EQ(maximum->text(), QString::fromUtf8("2 位小数"));
        // Four clicks take the maximum from 2 to 6 and the other two run against the limit. Only
        // now is there room for the minimum to go up to 3.
        for (int i = 0; i < 6; ++i)
            Spin(dlg, 1051, true);
        EXPECT_EQ(maximum->text(), QString::fromUtf8("6 位小数"));
        Spin(dlg, 1049, true);
        EXPECT_EQ(minimum->text(), QString::fromUtf8("3 位小数"));
        const QString preview = qobject_cast<QLabel*>(KxFindControl(dlg, 1026))->text();
        EXPECT_EQ(preview.split(QLatin1Char('\n')).size(), 5) << preview.toStdString();
        KxTest::ClickControl(dlg, IDOK);
    });
    f->RunCommand(KxbbCmd::NumberFormat);
    EXPECT_EQ(f->Document()->sheet.arrNumFormat.value(0), (KxIntPair{3, 6}));
    // The format alone shows nothing in an empty cell, no zero with decimals.
    EXPECT_EQ(f->Document()->GetDisplayText(0, 0, true, true), QString());
    QTest::keyClicks(View(f), QStringLiteral("1.5"));
    QTest::keyClick(View(f), Qt::Key_Down);
    // The minimum of 3 decimals fills 1.5 up with zeros. The maximum of 6 adds none.
    EXPECT_EQ(f->Document()->GetDisplayText(0, 0, true, true), QStringLiteral("1.500"));
}

TEST_F(ReportWindow, CopiedCellsPasteInAnotherWindowWithTheirCodes)
{
    CKxbbChildFrm* a = Open(5, 5);
    CKxbbView* va = View(a);
    va->setFocus();
    const QString bold = kWinEsc + QStringLiteral("G");
    const QStringList texts = {QStringLiteral("a"), bold + QStringLiteral("b"), QStringLiteral("c"),
                               QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f")};
    // Fills row by row: a, b, c into A1:C1 and d, e, f into A2:C2.
    for (int i = 0; i < 6; ++i)
        Put(a, i % 3, i / 3, texts.at(i));
    // Shift+Right first selects the cell's own text; a Shift-click takes cells.
    Click(va, Centre(va, 2, 1), Qt::ShiftModifier);
    QTest::keyClick(va, Qt::Key_C, Qt::ControlModifier);
    // Plain text for other programs: tabs between the cells, a line end after each row including
    // the last, and the bold code of "b" left out.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("a\tb\tc\nd\te\tf\n"));

    CKxbbChildFrm* b = Open(5, 5);
    CKxbbView* vb = View(b);
    vb->setFocus();
    // The paste starts at the current cell, A2, so each cell arrives one row lower: "b" from B1 in
    // B2 and "f" from C2 in C3.
    QTest::keyClick(vb, Qt::Key_Down);
    QTest::keyClick(vb, Qt::Key_V, Qt::ControlModifier);
    // The bold code arrives although the clipboard's plain text lacks it, so a paste between
    // report windows must not rely on that text alone.
    EXPECT_EQ(Text(b, 1, 1), bold + QStringLiteral("b"));
    EXPECT_EQ(Text(b, 2, 2), QStringLiteral("f"));
    KxTest::SaveScreenshot(b, QStringLiteral("report_window_pasted"));

    // With a block selected, paste only ends the selection.
    QTest::keyClick(vb, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(vb, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(b->Document()->sheet.nInputState, 0);
    EXPECT_EQ(Text(b, 0, 1), QStringLiteral("a"));
}

TEST_F(ReportWindow, F12StartsFromTheSelectedNumbersAndWritesTheResult)
{
    CKxbbChildFrm* f = Open(5, 5);
    CKxbbView* v = View(f);
    v->setFocus();
    Put(f, 0, 0, QStringLiteral("1,000"));
    Put(f, 1, 0, QStringLiteral("-5"));
    Put(f, 2, 0, QStringLiteral("2.5"));
    Click(v, Centre(v, 2, 0), Qt::ShiftModifier);
    KxTest::WhenModalShown([](QWidget* dlg) {
        // The numbers are joined into a sum: the thousands comma is dropped, and a negative number
        // brings its own sign in place of a plus.
        EXPECT_EQ(qobject_cast<QLineEdit*>(KxFindControl(dlg, 1001))->text(), QStringLiteral("1000-5+2.5"));
        KxTest::SaveScreenshot(dlg, QStringLiteral("report_calculator"));
        KxTest::ClickControl(dlg, IDOK);
    });
    QTest::keyClick(v, Qt::Key_F12);
    // 1000 - 5 + 2.5 is 997.5. It goes into A1, where the selection began, and replaces the
    // "1,000" there.
    EXPECT_EQ(f->Document()->GetCellText(0, 0, 0), QStringLiteral("997.5"));

    // Without a selection it opens empty; cancelled, nothing is written.
    QTest::keyClick(v, Qt::Key_Escape);
    const int records = int(f->Document()->UndoRecords().size());
    KxTest::WhenModalShown([](QWidget* dlg) {
        EXPECT_EQ(qobject_cast<QLineEdit*>(KxFindControl(dlg, 1001))->text(), QString());
        KxTest::ClickControl(dlg, IDCANCEL);
    });
    QTest::keyClick(v, Qt::Key_F12);
    EXPECT_EQ(f->Document()->UndoRecords().size(), records);
    // In a read-only report the calculator still opens, but its result is not written.
    f->Document()->bReadOnly = 1;
    KxTest::WhenModalShown([](QWidget* dlg) {
        KxTest::TypeInto(dlg, 1001, QStringLiteral("1+1"));
        KxTest::ClickControl(dlg, IDCANCEL);
    });
    QTest::keyClick(v, Qt::Key_F12);
    EXPECT_EQ(f->Document()->GetCellText(0, 0, 0), QStringLiteral("997.5"));
}

TEST_F(ReportWindow, CtrlEnterEditsAndTestsTheFetchFormulaOfTheCell)
{
    // 28 columns reach past Z: index 26 is AA and the last one, 27, is AB. Ctrl+Right goes to AB
    // and Left from there to AA.
    CKxbbChildFrm* f = Open(3, 28);
    CKxbbView* v = View(f);
    v->setFocus();
    QTest::keyClick(v, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(v, Qt::Key_Left);
    ASSERT_EQ(f->Document()->sheet.nCurCol, 26);
    Put(f, 26, 0, kWinEsc + QStringLiteral("Gtitle"));
    KxTest::WhenModalShown([](QWidget* dlg) {
        EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8("编辑单元格 AA1 的公式："));
        auto* edit = qobject_cast<QPlainTextEdit*>(KxFindControl(dlg, 1045));
        EXPECT_EQ(edit->toPlainText(), QStringLiteral("title")) << "the master text without its codes";
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        // The two blanks at the end are typed on purpose; the check below expects the test button
        // to cut them from the formula.
        QTest::keyClicks(edit, QStringLiteral("1:(2+3)*4  "));
        KxTest::ClickControl(dlg, 1098);
        // Only the value of the expression is shown, (2 + 3) × 4 = 20. The "1:" in front is part
        // of the formula but not of its result.
        EXPECT_EQ(qobject_cast<QLineEdit*>(KxFindControl(dlg, 1097))->text(), QStringLiteral("20"));
        EXPECT_EQ(edit->toPlainText(), QStringLiteral("1:(2+3)*4"));
        KxTest::SaveScreenshot(dlg, QStringLiteral("report_formula_dialog"));
        KxTest::ClickControl(dlg, IDOK);
    });
    QTest::keyClick(v, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(CKxbbData::GetPart(Text(f, 26, 0), 1), QStringLiteral("1:(2+3)*4"));
    // The formula goes into part 1 and leaves part 0 as it was. The dialog showed the title
    // without its bold code, but the stored title keeps it.
    EXPECT_EQ(CKxbbData::GetPart(Text(f, 26, 0), 0), kWinEsc + QStringLiteral("Gtitle"));
}

// In the client area of the main window a report opens at the size of its sheet, every
// column and row shown; a sheet larger than the area gets the area.
TEST_F(ReportWindow, AReportOpensAtTheSizeOfItsSheetWithinTheClientArea)
{
    QMainWindow main;
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    main.resize(1400, 1000);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // The main window is a setting of the whole program, so the old one is remembered and put back
    // after the loop, before this local window is destroyed.
    QWidget* previousMain = KxApp().GetMainWnd();
    KxApp().SetMainWnd(&main);
    // Columns first: a sheet of 4 × 5 that fits into the area, and one of 40 × 200 that does not.
    for (const auto& [cols, rows] : {std::pair{4, 5}, std::pair{40, 200}}) {
        auto doc = std::make_unique<CKxbbDoc>();
        doc->OnNewDocument();
        doc->InsertRowsCols(0, 0, cols, rows);
        auto* frame = new CKxbbChildFrm(doc.get());
        // ShowFrame() puts the frame into a child window of the area, which the check of its
        // parent below depends on. The other tests call show() and get a window of their own.
        frame->ShowFrame();
        KxTest::Pump();
        auto* sub = qobject_cast<QMdiSubWindow*>(frame->parentWidget());
        ASSERT_NE(sub, nullptr);
        CKxbbView* v = View(frame);
        if (cols == 4) {
            EXPECT_EQ(v->size(), v->sizeHint());
            // The last cell ends inside the sheet area.
            EXPECT_TRUE(v->GetSheetArea().contains(v->GetScreenCellRect(cols - 1, rows - 1).bottomRight()));
            KxTest::SaveScreenshot(&main, QStringLiteral("report_window_own_size"));
        } else {
            // The child window fills the area and goes no further, so the rest of the sheet is
            // reached by scrolling.
            EXPECT_EQ(sub->size(), area->viewport()->size());
        }
        // The frame goes before its document, its child window with it.
        delete frame;
        KxTest::Pump();
    }
    KxApp().SetMainWnd(previousMain);
}

TEST_F(ReportWindow, PanesOfOneColumnScrollTogetherAndOnlyTheFirstShowHeaders)
{
    CKxbbChildFrm* f = Open(60, 12);
    f->SplitPanes(2, 2);
    KxTest::Pump();
    CKxbbView* topLeft = f->ViewAt(0, 0);
    CKxbbView* bottomLeft = f->ViewAt(1, 0);
    CKxbbView* topRight = f->ViewAt(0, 1);
    // Only the panes at the top have column headers and only those at the left have row headers.
    // Of the full 30 × 20 the lower left pane keeps the width and the upper right one the height.
    EXPECT_EQ(bottomLeft->GetHeaderOffset(), QPoint(30, 0));
    EXPECT_EQ(topRight->GetHeaderOffset(), QPoint(0, 20));
    // Scrolling sideways moves the panes that share a pane column; scrolling up or down, below,
    // moves those that share a pane row. The panes across the divider stay put.
    topLeft->ScrollPanesHorz(3);
    EXPECT_EQ(bottomLeft->nFirstCol, 3) << "the same pane column";
    EXPECT_EQ(topRight->nFirstCol, 0);
    bottomLeft->ScrollPanesVert(20);
    EXPECT_EQ(f->ViewAt(1, 1)->nFirstRow, 20);
    EXPECT_EQ(topLeft->nFirstRow, 0);
    // The wheel scrolls one row in its own pane.
    QWheelEvent wheel(QPointF(50, 50), QPointF(), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(topLeft->viewport(), &wheel);
    EXPECT_EQ(topLeft->nFirstRow, 1);
    KxTest::SaveScreenshot(f, QStringLiteral("report_window_panes"));
}

TEST_F(ReportWindow, TheFunctionWizardStartsFromTheWordAtTheCaretAndTheBoxesSetFaceAndSize)
{
    CKxbbChildFrm* f = Open(4, 4);
    CKxbbView* v = View(f);
    v->setFocus();
    QTest::keyClicks(v, QStringLiteral("1+abc"));
    // The word ends at the operator, so of "1+abc" only "abc" goes to the wizard.
    EXPECT_EQ(v->GetFormulaWordAtCaret(), QStringLiteral("abc"));
    KxTest::WhenModalShown([](QWidget* dlg) {
        auto* formula = qobject_cast<QPlainTextEdit*>(KxFindControl(dlg, 1003));
        ASSERT_NE(formula, nullptr);
        EXPECT_EQ(formula->toPlainText(), QStringLiteral("abc"));
        formula->setFocus();
        formula->selectAll();
        QTest::keyClicks(formula, QStringLiteral("2*3"));
        KxTest::SaveScreenshot(dlg, QStringLiteral("report_function_wizard"));
        KxTest::ClickControl(dlg, IDOK);
    });
    QTest::keyClick(v, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(CKxbbData::GetPart(Text(f, 0, 0), 1), QStringLiteral("2*3")) << "the whole fetch formula";
    EXPECT_EQ(CKxbbData::GetPart(Text(f, 0, 0), 0), QStringLiteral("1+abc"));

    // The size box and the font box write their codes over the whole selected cell text.
    QTest::keyClick(v, Qt::Key_Home, Qt::ShiftModifier);
    const int size = f->SizeBox()->findText(QStringLiteral("20"));
    f->SizeBox()->setCurrentIndex(size);
    emit f->SizeBox()->activated(size);
    // P and O take a value of variable length, so the character 0x1C marks where it ends. Without
    // it the size 20 would run into the "1" of the text.
    EXPECT_EQ(CKxbbData::GetPart(Text(f, 0, 0), 0), kWinEsc + QStringLiteral("P20") + QChar(0x1C) + QStringLiteral("1+abc"));
    ASSERT_GE(f->FontBox()->count(), 2);
    // Picks a face other than 宋体, whichever fonts the machine offers.
    const int face = f->FontBox()->itemText(0) == QString::fromUtf8("宋体") ? 1 : 0;
    const QString faceName = f->FontBox()->itemText(face);
    f->FontBox()->setCurrentIndex(face);
    emit f->FontBox()->activated(face);
    // The size code already stands in the text, so only the presence of the face code is checked,
    // not its place.
    EXPECT_TRUE(Text(f, 0, 0).contains(kWinEsc + QStringLiteral("O") + faceName + QChar(0x1C)));
    f->UpdateBar();
    EXPECT_EQ(f->SizeBox()->currentText(), QStringLiteral("20"));
    EXPECT_EQ(f->FontBox()->currentText(), faceName);
    KxTest::SaveScreenshot(f, QStringLiteral("report_window_font_size"));

    // The print modes exclude each other; neither counts as a change.
    const int changes = f->Document()->ChangeCount(8);
    // Switches on the mode that the next command has to switch off again.
    f->BarAction(KxbbCmd::PrintByRow)->trigger();
    f->BarAction(KxbbCmd::PrintByCol)->trigger();
    EXPECT_EQ(f->Document()->bPrintByRow, 0);
    EXPECT_EQ(f->Document()->bPrintByCol, 1);
    EXPECT_TRUE(f->BarAction(KxbbCmd::PrintByCol)->isChecked());
    EXPECT_FALSE(f->BarAction(KxbbCmd::PrintByRow)->isChecked());
    EXPECT_EQ(f->Document()->ChangeCount(8), changes);
}

TEST_F(ReportWindow, ClosingAsksToSaveAndTakesTheDocumentAlongOnlyWhenTheFrameCloses)
{
    // A frame of its own, closed as a user closes it.
    auto* doc = new CKxbbDoc;
    doc->OnNewDocument();
    doc->InsertRowsCols(0, 0, 3, 3);
    // The guarded pointer turns null once the frame is destroyed, which the end of the test waits
    // for.
    QPointer<CKxbbChildFrm> frame = new CKxbbChildFrm(doc);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->show();
    KxTest::Pump();
    // Counted with this document already open, so one less at the end means that it is gone.
    const qsizetype open = KxOpenReportDocuments().size();
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QString::fromUtf8("新建报表存盘吗？"), IDCANCEL);
        // Cancel stops the closing: the window stays visible and its document stays in the list.
        EXPECT_FALSE(frame->close());
        prompt.Verify();
    }
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(KxOpenReportDocuments().size(), open);
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QString::fromUtf8("新建报表存盘吗？"), IDNO);
        EXPECT_TRUE(frame->close());
        prompt.Verify();
    }
    for (int i = 0; i < 20 && frame; ++i) {
        // A deferred delete is not carried out by every run of the event loop, so these events are
        // sent explicitly. The number of rounds is limited so that a frame that stays alive fails
        // the test instead of hanging it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        KxTest::Pump();
    }
    EXPECT_TRUE(frame.isNull());
    EXPECT_EQ(KxOpenReportDocuments().size(), open - 1);
}

TEST_F(ReportWindow, AReadOnlyReportRefusesEditingAndTheFontButtons)
{
    CKxbbChildFrm* f = Open(5, 5);
    f->Document()->bReadOnly = 1;
    CKxbbView* v = View(f);
    v->setFocus();
    QTest::keyClicks(v, QStringLiteral("xy"));
    EXPECT_EQ(Text(f, 0, 0), QString());
    f->UpdateBar();
    EXPECT_FALSE(f->BarAction(KxbbCmd::Bold)->isEnabled());
    QTest::keyClick(v, Qt::Key_Right);
    QTest::keyClick(v, Qt::Key_End);
    // Right goes to column 1 and End one cell further, to 2. In a report that can be edited End
    // would move the caret inside the cell.
    EXPECT_EQ(f->Document()->sheet.nCurCol, 2) << "Home and End move cells when read-only";
    QTest::keyClick(v, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(f->Document()->sheet.nCurCol, 0);
    EXPECT_EQ(f->Document()->sheet.nCurRow, 0);
}

} // namespace

namespace {

// The calculation command from the window's context menu, on a sub-report of the data file.
class ReportWindowCalc : public ReportDbTest
{
protected:
    void SetUp() override
    {
        ReportDbTest::SetUp();
        // Leaving the base SetUp() early does not stop this one, so it has to look for itself
        // whether the data file is ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_module.m_nType = kReportModule;
        // The context is given the address of a member of this fixture, so TearDown() takes it out
        // again before the fixture is destroyed.
        KxContext().AddModule(&m_module);
    }
    void TearDown() override
    {
        KxContext().RemoveModule(&m_module);
        ReportDbTest::TearDown();
    }
    // An open sub-report of the data file, shown in a window.
    std::unique_ptr<CKxbbChildFrm> OpenSubReport(CKxbbDoc* doc, int no)
    {
        doc->bInDataFile = 1;
        doc->bSubReport = 1;
        doc->nNo = no;
        doc->sSubNo = QStringLiteral("1");
        doc->nEditMode = 3;
        // Stored sheets of the fixture have no sizes: give them the ones of a new report.
        for (int c = 0; c < doc->sheet.nColNum; ++c)
            doc->sheet.arrColWidth[c] = 300;
        for (int r = 0; r < doc->sheet.nRowNum; ++r)
            doc->sheet.arrRowHeight[r] = 70;
        auto frame = std::make_unique<CKxbbChildFrm>(doc);
        frame->show();
        KxTest::Pump();
        return frame;
    }
    static QAction* MenuItem(QMenu* menu, int id)
    {
        // Null means that the menu does not offer the command. A disabled entry is still returned,
        // so the callers check isEnabled() separately.
        for (QAction* a : menu->actions())
            if (a->data().toInt() == id)
                return a;
        return nullptr;
    }
    // Adds a unit and, in a second record, a parameter that carries its code. The ASSERT lines end
    // only this helper, so a failed insertion is reported while the test itself goes on.
    void AddUnit(const char* code, const char* name)
    {
        CKxDw unit;
        unit.CodeValue() = QString::fromUtf8(code);
        unit.NameValue() = QString::fromUtf8(name);
        unit.TextValue(unit.FindColumn(QStringLiteral("JA"))) = QString::fromUtf8(name);
        ASSERT_TRUE(unit.InsertRecord(Db(), 0));
        CSysCsParam grant(Db());
        grant.Set(4000, 1, QString::fromUtf8(code), QStringLiteral("101"));
        ASSERT_TRUE(grant.Insert());
    }
    CBbDataType m_module;
};

TEST_P(ReportWindowCalc, TheContextMenuCalculatesTheSubReportAsOneUndoStep)
{
    auto* doc = new CKxbbDoc;
    doc->sheet = MakeSheet(2, 2);
    // The character 1 separates the parts of a cell. Here part 0 is empty and part 1 holds the
    // formula; the result is expected in part 3.
    doc->sheet.arrCellText[0] = QString(QChar(1)) + QStringLiteral("2*21") + QChar(1);
    doc->bInDataFile = 1;
    doc->bSubReport = 1;
    doc->nNo = 7;
    doc->sSubNo = QStringLiteral("1");
    doc->nEditMode = 3;
    auto frame = std::make_unique<CKxbbChildFrm>(doc);
    frame->show();
    KxTest::Pump();
    CKxbbView* v = frame->ViewAt(0, 0);
    std::unique_ptr<QMenu> menu(v->BuildContextMenu());
    QAction* calculate = nullptr;
    for (QAction* a : menu->actions())
        if (a->data().toInt() == KxbbCmd::Calculate)
            calculate = a;
    ASSERT_NE(calculate, nullptr);
    ASSERT_TRUE(calculate->isEnabled());
    // The callback must see the dialog through to its end, because trigger() returns only after it
    // has closed. Button 1049 is clicked twice for that.
    KxTest::WhenModalShown([](QWidget* dlg) {
        KxTest::ClickControl(dlg, 1049);
        KxTest::ClickControl(dlg, 1049);
    });
    calculate->trigger();
    EXPECT_EQ(CKxbbData::GetPart(doc->sheet.arrCellText[0], 3), QStringLiteral("42.00"));
    EXPECT_EQ(doc->UndoRecords().size(), 1);
    KxTest::SaveScreenshot(frame.get(), QStringLiteral("report_window_calculated"));
    frame->activateWindow();
    v->setFocus();
    QTest::keyClick(v, Qt::Key_Z, Qt::ControlModifier);
    // Undo takes the result away again and leaves part 3 empty, as before the calculation.
    EXPECT_EQ(CKxbbData::GetPart(doc->sheet.arrCellText[0], 3), QString());
    // The menu belongs to the view's window and the frame works on the document, so they go in
    // this order.
    menu.reset();
    frame.reset();
    delete doc;
}

TEST_P(ReportWindowCalc, ANewReportIsCalculatedBeforeItIsSaved)
{
    // The month counts from zero here: 4 is May, which period() gives as the "05" in 202605.
    Env().m_nMM = 4;
    auto* doc = new CKxbbDoc;
    ASSERT_TRUE(doc->OnNewDocument());
    doc->InsertRowsCols(0, 0, 2, 2);
    doc->sheet.nCurCol = doc->sheet.nCurRow = 0;
    // The two lines below write by index, so the cells must be there first.
    ASSERT_GE(doc->sheet.arrCellText.size(), 2);
    doc->sheet.arrCellText[0] = QString(QChar(1)) + QStringLiteral("2*21") + QChar(1);
    doc->sheet.arrCellText[1] = QString(QChar(1)) + QStringLiteral("period()") + QChar(1);
    auto frame = std::make_unique<CKxbbChildFrm>(doc);
    frame->show();
    KxTest::Pump();
    CKxbbView* v = frame->ViewAt(0, 0);
    std::unique_ptr<QMenu> menu(v->BuildContextMenu());
    QAction* calculate = MenuItem(menu.get(), KxbbCmd::Calculate);
    ASSERT_NE(calculate, nullptr);
    ASSERT_TRUE(calculate->isEnabled());
    KxTest::WhenModalShown([](QWidget* dlg) {
        KxTest::ClickControl(dlg, 1049);
        KxTest::ClickControl(dlg, 1049);
    });
    calculate->trigger();
    // In a new report the result goes into part 0, the report's own text, while a sub-report gets
    // it in part 3. Only the start is compared, so the decimals are left open.
    EXPECT_TRUE(CKxbbData::GetPart(doc->sheet.arrCellText[0], 0).startsWith(QStringLiteral("42")));
    EXPECT_EQ(CKxbbData::GetPart(doc->sheet.arrCellText[1], 0), QStringLiteral("202605"));
    KxTest::SaveScreenshot(frame.get(), QStringLiteral("report_window_new_calculated"));
    menu.reset();
    frame.reset();
    delete doc;
}

// Supplies the parameter of the TEST_P tests. GoogleTest combines the two once all tests are
// registered, so the tests defined below this line run as well.
KX_INSTANTIATE_FILE_BACKEND(ReportWindowCalc);

// The consolidation by unit is offered only in a book with units; from the menu it fills the
// open sub-report with the sums of the leaf units, as one undo step.
TEST_P(ReportWindowCalc, TheContextMenuConsolidatesTheOpenSubReportOverLeafUnits)
{
    // Rows come first here: one row of two cells, A1 and B1.
    CKxbbData master = MakeSheet(1, 2);
    Store(master, 6);
    auto* doc = new CKxbbDoc;
    doc->sheet = master;
    std::unique_ptr<CKxbbChildFrm> frame = OpenSubReport(doc, 6);
    CKxbbView* v = frame->ViewAt(0, 0);
    {
        std::unique_ptr<QMenu> menu(v->BuildContextMenu());
        EXPECT_EQ(MenuItem(menu.get(), KxbbCmd::ConsolidateUnits), nullptr) << "no units in this book";
        EXPECT_NE(MenuItem(menu.get(), KxbbCmd::Calculate), nullptr);
    }

    // The codes form the tree: 0101 and 0102 start with 01 and are its children, and having none
    // of their own they are the leaves to be summed.
    AddUnit("01", "总部");
    AddUnit("0101", "一厂");
    AddUnit("0102", "二厂");
    // Loads the new units into the shared state. Without this the program would still take the
    // book for one without units.
    ASSERT_GE(CKxDw().SelectRecords(Db(), 0, QString(), QString(), &KxTabState().Units()), 0);
    // Only A1 has a value in both units. B1 is missing in the first, so the sum must also cope
    // with a cell that only one unit has filled.
    StoreValues(6, QStringLiteral("1"), QStringLiteral("0101"), {{{0, 0}, QStringLiteral("1.25")}});
    StoreValues(6, QStringLiteral("1"), QStringLiteral("0102"), {{{0, 0}, QStringLiteral("2")}, {{1, 0}, QStringLiteral("4")}});
    KxContext().SetUnitCode(QStringLiteral("01"));
    // The entries are chosen when the menu is built, so a new one is needed now that there are
    // units.
    std::unique_ptr<QMenu> menu(v->BuildContextMenu());
    QAction* byUnit = MenuItem(menu.get(), KxbbCmd::ConsolidateUnits);
    ASSERT_NE(byUnit, nullptr);
    ASSERT_TRUE(byUnit->isEnabled());
    CScriptedPrompt prompt;
    // Two boxes in this order: the question, which names the unit by code and name and is answered
    // with yes, then the count of the units added up.
    prompt.ExpectMessage(QString::fromUtf8("真的要将此表按(01)总部的所有子单位汇总吗？"), IDYES)
        .ExpectMessage(QString::fromUtf8("一共汇总了2个子单位的报表！"));
    byUnit->trigger();
    prompt.Verify();
    // 1.25 + 2 is 3.25. B1 has only the 4 of the second unit and shows it with two decimals.
    EXPECT_EQ(doc->GetDisplayText(0, 0, true, true), QStringLiteral("3.25"));
    EXPECT_EQ(doc->GetDisplayText(1, 0, true, true), QStringLiteral("4.00"));
    EXPECT_EQ(doc->UndoRecords().size(), 1);
    KxTest::SaveScreenshot(frame.get(), QStringLiteral("report_window_consolidated_by_unit"));

    // A leaf unit's report is refused and stays as it was.
    KxContext().SetUnitCode(QStringLiteral("0102"));
    prompt.ExpectMessage(QString::fromUtf8("当前打开的是一个末级单位报表，不能汇总！"));
    // The menu is still the one built for unit 01, so its entry is enabled and the refusal comes
    // from the command itself.
    MenuItem(menu.get(), KxbbCmd::ConsolidateUnits)->trigger();
    prompt.Verify();
    EXPECT_EQ(doc->GetDisplayText(0, 0, true, true), QStringLiteral("3.25"));
    EXPECT_EQ(doc->UndoRecords().size(), 1);
    menu.reset();
    frame.reset();
    delete doc;
}

// Shift+F12 opens the application's income-tax brackets; the tax sent back goes into the cell
// as one undo step, a cancelled dialog writes nothing.
TEST_P(ReportWindowCalc, ShiftF12WritesTheSentIncomeTaxIntoTheCell)
{
    // The brackets are put in only if the table is empty, so brackets that are already there are
    // neither doubled nor replaced.
    if (Db()->CountRecords(CKxIncomTax().GetTableName(0), QString(), QString()) == 0) {
        ASSERT_TRUE(CKxIncomTax::InsertDefaultBrackets(Db()));
    }
    // Has to exist before the key is pressed, since the dialog belongs to the application and not
    // to the report window.
    CAccountingApp app;
    auto* doc = new CKxbbDoc;
    doc->sheet = MakeSheet(2, 2);
    std::unique_ptr<CKxbbChildFrm> frame = OpenSubReport(doc, 7);
    CKxbbView* v = frame->ViewAt(0, 0);
    frame->activateWindow();
    v->setFocus();
    QTest::keyClick(v, Qt::Key_Right);
    // Shows that the callback ran. If no dialog came up, the checks inside it would be passed over
    // without a word.
    bool shown = false;
    KxTest::WhenModalShown([&](QWidget* dlg) {
        shown = true;
        EXPECT_TRUE(KxFindControl(dlg, 1417)->isEnabled());
        KxTest::TypeInto(dlg, 1040, QStringLiteral("100000"));
        KxTest::SaveScreenshot(dlg, QStringLiteral("report_pay_tax_calculator"));
        KxTest::ClickControl(dlg, 1417);
    });
    QTest::keyClick(v, Qt::Key_F12, Qt::ShiftModifier);
    EXPECT_TRUE(shown);
    // The tax is written to B1, the current cell after the step to the right, in part 3.
    EXPECT_EQ(doc->GetCellText(1, 0, 3), QStringLiteral("29920.00"));
    EXPECT_EQ(doc->GetCellText(1, 0, 0), QString()) << "the sub-report text is the one written";
    EXPECT_EQ(doc->UndoRecords().size(), 1);

    KxTest::WhenModalShown([](QWidget* dlg) {
        // A different amount from the first, so a cancelled dialog that wrote all the same would
        // change the cell.
        KxTest::TypeInto(dlg, 1040, QStringLiteral("8000"));
        KxTest::ClickControl(dlg, IDCANCEL);
    });
    QTest::keyClick(v, Qt::Key_F12, Qt::ShiftModifier);
    EXPECT_EQ(doc->GetCellText(1, 0, 3), QStringLiteral("29920.00"));
    EXPECT_EQ(doc->UndoRecords().size(), 1);

    // The cancelled dialog left no record, so this single undo reaches the written tax and empties
    // the cell.
    QTest::keyClick(v, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc->GetCellText(1, 0, 3), QString());
    frame.reset();
    delete doc;
}

} // namespace
