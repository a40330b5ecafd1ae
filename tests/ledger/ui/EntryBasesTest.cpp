// The ledger entry bases: a small voucher-like document and view on them, offscreen, driven by
// keys, on every back end. The rows turn into engine lines with their checks, notes bind to a
// header, dates and keys are checked and stepped, and the view recalculates rows, offers the
// reconciliation marks and the picker, numbers, reviews and prints vouchers.

#include "CwDoc.h"
#include "CwPrjDlg.h"
#include "KxContext.h"
#include "KxNumber.h"
#include "LedgerTools.h"
#include "LedgerWindowsFixture.h"
#include "OperatingEnvironment.h"
#include "SystemTables.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <cmath>

namespace {

// Area name of the body cells. The view recalculates only for input that arrives with it, and the
// fixture passes the same name when it asks for a cell's rectangle or tip, so header notes stay
// out of both.
const QString kEntryText = QStringLiteral("TEXT");

// A voucher-like entry document: the ledger columns (with the optional pairs by `bits`), a
// reconciliation column, the voucher notes, one header, a key list to browse.
class CTestEntryDoc : public CCwDoc
{
public:
    // The optional column pairs follow the test's choice: bit 1 brings the quantity and price that
    // tests type into, bit 2 the rate. MakeDoc sets it before Build(), because the format is
    // loaded there.
    int GetColumnBits() const override { return m_nBits; }
    int CellTipKind() const override { return m_nKind; }
    bool IsReadOnly() override { return m_bLocked != 0; }
    void MakeDefaultDefinition(CFormDefinition& definition) override
    {
        definition.sName = QStringLiteral("测试凭证");
        definition.nTopNum = 2;
    }
    void MakeDefaultColumns(CFormDefinition& definition) override
    {
        // Emptied first, so that filling a definition that already has columns does not double
        // them. The reconciliation column joins only when m_bMarks is set; tests reach it as
        // Column(80).
        definition.aColumns.clear();
        AddLedgerColumns(definition);
        if (m_bMarks)
            definition.AddColumn(80, 401, 0, 0, QStringLiteral("对账/STRING 123/MID"));
        MarkValueColumns(definition);
    }
    int GetColumnKind(const CFormDefinition& definition, int position) override
    {
        // Only the last two digits of the type count, so 80 and 180 would both be kind 1. value()
        // turns a position outside the list into a default column instead of an assertion, and
        // everything else is left to the base class.
        if (definition.aColumns.value(position).nType % 100 == 80)
            return 1;
        return CCwDoc::GetColumnKind(definition, position);
    }
    void MakeDefaultHeadNotes(CFormDefinition& definition) override
    {
        // Tests look these notes up by caption with FindNoteByName, so a caption changed here must
        // change there too. BindHeaderNotes joins 凭证字 and 凭证号 into the header's CER, and year,
        // month and day into T.
        definition.AddHeadNote(0, 0, 0, 1, 1, QStringLiteral("凭证字"), QStringLiteral("#v"));
        definition.AddHeadNote(0, 0, 30, 1, 1, QStringLiteral("凭证号"), QStringLiteral("#n"));
        definition.AddHeadNote(0, 0, 60, 1, 1, QStringLiteral("附件数"), QStringLiteral("#p"));
        definition.AddHeadNote(0, 1, 0, 1, 1, QStringLiteral("制证年"), QStringLiteral("#y"));
        definition.AddHeadNote(0, 1, 30, 1, 1, QStringLiteral("制证月"), QStringLiteral("#m"));
        definition.AddHeadNote(0, 1, 60, 1, 1, QStringLiteral("制证日"), QStringLiteral("#d"));
        definition.AddHeadNote(1, 0, 0, 1, 1, QStringLiteral("出纳员"), QStringLiteral("#c"));
    }
    bool BrowseVoucher(int direction) override
    {
        // The key index and the header are the document's own, so a successful step shows in
        // m_nKey and m_header, where the tests read it. The message goes to a string instead of a
        // box that would block an offscreen run.
        return StepToAdjacentVoucher(m_strKeys, m_nKey, m_header, direction, &m_strBrowseMessage);
    }
    void Build()
    {
        // The format comes first, because a row can only be laid out once the columns are known.
        LoadFormat();
        // Hidden cells follow the shown ones in each row: with n shown columns, the account name
        // is at n + CELL_NAME and the quantity flag at n + CELL_BITS.
        m_nExtraCells = 5;
        if (m_rows.isEmpty())
            AppendEmptyRow();
    }

    int m_nBits = 0;
    int m_nKind = -1;
    int m_bMarks = 0;
    int m_bLocked = 0;
    CVoucherHeader m_header;
    QString m_strKeys;
    int m_nKey = 0;
    QString m_strBrowseMessage;
    // Target of m_pReviewer, which MakeDoc sets. ToggleReview writes the reviewer's text here and
    // empties it when the review is taken back.
    QString m_strReviewer;
};

// Recalculates a row after each input into it, as the entry windows do.
class CTestEntryView : public CCwView
{
public:
    void OnCellChanged(const QString& text, int row, int column, const QString& area) override
    {
        // The base class handles the input before the row is recalculated, so the derived cells
        // are worked out last and are not overwritten by it.
        CCwView::OnCellChanged(text, row, column, area);
        if (area == kEntryText)
            RecalculateRow(text, row, column);
    }
    bool IsCellEditable(int row, int column, const QString& area) override
    {
        Q_UNUSED(row);
        Q_UNUSED(column);
        Q_UNUSED(area);
        // Position plays no part: while the view is editable, a test can type into whichever
        // column it needs, the price included.
        return m_bEditable != 0;
    }
};

} // namespace

// Fixture for the tests below. MakeDoc gives a document alone, for checks that need no window;
// Open adds a shown, focused view for tests that press keys. Row writes cells straight into the
// document without recalculation, while TypeCell goes through the view and triggers it.
class EntryBasesTest : public LedgerWindowsTest
{
protected:
    void SetUp() override
    {
        LedgerWindowsTest::SetUp();
        // A skip or fatal failure in the base SetUp does not stop this function by itself.
        // Returning here also leaves m_nSavedYear at -1, which tells TearDown that there is
        // nothing to restore.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(CSystemTables::CreateTables(Db()));
        // Exactly one SysTab row must remain: accounting year 2026 with closed month 0, meaning no
        // month is closed yet. The environment gets the same two values below, since some checks
        // go by the table and others by the environment.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From SysTab")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(PY,MM,NA) Values(2026,0,'')")));
        COperatingEnvironment& env = GetAppEnvironment();
        // The environment is shared by the whole process, so its year and month are kept here and
        // put back in TearDown; otherwise later tests would run in 2026.
        m_nSavedYear = env.m_nPY;
        m_nSavedMonth = env.m_nMM;
        env.m_nPY = 2026;
        env.m_nMM = 0;
        // 0113 is the right to review: the review test grants a shorter list without it and
        // expects the review to be refused.
        GrantRights({"0101", "0102", "0103", "0112", "0113", "0130", "0201", "0202", "0212"});
        // Each account serves a case: 1002 is a parent because of 100201, 1403 keeps quantities,
        // 2202 has its balance on the credit side, and 1131 in book 2 has auxiliary accounting.
        // Adding a child to 1001 or 1403 would make it a parent and break the tests that post to
        // it.
        Store(Account(1, "1001", "现金"));
        Store(Account(1, "1002", "银行存款"));
        Store(Account(1, "100201", "工行"), "1002");
        Store(Account(1, "1403", "原材料", "0000001"));
        CCwPrj payable = Account(1, "2202", "应付账款");
        payable.Direction() = -1;
        Store(payable);
        Store(Account(2, "1001", "现金"));
        Store(Account(2, "1131", "应收账款", "", "3"));
        Store(Account(-1, "3", "部门"));
        Store(Account(-1, "301", "一车间"), "3");
    }
    void TearDown() override
    {
        // Both hooks are static and hold lambdas that capture a test's local variables by
        // reference. They are dropped before anything else, as those variables are gone once the
        // test body ends.
        CCwView::SetAccountFinder(nullptr);
        CCwView::SetVoucherPrinter(nullptr);
        // The view goes before the document, because it was given a plain pointer to it in
        // SetDocument.
        view.reset();
        doc.reset();
        if (m_nSavedYear >= 0) {
            GetAppEnvironment().m_nPY = m_nSavedYear;
            GetAppEnvironment().m_nMM = m_nSavedMonth;
        }
        LedgerWindowsTest::TearDown();
    }

    void MakeDoc(int bits, int book = 1, bool marks = false)
    {
        // An earlier view still points to the document that the next line replaces, so it is
        // destroyed first.
        view.reset();
        doc = std::make_unique<CTestEntryDoc>();
        doc->m_nTemplate = 9801;
        doc->m_pDb = Db();
        doc->m_nBook = book;
        doc->m_nBits = bits;
        doc->m_bMarks = marks ? 1 : 0;
        // The pointer leads into the same document, so it stays valid exactly as long as its
        // owner.
        doc->m_pReviewer = &doc->m_strReviewer;
        doc->Build();
    }
    void Open(int bits, bool marks = false)
    {
        MakeDoc(bits, 1, marks);
        view = std::make_unique<CTestEntryView>();
        // The document must be attached before OnInitialUpdate, and the window exposed and focused
        // before a test sends keys. The scroll sizes are updated last, when the window has its
        // real size and pending events are done; Click depends on the resulting scroll position.
        view->SetDocument(doc.get());
        view->resize(820, 420);
        view->OnInitialUpdate();
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        QApplication::setActiveWindow(view.get());
        view->setFocus();
        KxTest::Pump();
        view->UpdateScrollSizes(true);
    }
    // One row of cells by column id.
    void Row(int row, std::initializer_list<std::pair<int, const char*>> cells)
    {
        // Missing rows are added up to the wanted index, so Row(1, {}) simply makes sure that an
        // empty second row exists.
        while (doc->m_rows.size() <= row)
            doc->AppendEmptyRow();
        // The column must be part of the document's format: for an absent one Column() gives -1,
        // which is no valid index for writing.
        for (const auto& [id, text] : cells)
            doc->m_rows[row][doc->Column(id)] = QString::fromUtf8(text);
    }
    // A voucher's directory row and lines, numbers with their category word.
    void Dir(const char* period, const char* number, const char* maker = "101")
    {
        // The date is the 15th of the period: "202601" gives T 20260115 and TT 202601. OPN stays
        // empty, so the voucher starts out unreviewed, and `maker` goes into OPP.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWDIR1(T,HDO,TT,CER,OPP,OPN,OPC,PN,LY,MK,bz) "
                                                 "Values(?,'',?,?,?,'','',0,'0','0','0')"),
                                  QString(),
                                  BoundValues({QString::fromLatin1(period) + QStringLiteral("15"),
                                               QString::fromLatin1(period), QString::fromUtf8(number),
                                               QString::fromLatin1(maker)})));
    }
    // `f` is the side, 1 for debit and -1 for credit, and `my` the amount, so a balanced voucher
    // needs one call for each side. The directory row is separate and comes from Dir.
    void DirLine(const char* period, const char* number, const char* code, int f, double my)
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWBOOK1(T,HDO,TT,CER,KNO,K0,K1,K2,K3,K4,MRY,ye,jc,bz,F,MY,NU,WB) "
                                                 "Values(?,'',?,?,?,'','','','','','摘要','1','0','0',?,?,0,0)"),
                                  QString(),
                                  BoundValues({QString::fromLatin1(period) + QStringLiteral("15"),
                                               QString::fromLatin1(period), QString::fromUtf8(number),
                                               QString::fromLatin1(code), f, my})));
    }
    // value() makes a missing row or column read as an empty string. An empty result therefore
    // does not prove that the column exists.
    QString Cell(int row, int id) const { return doc->m_rows.value(row).value(doc->Column(id)); }
    void Click(int row, int id)
    {
        // The cell's rectangle ignores horizontal scrolling, so the scroll value is subtracted to
        // get a viewport position. The click lands 3 pixels inside the left edge, which hits the
        // cell even when its right part is out of sight.
        const QRect r = view->Layout(false).CellRect(row, doc->Column(id), kEntryText);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(r.left() + 3 - view->horizontalScrollBar()->value(), r.center().y()));
    }
    void TypeCell(int row, int id, const QString& text)
    {
        Click(row, id);
        // End, Shift+Home and Delete select and remove the old text, so typing replaces it: a cell
        // holding 1 becomes 2, not 12. Tab then leaves the cell, which commits the input and sets
        // off the recalculation.
        QTest::keyClick(view.get(), Qt::Key_End);
        QTest::keyClick(view.get(), Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClick(view.get(), Qt::Key_Delete);
        QTest::keyClicks(view.get(), text);
        QTest::keyClick(view.get(), Qt::Key_Tab);
        KxTest::Pump();
    }

    std::unique_ptr<CTestEntryDoc> doc;
    std::unique_ptr<CTestEntryView> view;
    int m_nSavedYear = -1;
    int m_nSavedMonth = 0;
};

TEST_P(EntryBasesTest, RowsBecomeCheckedLinesOrStopOnTheCellAtFault)
{
    // For a passing case f, my and nu describe the one line expected, with f 1 for debit and -1
    // for credit. For a failing case only faultId and message are compared.
    struct Case {
        const char* name;
        int book;
        const char* code;
        const char* quantity;
        const char* debit;
        const char* credit;
        int answer; // to the sign question; 0 none asked
        bool passes;
        int f;
        double my;
        double nu;
        int faultId;
        const char* message;
    };
    // A debit of 0.0005 counts as zero, so the credit of 12.30 makes the line: side -1, amount
    // 12.3. Five units on 1403 pass with amount 0, but on 1001 the quantity is dropped, nothing is
    // left, and the debit cell is reported. A quantity of -2 against 100 is only questioned: Yes
    // keeps both values, No stops on the quantity.
    const Case cases[] = {
        {"a tiny debit gives way to the credit", 1, "1001", "", "0.0005", "12.30", 0, true, -1, 12.3, 0, 0, ""},
        {"a quantity alone takes the account's side", 1, "1403", "5", "", "", 0, true, 1, 0, 5, 0, ""},
        {"a quantity without quantity accounting is dropped", 1, "1001", "5", "", "", 0, false, 0, 0, 0,
         CCwDoc::COL_DEBIT, "金额为零！"},
        {"a parent account", 1, "1002", "", "5", "", 0, false, 0, 0, 0, CCwDoc::COL_CODE, "科目不是末级科目！"},
        {"a missing account", 1, "9999", "", "5", "", 0, false, 0, 0, 0, CCwDoc::COL_CODE, "科目不存在！"},
        {"opposite signs declined", 1, "1403", "-2", "100", "", IDNO, false, 0, 0, 0, CCwDoc::COL_QUANTITY, ""},
        {"opposite signs accepted", 1, "1403", "-2", "100", "", IDYES, true, 1, 100, -2, 0, ""},
        {"auxiliary accounts stay out of book 2", 2, "1131", "", "5", "", 0, false, 0, 0, 0, CCwDoc::COL_CODE,
         "有辅助核算的科目不能在此登账！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh document for each case, so no row or flag is left over from the one before. Bit
        // 1 is needed even for cases without a quantity, because Row writes to that column
        // regardless.
        MakeDoc(1, c.book);
        Row(0, {{CCwDoc::COL_SUMMARY, "摘要"},
                {CCwDoc::COL_CODE, c.code},
                {CCwDoc::COL_QUANTITY, c.quantity},
                {CCwDoc::COL_DEBIT, c.debit},
                {CCwDoc::COL_CREDIT, c.credit}});
        // The question is asked inside CheckLinesBeforeSave, so its answer has to be ready before
        // that call. Verify() at the end of the case checks that the expected prompt was used.
        if (c.answer)
            Prompt().ExpectMessage(QStringLiteral("数量、金额不同号，保存吗？"), c.answer, MB_ICONQUESTION);
        QList<CVoucherLine> lines;
        int row = -1;
        int column = -1;
        // The starting text shows whether the check wrote the message at all. A declined question
        // must leave it empty, which an initially empty string could not prove.
        QString message = QStringLiteral("(untouched)");
        const bool passed = doc->CheckLinesBeforeSave(lines, &row, &column, &message);
        EXPECT_EQ(passed, c.passes);
        if (c.passes) {
            ASSERT_EQ(lines.size(), 1);
            EXPECT_EQ(lines[0].KNO, QString::fromUtf8(c.code));
            EXPECT_EQ(lines[0].MRY, QStringLiteral("摘要"));
            EXPECT_EQ(lines[0].F, c.f);
            EXPECT_NEAR(lines[0].MY, c.my, 1e-9);
            EXPECT_NEAR(lines[0].NU, c.nu, 1e-9);
        } else {
            EXPECT_EQ(row, 0);
            EXPECT_EQ(column, doc->Column(c.faultId));
            EXPECT_EQ(message, QString::fromUtf8(c.message));
        }
        Prompt().Verify();
    }
}

TEST_P(EntryBasesTest, EngineLinesFillRowsWithNamesFlagsPricesAndSides)
{
    MakeDoc(3);
    CLedgerBookContext book(Db(), 1);
    CVoucherLine line;
    line.KNO = QStringLiteral("1403");
    line.MRY = QStringLiteral("领料");
    line.F = -1;
    line.MY = 100;
    line.NU = 4;
    book.m_lines << line;
    // Starting from a new line keeps the quantity 4 and the credit side out of the second entry.
    // The third entry deliberately reuses the second and changes only the account, so it is also a
    // debit of 7.
    line = CVoucherLine();
    line.KNO = QStringLiteral("1002");
    line.F = 1;
    line.MY = 7;
    book.m_lines << line;
    line.KNO = QStringLiteral("8888");
    book.m_lines << line;
    doc->FillRowsFromBook(book);
    ASSERT_EQ(doc->m_rows.size(), 3);
    const int n = doc->m_nShownColumns;
    const int code = doc->Column(CCwDoc::COL_CODE);
    EXPECT_EQ(doc->Column(CCwDoc::COL_NAME), -1) << "the name shows inside the account cell by default";
    EXPECT_EQ(doc->m_rows[0][n + CCwDoc::CELL_NAME], QStringLiteral("原材料"));
    // Side -1 puts the amount into the credit cell and leaves the debit empty. The price is not
    // part of the line but derived: 100 / 4 = 25.
    EXPECT_EQ(Cell(0, CCwDoc::COL_CREDIT), QStringLiteral("100"));
    EXPECT_TRUE(Cell(0, CCwDoc::COL_DEBIT).isEmpty());
    EXPECT_EQ(Cell(0, CCwDoc::COL_PRICE), QStringLiteral("25"));
    EXPECT_EQ(doc->m_rows[0][n + CCwDoc::CELL_BITS], QStringLiteral("1")) << "quantity accounting";
    EXPECT_EQ(doc->m_rowFlags[0][code], QLatin1Char('0'));
    EXPECT_EQ(doc->m_rows[1][n + CCwDoc::CELL_NAME], QStringLiteral("银行存款")) << "a parent keeps its name";
    // Flag 1 marks an account that cannot be posted to, either a parent such as 1002 or one
    // missing from the chart such as 8888. The name cell tells the two apart, as only the parent
    // has a name.
    EXPECT_EQ(doc->m_rowFlags[1][code], QLatin1Char('1'));
    EXPECT_EQ(Cell(1, CCwDoc::COL_DEBIT), QStringLiteral("7"));
    EXPECT_TRUE(doc->m_rows[2][n + CCwDoc::CELL_NAME].isEmpty());
    EXPECT_EQ(doc->m_rowFlags[2][code], QLatin1Char('1'));
    // Both optional pairs are offered, but only bit 1 comes back: the first row has a quantity,
    // and no line was given a currency amount.
    EXPECT_EQ(doc->GetRowColumnBits(), 1);

    // Through lines without the chart and back: cells, hidden cells and account flags survive.
    QList<CVoucherLine> lines;
    QString flags;
    doc->CollectLinesFromRows(lines, flags);
    ASSERT_EQ(lines.size(), 3);
    // One character per row, in row order: the leaf 1403 gives 0, the parent and the unknown
    // account 1 each.
    EXPECT_EQ(flags, QStringLiteral("011"));
    EXPECT_EQ(lines[0].F, -1);
    // On this path K[0] carries the account name, which is how the hidden name cell can be
    // refilled without reading the chart.
    EXPECT_EQ(lines[0].K[0], QStringLiteral("原材料"));
    const QList<QStringList> before = doc->m_rows;
    doc->m_rows.clear();
    doc->m_rowFlags.clear();
    doc->FillRowsFromLines(lines, flags);
    EXPECT_EQ(doc->m_rows, before);
    EXPECT_EQ(doc->m_rowFlags[1][code], QLatin1Char('1'));
}

TEST_P(EntryBasesTest, NotesBindToTheHeaderAndDatesAreChecked)
{
    MakeDoc(0);
    CVoucherHeader& h = doc->m_header;
    h.T = QStringLiteral("20260305");
    h.CER = QStringLiteral("记0012");
    h.PN = 0;
    h.OPC = QStringLiteral("王");
    doc->m_nOpenMode = 0;
    // The last argument is the direction: 1 writes the header into the notes, 0 reads the notes
    // back into the header.
    doc->BindHeaderNotes(h, 1);
    auto note = [&](const char* name) {
        int line = 0, position = 0, footer = 0;
        // "(none)" keeps a note that is missing from the format apart from one that is merely
        // empty.
        if (!doc->FindNoteByName(QString::fromUtf8(name), line, position, footer))
            return QStringLiteral("(none)");
        return (footer ? doc->m_footNoteTexts : doc->m_headNoteTexts)[line][position];
    };
    auto setNote = [&](const char* name, const char* text) {
        int line = 0, position = 0, footer = 0;
        ASSERT_TRUE(doc->FindNoteByName(QString::fromUtf8(name), line, position, footer));
        (footer ? doc->m_footNoteTexts : doc->m_headNoteTexts)[line][position] = QString::fromUtf8(text);
    };
    EXPECT_EQ(note("凭证字"), QStringLiteral("记"));
    EXPECT_EQ(note("凭证号"), QStringLiteral("0012"));
    EXPECT_EQ(note("附件数"), QString()) << "a new voucher without attachments";
    EXPECT_EQ(note("制证年"), QStringLiteral("2026"));
    EXPECT_EQ(note("制证月"), QStringLiteral("03"));
    EXPECT_EQ(note("制证日"), QStringLiteral("05"));
    EXPECT_EQ(note("出纳员"), QStringLiteral("王"));
    doc->m_nOpenMode = 1;
    doc->BindHeaderNotes(h, 1);
    EXPECT_EQ(note("附件数"), QStringLiteral("0")) << "a stored voucher shows its count";

    setNote("凭证字", "转");
    setNote("凭证号", "7");
    setNote("附件数", "3");
    setNote("制证月", "4");
    setNote("制证日", "9");
    doc->BindHeaderNotes(h, 0);
    // The number is padded to four digits behind the new word, so 转 and 7 give 转0007. The date is
    // rebuilt in the same way from the untouched year 2026, month 4 and day 9.
    EXPECT_EQ(h.CER, QStringLiteral("转0007"));
    EXPECT_EQ(h.PN, 3);
    EXPECT_EQ(h.T, QStringLiteral("20260409"));

    // Dates: the text's own faults, then the accounting year and the closed months.
    struct DateCase {
        const char* date;
        int closed;
        const char* answer;
        const char* period;
    };
    // `closed` is the last closed month. 202604 has six digits instead of eight, and 20260230
    // names a day February lacks. With month 3 closed, March 15 is refused while April 15 passes.
    // 20270115 passes even with month 12 closed, since the closed months belong to 2026 and the
    // following year is accepted; 2030 is too far.
    const DateCase dates[] = {
        {"202604", 0, "时间位数不足", ""},           {"18990101", 0, "年份太小", ""},
        {"20261301", 0, "月份超界", ""},             {"20260230", 0, "日期超界", ""},
        {"20300101", 0, "时间不在账套年度内", ""}, {"20260315", 3, "本月已作月结！", "202603"},
        {"20260415", 3, "", "202604"},               {"20270115", 12, "", "202701"},
    };
    for (const DateCase& c : dates) {
        SCOPED_TRACE(c.date);
        CVoucherHeader header;
        header.T = QString::fromLatin1(c.date);
        EXPECT_EQ(doc->CheckRowDate(c.closed, header), QString::fromUtf8(c.answer));
        // An empty period means the date failed before a period was of interest. A closed month
        // still fills TT, so 202603 is expected together with its message.
        if (c.period[0]) {
            EXPECT_EQ(header.TT, QString::fromLatin1(c.period));
        }
    }
}

TEST_P(EntryBasesTest, CellTipsFollowTheKindOfWindowAndTheRow)
{
    MakeDoc(0);
    const int n = doc->m_nShownColumns;
    // Each call starts from one new row, so hidden cells from an earlier call cannot affect the
    // next tip. The row is padded to n + 8 cells because the loop below writes by index, up to
    // hidden cell 5.
    auto tip = [&](int kind, int id, std::initializer_list<std::pair<int, const char*>> hidden, bool readOnly = false) {
        doc->m_nKind = kind;
        doc->m_bReadOnly = readOnly ? 1 : 0;
        doc->m_rows.clear();
        doc->m_rowFlags.clear();
        doc->AppendEmptyRow();
        while (doc->m_rows[0].size() < n + 8)
            doc->m_rows[0].append(QString());
        for (const auto& [cell, text] : hidden)
            doc->m_rows[0][n + cell] = QString::fromUtf8(text);
        QString text;
        return doc->GetCellTip(text, nullptr, 0, doc->Column(id), kEntryText);
    };
    EXPECT_TRUE(tip(-1, CCwDoc::COL_CODE, {}).startsWith(QStringLiteral("请在此处录入科目代码\n按F2、Enter键")));
    EXPECT_TRUE(tip(-1, CCwDoc::COL_CODE, {}, true).isEmpty()) << "read-only";
    EXPECT_TRUE(tip(-1, CCwDoc::COL_DEBIT, {}).startsWith(QStringLiteral("F12：调计算器计算")));
    EXPECT_EQ(tip(-1, CCwDoc::COL_SUMMARY, {}), QStringLiteral("若摘要为空，按F2键或双击鼠标，可就近拷贝其它行的摘要。"));
    EXPECT_EQ(tip(3, CCwDoc::COL_DEBIT, {{0, "8"}}), QStringLiteral("此科目有子目，年初余额\n由其子目汇总生成。"));
    EXPECT_EQ(tip(3, CCwDoc::COL_DEBIT, {{0, "17"}}), QStringLiteral("此科目连接着其它模块，年初余额\n由其它模块生成。"));
    // The place of the mark depends on the kind of window: kind 1 has it in hidden cell 4, kind 0
    // in cell 5. In kind 1, cell 5 holds the row's operator instead, so 102 gets a tip naming that
    // operator, while the signed-on 101 gets the ordinary one.
    EXPECT_EQ(tip(1, CCwDoc::COL_DEBIT, {{4, "1"}}), QStringLiteral("别的模块生成的数据，不能修改或删除。"));
    EXPECT_EQ(tip(0, CCwDoc::COL_DEBIT, {{5, "1"}}), QStringLiteral("别的模块生成的数据，不能修改或删除。"));
    EXPECT_TRUE(tip(1, CCwDoc::COL_DEBIT, {{5, "102"}}).startsWith(QStringLiteral("操作员：(102)")));
    EXPECT_TRUE(tip(1, CCwDoc::COL_DEBIT, {{5, "101"}}).startsWith(QStringLiteral("F12："))) << "the operator's own row";
    EXPECT_TRUE(tip(-1, CCwDoc::COL_DEBIT, {}, true).isEmpty());
}

TEST_P(EntryBasesTest, JournalRowDatesFallInTheAccountingYearOrTheNext)
{
    // Replaces the 2026 set by SetUp for this test only; TearDown restores the value saved before
    // that.
    GetAppEnvironment().m_nPY = 2004;
    MakeDoc(0);
    Row(0, {{CCwDoc::COL_SUMMARY, "1"}, {CCwDoc::COL_CODE, "15"}});
    // Month from the summary cell, day from the account cell, for the test's sake.
    EXPECT_EQ(doc->BuildRowDate(QStringLiteral("20040701"), QStringLiteral("20050630"), 0, CCwDoc::COL_SUMMARY,
                                CCwDoc::COL_CODE),
              QStringLiteral("20050115"));
    EXPECT_EQ(doc->BuildRowDate(QStringLiteral("20040101"), QStringLiteral("20041231"), 0, CCwDoc::COL_SUMMARY,
                                CCwDoc::COL_CODE),
              QStringLiteral("20040115"));
    // The first two arguments bound the date, and the year is whichever of 2004 and 2005 falls
    // between them. Month 1 and day 15 give 20040115, before the start on 20040201, and 20050115,
    // after the end, so the answer is empty.
    EXPECT_EQ(doc->BuildRowDate(QStringLiteral("20040201"), QStringLiteral("20041231"), 0, CCwDoc::COL_SUMMARY,
                                CCwDoc::COL_CODE),
              QString());
    EXPECT_EQ(doc->BuildRowDate(QStringLiteral("20040101"), QStringLiteral("20041231"), 0, CCwDoc::COL_SUMMARY, 73),
              QString())
        << "a missing column";
}

TEST_P(EntryBasesTest, SeveralKeysWrapAndSkipMissingVouchers)
{
    Dir("202601", "记0001");
    Dir("202601", "记0003");
    MakeDoc(0);
    doc->m_bSeveralKeys = 1;
    // A key is period_number_ and keys are separated by semicolons. 记0002 is listed but has no
    // directory row, so the step from key 0 has to pass over key 1.
    doc->m_strKeys = QStringLiteral("202601_记0001_;202601_记0002_;202601_记0003_");
    doc->m_nKey = 0;
    EXPECT_TRUE(doc->BrowseVoucher(1));
    EXPECT_EQ(doc->m_nKey, 2) << "the missing voucher is skipped";
    EXPECT_EQ(doc->m_header.CER, QStringLiteral("记0003"));
    EXPECT_EQ(doc->m_nOpenMode, 1);
    EXPECT_TRUE(doc->BrowseVoucher(1));
    EXPECT_EQ(doc->m_nKey, 0) << "forward from the last key wraps to the first";
    EXPECT_TRUE(doc->BrowseVoucher(0));
    EXPECT_EQ(doc->m_nKey, 2) << "backward from the first wraps to the last";

    // m_bSeveralKeys is still set here, so the refusal comes from the list having a single key and
    // not from the flag.
    doc->m_strKeys = QStringLiteral("202601_记0001_");
    doc->m_nKey = 0;
    EXPECT_FALSE(doc->BrowseVoucher(1)) << "one key never browses";
}

TEST_P(EntryBasesTest, TypedValuesKeepTheRowConsistent)
{
    Open(1);
    // A debit empties the credit; a quantity then gives the price.
    TypeCell(0, CCwDoc::COL_CREDIT, QStringLiteral("50"));
    // The 100 replaces the 50 on the other side, since a row holds only one of the two. The
    // quantity of 4 then yields the price 100 / 4 = 25.
    TypeCell(0, CCwDoc::COL_DEBIT, QStringLiteral("100"));
    EXPECT_TRUE(Cell(0, CCwDoc::COL_CREDIT).isEmpty());
    TypeCell(0, CCwDoc::COL_QUANTITY, QStringLiteral("4"));
    EXPECT_EQ(Cell(0, CCwDoc::COL_PRICE), QStringLiteral("25"));
    KxTest::SaveScreenshot(view.get(), QStringLiteral("entry_bases_recalculated"));

    // A negative price is stored positive; the quantity then gives the amount on the row's side.
    Row(1, {});
    TypeCell(1, CCwDoc::COL_PRICE, QStringLiteral("-3"));
    EXPECT_EQ(Cell(1, CCwDoc::COL_PRICE), QStringLiteral("3"));
    TypeCell(1, CCwDoc::COL_QUANTITY, QStringLiteral("2"));
    // 3 * 2 with no amount on either side yet, so the result lands in the debit. Calculated
    // amounts are written with two decimals, whereas a price such as 25 or 0.5 has no trailing
    // zeros.
    EXPECT_EQ(Cell(1, CCwDoc::COL_DEBIT), QStringLiteral("6.00"));
    // On a credit row the price follows the amount, and the amount (a credit) the price.
    Row(2, {{CCwDoc::COL_CREDIT, "1"}});
    // The credit of 1 already in the row is kept and divided: 1 / 2 = 0.5. Typing the price 3
    // afterwards turns it round, and 3 * 2 = 6.00 replaces the credit without moving to the debit.
    TypeCell(2, CCwDoc::COL_QUANTITY, QStringLiteral("2"));
    EXPECT_EQ(Cell(2, CCwDoc::COL_PRICE), QStringLiteral("0.5"));
    TypeCell(2, CCwDoc::COL_PRICE, QStringLiteral("3"));
    EXPECT_EQ(Cell(2, CCwDoc::COL_CREDIT), QStringLiteral("6.00"));
    EXPECT_TRUE(Cell(2, CCwDoc::COL_DEBIT).isEmpty());
}

// The rate of a foreign-currency row comes from the ledger tools' exchange rates; a rate already
// typed stays.
TEST_P(EntryBasesTest, TheExchangeRateComesFromTheLedgerTools)
{
    class CRates : public ILedgerTools
    {
    public:
        double GetExchangeRate(CKxDatabase*, const QString& code, const QString& date) override
        {
            asked << code + u'/' + date;
            return 6.5;
        }
        QStringList asked;
    } rates;
    // SetLedgerTools hands back the tools installed before. They are put back at the end, because
    // `rates` is a local object and the global pointer must not outlive it.
    ILedgerTools* before = SetLedgerTools(&rates);
    Open(2);
    const int rate = doc->Column(CCwDoc::COL_RATE);
    ASSERT_GE(rate, 0);
    view->FillExchangeRate(0, rate, QStringLiteral("1002"), QStringLiteral("20080510"));
    EXPECT_EQ(Cell(0, CCwDoc::COL_RATE), QStringLiteral("6.5"));
    EXPECT_EQ(rates.asked, QStringList{QStringLiteral("1002/20080510")});
    Row(1, {{CCwDoc::COL_RATE, "7"}});
    view->FillExchangeRate(1, rate, QStringLiteral("1002"), QStringLiteral("20080510"));
    EXPECT_EQ(Cell(1, CCwDoc::COL_RATE), QStringLiteral("7"));
    SetLedgerTools(before);
}

TEST_P(EntryBasesTest, EnterOpensThePickerOnlyWhereNoLeafIsTyped)
{
    Open(0);
    QString offered;
    int shown = 0;
    // The finder's return value becomes the cell's text. It also counts its calls, which is how
    // the test tells whether Enter opened the picker or moved on.
    CCwView::SetAccountFinder([&](CKxDatabase*, int book, int group, const QString& text) {
        EXPECT_EQ(book, 1);
        EXPECT_EQ(group, -1);
        offered = text;
        ++shown;
        return QStringLiteral("100201");
    });
    Click(0, CCwDoc::COL_CODE);
    QTest::keyClicks(view.get(), QStringLiteral("1002"));
    QTest::keyClick(view.get(), Qt::Key_Return);
    KxTest::Pump();
    EXPECT_EQ(shown, 1) << "a parent account opens the picker";
    EXPECT_EQ(offered, QStringLiteral("1002"));
    EXPECT_EQ(Cell(0, CCwDoc::COL_CODE), QStringLiteral("100201"));
    EXPECT_EQ(view->m_cur.nColumn, doc->Column(CCwDoc::COL_CODE)) << "the key was taken by the picker";

    // The cell now holds 100201, an account without children, so the same key moves to another
    // column and the count stays at 1.
    QTest::keyClick(view.get(), Qt::Key_Return);
    KxTest::Pump();
    EXPECT_EQ(shown, 1) << "a leaf moves on";
    EXPECT_NE(view->m_cur.nColumn, doc->Column(CCwDoc::COL_CODE));

    // Without a finder installed the chart dialog 760 is the picker, starting at the cell's code.
    CCwView::SetAccountFinder(nullptr);
    Row(1, {{CCwDoc::COL_CODE, "9"}});
    QString started;
    // The handler has to be set up before the key is pressed: the dialog is modal, so the key
    // press does not return until the handler has closed it.
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* picker = qobject_cast<CCwPrjDlg*>(w);
        ASSERT_NE(picker, nullptr);
        started = picker->Chart() ? picker->Chart()->CodeValue() : QString();
        picker->reject();
    });
    Click(1, CCwDoc::COL_CODE);
    QTest::keyClick(view.get(), Qt::Key_Return);
    KxTest::Pump();
    EXPECT_EQ(Cell(1, CCwDoc::COL_CODE), QStringLiteral("9")) << "cancel keeps the text";
}

TEST_P(EntryBasesTest, ReconciliationMarksAreOfferedOnEmptyCellsAndAlwaysOnF2)
{
    Open(0, true);
    Click(0, 80);
    KxTest::Pump();
    ASSERT_EQ(view->m_cur.nColumn, doc->Column(80));
    ASSERT_TRUE(view->IsChoiceListVisible()) << "entering an empty mark cell";
    EXPECT_EQ(view->Choices()->count(), 3);
    EXPECT_EQ(view->Choices()->item(0)->text(), QStringLiteral("1 己方达账<√　>"));
    EXPECT_EQ(view->Choices()->item(1)->text(), QStringLiteral("2 对方达账<　√>"));
    EXPECT_EQ(view->Choices()->item(2)->text(), QStringLiteral("3 双方达账<√√>"));
    KxTest::SaveScreenshot(view.get(), QStringLiteral("entry_bases_marks"));
    // Escape closes the list without choosing, so the cell is still empty and the Enter that
    // follows offers the marks again.
    QTest::keyClick(view.get(), Qt::Key_Escape);
    KxTest::Pump();
    EXPECT_FALSE(view->IsChoiceListVisible());
    QTest::keyClick(view.get(), Qt::Key_Return);
    KxTest::Pump();
    ASSERT_TRUE(view->IsChoiceListVisible()) << "Enter on an empty mark cell";
    // Two steps down from the first entry reach the third. Only its leading digit is stored, so
    // the cell holds 3 and not the text with the marks.
    QTest::keyClick(view.get(), Qt::Key_Down);
    QTest::keyClick(view.get(), Qt::Key_Down);
    QTest::keyClick(view.get(), Qt::Key_Return);
    KxTest::Pump();
    EXPECT_EQ(Cell(0, 80), QStringLiteral("3"));

    // A filled cell: neither entering it nor Enter offers the list; F2 always does.
    Click(0, CCwDoc::COL_SUMMARY);
    Click(0, 80);
    KxTest::Pump();
    EXPECT_FALSE(view->IsChoiceListVisible()) << "entering a filled cell";
    QTest::keyClick(view.get(), Qt::Key_Return);
    KxTest::Pump();
    EXPECT_FALSE(view->IsChoiceListVisible()) << "Enter on a filled cell moves on";
    // The Enter before this moved the cursor away, so the cell is entered again before F2 is
    // tried.
    Click(0, 80);
    QTest::keyClick(view.get(), Qt::Key_F2);
    KxTest::Pump();
    EXPECT_TRUE(view->IsChoiceListVisible()) << "F2 offers the marks whatever the cell holds";
}

TEST_P(EntryBasesTest, NumbersAreProposedAfterTheDateCheck)
{
    Dir("202603", "记0001");
    Dir("202603", "记0003");
    // The table of voucher words is created only where it does not exist yet, so the insert below
    // works in both cases.
    if (!Db()->TableExists(QStringLiteral("CERCLS"))) {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table CERCLS(CNO Char(6),NA Char(60))")));
    }
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CERCLS(CNO,NA) Values(?,?)"), QString(),
                              BoundValues({QStringLiteral("记"), QStringLiteral("记账凭证")})));
    Open(0);
    CVoucherHeader& h = doc->m_header;
    h.T = QStringLiteral("20260310");
    h.CER = QStringLiteral("记0000");
    doc->BindHeaderNotes(h, 1);
    // The last argument chooses the rule. With 0001 and 0003 taken, 0 gives the free 0002 and 1
    // gives 0004. Nothing is stored in the directory, so the second call sees the same two
    // numbers.
    view->FillVoucherNumber(h, 0);
    EXPECT_EQ(h.CER, QStringLiteral("记0002")) << "the first gap";
    view->FillVoucherNumber(h, 1);
    EXPECT_EQ(h.CER, QStringLiteral("记0004")) << "the highest plus one";
    int line = 0, position = 0, footer = 0;
    ASSERT_TRUE(doc->FindNoteByName(QStringLiteral("凭证号"), line, position, footer));
    EXPECT_EQ(doc->m_headNoteTexts[line][position], QStringLiteral("0004"));

    // The month is closed in the table while the environment still says 0, so the refusal shows
    // that numbering goes by SysTab.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set MM=3")));
    Prompt().ExpectMessage(QStringLiteral("本月已作月结！\n无法产生凭证号！"), IDOK);
    view->FillVoucherNumber(h, 1);
    EXPECT_EQ(h.CER, QStringLiteral("记0004")) << "a closed month leaves the number";
}

TEST_P(EntryBasesTest, ReviewFollowsTheReviewerAndTheClosedMonth)
{
    // Debit and credit of 10 balance the voucher. Its maker is 102, while the signed-on operator
    // who reviews it is 101.
    DirLine("202603", "记0001", "1001", 1, 10);
    DirLine("202603", "记0001", "2202", -1, 10);
    Dir("202603", "记0001", "102");
    Open(0);
    CVoucherHeader h;
    h.TT = QStringLiteral("202603");
    h.CER = QStringLiteral("记0001");
    h.OPP = QStringLiteral("102");
    // State 1 means the voucher can be reviewed, 2 that the review can be taken back, and 0 that
    // neither is possible.
    EXPECT_EQ(view->GetReviewState(h), 1);
    // One call changes three places that must agree: OPN in the header, OPN in CWDIR1 and the
    // reviewer text of the document. The second call further down empties all three again.
    EXPECT_TRUE(view->ToggleReview(h, doc->m_strReviewer));
    EXPECT_EQ(h.OPN, QStringLiteral("101"));
    EXPECT_EQ(doc->m_strReviewer, QStringLiteral("管理员(101)"));
    EXPECT_EQ(Column(QStringLiteral("Select OPN From CWDIR1 Where CER='记0001'")).trimmed(), QStringLiteral("101"));
    view->viewport()->update();
    KxTest::Pump();
    KxTest::SaveScreenshot(view.get(), QStringLiteral("entry_bases_review_stamp"));

    EXPECT_EQ(view->GetReviewState(h), 2);
    // Here the closed month is set in the environment and not in SysTab, because the review state
    // goes by the environment. It is set back to 0 so that the review can be taken back.
    GetAppEnvironment().m_nMM = 3;
    EXPECT_EQ(view->GetReviewState(h), 0) << "reviewed in a closed month";
    GetAppEnvironment().m_nMM = 0;
    EXPECT_TRUE(view->ToggleReview(h, doc->m_strReviewer));
    EXPECT_TRUE(h.OPN.isEmpty());
    EXPECT_TRUE(doc->m_strReviewer.isEmpty());
    EXPECT_TRUE(Column(QStringLiteral("Select OPN From CWDIR1 Where CER='记0001'")).trimmed().isEmpty());

    // Only the local header is changed and the directory row stays unreviewed, so the state is
    // judged from the header that is passed in.
    h.OPN = QStringLiteral("105");
    EXPECT_EQ(view->GetReviewState(h), 0) << "another operator's review";
    h.OPN.clear();
    GrantRights({"0101", "0112"});
    EXPECT_EQ(view->GetReviewState(h), 0) << "without right 13";
}

TEST_P(EntryBasesTest, SeveralVouchersPrintInTurnAndACancelledDialogStopsThem)
{
    for (const char* number : {"记0001", "记0002", "记0003"})
        Dir("202603", number);
    Open(0);
    doc->m_strKeys = QStringLiteral("202603_记0001_;202603_记0002_;202603_记0003_");
    doc->m_nKey = 0;
    QList<int> direct;
    QStringList printed;
    bool cancel = true;
    // Stands in for the printer and notes, for each voucher, whether the dialog would be skipped.
    // Returning false acts as a cancelled dialog and must end the run with the key index where it
    // was.
    CCwView::SetVoucherPrinter([&](CCwView* v, int overprint) {
        EXPECT_EQ(overprint, 0);
        direct << v->m_bDirectPrint;
        if (cancel)
            return false;
        printed << doc->m_header.CER;
        return true;
    });
    view->PrintSeveral(3, 0);
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_EQ(doc->m_nKey, 0);
    EXPECT_EQ(doc->m_bSeveralKeys, 0) << "the flag is restored";

    cancel = false;
    direct.clear();
    // The first voucher printed is the one already in the header; the others are loaded by
    // stepping through the keys. Without this line the first entry in `printed` would be empty.
    doc->m_header.CER = QStringLiteral("记0001");
    view->PrintSeveral(3, 0);
    EXPECT_EQ(printed, (QStringList{"记0001", "记0002", "记0003"}));
    EXPECT_EQ(direct, (QList<int>{0, 1, 1})) << "only the first print shows its dialog";
    EXPECT_EQ(view->m_bDirectPrint, 0);
}

// Runs each TEST_P of the fixture once per back end; a parameterised test without an instantiation
// does not run.
KX_INSTANTIATE_BACKENDS(EntryBasesTest);
