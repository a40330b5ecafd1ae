// Find and replace in the body of a grid view, rows loaded from a text file and the exports to
// text, a data file and a workbook; the view offscreen, driven by keys and clicks.

#include "FindReplaceDlg.h"
#include "FormsFixture.h"
#include "ForthView.h"
#include "GridExport.h"
#include "KxDoc.h"
#include "KxGbk.h"
#include "ScriptedPrompt.h"
#include "SysCsParam.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Names the body part of the view when At() asks the layout for a cell's rectangle.
const QString kBodyArea = QStringLiteral("TEXT");

// 代码 (text, width 12), 金额 (number, 4 digits, summed), 摘要 (text, 10), 数量 (number, 2 decimals).
class CFindTestDoc : public CKxDoc
{
public:
    void MakeDefaultDefinition(CFormDefinition& d) override
    {
        d.sName = QStringLiteral("科目表");
        d.nTopNum = 2;
    }
    // The last two digits of the second number are the width: 1204 allows four digits in 金额, a
    // limit the replace and load tests run into. The blank inside 金 额 is dropped when the data
    // file names its column.
    void MakeDefaultColumns(CFormDefinition& d) override
    {
        d.AddColumn(101, 1212, 0, 0, QStringLiteral("代码/STRING/LEFT/1000"));
        d.AddColumn(102, 1204, 0, 0, QStringLiteral("金 额/NUMBER/RIGHT/0010"));
        d.AddColumn(103, 1210, 0, 0, QStringLiteral("摘要/STRING/LEFT/1000"));
        d.AddColumn(104, 1212, 2, 2, QStringLiteral("数量/NUMBER/RIGHT/0010"));
        CKxDoc::MakeDefaultColumns(d);
    }
    int GetColumnKind(const CFormDefinition&, int) override { return 1; }
    // The first number picks head or foot, the second the line, the third the position in per
    // cent. The two head notes take a line each; the two foot notes share one.
    void MakeDefaultHeadNotes(CFormDefinition& d) override
    {
        d.AddHeadNote(0, 0, 0, 1, 0, QStringLiteral("主体名"), QStringLiteral("单位：测试"));
        d.AddHeadNote(0, 1, 60, 1, 0, QStringLiteral("期间"), QStringLiteral("2005年3月"));
        d.AddHeadNote(1, 0, 0, 1, 0, QStringLiteral("审核"), QStringLiteral("审核："));
        d.AddHeadNote(1, 0, 70, 1, 0, QStringLiteral("页码"), QStringLiteral("第1页"));
    }
    // Columns 1 and 4 each have one block over both heading rows, while 金额\摘要 spans columns 2 and
    // 3 above their own blocks. The workbook test finds such spans again as merged cells.
    void MakeDefaultHeadingBlocks(CFormDefinition& d) override
    {
        d.aBlocks = {CFormItem(1, 1, 1, 2, QStringLiteral("代码")), CFormItem(2, 1, 3, 1, QStringLiteral("金额\\摘要")),
                     CFormItem(2, 2, 2, 2, QStringLiteral("金额")), CFormItem(3, 2, 3, 2, QStringLiteral("摘要")),
                     CFormItem(4, 1, 4, 2, QStringLiteral("数量"))};
    }
    bool IsReadOnly() override { return readOnly; }
    // Reports success without storing anything, so a modified grid needs no table behind it.
    bool SaveData(int) override { return true; }
    bool readOnly = false;
};

// The entries of a zip, by name.
QMap<QString, QByteArray> ReadZip(const QString& path)
{
    // A file that cannot be opened gives an empty map, so the caller's check for an entry fails
    // plainly.
    QMap<QString, QByteArray> out;
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    const QByteArray name = QFile::encodeName(path);
    if (archive_read_open_filename(a, name.constData(), 10240) == ARCHIVE_OK) {
        archive_entry* entry = nullptr;
        while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
            QByteArray data;
            char buffer[8192];
            la_ssize_t got = 0;
            // The read returns 0 at the end of an entry and a negative value on an error; both end
            // the loop.
            while ((got = archive_read_data(a, buffer, sizeof buffer)) > 0)
                data.append(buffer, int(got));
            out.insert(QString::fromUtf8(archive_entry_pathname(entry)), data);
        }
    }
    archive_read_free(a);
    return out;
}

class GridFindExportTest : public FormsDbTest
{
protected:
    // The view goes first because it works on the document, and both go before the base fixture
    // clears up, since the document holds the database pointer.
    void TearDown() override
    {
        view.reset();
        doc.reset();
        FormsDbTest::TearDown();
    }
    // Builds a fresh document and view; the loading test calls it again for each case. The old
    // view must go before its document is replaced, and the format is loaded and the rows are made
    // before the view gets the document.
    void Open(int rows, int totalRows = 1, bool readOnly = false)
    {
        view.reset();
        doc = std::make_unique<CFindTestDoc>();
        doc->m_nTemplate = 104;
        doc->m_entry.nForm = 0;
        doc->m_entry.sName = QStringLiteral("科目表");
        doc->m_pDb = Db();
        doc->readOnly = readOnly;
        doc->LoadFormat();
        doc->ResetRows(rows);
        doc->m_nTotalRows = totalRows;
        view = std::make_unique<CForthView>();
        view->SetDocument(doc.get());
        view->resize(760, 560);
        view->OnInitialUpdate();
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // Keys need a window that is really up, so the steps are: wait until it is exposed, make
        // it active, then set the focus, which takes effect in an active window.
        QApplication::setActiveWindow(view.get());
        view->setFocus();
        KxTest::Pump();
        view->UpdateScrollSizes(true);
    }
    // Writes straight into the document, so no column rule applies and the view is not told of a
    // change; a later IsModified comes from the command under test. The rows must already exist,
    // since indexing does not add them.
    void Fill(const QList<QStringList>& rows)
    {
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                doc->m_rows[r][c] = rows[r][c];
        view->viewport()->update();
    }
    // value() gives an empty text for a row or column outside the grid instead of stopping the
    // test.
    QString Cell(int row, int column) const { return doc->m_rows.value(row).value(column); }
    // Aims three pixels inside the left edge, at half height. The layout is asked on each call, so
    // a cell that has moved is still hit.
    QPoint At(int row, int column) const
    {
        const QRect r = view->Layout(false).CellRect(row, column, kBodyArea);
        return QPoint(r.left() + 3, r.center().y());
    }
    void Click(int row, int column, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, At(row, column));
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(view.get(), key, mods); }
    // Ctrl+F or Ctrl+H: the dialog comes up, gets its texts and the whole-cell option, and OK.
    void AskDialog(Qt::Key key, const QString& text, const QString& replacement, bool wholeCell)
    {
        bool shown = false;
        // The dialog blocks the key press further down, so its handler is set up first.
        KxTest::WhenModalShown([&](QWidget* w) {
            auto* dlg = qobject_cast<CFindReplaceDlg*>(w);
            ASSERT_NE(dlg, nullptr);
            shown = true;
            dlg->m_pFindCombo->lineEdit()->setText(text);
            // The replacement field is filled when it is visible, which leaves a plain find dialog
            // alone.
            if (dlg->m_pReplaceCombo && dlg->m_pReplaceCombo->isVisible())
                dlg->m_pReplaceCombo->lineEdit()->setText(replacement);
            // Every check box found gets the same value; a second option added to the dialog would
            // be switched along with it.
            for (QCheckBox* box : dlg->findChildren<QCheckBox*>())
                box->setChecked(wholeCell);
            KxTest::ClickControl(dlg, IDOK);
        });
        Key(key, Qt::ControlModifier);
        EXPECT_TRUE(shown);
    }
    // Column first, row second: QPoint(2, 1) is the third column of the second row.
    QPoint Current() const { return QPoint(view->m_cur.nColumn, view->m_cur.nRow); }
    // The backend's kind is part of the name, so runs on different backends use separate folders.
    // Each call empties the folder, so a test calls it once and keeps the path.
    QString Folder()
    {
        const QString folder = KxTest::TempPath(QStringLiteral("gridexport%1").arg(Kind()));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        return folder;
    }

    // Declared before the view, so that the view is destroyed first even where TearDown has not
    // reset them.
    std::unique_ptr<CFindTestDoc> doc;
    std::unique_ptr<CForthView> view;
};

// ===== Find ======================================================================================

TEST_P(GridFindExportTest, FindWalksTheBodyInReadingOrderAndWrapsSkippingTheCurrentCell)
{
    Open(4);
    Fill({{QStringLiteral("1001 现金"), QStringLiteral("1001")},
          {QStringLiteral("1002"), QString(), QStringLiteral("x1001")},
          {QStringLiteral("1001")},
          {}});
    Click(0, 0);
    AskDialog(Qt::Key_F, QStringLiteral("1001"), QString(), false);
    EXPECT_EQ(Current(), QPoint(1, 0)); // the current cell's own match is skipped
    // F3 repeats the last search from the current cell: row 1 offers 1002, an empty cell and then
    // x1001, so column 2 is next. After row 2 and the empty last row the walk starts over at the
    // top.
    Key(Qt::Key_F3);
    EXPECT_EQ(Current(), QPoint(2, 1));
    Key(Qt::Key_F3);
    EXPECT_EQ(Current(), QPoint(0, 2));
    Key(Qt::Key_F3);
    EXPECT_EQ(Current(), QPoint(0, 0)); // wrapped
    KxTest::SaveScreenshot(view.get(), QStringLiteral("grid_find_wrapped"));

    // Whole cell: "1001 现金" and "x1001" are no match.
    AskDialog(Qt::Key_F, QStringLiteral("1001"), QString(), true);
    EXPECT_EQ(Current(), QPoint(1, 0));
    Key(Qt::Key_F3);
    EXPECT_EQ(Current(), QPoint(0, 2));
    Key(Qt::Key_F3);
    EXPECT_EQ(Current(), QPoint(1, 0));

    // A text found nowhere leaves the current cell.
    AskDialog(Qt::Key_F, QStringLiteral("无此"), QString(), false);
    // The walk has to end after one round, or a missing text would keep it going for ever.
    EXPECT_EQ(Current(), QPoint(1, 0));
}

TEST_P(GridFindExportTest, FindInABlockStartsAtItsFirstCellAndEndsEvenFromOutsideIt)
{
    Open(5);
    Fill({{QStringLiteral("a")}, {QStringLiteral("b")}, {QStringLiteral("a")}, {QStringLiteral("a")}, {QStringLiteral("a")}});
    // Block rows 1..3 of the first column: the search begins at row 1 and never looks at row 3
    // before coming back.
    Click(1, 0);
    Click(3, 0, Qt::ShiftModifier);
    AskDialog(Qt::Key_F, QStringLiteral("a"), QString(), true);
    // Row 1 holds b, so the first match in the block is row 2. Rows 0 and 4 hold a as well but lie
    // outside the block.
    EXPECT_EQ(Current(), QPoint(0, 2));
    // From outside the stored block the walk still ends, inside the block.
    Click(4, 0);
    // The click on row 4 is outside the block, but F3 still uses the range kept from the last
    // dialog.
    Key(Qt::Key_F3);
    EXPECT_EQ(Current(), QPoint(0, 2));
    // The block stored before rows went away is cut to the body.
    view->m_searchRange = QRect(QPoint(0, 0), QPoint(9, 99));
    // The range set here reaches to row 99, far past the five rows. From row 2 the walk must wrap
    // at the real last row to find the b in row 1.
    view->m_strSearch = QStringLiteral("b");
    Key(Qt::Key_F3);
    EXPECT_EQ(Current(), QPoint(0, 1));
}

TEST_P(GridFindExportTest, ReplaceKeepsToTheColumnRulesAndTheBlock)
{
    Open(4);
    Fill({{QStringLiteral("10"), QStringLiteral("1010"), QStringLiteral("10 元")},
          {QStringLiteral("a10"), QStringLiteral("9105"), QString()},
          {QString(), QStringLiteral("10"), QString()},
          {QString(), QStringLiteral("1")}});
    Click(0, 0);
    // Each 10 in a cell is replaced, so 1010 becomes 2020, and a match inside a number counts too:
    // 9105 turns into 9205.
    AskDialog(Qt::Key_H, QStringLiteral("10"), QStringLiteral("20"), false);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("20"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("2020"));
    EXPECT_EQ(Cell(0, 2), QStringLiteral("20 元"));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("9205"));
    EXPECT_TRUE(view->IsModified());

    // A result longer than the column's four digits is refused: the cell stays.
    AskDialog(Qt::Key_H, QStringLiteral("20"), QStringLiteral("200"), false);
    // 2020 would become 200200, six digits, and stays. The 20 in row 2 becomes 200, three digits,
    // and is taken: a refused cell does not stop the others.
    EXPECT_EQ(Cell(0, 1), QStringLiteral("2020"));
    EXPECT_EQ(Cell(2, 1), QStringLiteral("200"));
    EXPECT_EQ(Cell(0, 0), QStringLiteral("200"));

    // Whole cell, in a block of the second column only.
    Click(1, 1);
    Click(3, 1, Qt::ShiftModifier);
    AskDialog(Qt::Key_H, QStringLiteral("1"), QStringLiteral("7"), true);
    EXPECT_EQ(Cell(3, 1), QStringLiteral("7"));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("9205"));
}

TEST_P(GridFindExportTest, AReadOnlyViewCannotReplace)
{
    Open(2, 1, true);
    Fill({{QStringLiteral("10")}});
    // 57641 is the replace command. Its state and the key are checked separately, since a key
    // could open the dialog without asking for the state.
    EXPECT_FALSE(view->IsCommandEnabled(57641));
    // Any window that opens is closed and noted; none opening is the expected case, so the
    // watcher goes with the test rather than failing a later one when it times out.
    bool shown = false;
    QTimer closer;
    closer.setInterval(10);
    // An open modal dialog would run its own event loop inside the key press. The timer fires
    // there too and closes it, so the test does not hang.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown = true;
            modal->close();
        }
    });
    closer.start();
    Key(Qt::Key_H, Qt::ControlModifier);
    KxTest::Pump();
    closer.stop();
    EXPECT_FALSE(shown);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("10"));
}

// ===== Load from text ============================================================================

TEST_P(GridFindExportTest, LinesOfATextFileBecomeRowsAtTheCurrentRow)
{
    const QString folder = Folder();
    // A last line with no line end is not added when other lines come before it, so three such
    // lines give 2 rows; a lone one is added. In the last case \r, \n\r and \r each end one line,
    // which makes 3.
    struct Case {
        const char* name;
        QByteArray bytes;
        int added;
    } cases[] = {
        {"three lines with the last line end", "1\t12\tA\r\n2\t34\tB\r\n3\t56\tC\r\n", 3},
        {"three lines without it", "1\t12\tA\n2\t34\tB\n3\t56\tC", 2},
        {"one line without a line end", "1\t12", 1},
        {"old line ends", "1\r2\n\r3\r", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reopened for each case, so the grid starts with two old rows again.
        Open(2);
        Fill({{QStringLiteral("old0")}, {QStringLiteral("old1")}});
        const QString path = folder + QStringLiteral("/in.txt");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(c.bytes), c.bytes.size());
        // Closed before loading, so that the bytes have left the buffer.
        file.close();
        Click(1, 0);
        CScriptedPrompt prompt;
        prompt.ExpectOpenFile(path);
        view->OnCommand(43414);
        EXPECT_EQ(doc->m_rows.size(), 2 + c.added);
        EXPECT_EQ(Cell(0, 0), QStringLiteral("old0"));
        EXPECT_EQ(Cell(1, 0), QStringLiteral("1"));
        // The new rows go in above the current one: with 3 added, old1 moves from row 1 to row 4,
        // and the current cell moves along with it.
        EXPECT_EQ(Cell(1 + c.added, 0), QStringLiteral("old1"));
        EXPECT_EQ(view->m_cur.nRow, 1 + c.added);
    }
    // The folder is kept for the next time.
    CSysCsParam param(Db());
    // The entry 9139, 1 holds the folder as an absolute path, without the file name.
    ASSERT_EQ(param.Load(9139, 1), 1);
    EXPECT_EQ(param.CsVal, QFileInfo(folder).absoluteFilePath());
}

TEST_P(GridFindExportTest, RefusedValuesStayEmptyAndExtraFieldsAreIgnored)
{
    Open(1);
    // Letters in a number column, too many digits, too many decimals; GBK text; a fifth field.
    const QString text = QString::fromUtf8("甲\tab\t现金\t1.5\textra\n乙\t12345\t银行\t1.555\n丙\t12\n");
    const QString path = Folder() + QStringLiteral("/gbk.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_GT(file.write(ToGbk(text)), 0);
    file.close();
    CScriptedPrompt prompt;
    prompt.ExpectOpenFile(path);
    // Ctrl+Home makes the first row current, so the three lines land above the one empty row and
    // give 4 rows.
    Key(Qt::Key_Home, Qt::ControlModifier);
    view->OnCommand(43414);
    ASSERT_EQ(doc->m_rows.size(), 4);
    // ab is no number and is left out, but the rest of the line is kept. mid(0, 4) compares the
    // four defined columns, whatever else a row holds.
    EXPECT_EQ(doc->m_rows[0].mid(0, 4), QStringList({QStringLiteral("甲"), QString(), QStringLiteral("现金"),
                                                      QStringLiteral("1.5")}));
    // 12345 has five digits where 金额 allows four, and 1.555 has three decimals where 数量 allows
    // two.
    EXPECT_EQ(doc->m_rows[1].mid(0, 4), QStringList({QStringLiteral("乙"), QString(), QStringLiteral("银行"), QString()}));
    // A short line fills the cells it has values for; the others stay empty.
    EXPECT_EQ(doc->m_rows[2].mid(0, 4), QStringList({QStringLiteral("丙"), QStringLiteral("12"), QString(), QString()}));
    EXPECT_TRUE(view->IsModified());
    KxTest::SaveScreenshot(view.get(), QStringLiteral("grid_loaded_text"));

    // Cancelled: nothing changes; a read-only view does not ask.
    prompt.ExpectOpenFile(QString());
    view->OnCommand(43414);
    EXPECT_EQ(doc->m_rows.size(), 4);
    // The empty path plays a cancelled file dialog, and nothing pending afterwards proves that the
    // question was asked.
    EXPECT_EQ(prompt.Pending(), 0);
}

// ===== Exports ===================================================================================

TEST_P(GridFindExportTest, TheTextExportIsGbkWithCrLfBetweenRowsAndReplacesTheOldFile)
{
    Open(2);
    Fill({{QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("甲")}, {QStringLiteral("2"), QString(), QStringLiteral("乙")}});
    const QString path = Folder() + QStringLiteral("/out.txt");
    // Longer than the new text, so leftovers would show if the file were written over without
    // being cut.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    ASSERT_GT(old.write("old contents that are longer"), 0);
    old.close();
    CScriptedPrompt prompt;
    prompt.ExpectSaveFile(path);
    // The same command serves text, data file and workbook; the tests differ in the extension of
    // the chosen file.
    view->OnCommand(57604);
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // Tabs stand between the four columns, so the one after 甲 precedes the empty 数量. CR LF
    // separates the rows and does not follow the last.
    EXPECT_EQ(in.readAll(), ToGbk(QString::fromUtf8("1\t5\t甲\t\r\n2\t\t乙\t")));

    doc->m_rows.clear();
    EXPECT_TRUE(KxGridTextBytes(*doc).isEmpty());
}

TEST_P(GridFindExportTest, TheDataFileHoldsOneTableNamedAfterTheFileWithBoundValues)
{
    Open(3);
    // The apostrophe would end a quoted SQL text early; as a bound value it comes through
    // unchanged.
    Fill({{QStringLiteral("it's"), QStringLiteral("12"), QString::fromUtf8("一二三四五六七八"), QStringLiteral("1.25")},
          {QStringLiteral("b"), QStringLiteral("  "), QStringLiteral("x"), QString()},
          {}});
    const QString path = Folder() + QStringLiteral("/a b.db");
    CScriptedPrompt prompt;
    prompt.ExpectSaveFile(path);
    view->OnCommand(57604);
    ASSERT_TRUE(QFile::exists(path));

    CKxDatabase out(0);
    ASSERT_TRUE(out.Open(path));
    {
        QSqlQuery q(out.Connection());
        ASSERT_TRUE(q.exec(QStringLiteral("Select sql From sqlite_master Where name='ab'")));
        ASSERT_TRUE(q.next());
        const QString sql = q.value(0).toString();
        // The types follow the definition: a number without decimals is INTEGER, one with two
        // decimals DOUBLE, a text CHAR with its width. The name has lost the blank of 金 额.
        EXPECT_TRUE(sql.contains(QStringLiteral("\"金额\" INTEGER"))) << sql.toStdString();
        EXPECT_TRUE(sql.contains(QStringLiteral("\"摘要\" CHAR(10)"))) << sql.toStdString();
        EXPECT_TRUE(sql.contains(QStringLiteral("\"数量\" DOUBLE"))) << sql.toStdString();
    }
    QSqlQuery q(out.Connection());
    // rowid gives the rows back in the order in which they were inserted.
    ASSERT_TRUE(q.exec(QStringLiteral("Select \"代码\",\"金额\",\"摘要\",\"数量\" From ab Order By rowid")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("it's"));
    EXPECT_EQ(q.value(1).toDouble(), 12.0);
    // Eight characters at two bytes each would need 16 bytes; five of them fill the column's 10.
    EXPECT_EQ(q.value(2).toString(), QString::fromUtf8("一二三四五")); // 10 bytes, whole characters
    EXPECT_EQ(q.value(3).toDouble(), 1.25);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toDouble(), 0.0); // blanks count as 0
    EXPECT_EQ(q.value(3).toDouble(), 0.0);
    // The empty third row is written as well.
    ASSERT_TRUE(q.next());
    EXPECT_FALSE(q.next());
    // Folder and extension go, the blank is dropped and full-width brackets become plain ones.
    EXPECT_EQ(KxGridTableName(QStringLiteral("/x/a b（1）.db")), QStringLiteral("ab(1)"));
}

TEST_P(GridFindExportTest, AFailedExportLeavesTheOldFileWhole)
{
    Open(1);
    const QString folder = Folder();
    const QString path = folder + QStringLiteral("/keep.db");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    ASSERT_GT(old.write("old"), 0);
    old.close();
    // No shown column: nothing can be created.
    doc->m_nShownColumns = 0;
    QString error;
    // Called directly, so the failure can be read from the result and the error text.
    EXPECT_FALSE(KxWriteGridTable(*doc, path, &error));
    EXPECT_FALSE(error.isEmpty());
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), QByteArray("old"));
    // A work file left behind, hidden or not, would make this count 2.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_P(GridFindExportTest, TheWorkbookLaysOutTitleNotesHeadingsBodyTotalsAndFrame)
{
    Open(10);
    // 金额 gets 1 to 10, so its total is 55. mid(4) keeps the cells beyond the first four, so a row
    // stays as long as the document made it.
    for (int r = 0; r < 10; ++r)
        doc->m_rows[r] = QStringList({QStringLiteral("c%1").arg(r), QString::number(r + 1), QStringLiteral("t"),
                                      QStringLiteral("0.5")})
                         + doc->m_rows[r].mid(4);
    // The rows were changed directly in the document, so the view works out its sizes again before
    // its counts are read.
    view->UpdateScrollSizes(true);
    ASSERT_EQ(view->m_nHeadLines, 2);
    ASSERT_EQ(view->m_nHeadRows, 2);
    ASSERT_EQ(view->m_nFootRows, 1);
    const QString path = Folder() + QStringLiteral("/book.xlsx");
    CScriptedPrompt prompt;
    prompt.ExpectSaveFile(path);
    view->OnCommand(57604);
    const QMap<QString, QByteArray> zip = ReadZip(path);
    ASSERT_TRUE(zip.contains(QStringLiteral("xl/worksheets/sheet1.xml")));
    const QString sheet = QString::fromUtf8(zip.value(QStringLiteral("xl/worksheets/sheet1.xml")));
    const QString strings = QString::fromUtf8(zip.value(QStringLiteral("xl/sharedStrings.xml")));
    // The title spans the four columns. Title and two note lines push the headings down to row 4,
    // so 代码 over heading rows 1 to 2 becomes A4:A5.
    for (const char* merge : {"A1:D1", "A4:A5", "B4:C4"})
        EXPECT_TRUE(sheet.contains(QStringLiteral("<mergeCell ref=\"%1\"/>").arg(QLatin1String(merge)))) << merge;
    // Rows: notes 2-3, headings 4-5, body 6-15, totals 16, foot notes 17.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"B6\"")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"B15\"")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"B16\"")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"A17\"")));
    EXPECT_FALSE(sheet.contains(QStringLiteral("<f>"))); // a totals view writes values
    EXPECT_TRUE(sheet.contains(QStringLiteral("<v>55</v>")));
    // The backslash in 金额\摘要 does not reach the workbook; the two words are joined.
    for (const char* text : {"科目表", "单位：测试", "2005年3月", "金额摘要", "合计", "审核："})
        EXPECT_TRUE(strings.contains(QString::fromUtf8(text))) << text;
    // The page number note is left out, although it shares the foot line with 审核.
    EXPECT_FALSE(strings.contains(QString::fromUtf8("第1页")));
    const QString styles = QString::fromUtf8(zip.value(QStringLiteral("xl/styles.xml")));
    EXPECT_TRUE(styles.contains(QStringLiteral("#,##0.00")));
    EXPECT_TRUE(styles.contains(QStringLiteral("thick")));
}

KX_INSTANTIATE_BACKENDS(GridFindExportTest);

// ===== The workbook writer alone ===================================================================

TEST(GridWorkbook, OtherViewsGetSumFormulasAndNotesArePlacedByTheirPosition)
{
    // Filled by hand, without document or view: title in row 1, notes in 2 and 3, headings in 4
    // and 5, ten rows from 6 to 15, the total in 16 and the foot note in 17.
    KxGridSheet s;
    s.sTitle = QStringLiteral("表");
    s.nHeadLines = 2;
    s.nHeadRows = 2;
    s.nTotalRows = 1;
    s.nViewRows = 10;
    s.nLabelColumn = 0;
    for (int c = 0; c < 4; ++c)
        s.columns << KxGridSheetColumn{QStringLiteral("RIGHT"), c == 0 ? QStringLiteral("STRING") : QStringLiteral("NUMBER"),
                                       2, 10, c > 0, QString()};
    for (int r = 0; r < 10; ++r)
        s.rows << QStringList({QStringLiteral("x"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    // A note is merged up to the cell before the next note or to the last column: 左 takes A2:B2
    // and 右 takes C2:D2.
    s.headLines = {QStringList({QStringLiteral("左"), QString(), QStringLiteral("右"), QString()}), QStringList(4)};
    s.footLines = {QStringList({QString(), QString(), QStringLiteral("制表"), QString()})};
    const QString path = KxTest::TempPath(QStringLiteral("formula.xlsx"));
    QFile::remove(path);
    ASSERT_TRUE(KxWriteGridWorkbook(s, path));
    const QMap<QString, QByteArray> zip = ReadZip(path);
    const QString sheet = QString::fromUtf8(zip.value(QStringLiteral("xl/worksheets/sheet1.xml")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<f>SUM(C6:C15)</f>")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<mergeCell ref=\"A2:B2\"/>")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<mergeCell ref=\"C2:D2\"/>")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<mergeCell ref=\"C17:D17\"/>")));

    // With no rows the formula's last row comes before its first.
    s.rows.clear();
    // The body would start in row 6 and end in row 6 + 0 - 1 = 5; the formula is written in that
    // order and the export still succeeds.
    ASSERT_TRUE(KxWriteGridWorkbook(s, path));
    EXPECT_TRUE(QString::fromUtf8(ReadZip(path).value(QStringLiteral("xl/worksheets/sheet1.xml")))
                    .contains(QStringLiteral("SUM(B6:B5)")));
}

TEST(GridWorkbook, NotePositionsFontSizesAndJoinedFootNotes)
{
    // The widths add up to 40, so the columns end at 25, 50 and 100 %. A boundary belongs to the
    // column on its right: 25 gives column 1, and 100 has none, hence -1.
    const QList<int> widths{10, 10, 20};
    struct { int percent; int column; } places[] = {{0, 0}, {24, 0}, {25, 1}, {49, 1}, {50, 2}, {99, 2}, {100, -1}};
    for (const auto& p : places)
        EXPECT_EQ(KxSheetNoteColumn(p.percent, widths), p.column) << p.percent;
    // Both results fit two thirds of the height without its sign, cut to a whole number: 28 / 3
    // gives 9 and 58 / 3 gives 19.
    EXPECT_EQ(KxSheetFontSize(-14), 9);
    EXPECT_EQ(KxSheetFontSize(29), 19);
    // A held text ending in a colon takes the next one directly when that has no colon of its own.
    // With a second prompt, or with no colon at all, four blanks go between. An empty start takes
    // the text as it is.
    struct { const char* held; const char* text; const char* joined; } joins[] = {
        {"", "a", "a"},
        {"制表：", "张三", "制表：张三"},
        {"制表:", "审核:李四", "制表:    审核:李四"},
        {"制表", "张三", "制表    张三"},
    };
    for (const auto& j : joins) {
        QString held = QString::fromUtf8(j.held);
        KxJoinFootNote(held, QString::fromUtf8(j.text));
        EXPECT_EQ(held, QString::fromUtf8(j.joined));
    }
}

TEST(GridWorkbook, AnExportKilledMidWriteLeavesTheOldFileWhole)
{
    KxGridSheet s;
    // A million cells make the write last long enough for a kill to land in the middle of it.
    s.nViewRows = 100000;
    for (int c = 0; c < 10; ++c)
        s.columns << KxGridSheetColumn{QStringLiteral("RIGHT"), QStringLiteral("NUMBER"), 2, 12, true, QString()};
    const QStringList row({QStringLiteral("1.25"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                           QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                           QStringLiteral("9"), QStringLiteral("10")});
    for (int r = 0; r < s.nViewRows; ++r)
        s.rows << row;
    const QString path = KxTest::TempPath(QStringLiteral("killed.xlsx"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_GT(old.write("the old workbook"), 0);
    old.close();
    // The growing delays stop the writer at different stages of its work.
    for (int delayMs : {5, 60, 250}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child leaves through _exit, so it neither goes on with the remaining tests nor runs
        // exit handlers and flushes buffers inherited from the parent.
        if (child == 0) {
            const bool ok = KxWriteGridWorkbook(s, path);
            _exit(ok ? 0 : 1);
        }
        usleep(useconds_t(delayMs) * 1000);
        // SIGKILL cannot be caught, so the writer gets no chance to tidy up; the old file must
        // survive by the order of the writer's steps alone.
        kill(child, SIGKILL);
        int status = 0;
        // Waiting reaps the child and makes sure that it is no longer writing when the file is
        // read.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (!WIFSIGNALED(status))
            continue; // finished before the kill: nothing to learn from this delay
        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(in.readAll(), QByteArray("the old workbook")) << delayMs;
    }
}

} // namespace
