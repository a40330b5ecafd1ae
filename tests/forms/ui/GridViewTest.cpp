// The grid form view of a module form, offscreen, driven by keys and clicks: layout and
// drawing checked on pixels, navigation, editing, the clipboard, undo, the choice list, tips,
// the whole-column value dialog and the total rows.

#include "CalculatorDlg.h"
#include "ColumnValueDlg.h"
#include "FormsFixture.h"
#include "GridChildFrm.h"
#include "KxDocTemplate.h"
#include "ForthView.h"
#include "KxApp.h"
#include "KxDoc.h"
#include "KxLayout.h"
#include "KxViewTipWnd.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// Runs a small four-column ledger form through its real view and document, with the test document
// and view overriding just enough to offer choices and tips, refuse one input and count calls.
// Open builds the document first, then the view on top of it, and shows it before a test sends
// events. Tests find their targets through the screen layout, send keys and clicks as Qt events,
// and then compare the document's rows, the view's state or the pixels of an offscreen picture.
// Document and view are shared by the fixture's helpers, so a second Open inside one test starts
// afresh and discards rows, cursor and undo steps.
const QString kText = QStringLiteral("TEXT");

// 摘要 (text), 借方 and 贷方 (amounts, summed), 比率 (借方 / 贷方, shown on the totals).
class CGridTestDoc : public CKxDoc
{
public:
    // The heading blocks below span heading rows 1 to 2, in line with the two top rows set here;
    // the layout test expects m_nHeadRows to be 2.
    void MakeDefaultDefinition(CFormDefinition& d) override
    {
        d.sName = QStringLiteral("明细账");
        d.nTopNum = 2;
    }
    // In a formula, #c counts columns from 1, so #c2 is the column with index 1. The ratio's text
    // holds one more slash than the separators need: the last one is the division sign between #c2
    // and #c3. The base class is called after the four columns are in place.
    void MakeDefaultColumns(CFormDefinition& d) override
    {
        d.AddColumn(101, 1212, 0, 0, QStringLiteral("摘要/STRING/LEFT/1000"));
        d.AddColumn(102, 1212, 2, 2, QStringLiteral("借方/NUMBER/RIGHT/0010"));
        d.AddColumn(103, 1212, 2, 2, QStringLiteral("贷方/NUMBER/RIGHT/0010"));
        d.AddColumn(100, 1212, 2, 2, QStringLiteral("比率/NUMBER/RIGHT/0022/0/#c2/#c3"));
        CKxDoc::MakeDefaultColumns(d);
    }
    // Kind follows the last two digits of the type: 101 gives 1, while 102, 103 and 100 (remainder
    // 0) give 2. The ratio column is therefore a number column although its type ends in 00.
    int GetColumnKind(const CFormDefinition& d, int position) override
    {
        return d.aColumns[position].nType % 100 == 1 ? 1 : 2;
    }
    // The first number separates header from footer notes and the second is the line within it:
    // these two give one header and one footer line, and the optional third note raises the header
    // to two. variableNote has to be set before the format is loaded.
    void MakeDefaultHeadNotes(CFormDefinition& d) override
    {
        d.AddHeadNote(0, 0, 0, 1, 0, QStringLiteral("主体名"), QStringLiteral("单位：测试"));
        d.AddHeadNote(1, 0, 450, 1, 1, QStringLiteral("制表员"), QString());
        if (variableNote) // a second header line, not overprinted, with a print variable
            d.AddHeadNote(0, 1, 0, 0, 0, QStringLiteral("科目"), QStringLiteral("科目：#cw_code"));
    }
    // Columns and heading rows count from 1 here, each block covering one column over both rows.
    // The backslash inside a block's text starts a new line in the heading.
    void MakeDefaultHeadingBlocks(CFormDefinition& d) override
    {
        d.aBlocks = {CFormItem(1, 1, 1, 2, QStringLiteral("摘要")), CFormItem(2, 1, 2, 2, QStringLiteral("借方\\贷方")),
                     CFormItem(3, 1, 3, 2, QStringLiteral("贷方")), CFormItem(4, 1, 4, 2, QStringLiteral("比率"))};
    }
    // Refuses exactly one text, and only in the first column, so a test can produce a refused cell
    // at will while other input passes unchanged.
    bool ValidateCellInput(int, int column, QString& text, QString&) override
    {
        return !(column == 0 && text == QStringLiteral("错"));
    }
    bool IsReadOnly() override { return readOnly; }
    bool SaveData(int) override { return true; }
    // Counts the rows handed to the summing before the base class does the work, which lets a test
    // tell a cached total from a fresh one.
    int AddRowToTotals(const QStringList& row, QList<double>& sums) override
    {
        ++summedRows;
        return CKxDoc::AddRowToTotals(row, sums);
    }
    // The text goes out both through the reference and as the return value; rows is the number
    // shown in the label, for example 3 in 合计（3笔）.
    QString GetTotalsCountText(QString& text, int rows) override
    {
        text = QStringLiteral("（%1笔）").arg(rows);
        return text;
    }
    // Rows come in from 0 and are shown from 1, so row 1 gives 第2行摘要. The question is counted even
    // when the answer is empty, which means the cell has no tip.
    QString GetCellTip(QString& text, void*, int row, int column, const QString& area) override
    {
        text = area == QLatin1String("TEXT") && column == 0 ? QStringLiteral("第%1行摘要").arg(row + 1) : QString();
        ++tipQuestions;
        return text;
    }
    bool readOnly = false;
    bool variableNote = false;
    int summedRows = 0;
    int tipQuestions = 0;
};

// Offers codes in the 摘要 column.
class CChoiceView : public CForthView
{
public:
    // Only the first column has a list, and mode 2 gets none even there. Each entry is a code, a
    // space and a name; the size is the one used until the user resizes the list.
    bool GetCellChoices(int mode, int&, QSize& size, int, int column, const QString& area) override
    {
        if (area != QLatin1String("TEXT") || column != 0 || mode == 2)
            return false;
        Choices()->addItems({QStringLiteral("101 现金"), QStringLiteral("102 银行存款"), QStringLiteral("201 应付账款")});
        size = QSize(160, 90);
        return true;
    }
    // The note texts as they reach the drawing.
    void PrepareNote(CFormHeadNote& note, KxFormPaint& dc) override
    {
        // Texts pile up over the paints, the ones caused by showing the window included, so a test
        // clears the list before the paint it wants to look at.
        if (!dc.printing)
            drawnNotes << note.sWords;
    }
    QStringList drawnNotes;
};

class GridViewTest : public FormsDbTest
{
protected:
    // The view goes before the document because it was given a plain pointer to it, and both go
    // before the base fixture takes down what they stand on.
    void TearDown() override
    {
        view.reset();
        doc.reset();
        FormsDbTest::TearDown();
    }
    // Can be called several times in one test. It is a void function because the ASSERT macros
    // need one; a failed assertion leaves Open but not the calling test.
    void Open(int rows, int totalRows = 1, QSize size = QSize(760, 560), bool readOnly = false)
    {
        // The old view must be gone before the next line replaces the document it points to.
        view.reset();
        doc = std::make_unique<CGridTestDoc>();
        doc->m_nTemplate = 104;
        doc->m_entry.nForm = 0;
        doc->m_entry.sName = QStringLiteral("明细账");
        doc->m_pDb = Db();
        // Both flags are copied in before LoadFormat, since the note flag is read while the
        // default definition is being built.
        doc->readOnly = readOnly;
        doc->variableNote = variableNote;
        doc->LoadFormat();
        doc->SetPrintVariable(QStringLiteral("#cw_code"), QStringLiteral("1001"), QStringLiteral("科目代码"));
        // Rows and total rows are in place before the view is created, so OnInitialUpdate already
        // finds the final counts.
        doc->ResetRows(rows);
        doc->m_nTotalRows = totalRows;
        view = std::make_unique<CChoiceView>();
        view->SetDocument(doc.get());
        view->resize(size);
        view->OnInitialUpdate();
        view->show();
        // Focus and key events need an exposed, active window; the steps that follow depend on
        // this wait.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        QApplication::setActiveWindow(view.get());
        view->setFocus();
        KxTest::Pump();
        // The layout is recomputed once the window has its real size; coordinates taken before
        // this could belong to another size.
        view->UpdateScrollSizes(true);
    }
    // Writes straight into the document, past validation and undo. The rows must exist already. A
    // short list leaves the remaining cells as they were, and an empty one leaves its whole row
    // alone, so emptying a cell takes an explicit empty string.
    void Fill(const QList<QStringList>& rows)
    {
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                doc->m_rows[r][c] = rows[r][c];
        view->viewport()->update();
    }
    // Rows r0..r(n-1) in the 摘要 column.
    void Numbered(int n)
    {
        for (int r = 0; r < n; ++r)
            doc->m_rows[r][0] = QStringLiteral("r%1").arg(r);
    }
    // A row or column outside the data reads as an empty string, so an expected empty cell does
    // not prove that the row exists; tests that care also check the row count.
    QString Cell(int row, int column) const { return doc->m_rows.value(row).value(column); }
    const CKxFormLayout& L() const { return view->Layout(false); }
    // A point of the viewport inside a cell.
    QPoint At(int row, int column, const QString& area = QStringLiteral("TEXT")) const
    {
        // Three pixels in from the left keeps the point in the cell but close to its start. Only
        // the horizontal scroll is taken off here, so tests use it while the view is at its first
        // row.
        const QRect r = L().CellRect(row, column, area);
        return QPoint(r.left() + 3 - view->horizontalScrollBar()->value(), r.center().y());
    }
    void Click(int row, int column, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, At(row, column));
    }
    // The row-selection strip left of a body row.
    void ClickStrip(int row, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // One pixel right of the left margin lies in front of the first column, where a click
        // picks the row instead of a cell.
        const QRect r = L().CellRect(row, 0, kText);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, QPoint(L().nMarginLeft + 1, r.center().y()));
    }
    // Typed characters, Chinese ones as the input method hands them over.
    void Type(const QString& text)
    {
        // Characters below 128 go through QTest as ordinary key clicks. Others have no key of
        // their own and need the path below.
        for (const QChar ch : text) {
            if (ch.unicode() < 128) {
                QTest::keyClick(view.get(), ch.toLatin1());
                continue;
            }
            // The key code is 0 and the character travels only in the event's text, so the view
            // has to read text() to receive it.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(view.get(), &press);
        }
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(view.get(), key, mods); }
    // Draws synchronously, without waiting for a paint event. A new QImage has uninitialised
    // pixels, so the pixel checks rely on DrawScreen painting the whole background.
    QImage Picture()
    {
        QImage image(view->viewport()->size(), QImage::Format_RGB32);
        QPainter painter(&image);
        view->DrawScreen(painter);
        return image;
    }
    // Resizes until the screen holds `rows` body rows.
    void FitRows(int rows)
    {
        // Grows the view pixel by pixel from a height of 200 and stops at the first one whose page
        // holds the wanted rows. This spares the test from knowing the font-dependent row height;
        // the width stays as it was.
        for (int h = 200; h < 1400 && L().RowsPerPage() != rows; ++h) {
            view->resize(view->width(), h);
            view->UpdateScrollSizes(false);
        }
        ASSERT_EQ(L().RowsPerPage(), rows);
    }
    // Black text and lines count, and so does pure blue: qGray weighs blue at 5 of 32, so 255
    // gives 39. Telling blue from black takes a separate colour test.
    static bool IsDark(QRgb c) { return qGray(c) < 100; }

    // Members are destroyed in reverse order of declaration, so with the document declared first
    // the view goes first here too.
    std::unique_ptr<CGridTestDoc> doc;
    std::unique_ptr<CChoiceView> view;
    // Read by Open, so a test sets it beforehand; setting it later has no effect on the form
    // already open.
    bool variableNote = false;
};

// ===== In its frame ===========================================================================

TEST_P(GridViewTest, AFormOpensInItsGridViewAndTheFrameKeysReachIt)
{
    // The document factory below hands over no database, so the context has to hold one before the
    // form is opened.
    KxContext().SetDatabase(Db());
    CKxDocTemplate docTemplate(307, [] { return new CGridTestDoc; }, CGridChildFrm::Factory<CChoiceView>(), 104, true);
    CFormEntry entry;
    entry.nForm = 0;
    entry.sName = QStringLiteral("明细账");
    CVrkDoc* opened = docTemplate.OpenFormEntry(entry, 0, true);
    ASSERT_TRUE(opened);
    auto* frame = dynamic_cast<CGridChildFrm*>(opened->m_pFrame);
    ASSERT_TRUE(frame);
    auto* grid = dynamic_cast<CChoiceView*>(frame->GetView());
    ASSERT_TRUE(grid);
    EXPECT_EQ(frame->centralWidget(), grid);
    QApplication::setActiveWindow(frame);
    grid->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    // The keys go to the grid right after opening without a click, which also checks that the
    // cursor starts in the first cell.
    QTest::keyClicks(grid, QStringLiteral("ab"));
    auto* gridDoc = dynamic_cast<CKxDoc*>(opened);
    EXPECT_EQ(gridDoc->m_rows.value(0).value(0), QStringLiteral("ab"));
    // Shift+Home marks the text from the caret back to the start of the cell. A mark inside one
    // cell is copied bare, with no tab or line end, and Delete removes just that mark.
    QTest::keyClick(grid, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ab"));
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(gridDoc->m_rows.value(0).value(0), QString());
    EXPECT_TRUE(grid->IsModified());
    KxTest::SaveScreenshot(frame, QStringLiteral("grid_view_in_frame"));
    // Clears the change flag so that closing the document finds nothing left to save.
    grid->SetModified(false);
    opened->CloseDocument();
}

// In the client area of the main window a form opens at its own size: its columns whole and
// its rows shown, without stretching to the area; a form larger than the area gets the area.
TEST_P(GridViewTest, AFormOpensAtItsOwnSizeWithinTheClientArea)
{
    KxContext().SetDatabase(Db());
    QMainWindow main;
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    main.resize(1400, 1000);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // The main window below is local to this test, so the application's earlier one is remembered
    // and put back at the end.
    QWidget* previousMain = KxApp().GetMainWnd();
    KxApp().SetMainWnd(&main);
    CKxDocTemplate docTemplate(307, [] { return new CGridTestDoc; }, CGridChildFrm::Factory<CChoiceView>(), 104, true);
    CFormEntry entry;
    entry.nForm = 0;
    entry.sName = QStringLiteral("明细账");
    // The large window leaves the form room to spare and the small one does not, so the two passes
    // cover both branches below.
    for (const QSize mainSize : {QSize(1400, 1000), QSize(320, 240)}) {
        main.resize(mainSize);
        KxTest::Pump();
        CVrkDoc* opened = docTemplate.OpenFormEntry(entry, 0, true);
        ASSERT_TRUE(opened);
        auto* frame = dynamic_cast<CGridChildFrm*>(opened->m_pFrame);
        ASSERT_TRUE(frame);
        KxTest::Pump();
        // An MDI area wraps its child in a QMdiSubWindow, so the outer size has to be read from
        // the frame's parent.
        auto* sub = qobject_cast<QMdiSubWindow*>(frame->parentWidget());
        ASSERT_TRUE(sub);
        CKxFormView* grid = frame->GetView();
        const QSize natural = grid->sizeHint();
        // The room is the area's viewport, without its own frame, since that is what a subwindow
        // can fill.
        const QSize room = area->viewport()->size();
        if (mainSize.width() > 1000) {
            // The whole grid shows without a horizontal scroll and with no stretch to spare.
            EXPECT_EQ(grid->size(), natural);
            EXPECT_LT(sub->width(), room.width());
            // A scroll bar maximum of 0 means there is nothing to scroll to, so the columns fit
            // the width.
            EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
            KxTest::SaveScreenshot(&main, QStringLiteral("grid_view_own_size"));
        } else {
            EXPECT_EQ(sub->size(), room);
        }
        // Closed within the loop so the next pass opens the form anew at the new main size instead
        // of meeting the existing window.
        opened->CloseDocument();
        KxTest::Pump();
    }
    // Must happen before the local main window is destroyed, or the application would keep a
    // pointer to it.
    KxApp().SetMainWnd(previousMain);
}

// ===== Layout and drawing ======================================================================

TEST_P(GridViewTest, TheFormIsLaidOutInItsBandsAndColumnWidthsOfZeroShowAsFourteen)
{
    Open(3);
    EXPECT_EQ(view->m_nHeadRows, 2);
    EXPECT_EQ(view->m_nFootRows, 1);
    EXPECT_EQ(view->m_nHeadLines, 1);
    EXPECT_EQ(view->m_nFootLines, 1);
    EXPECT_EQ(view->m_footCells.value(0).value(0).nStart, 500);
    EXPECT_EQ(view->m_footCells.value(0).value(0).nWidth, 4);
    // The first title line starts below a top margin of 10 pixels plus one spacing.
    EXPECT_EQ(L().RowY(0, QStringLiteral("TOPIC")), 10 + L().nSpacing);
    // The stretch of a window wider than the grid goes to the columns; the last ends at the
    // client width less the right margin.
    EXPECT_EQ(L().columnX.last(), view->viewport()->width() - 10);

    // Zero and negative widths both become 14 when synchronised, while 8 and 12 pass unchanged.
    // The settings receive the same corrected values; only their first four entries are compared,
    // so a longer list would not matter.
    view->m_widths = {0, -3, 8, 12};
    view->SyncColumnWidths();
    EXPECT_EQ(view->m_widths, QList<int>({14, 14, 8, 12}));
    EXPECT_EQ(view->m_settings.ColumnWidths.mid(0, 4), QList<int>({14, 14, 8, 12}));
    KxTest::SaveScreenshot(view.get(), QStringLiteral("grid_view_layout"));
}

// A note that is not overprinted is still drawn: its line is kept free of the heading, and the
// screen shows its print variables filled in, leaving the form's own texts as they were.
TEST_P(GridViewTest, EveryNoteHasItsLineAndTheScreenShowsItsVariables)
{
    // Has to come before Open, which passes the flag on to the document before the format is
    // loaded.
    variableNote = true;
    Open(3);
    EXPECT_EQ(view->m_nHeadLines, 2);
    // Two note lines need at least two line pitches between the top of the header and the column
    // heading; with less, the second note would run into the heading.
    EXPECT_GE(L().FormHeadTop() - L().HeadTop(), 2 * L().Pitch(KxRegionHead));
    // Showing the window has already collected texts, so they are dropped to be sure the match
    // comes from the paint below.
    view->drawnNotes.clear();
    Picture();
    EXPECT_TRUE(view->drawnNotes.contains(QStringLiteral("科目：1001"))) << view->drawnNotes.join(u'|').toStdString();
    // The definition must keep the placeholder: filling it in there would freeze 1001 into the
    // form and a later change of the variable would no longer show.
    EXPECT_EQ(view->m_def.aNotes.last().sWords, QStringLiteral("科目：#cw_code"));
    KxTest::SaveScreenshot(view.get(), QStringLiteral("grid_view_note_lines"));
}

TEST_P(GridViewTest, APageWithoutRoomForARowDrawsNothingAndIgnoresKeysAndClicks)
{
    // A height of 150 leaves nothing for the body after titles, notes, heading and totals, which
    // the next assertion confirms before the test relies on it.
    Open(3, 1, QSize(500, 150));
    ASSERT_EQ(L().RowsPerPage(), 0);
    const QImage image = Picture();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += IsDark(image.pixel(x, y));
    // No dark pixel at all means that title, notes and heading are left out as well, not only the
    // body.
    EXPECT_EQ(dark, 0);
    Type(QStringLiteral("12"));
    Key(Qt::Key_Down);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(Cell(0, 0), QString());
    EXPECT_EQ(view->m_cur.nRow, 0);
    // The Down key must not add a row either, since the user could not see it.
    EXPECT_EQ(doc->m_rows.size(), 3);
}

TEST_P(GridViewTest, PixelsShowRowLinesMergedBlocksHeadingLinesAndRefusedCells)
{
    Open(3);
    view->m_merged = {{0, 1, 1, 2}};
    const QImage image = Picture();
    const int n = L().RowsPerPage();
    // The document has three rows, so a page of more than five is needed for there to be empty
    // lines below them to check.
    ASSERT_GT(n, 5);
    // Twenty pixels into the column keeps the sample away from the vertical lines, which would be
    // dark whatever the row line does.
    const int midX0 = L().ColumnX(0, kText) + 20;
    // A row line below the last real row, and the page's last one.
    EXPECT_TRUE(IsDark(image.pixel(midX0, L().RowLineY(4, kText))));
    EXPECT_TRUE(IsDark(image.pixel(midX0, L().RowLineY(n, kText))));
    // Inside the merged block (columns 0-1, rows 1-2) no inner line; outside it the line is there.
    const int innerX = L().ColumnLineX(1, kText);
    EXPECT_FALSE(IsDark(image.pixel(innerX, (L().RowLineY(1, kText) + L().RowLineY(2, kText)) / 2)));
    EXPECT_TRUE(IsDark(image.pixel(innerX, (L().RowLineY(0, kText) + L().RowLineY(1, kText)) / 2)));
    EXPECT_FALSE(IsDark(image.pixel(midX0, L().RowLineY(2, kText))));
    EXPECT_TRUE(IsDark(image.pixel(L().ColumnX(2, kText) + 20, L().RowLineY(2, kText))));

    // "借方\贷方" in its two-row heading block: two lines of text with a blank row between.
    auto textRows = [&](const QImage& picture, int column) {
        // The two-pixel inset on all sides keeps the block's own border out of the scan; otherwise
        // each picture row would count as text.
        const int left = L().ColumnLineX(column, kText) + 2;
        const int right = L().ColumnLineX(column + 1, kText) - 2;
        const int top = L().RowLineY(0, QStringLiteral("FORMHEAD")) + 2;
        const int bottom = L().RowLineY(2, QStringLiteral("FORMHEAD")) - 2;
        QList<bool> rows;
        for (int y = top; y < bottom; ++y) {
            bool any = false;
            for (int x = left; x < right && !any; ++x)
                any = IsDark(picture.pixel(x, y));
            rows << any;
        }
        // A run starts at a dark row whose predecessor is light, so light, dark, dark, light, dark
        // counts as 2. The count is therefore the number of text lines, whatever the font's
        // height.
        int runs = 0;
        for (int i = 0; i < rows.size(); ++i)
            runs += rows[i] && (i == 0 || !rows[i - 1]);
        return runs;
    };
    // The split heading gives two runs. The neighbouring one-line heading gives 1, which shows
    // that the count does not come from the shape of the characters.
    EXPECT_EQ(textRows(image, 1), 2);
    EXPECT_EQ(textRows(image, 2), 1);
    // Two backslashes stand for one and break nothing.
    view->m_def.aBlocks[1].sFormula = QStringLiteral("借方\\\\贷方");
    EXPECT_EQ(textRows(Picture(), 1), 1);
    // Restores the split heading, so that the later pictures use the form's own text again.
    view->m_def.aBlocks[1].sFormula = QStringLiteral("借方\\贷方");

    // A refused input shows in blue once the cell is left.
    Click(0, 0);
    // This is the one text the test document refuses in the first column.
    Type(QStringLiteral("错"));
    Key(Qt::Key_Tab);
    // The row's flags are a string with one character a column; '1' at position 0 marks the
    // refused cell and is set once Tab has left it.
    EXPECT_EQ(doc->m_rowFlags[0].at(0), QLatin1Char('1'));
    const QImage after = Picture();
    const QRect cell = L().CellRect(0, 0, kText);
    int blue = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QColor c(after.pixel(x, y));
            // Asks for strong blue with weak red and green, so black text, grey lines and white
            // ground do not count. The low threshold of more than 3 pixels allows for thin,
            // smoothed strokes.
            blue += c.blue() > 150 && c.red() < 100 && c.green() < 100;
        }
    EXPECT_GT(blue, 3);
    KxTest::SaveScreenshot(view.get(), QStringLiteral("grid_view_merged_refused"));
}

TEST_P(GridViewTest, APrinterPageInOverprintModeHasNoGrid)
{
    Open(30, 2);
    Numbered(30);
    // An image serves as the paper, so the page can be inspected pixel by pixel without a printer.
    QImage paper(800, 1130, QImage::Format_RGB32);
    // The print layout is separate from the screen's and must be prepared for this device before
    // Layout(true) is read.
    ASSERT_TRUE(view->PreparePrintLayout(&paper));
    const CKxFormLayout& P = view->Layout(true);
    EXPECT_EQ(P.columnX.last(), P.nPageWidth - P.nMarginRight);
    auto draw = [&](bool overprint) {
        // Both calls draw on the same image, so the paper is cleared first; without it the grid of
        // the first page would still be there in the overprint check.
        paper.fill(Qt::white);
        view->m_bOverprint = overprint ? 1 : 0;
        QPainter painter(&paper);
        view->DrawPage(painter, 1);
        painter.end();
        // Switched off again after each page so that the mode does not carry over into later
        // drawing.
        view->m_bOverprint = 0;
        int dark = 0;
        // Samples along the bottom line of the body, where text cannot be mistaken for the line.
        const int y = P.RowLineY(P.RowsPerPage(), kText);
        for (int x = P.GridLeft(); x < P.GridRight(); ++x)
            dark += IsDark(paper.pixel(x, y));
        return dark;
    };
    // More than half the width must be dark, a margin for small gaps in the line.
    EXPECT_GT(draw(false), (P.GridRight() - P.GridLeft()) / 2);
    paper.save(QDir::temp().filePath(QStringLiteral("grid_view_page.png")));
    EXPECT_EQ(draw(true), 0);
    // The texts are still there.
    int dark = 0;
    // The paper still holds the overprint page, drawn last, so these dark pixels are the text r0
    // printed without a grid. The order of the two draws above matters for this.
    const QRect cell = P.CellRect(0, 0, kText);
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            dark += IsDark(paper.pixel(x, y));
    EXPECT_GT(dark, 0);
}

// ===== Navigation ==============================================================================

TEST_P(GridViewTest, TheRowStripSelectsRowsAndABlockFollowsShiftClicks)
{
    Open(12);
    ClickStrip(5);
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    ASSERT_TRUE(view->GetSelectedBlock(c1, r1, c2, r2));
    // Results are compared as first column, first row, last column, last row. A strip click takes
    // the full width, columns 0 to 3, of the one row.
    EXPECT_EQ(QList<int>({c1, r1, c2, r2}), QList<int>({0, 5, 3, 5}));
    EXPECT_EQ(view->m_cur.nRow, 5);
    EXPECT_EQ(view->m_cur.nColumn, 0);
    // Shift keeps the first clicked row as the fixed end, so the block grows from row 5 to row 9.
    ClickStrip(9, Qt::ShiftModifier);
    ASSERT_TRUE(view->GetSelectedBlock(c1, r1, c2, r2));
    EXPECT_EQ(QList<int>({c1, r1, c2, r2}), QList<int>({0, 5, 3, 9}));
    KxTest::SaveScreenshot(view.get(), QStringLiteral("grid_view_strip_selection"));

    Click(1, 1);
    Click(3, 2, Qt::ShiftModifier);
    ASSERT_TRUE(view->GetSelectedBlock(c1, r1, c2, r2));
    // The clicks name the row first, the block the column first: row 1, column 1 to row 3, column
    // 2 reads as 1, 1, 2, 3.
    EXPECT_EQ(QList<int>({c1, r1, c2, r2}), QList<int>({1, 1, 2, 3}));
    // A click without Shift drops the block even when it lands inside it.
    Click(2, 2);
    EXPECT_FALSE(view->GetSelectedBlock(c1, r1, c2, r2));
}

TEST_P(GridViewTest, BordersAreDraggedForWidthsAndLineSpacing)
{
    Open(6);
    const int c = L().charWidth[KxRegionText];
    const int y = L().CellRect(1, 0, kText).center().y();
    auto drag = [&](int fromX, int fromY, int toX, int toY) {
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(fromX, fromY));
        // The move is built by hand so that it carries the held left button, which tells a drag
        // from mere hovering.
        QMouseEvent move(QEvent::MouseMove, QPointF(toX, toY), view->viewport()->mapToGlobal(QPointF(toX, toY)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(toX, toY));
    };
    const int border = L().ColumnLineX(1, kText);
    int row = 0, column = 0;
    ASSERT_EQ(view->HitTest(border, y, row, column), QStringLiteral("TEXTH"));
    EXPECT_EQ(column, 1);
    const int before = view->m_widths[0];
    // Moving three and a half characters adds only the 3 whole ones: with a character 8 pixels
    // wide, 28 pixels make 3.
    drag(border, y, border + c * 7 / 2, y);
    EXPECT_EQ(view->m_widths[0], before + 3);
    // The border has moved, so its position is read again. Dragging far past the column's left
    // edge ends at width 0 and not below.
    drag(L().ColumnLineX(1, kText), y, 0, y);
    EXPECT_EQ(view->m_widths[0], 0);

    // Line spacing: shortening below 3 pixels stops at 15 tenths of a millimetre.
    const int line = L().RowLineY(2, kText);
    const int x = L().CellRect(2, 1, kText).center().x();
    ASSERT_EQ(view->HitTest(x, line, row, column), QStringLiteral("TEXTV"));
    drag(x, line, x, line + 5);
    EXPECT_EQ(view->m_settings.PageRow, 50);
    // The first drag changed the row height and so moved this line; the old coordinate would miss
    // it.
    drag(x, L().RowLineY(2, kText), x, L().RowLineY(2, kText) - 30);
    EXPECT_EQ(view->m_settings.PageRow, 15);
}

TEST_P(GridViewTest, TheCaretStepsOverWholeCharactersAndOnToTheNextCell)
{
    Open(3);
    Fill({{QStringLiteral("ab中")}});
    Click(0, 0);
    Key(Qt::Key_Home);
    QList<int> carets{view->m_cur.nCaret};
    for (int i = 0; i < 3; ++i) {
        Key(Qt::Key_Right);
        carets << view->m_cur.nCaret;
    }
    // Caret positions count a Chinese character as two, so one step over 中 goes from 2 to 4 and
    // never rests at 3.
    EXPECT_EQ(carets, QList<int>({0, 1, 2, 4}));
    // At the end of the text one more step leaves the cell and starts at position 0 of the next
    // column.
    Key(Qt::Key_Right);
    EXPECT_EQ(view->m_cur.nColumn, 1);
    EXPECT_EQ(view->m_cur.nCaret, 0);
    // Backspace after the Chinese character removes it whole.
    Click(0, 0);
    Key(Qt::Key_End);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("ab"));
}

TEST_P(GridViewTest, ScrollingKeepsTheCurrentRowThirdFromTheBottomAndTheWheelMovesOneRow)
{
    Open(100);
    FitRows(20);
    Click(5, 0);
    // Placing the caret alone is followed by an explicit scroll, and the result of that scroll is
    // what is checked.
    view->PlaceCaret(60, 0, 0, kText, -1, -1, true);
    view->ScrollToCurrentCell();
    // With 20 rows on the page the third from the bottom is the 18th. Row 60 stands there when the
    // first visible row is 60 - 17 = 43.
    EXPECT_EQ(view->GetScrollY(), 43);
    EXPECT_EQ(60 - view->GetScrollY() + 1, 18);
    // Only the sign of the wheel delta counts: -1 and -360 both move one row down, 120 and 720
    // both one row up. From 43 the position runs 44, 45, 46, 45, 44, well away from either end.
    for (int delta : {-120, -360, -1, 120, 720}) {
        const int before = view->GetScrollY();
        QWheelEvent wheel(QPointF(50, 50), view->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &wheel);
        EXPECT_EQ(view->GetScrollY(), before + (delta <= 0 ? 1 : -1)) << delta;
    }
    // The vertical range ends where the last page begins.
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 80);
}

TEST_P(GridViewTest, ARowIsAddedOnlyUnderAFilledLastRow)
{
    // An amount of 0 or 0.00 counts as empty, so a row holding nothing else is not filled; any
    // text or a nonzero amount is enough.
    const struct
    {
        const char* text;
        const char* amount;
        bool adds;
    } cases[] = {{"", "", false}, {"", "0", false}, {"", "0.00", false}, {"", "5", true}, {"x", "", true}};
    for (const auto& c : cases) {
        // A fresh document for each half of each case, since a row added before would change the
        // count and the last row.
        Open(3);
        Fill({{}, {}, {QString::fromUtf8(c.text), QString::fromUtf8(c.amount)}});
        Click(2, 0);
        Key(Qt::Key_Down);
        EXPECT_EQ(doc->m_rows.size(), c.adds ? 4 : 3) << "down, " << c.text << "/" << c.amount;
        // The view keeps its own count of body rows, which has to follow the document's at once or
        // drawing and scrolling would use the old one.
        EXPECT_EQ(view->m_nBodyRows, int(doc->m_rows.size()));
        // Pointing under the last row does the same.
        Open(3);
        Fill({{}, {}, {QString::fromUtf8(c.text), QString::fromUtf8(c.amount)}});
        // Row 3 does not exist yet; the layout still gives the place of the empty line below the
        // last row. The move below carries no button, so hovering is enough.
        const QPoint under = At(3, 1);
        QMouseEvent move(QEvent::MouseMove, under, view->viewport()->mapToGlobal(QPointF(under)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        EXPECT_EQ(doc->m_rows.size(), c.adds ? 4 : 3) << "mouse, " << c.text << "/" << c.amount;
    }
}

// ===== Editing =================================================================================

TEST_P(GridViewTest, TypingFollowsTheColumnRulesAndUndoRedoStepsBack)
{
    Open(3);
    Click(0, 1);
    Type(QStringLiteral("12"));
    // In a number column the Chinese full stop is taken as a decimal point and the letter is
    // dropped, so 12 becomes 12.5. The text column further down keeps the same full stop as typed.
    Type(QStringLiteral("。5x"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("12.5"));
    Click(1, 0);
    Type(QStringLiteral("中。"));
    EXPECT_EQ(Cell(1, 0), QStringLiteral("中。"));

    Click(2, 1);
    Type(QStringLiteral("12"));
    // Each typed character is an undo step of its own: two steps back empty the cell, and one
    // forward brings back only the 1.
    Key(Qt::Key_Z, Qt::ControlModifier);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Cell(2, 1), QString());
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Cell(2, 1), QStringLiteral("1"));
    EXPECT_TRUE(view->IsModified());

    // A change of a row deleted since is dropped and changes nothing.
    Open(10);
    Numbered(10);
    Click(8, 0);
    Key(Qt::Key_End);
    Type(QStringLiteral("z"));
    // Rows 3 to 9 are deleted, among them the edited row 8, which leaves 3 of the 10 rows.
    ClickStrip(3);
    ClickStrip(9, Qt::ShiftModifier);
    Key(Qt::Key_Delete);
    ASSERT_EQ(doc->m_rows.size(), 3);
    const QList<QStringList> rows = doc->m_rows;
    // The recorded change names a row that is gone. Undo uses it up without touching the rest, and
    // the deletion itself does not come back either.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc->m_rows, rows);
    EXPECT_TRUE(view->UndoList().isEmpty());
}

TEST_P(GridViewTest, BlocksAreCopiedAsTabSeparatedLinesAndRowsArePastedAsNewRows)
{
    Open(10);
    Numbered(10);
    for (int r = 0; r < 10; ++r)
        doc->m_rows[r][1] = QString::number(r + 1);
    Click(1, 0);
    Click(2, 2, Qt::ShiftModifier);
    Key(Qt::Key_C, Qt::ControlModifier);
    // A tab follows each cell, the last one of a line included, and each row ends in a line feed.
    // The third column is empty, hence the two tabs with nothing between them and the line end.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("r1\t2\t\nr2\t3\t\n"));

    // Windows line ends and the closing tab must not leave stray characters or extra rows: this is
    // three lines of three values.
    QApplication::clipboard()->setText(QStringLiteral("x\t1\t2\t\r\ny\t3\t4\t\r\nz\t5\t6\t\r\n"));
    Click(4, 0);
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(doc->m_rows.size(), 13);
    EXPECT_EQ(view->m_nBodyRows, 13);
    // The new rows go in before the current one, so the old row 4 is found at 7, three further
    // down, and the cursor moves along with it.
    EXPECT_EQ(QStringList({Cell(4, 0), Cell(5, 0), Cell(6, 0), Cell(7, 0)}),
              QStringList({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"), QStringLiteral("r4")}));
    EXPECT_EQ(Cell(5, 2), QStringLiteral("4"));
    EXPECT_EQ(view->m_cur.nRow, 7);

    // A part row lands on the cells from the current one, within the form.
    QApplication::clipboard()->setText(QStringLiteral("7\t8\t9\n"));
    // Starting in column 1, three values reach exactly to the last column, index 3. Existing cells
    // are overwritten and no row is added.
    Click(12, 1);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(QStringList({Cell(12, 1), Cell(12, 2), Cell(12, 3)}),
              QStringList({QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")}));
    EXPECT_EQ(doc->m_rows.size(), 13);

    // One value with a block: nothing but Ctrl+B fills the block.
    QApplication::clipboard()->setText(QStringLiteral("55"));
    Click(0, 1);
    Click(1, 2, Qt::ShiftModifier);
    // An ordinary paste of a single value does nothing while a block is marked, which protects the
    // block from being overwritten by accident.
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("1"));
    Key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(QStringList({Cell(0, 1), Cell(0, 2), Cell(1, 1), Cell(1, 2)}), QStringList(4, QStringLiteral("55")));
}

TEST_P(GridViewTest, WholeRowsAreDeletedAndEmptyRowsInserted)
{
    Open(10);
    Numbered(10);
    ClickStrip(3);
    ClickStrip(5, Qt::ShiftModifier);
    Key(Qt::Key_Delete);
    // Three of ten rows go; the cursor then stands at 3, the place of the first deleted row, now
    // held by r6.
    ASSERT_EQ(doc->m_rows.size(), 7);
    EXPECT_EQ(view->m_nBodyRows, 7);
    QStringList firsts;
    for (int r = 0; r < 7; ++r)
        firsts << Cell(r, 0);
    EXPECT_EQ(firsts.join(QLatin1Char(',')), QStringLiteral("r0,r1,r2,r6,r7,r8,r9"));
    EXPECT_EQ(view->m_cur.nRow, 3);

    // A block that is not whole rows only empties its cells.
    Click(0, 0);
    Click(1, 0, Qt::ShiftModifier);
    Key(Qt::Key_Delete);
    EXPECT_EQ(doc->m_rows.size(), 7);
    EXPECT_EQ(Cell(0, 0), QString());
    EXPECT_EQ(Cell(2, 0), QStringLiteral("r2"));

    Click(2, 0);
    // Shift+Enter inserts above the current row: the cursor keeps index 2, now the empty row, and
    // r2 moves to 3.
    Key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(doc->m_rows.size(), 8);
    EXPECT_EQ(Cell(2, 0), QString());
    EXPECT_EQ(Cell(3, 0), QStringLiteral("r2"));
    EXPECT_EQ(view->m_cur.nRow, 2);
    // Ctrl+Enter inserts below: the empty row appears at 3, the cursor moves onto it, and r2 is
    // pushed on to 4.
    Key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(doc->m_rows.size(), 9);
    EXPECT_EQ(view->m_cur.nRow, 3);
    EXPECT_EQ(Cell(3, 0), QString());
    EXPECT_EQ(Cell(4, 0), QStringLiteral("r2"));
}

// ===== Choice list, tips, commands =============================================================

TEST_P(GridViewTest, TheChoiceListOpensWhereItFitsAndWritesOnlyTheCode)
{
    Open(40);
    Click(1, 0);
    Key(Qt::Key_F2);
    ASSERT_TRUE(view->IsChoiceListVisible());
    const QRect cell = L().CellRect(1, 0, kText);
    EXPECT_GE(view->Choices()->geometry().top(), cell.bottom());
    KxTest::SaveScreenshot(view.get(), QStringLiteral("grid_view_choice_list"));
    // The keys still go to the view, which steers the list. The list opens on its first entry, so
    // one step down picks 102, and only the part before the space is written.
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    EXPECT_FALSE(view->IsChoiceListVisible());
    EXPECT_EQ(Cell(1, 0), QStringLiteral("102"));

    // Escape changes nothing.
    Click(2, 0);
    Key(Qt::Key_F2);
    ASSERT_TRUE(view->IsChoiceListVisible());
    Key(Qt::Key_Down);
    Key(Qt::Key_Escape);
    EXPECT_FALSE(view->IsChoiceListVisible());
    EXPECT_EQ(Cell(2, 0), QString());

    // Near the bottom it opens above the cell; a column without choices shows nothing.
    const int last = L().RowsPerPage() - 1;
    Click(last, 0);
    Key(Qt::Key_F2);
    ASSERT_TRUE(view->IsChoiceListVisible());
    EXPECT_LE(view->Choices()->geometry().bottom(), L().CellRect(last, 0, kText).top());
    Key(Qt::Key_Escape);
    Click(1, 1);
    Key(Qt::Key_F2);
    EXPECT_FALSE(view->IsChoiceListVisible());

    // A size the user gave the list is kept for the column; a list too wide for the room right
    // of the cell is moved left to the client edge and cut to the client area.
    Click(1, 0);
    Key(Qt::Key_F2);
    ASSERT_TRUE(view->IsChoiceListVisible());
    // Larger than the offered 160 by 90 in both directions, so a remembered size can be told from
    // the default when the list opens again.
    view->Choices()->resize(200, 120);
    Key(Qt::Key_Escape);
    // Narrower than the remembered width of 200, so the list can neither stay at the cell nor keep
    // its full width.
    view->resize(180, view->height());
    view->UpdateScrollSizes(true);
    Click(1, 0);
    Key(Qt::Key_F2);
    ASSERT_TRUE(view->IsChoiceListVisible());
    EXPECT_EQ(view->Choices()->height(), 120);
    // QRect::right() is the last pixel inside, one less than the width, so this means flush with
    // the client edge.
    EXPECT_EQ(view->Choices()->geometry().right(), view->viewport()->width() - 1);
    EXPECT_LE(view->Choices()->width(), view->viewport()->width());
}

TEST_P(GridViewTest, TipsRunOnlyInTheirModeAndAskOnceACell)
{
    Open(5);
    // Mode 2 runs the timer only while the count is below 10: at 10 it stands still, at 9 it runs.
    // Mode 0 stops it whatever the count.
    doc->m_nTipMode = 2;
    doc->m_nTipCount = 10;
    view->Tip()->UpdateTimer();
    EXPECT_FALSE(view->Tip()->IsTimerRunning());
    doc->m_nTipCount = 9;
    view->Tip()->UpdateTimer();
    EXPECT_TRUE(view->Tip()->IsTimerRunning());
    doc->m_nTipMode = 0;
    view->Tip()->UpdateTimer();
    EXPECT_FALSE(view->Tip()->IsTimerRunning());

    // The mode stays 0 from here on, so the timer does not run and each OnTimer call below is the
    // test's own.
    const QPoint p = At(1, 0);
    QMouseEvent move(QEvent::MouseMove, p, view->viewport()->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    EXPECT_EQ(view->Tip()->m_strHoveredArea, kText);
    EXPECT_EQ(view->Tip()->m_nHoveredRow, 1);
    view->Tip()->OnTimer();
    EXPECT_TRUE(view->Tip()->isVisible());
    EXPECT_EQ(view->Tip()->m_strText, QStringLiteral("第2行摘要"));
    // A second tick over the same cell must reuse the answer; asking the document at each tick
    // would repeat its work while the mouse rests.
    const int asked = doc->tipQuestions;
    view->Tip()->OnTimer();
    EXPECT_EQ(doc->tipQuestions, asked);
    // A cell without a tip hides the window.
    const QPoint q = At(1, 1);
    QMouseEvent other(QEvent::MouseMove, q, view->viewport()->mapToGlobal(QPointF(q)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &other);
    view->Tip()->OnTimer();
    EXPECT_FALSE(view->Tip()->isVisible());

    // Near the view's right and bottom edges the tip opens left of and above the mouse.
    const QRect last = L().CellRect(L().RowsPerPage() - 1, 3, kText);
    // The row and column name a cell that has a tip, while the point is taken at the far corner of
    // the page; this gives a tip just where it has no room to the right or below.
    view->Tip()->m_strText.clear();
    view->Tip()->SetHovered(L().RowsPerPage() - 1, 0, kText, QPoint(last.right() - 2, view->viewport()->height() - 3));
    view->Tip()->OnTimer();
    ASSERT_TRUE(view->Tip()->isVisible());
    const QPoint global = view->viewport()->mapToGlobal(QPoint(last.right() - 2, view->viewport()->height() - 3));
    EXPECT_LT(view->Tip()->geometry().right(), global.x());
    EXPECT_LT(view->Tip()->geometry().bottom(), global.y());

    // Three lines: the longest line plus four character widths, 3h + 2h high.
    view->Tip()->m_strText = QStringLiteral("ab\nabcd\nabc");
    const QFontMetrics fm(view->Tip()->font());
    const int h = fm.height();
    const int c = fm.horizontalAdvance(QStringLiteral("abc")) / 3;
    EXPECT_EQ(view->Tip()->ComputeSize(), QSize(fm.horizontalAdvance(QStringLiteral("abcd")) + 4 * c, 3 * h + 2 * h));
}

TEST_P(GridViewTest, RefreshIsOfferedOnlyOnReadOnlyFormsAndNumbersFollowThePlainFlag)
{
    Open(3);
    EXPECT_FALSE(view->IsCommandEnabled(43028));
    EXPECT_TRUE(view->IsCommandEnabled(43534));
    Fill({{QString(), QStringLiteral("1234.5"), QStringLiteral("abc")}});
    // Two decimals and grouping come from the number column's format; a text that is no number is
    // shown as it stands.
    EXPECT_EQ(view->FormatCellText(0, 1), QStringLiteral("1,234.50"));
    EXPECT_EQ(view->FormatCellText(0, 2), QStringLiteral("abc"));
    view->m_bPlainNumbers = 1;
    // The plain flag drops the grouping only and keeps the two decimals.
    EXPECT_EQ(view->FormatCellText(0, 1), QStringLiteral("1234.50"));

    Open(3, 1, QSize(760, 560), true);
    EXPECT_TRUE(view->IsCommandEnabled(43028));
    EXPECT_FALSE(view->IsCommandEnabled(43534));
    EXPECT_FALSE(view->m_bEditable);
    // The handler itself refuses on a read-only form: no dialog opens.
    CScriptedPrompt prompt;
    // Called directly, past the enabled check above, to show that the handler guards itself as
    // well.
    view->OnWholeColumnValue();
    // Lets pending events run, so a dialog about to open would be there for the next check.
    KxTest::Pump();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    Type(QStringLiteral("9"));
    EXPECT_EQ(Cell(0, 0), QString());
}

TEST_P(GridViewTest, AReadOnlyFormOffersNoEditingInItsMenuAndRefreshStartsAtTheFirstCell)
{
    // Captures by reference, so after the second Open it asks the new view. Command numbers are
    // read from the action data, and separators are passed over.
    auto items = [&]() {
        QMenu menu;
        view->FillContextMenu(&menu);
        QList<int> ids;
        for (QAction* action : menu.actions())
            if (!action->isSeparator())
                ids << action->data().toInt();
        return ids;
    };
    Open(3);
    const QList<int> editable = items();
    for (int id : {57635, 57637, 43401, 43402, 43403, 43404, 57641, 43534})
        EXPECT_TRUE(editable.contains(id)) << id;
    Open(3, 1, QSize(760, 560), true);
    const QList<int> readOnly = items();
    // The editing commands are missing from the menu altogether, not merely greyed out.
    for (int id : {57635, 57637, 43401, 43402, 43403, 43404, 57641, 43534})
        EXPECT_FALSE(readOnly.contains(id)) << id;
    EXPECT_TRUE(readOnly.contains(57634));
    EXPECT_TRUE(readOnly.contains(43028));

    // The cursor is first moved away from the first cell, or the return to it could not be seen.
    Click(2, 1);
    ASSERT_EQ(view->m_cur.nRow, 2);
    Key(Qt::Key_F5);
    EXPECT_EQ(view->m_cur.nRow, 0);
    EXPECT_EQ(view->m_cur.nColumn, 0);
}

TEST_P(GridViewTest, TheCalculatorStartsFromTheBlockAndWritesOnlyIntoANumberCell)
{
    Open(4);
    Fill({{QStringLiteral("a"), QStringLiteral("1.5")}, {QStringLiteral("b"), QStringLiteral("0")},
          {QStringLiteral("c"), QStringLiteral("2")}, {QStringLiteral("d"), QStringLiteral("-1")}});
    // The second click makes row 3 the current cell and the end of the block; the result is
    // written there.
    Click(0, 1);
    Click(3, 1, Qt::ShiftModifier);
    QString expression;
    int writable = -1;
    // The dialog is modal and holds up the key call until it closes, so its handler has to be set
    // before the key is sent.
    KxTest::WhenModalShown([&](QWidget* modal) {
        auto* dlg = qobject_cast<CCalculatorDlg*>(modal);
        ASSERT_NE(dlg, nullptr);
        expression = dlg->m_strExpression;
        writable = dlg->m_bWritable;
        KxTest::ClickControl(dlg, IDOK);
    });
    Key(Qt::Key_F12);
    // Zero cells are left out and a negative number brings its own sign, so 1.5, 0, 2 and -1
    // become 1.5+2-1. Confirming writes 2.5 over the -1.
    EXPECT_EQ(expression, QStringLiteral("1.5+2-1"));
    EXPECT_EQ(writable, 1);
    EXPECT_EQ(Cell(3, 1), QStringLiteral("2.5"));
    // The change can be undone.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Cell(3, 1), QStringLiteral("-1"));

    // A text cell: the calculator opens without the right to write.
    Click(1, 0);
    KxTest::WhenModalShown([&](QWidget* modal) {
        auto* dlg = qobject_cast<CCalculatorDlg*>(modal);
        ASSERT_NE(dlg, nullptr);
        writable = dlg->m_bWritable;
        dlg->reject();
    });
    Key(Qt::Key_F12);
    EXPECT_EQ(writable, 0);
    EXPECT_EQ(Cell(1, 0), QStringLiteral("b"));
}

// ===== Whole-column value ======================================================================

TEST_P(GridViewTest, TheWholeColumnValueComputesEveryRowBeforeWriting)
{
    Open(4);
    // The third column is both source and target. It holds a number, a text that is none, an empty
    // row and another number.
    Fill({{QStringLiteral("a"), QString(), QStringLiteral("1.5")},
          {QStringLiteral("b"), QString(), QStringLiteral("abc")},
          {},
          {QStringLiteral("d"), QString(), QStringLiteral("3")}});
    Click(0, 2);
    KxTest::WhenModalShown([](QWidget* modal) {
        auto* combo = KxFindControl(modal, 1042) ? qobject_cast<QComboBox*>(KxFindControl(modal, 1042)) : nullptr;
        ASSERT_NE(combo, nullptr);
        // The dialog opens on the column of the current cell, counted from 1, so index 2 shows as
        // #c3.
        EXPECT_EQ(combo->currentText(), QStringLiteral("#c3"));
        // The capital C shows that variables are accepted in either case.
        qobject_cast<QLineEdit*>(KxFindControl(modal, 1043))->setText(QStringLiteral("#C3*2"));
        KxTest::SaveScreenshot(modal, QStringLiteral("grid_view_column_value"));
        KxTest::ClickControl(modal, IDOK);
    });
    view->OnCommand(43534);
    // 1.5 doubles to 3, the text counts as 0, the empty row stays empty and 3 becomes 6.
    EXPECT_EQ(QStringList({Cell(0, 2), Cell(1, 2), Cell(2, 2), Cell(3, 2)}),
              QStringList({QStringLiteral("3"), QStringLiteral("0"), QString(), QStringLiteral("6")}));

    // Errors: a bad variable changes no row; rounding follows the column's decimals.
    CColumnValueDlg dlg(view.get());
    QStringList results;
    QString error;
    // In turn: a column before the first, letters after the number, a column after the fourth, and
    // an unfinished expression.
    for (const char* bad : {"#c0", "#c3x", "#c5", "#c1+"}) {
        EXPECT_FALSE(dlg.ComputeColumn(QString::fromUtf8(bad), 2, results, error)) << bad;
        EXPECT_EQ(error, QStringLiteral("公式错误！"));
    }
    // As a binary number 1.005 lies slightly below its decimal value, so naive rounding would give
    // 1.00; the column's two decimals must yield 1.01.
    doc->m_rows[0][1] = QStringLiteral("1.005");
    ASSERT_TRUE(dlg.ComputeColumn(QStringLiteral("#c2"), 1, results, error));
    EXPECT_EQ(results.value(0), QStringLiteral("1.01"));

    CScriptedPrompt prompt;
    prompt.ExpectMessage(QStringLiteral("公式错误！"));
    KxTest::WhenModalShown([](QWidget* modal) {
        qobject_cast<QLineEdit*>(KxFindControl(modal, 1043))->setText(QStringLiteral("#c9*2"));
        KxTest::ClickControl(modal, IDOK);
        // After the error the dialog stays open for a correction, so the test has to cancel it or
        // the command would not return.
        EXPECT_TRUE(modal->isVisible());
        KxTest::ClickControl(modal, IDCANCEL);
    });
    view->OnCommand(43534);
    EXPECT_EQ(Cell(3, 2), QStringLiteral("6"));
    prompt.ExpectMessage(QStringLiteral("没有选择有效操作栏！"));
    KxTest::WhenModalShown([](QWidget* modal) {
        // Index -1 means no column is chosen, which is reported with a message of its own.
        qobject_cast<QComboBox*>(KxFindControl(modal, 1042))->setCurrentIndex(-1);
        KxTest::ClickControl(modal, IDOK);
        KxTest::ClickControl(modal, IDCANCEL);
    });
    view->OnCommand(43534);
    // Checked last, once both expected messages have had their chance to appear.
    prompt.Verify();
}

// ===== Total rows ==============================================================================

TEST_P(GridViewTest, TotalRowsSumTheirColumnsAndShowFormulasOnTheSums)
{
    Open(3);
    Fill({{QStringLiteral("a"), QStringLiteral("1.5"), QStringLiteral("1")},
          {QStringLiteral("b"), QStringLiteral("2"), QStringLiteral("3")},
          {QStringLiteral("c"), QStringLiteral("abc"), QStringLiteral("3")}});
    QList<QStringList> rows;
    // The result rows hold plain sums; formatting is a separate step, so 3.5 is shown as 3.50. The
    // text abc adds nothing to the sum.
    const KxTotalsPlan plan = view->ComputeTotals(false, 0, rows);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(1), QStringLiteral("3.5"));
    EXPECT_EQ(view->FormatTotalText(1, rows[0].value(1)), QStringLiteral("3.50"));
    // The ratio column (total flag 2) shows its formula on the sums: 3.5 / 7.
    EXPECT_EQ(view->FormatTotalText(3, rows[0].value(3)), QStringLiteral("0.50"));
    EXPECT_EQ(view->TotalLabels(plan), QStringList({QStringLiteral("合计（3笔）")}));
    KxTest::SaveScreenshot(view.get(), QStringLiteral("grid_view_totals"));

    // Sums are rounded to 6 decimals before the formulas see them.
    Fill({{QStringLiteral("a"), QStringLiteral("0.0000004"), QStringLiteral("1")},
          {QStringLiteral("b"), QStringLiteral("0.0000004"), QStringLiteral("1")},
          {QString(), QString(), QString()}});
    view->ComputeTotals(false, 0, rows);
    EXPECT_EQ(rows[0].value(1), QStringLiteral("0.000001"));

    // All rows empty: the bare label.
    Fill({{QString(), QString(), QString()}, {QString(), QString(), QString()}, {QString(), QString(), QString()}});
    // Without a filled row the count text is left out, although the document would supply one.
    EXPECT_EQ(view->TotalLabels(view->ComputeTotals(false, 0, rows)), QStringList({QStringLiteral("合计")}));
}

// The screen's totals are summed once a change, and every change shows: typed cells, the
// document's own writes and removed rows.
TEST_P(GridViewTest, TotalsFollowEveryChangeOfTheRows)
{
    Open(3);
    Fill({{QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("1")},
          {QStringLiteral("b"), QStringLiteral("2"), QStringLiteral("1")},
          {QStringLiteral("c"), QString(), QStringLiteral("1")}});
    QList<QStringList> rows;
    view->ComputeTotals(false, 0, rows);
    EXPECT_EQ(rows.value(0).value(1), QStringLiteral("3"));
    Picture();
    // Paints of unchanged rows do not sum again.
    const int summed = doc->summedRows;
    Picture();
    Picture();
    EXPECT_EQ(doc->summedRows, summed);
    Click(2, 1);
    Type(QStringLiteral("4"));
    ASSERT_EQ(Cell(2, 1), QStringLiteral("4"));
    view->ComputeTotals(false, 0, rows);
    // 1 + 2 + 4: the typed value joins the sum without a separate refresh.
    EXPECT_EQ(rows.value(0).value(1), QStringLiteral("7"));
    // A paint before each further change makes sure the current totals are held, so an outdated
    // result would show.
    Picture();
    // Written directly into the rows with no call to the view, and still the next totals must see
    // it: 10 + 2 + 4 = 16.
    doc->m_rows[0][1] = QStringLiteral("10");
    view->ComputeTotals(false, 0, rows);
    EXPECT_EQ(rows.value(0).value(1), QStringLiteral("16"));
    Picture();
    // Removing the first row leaves 2 + 4 = 6, and the count in the label falls from 3 to 2.
    doc->m_rows.removeFirst();
    const KxTotalsPlan plan = view->ComputeTotals(false, 0, rows);
    EXPECT_EQ(rows.value(0).value(1), QStringLiteral("6"));
    EXPECT_EQ(view->TotalLabels(plan), QStringList({QStringLiteral("合计（2笔）")}));
}

// TEST_P only defines the tests; they run once the suite is instantiated with its parameters.
KX_INSTANTIATE_FILE_BACKEND(GridViewTest);

} // namespace
