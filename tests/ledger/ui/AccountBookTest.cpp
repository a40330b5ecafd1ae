// The account book window: its document on the voucher engine's rows and its grid view,
// opened through a scripted open dialog, driven offscreen with keys, on every back end.

#include "CwBookDoc.h"
#include "CwBookView.h"
#include "KxDocTemplate.h"
#include "KxNumber.h"
#include "LedgerSums.h"
#include "PrintTestSupport.h"
#include "SystemTables.h"
#include "UiTestSupport.h"
#include "VoucherRowsFixture.h"

#include <QApplication>
#include <QMap>
#include <QMenu>
#include <QTest>

namespace {

// One input to LayoutBookColumnPages together with the layout expected for it. The expected
// numbers are written out by hand, so the test does not repeat the arithmetic it checks.
struct ColumnPageCase
{
    int columns;
    // The requested size of the first page. It counts one place more than the analysis columns
    // that fit there: a request for 4 shows columns 0 to 2, and the fourth place goes to the
    // balance.
    int first;
    bool repeat;
    int pages;
    // The first page's size after the layout has adjusted the request. In every case here it is
    // one more than the count in the first pair of shown, even with no columns at all, where it is
    // 1 and the count 0.
    int firstCount;
    // Start and count of each column page.
    QList<QPair<int, int>> shown;
};

} // namespace

TEST(BookColumnPages, SpreadOverPagesAsFullAsPossible)
{
    const ColumnPageCase cases[] = {
        {10, 4, false, 2, 4, {{0, 3}, {3, 7}}},
        {10, 4, true, 3, 4, {{0, 3}, {3, 4}, {7, 3}}},
        // Two columns fit on a first page of three: the count comes down to that.
        {2, 4, false, 1, 3, {{0, 2}}},
        {0, 4, false, 1, 1, {{0, 0}}},
        // Eleven columns of seven and repeated dates: 6, then 5 on a second page of w(7)=7.
        {11, 7, true, 2, 6, {{0, 5}, {5, 6}}},
    };
    for (const ColumnPageCase& c : cases) {
        // Page 0 is asked for first because its result also carries the values that hold for the
        // whole layout, the number of pages and the adjusted first count. The failure text names
        // the three inputs, since the cases share one loop.
        const CBookColumnPages first = LayoutBookColumnPages(c.columns, c.first, c.repeat, 0);
        EXPECT_EQ(first.pages, c.pages) << c.columns << "/" << c.first << "/" << c.repeat;
        EXPECT_EQ(first.firstCount, c.firstCount) << c.columns << "/" << c.first << "/" << c.repeat;
        // Each case lists as many pairs as it has pages, so this loop covers the pages 0 to pages
        // - 1, and the index c.pages used after it is the first one out of range.
        for (int p = 0; p < c.shown.size(); ++p) {
            const CBookColumnPages page = LayoutBookColumnPages(c.columns, c.first, c.repeat, p);
            EXPECT_EQ(page.page, p);
            EXPECT_EQ(page.start, c.shown[p].first) << c.columns << " page " << p;
            EXPECT_EQ(page.count, c.shown[p].second) << c.columns << " page " << p;
        }
        // Past the last column page the book comes back to the first.
        const CBookColumnPages past = LayoutBookColumnPages(c.columns, c.first, c.repeat, c.pages);
        EXPECT_EQ(past.page, 0);
        EXPECT_EQ(past.start, 0);
    }
}

// The expected text comes from DoubleToText, so the test holds the two functions together without
// fixing the format itself. If the general format changes, BookAmountText has to change with it.
TEST(BookAmountText, SameTextAsTheGeneralNumberFormat)
{
    // The values are picked where formatters tend to differ: -0.0 equals 0 but can print a sign,
    // 0.1 + 0.2 is not exactly 0.3 in binary, 1e13 + 0.01 needs many digits, and 2.5e-7 is small
    // enough for exponent notation.
    const double values[] = {0, -0.0, 1, -1, 100, 123.45, -123.45, 0.1 + 0.2, 0.05, -0.05, 1234567.8, 99.99,
                             12.345, 0.001, -7.125, 1e13 + 0.01, 2.5e-7};
    for (double v : values)
        EXPECT_EQ(BookAmountText(v), DoubleToText(v)) << v;
}

// Fixture for the window tests. It replaces three things that outlive a single test, the context's
// database, the open dialog and the document opener, and puts them back in TearDown. Tests fill
// answer, call Open, and then read doc and view directly.
class AccountBookTest : public VoucherRowsTest
{
protected:
    void SetUp() override
    {
        VoucherRowsTest::SetUp();
        // A skipped or failed base SetUp does not end this function by itself. Returning here
        // leaves m_previousDb at its marker value, which tells TearDown that nothing was replaced.
        if (IsSkipped() || HasFatalFailure())
            return;
        // This comes before the first replacement on purpose: when the assertion fails, SetUp
        // returns with the marker still in m_previousDb, and TearDown does not restore hooks that
        // were not saved.
        ASSERT_TRUE(CSystemTables::CreateTables(Db()));
        m_previousDb = KxContext().GetDatabase();
        KxContext().SetDatabase(Db());
        GrantRights({"0101", "0103", "0105", "0110", "0112", "0113", "0138", "0205", "0210", "0212"});
        // The scripted dialog notes its number before it looks at cancelDialog, so cancelled
        // openings appear in dialogs too. On success it hands over a copy of answer, which a test
        // can therefore adjust and use again for the next Open.
        m_previousDialog = CCwBookDoc::SetOpenDialog([this](int dialog, CCwBookDoc&, CBookOpenValues& values) {
            dialogs.append(dialog);
            if (cancelDialog)
                return false;
            values = answer;
            return true;
        });
        // Records the request as text and opens no document. The form is template/form:parameters,
        // with the parameters joined by commas, for example 101/101:200803_记0012_ for a voucher
        // looked up with F2.
        m_previousOpener = CCwBookView::SetDocumentOpener([this](int t, int form, const QStringList& parameters) {
            opened.append(QStringLiteral("%1/%2:%3").arg(t).arg(form).arg(parameters.join(u',')));
            return true;
        });
    }
    void TearDown() override
    {
        // The view goes first because it holds a plain pointer to the document. Both are gone
        // before the database and the hooks are put back, so neither can reach for them while
        // closing.
        view.reset();
        doc.reset();
        // The marker is -1 and not null because null is a possible previous database, and that has
        // to be restored like any other.
        if (m_previousDb != reinterpret_cast<CKxDatabase*>(-1)) {
            CCwBookDoc::SetOpenDialog(m_previousDialog);
            CCwBookView::SetDocumentOpener(m_previousOpener);
            KxContext().SetDatabase(m_previousDb);
        }
        VoucherRowsTest::TearDown();
    }

    static CVoucherLine Page(const char* code, const char* k0 = "")
    {
        CVoucherLine line;
        line.KNO = QString::fromUtf8(code);
        line.K[0] = QString::fromUtf8(k0);
        return line;
    }
    // The dialog's answer for the standard book of these accounts over months 01-12.
    void Answer(std::initializer_list<CVoucherLine> pages, int style = -1, bool period = false)
    {
        // Starts from a fresh object so that nothing set by an earlier opening in the same test
        // remains. For the same reason, extra settings such as repeatDateSummary must be made
        // after this call.
        answer = CBookOpenValues();
        answer.accounts = QList<CVoucherLine>(pages);
        // value(0) gives an empty line when no pages are passed, so Answer({}) is allowed and
        // describes an accepted dialog without accounts. The auxiliary flag below is taken from
        // this first page alone, whatever the others hold.
        answer.line = answer.accounts.value(0);
        answer.auxBook = answer.line.HasAuxiliaryCodes() ? 1 : 0;
        answer.style = style;
        answer.periodGiven = period ? 1 : 0;
        answer.year = QStringLiteral("2008");
        answer.months[0] = QStringLiteral("01");
        answer.months[1] = QStringLiteral("12");
        answer.includeUnreviewed = 1;
    }
    // Opens as the template does: reset, dialog, page, format, rows, rebuild; then the view.
    bool Open(int form = 104)
    {
        // The old view must be dropped before doc is reassigned, because the assignment deletes
        // the document it points to.
        view.reset();
        doc = std::make_unique<CCwBookDoc>();
        doc->m_pTemplate = &docTemplate;
        doc->m_nTemplate = 104;
        doc->m_entry.nForm = form;
        // The last two digits of the form decide the module: 124 gives 24 and so module 2, while
        // 104, 105 and 118 stay below 20 and give module 1.
        doc->m_nModule = form % 100 >= 20 ? 2 : 1;
        doc->m_pDb = Db();
        doc->LoadOpenParams();
        // The scripted dialog runs inside this call. When it returns false, doc still holds the
        // refused document but view stays empty, so a test must not touch view after a failed
        // Open.
        if (!doc->CanOpen(1))
            return false;
        doc->BeforeLoad();
        doc->LoadFormat();
        doc->LoadData();
        doc->Rebuild();
        view = std::make_unique<CCwBookView>();
        view->SetDocument(doc.get());
        view->resize(900, 420);
        view->OnInitialUpdate();
        view->show();
        // Key clicks go to the focused widget, so the window has to be exposed, made active and
        // given the focus before any test sends one. A failure here is reported but does not stop
        // the opening.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        QApplication::setActiveWindow(view.get());
        view->setFocus();
        KxTest::Pump();
        view->UpdateScrollSizes(true);
        return true;
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::ControlModifier)
    {
        QTest::keyClick(view.get(), Qt::Key(key), mods);
        KxTest::Pump();
    }
    // Both lookups use value(), which gives an empty text for a row out of range and for a column
    // that is hidden, where FindValueColumn returns -1. An empty result therefore does not prove
    // that the cell exists and is blank.
    QString Cell(int row, int id) const { return doc->m_rows.value(row).value(doc->FindValueColumn(id)); }
    // Joins the summary text (id 6) of all rows into one string that serves as a fingerprint of
    // the row list, for comparing it before and after carry rows are put in. Trimming removes the
    // indent some rows carry, as in "    结转下年".
    QString Summaries() const
    {
        QStringList list;
        for (int r = 0; r < doc->m_rows.size(); ++r)
            list << Cell(r, 6).trimmed();
        return list.join(u'|');
    }
    bool HasNote(const QString& name) const
    {
        for (const CFormHeadNote& note : doc->m_def.aNotes) {
            if (note.sNote == name)
                return true;
        }
        return false;
    }
    // A column counts as shown when its type is 100 or more. The rest after dividing by 100 is the
    // column's id, so 150 and 50 stand for the same column, shown and not shown.
    QStringList ShownTitles() const
    {
        QStringList titles;
        for (const CFormItem& c : doc->m_def.aColumns) {
            if (c.nType >= 100)
                titles << c.GetColumnTitle();
        }
        return titles;
    }
    // 1001 over the year: +50 in February, -50 in March (level), -100 in April (credit).
    void LevelThenCredit()
    {
        const struct
        {
            const char* tt;
            const char* t;
            const char* cer;
            int f;
            double my;
        } lines[] = {{"200802", "20080210", "记0001", 1, 50},
                     {"200803", "20080305", "记0002", -1, 50},
                     {"200804", "20080402", "记0003", -1, 100}};
        // The net effect is a running debit balance of 50, then 50 - 50 = 0, then 0 - 100 = -100,
        // which gives one month for each of the three direction words.
        for (const auto& l : lines)
            Row(1, RowSpec{l.tt, l.t, l.cer, "1001", l.f, l.my});
    }

    CBookOpenValues answer;
    bool cancelDialog = false;
    QList<int> dialogs;
    QStringList opened;
    // Belongs to the fixture and not to a document, so the choices kept in m_openModes last from
    // one Open to the next within a test.
    CKxDocTemplate docTemplate{307, nullptr, nullptr, 104, false};
    std::unique_ptr<CCwBookDoc> doc;
    std::unique_ptr<CCwBookView> view;

private:
    CKxDatabase* m_previousDb = reinterpret_cast<CKxDatabase*>(-1);
    CCwBookDoc::OpenDialog m_previousDialog;
    CCwBookView::DocumentOpener m_previousOpener;
};

TEST_P(AccountBookTest, ParameterListsOfAnotherLengthStartOver)
{
    for (int length : {26, 28}) {
        docTemplate.m_openModes = QStringList();
        // Every slot gets "9" so that any value taken over from the list of the wrong length would
        // show up. The checks below expect the defaults instead, for example "1" at index 23 and
        // an empty text at index 0.
        for (int i = 0; i < length; ++i)
            docTemplate.m_openModes << QStringLiteral("9");
        CCwBookDoc book;
        book.m_pTemplate = &docTemplate;
        book.m_entry.nForm = 104;
        book.m_nModule = 1;
        book.m_pDb = Db();
        book.LoadOpenParams();
        ASSERT_EQ(docTemplate.m_openModes.size(), 27) << length;
        EXPECT_EQ(docTemplate.m_openModes.value(23), QStringLiteral("1"));
        EXPECT_TRUE(docTemplate.m_openModes.value(0).isEmpty());
        EXPECT_EQ(book.m_nStyleChosen, -1);
        EXPECT_EQ(book.m_nColumnSourceChosen, -1);
        EXPECT_EQ(book.m_nFirstPageColumns, 4);
        EXPECT_EQ(book.m_nRangeOption, 1);
    }
    // The choices come back on the next opening; the carry-over filter is written, not read.
    Answer({Page("1001")}, 2, true);
    answer.carryFlag = 3;
    ASSERT_TRUE(Open());
    doc->SaveOpenMode();
    ASSERT_EQ(docTemplate.m_openModes.size(), 27 + 3) << "the framework's own three texts come first";
    const QStringList list = docTemplate.m_openModes.mid(3);
    EXPECT_EQ(list.value(0), QStringLiteral("1001"));
    EXPECT_EQ(list.value(12), QStringLiteral("2"));
    EXPECT_EQ(list.value(26), QStringLiteral("3"));
    // The three leading texts are cut off before the list is given back, because LoadOpenParams
    // accepts 27 entries and starts over with any other length tried above, 26 and 28.
    docTemplate.m_openModes = list;
    // A new document is used so that the values can only come from the stored list, not from
    // members left over from the opening that saved them.
    CCwBookDoc again;
    again.m_pTemplate = &docTemplate;
    again.m_entry.nForm = 104;
    again.m_pDb = Db();
    again.LoadOpenParams();
    EXPECT_EQ(again.m_chosen.KNO, QStringLiteral("1001"));
    EXPECT_EQ(again.m_nStyleChosen, 2);
    EXPECT_EQ(again.m_nCarryFlag, -1);
}

TEST_P(AccountBookTest, TitlesAndFormNumbers)
{
    Row(1, RowSpec{"200802", "20080210", "记0001", "1001", 1, 50});
    const struct
    {
        int form;
        const char* code;
        const char* k0;
        const char* title;
    } cases[] = {
        {104, "1001", "", "总分类账"},
        {104, "1131", "301", "明细账"},
        {104, "10020101", "", "三级明细账"},
        {124, "101", "", "一级明细账"},
    };
    for (const auto& c : cases) {
        Answer({Page(c.code, c.k0)}, 0);
        ASSERT_TRUE(Open(c.form)) << c.code;
        EXPECT_EQ(doc->m_strBookTitle, QString::fromUtf8(c.title)) << c.code;
        EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#book_name")), QString::fromUtf8(c.title));
    }
    // Style 2 without a period is form 1002, with one form 2; a whole year gives no time note.
    Answer({Page("1001")}, 2, false);
    ASSERT_TRUE(Open());
    EXPECT_EQ(doc->GetFormId(), 1002);
    EXPECT_TRUE(ShownTitles().contains(QStringLiteral("年")));
    Answer({Page("1001")}, 2, true);
    ASSERT_TRUE(Open());
    EXPECT_EQ(doc->GetFormId(), 2);
    EXPECT_FALSE(ShownTitles().contains(QStringLiteral("年")));
    EXPECT_FALSE(HasNote(QStringLiteral("时段")));
    // Only the last month changes. The period now ends at 06 instead of covering 01 to 12, and
    // that alone makes the time note appear.
    answer.months[1] = QStringLiteral("06");
    ASSERT_TRUE(Open());
    EXPECT_TRUE(HasNote(QStringLiteral("时段")));
    EXPECT_TRUE(HasNote(QStringLiteral("页码")));
    KxTest::SaveScreenshot(view.get(), QStringLiteral("book_quantity_amount"));
}

TEST_P(AccountBookTest, DirectionWordsAndUnsignedBalances)
{
    LevelThenCredit();
    // The month and includeUnreviewed = 0 below are set before opening because the rows are built
    // during Open. The test then expects the closing row of kind 4 at the end.
    GetAppEnvironment().m_nMM = 12; // the year is closed: its book ends with 结转下年
    Answer({Page("1001")}, 0, true);
    answer.includeUnreviewed = 0;
    ASSERT_TRUE(Open());
    const int direction = doc->FindValueColumn(8);
    ASSERT_GE(direction, 0);
    // The line of each month: February leaves 50 on the debit side, March levels the account,
    // April leaves a credit balance of 100, shown unsigned beside its side.
    QMap<QString, int> lineOf;
    // Maps each period to its last row of kind 0. A later row of the same period would overwrite
    // an earlier one, which does no harm here because each month has a single voucher line.
    for (int r = 0; r < doc->m_rows.size(); ++r) {
        if (doc->RowKind(r) == 0)
            lineOf[doc->HiddenCell(r, CCwBookDoc::CELL_PERIOD)] = r;
    }
    const struct
    {
        const char* period;
        const char* word;
        const char* balance;
    } cases[] = {{"200802", "借", "50"}, {"200803", "平", "0"}, {"200804", "贷", "100"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(lineOf.contains(QString::fromLatin1(c.period))) << c.period << " " << Summaries().toStdString();
        const int r = lineOf.value(QString::fromLatin1(c.period));
        EXPECT_EQ(doc->m_rows[r].value(direction), QString::fromUtf8(c.word)) << c.period;
        // Amounts are compared as numbers so that formatting does not matter. The sign is then
        // checked on the text, because the balance must be shown without one even in April, where
        // the side is credit.
        EXPECT_EQ(TextToDouble(Cell(r, 24)), TextToDouble(QString::fromLatin1(c.balance))) << c.period;
        EXPECT_FALSE(Cell(r, 24).startsWith(QLatin1Char('-'))) << c.period;
    }
    const int last = int(doc->m_rows.size()) - 1;
    ASSERT_EQ(doc->RowKind(last), 4) << Summaries().toStdString();
    EXPECT_EQ(Cell(last, 6), QStringLiteral("    结转下年"));
    EXPECT_TRUE(doc->m_rows[last].value(direction).isEmpty()) << "结转下年 carries no direction";
    KxTest::SaveScreenshot(view.get(), QStringLiteral("book_directions"));
}

TEST_P(AccountBookTest, WithoutTheDirectionColumnBalancesTakeTheAccountsSide)
{
    CCwPrj deposits = Account(1, "2241", "其他应付款");
    // Makes 2241 a credit account. Its credit entry of 80 is -80 seen from the debit side, and
    // turned to the account's own side it becomes +80, the value expected in both cells below.
    deposits.Direction() = -1;
    Store(deposits);
    Row(1, RowSpec{"200802", "20080210", "记0001", "2241", -1, 80});
    Answer({Page("2241")}, 2, true);
    ASSERT_TRUE(Open());
    EXPECT_EQ(doc->FindValueColumn(8), -1) << "style 2 keeps the direction column hidden";
    int line = -1;
    for (int r = 0; r < doc->m_rows.size() && line < 0; ++r)
        if (doc->RowKind(r) == 0)
            line = r;
    ASSERT_GE(line, 0);
    EXPECT_EQ(Cell(line, 24), QStringLiteral("80")) << "a credit balance of a credit account shows positive";
    EXPECT_EQ(Cell(line, 19), QStringLiteral("80"));
}

TEST_P(AccountBookTest, CarryRowsOfAPrintedPage)
{
    // Six lines in February, then March's.
    for (int i = 1; i <= 6; ++i)
        Row(1, RowSpec{"200802", "20080210", qPrintable(QStringLiteral("记%1").arg(i, 4, 10, QLatin1Char('0'))),
                       "1001", 1, double(i)});
    Row(1, RowSpec{"200803", "20080310", "记0009", "1001", 1, 100});
    Answer({Page("1001")}, 0, true);
    ASSERT_TRUE(Open());
    const QString plain = Summaries();
    doc->InsertPageCarryLines(4);
    EXPECT_EQ(Summaries(), plain) << "fewer than five rows a page get no carry rows";

    // Rows: six lines, the month's rows, March's line ...; five a page.
    doc->InsertPageCarryLines(5);
    const QStringList rows = Summaries().split(u'|');
    ASSERT_GE(rows.size(), 7);
    EXPECT_EQ(rows[4], QStringLiteral("过次页"));
    EXPECT_EQ(rows[5], QStringLiteral("承前页"));
    EXPECT_EQ(doc->RowKind(4), CCwBookDoc::kPrintRowKind);
    // The running sum of the page: the lines 1 to 4 above the carry.
    EXPECT_EQ(TextToDouble(Cell(4, 14)), 10);
    EXPECT_EQ(TextToDouble(Cell(5, 14)), 10);
    EXPECT_EQ(doc->RowKind(6), 0) << "the page's last line opens the next page";
    EXPECT_TRUE(Cell(4, 3).isEmpty());
    EXPECT_TRUE(Cell(4, 5).isEmpty());
    // A page whose last line would follow a total gets a filler, so the line opens the next one.
    bool filler = false;
    // A filler is a print row with an empty summary. The loop starts at 1 because it looks at the
    // row before, whose kind must be above 1, that is, a total and not a voucher line.
    for (int r = 1; r < doc->m_rows.size(); ++r) {
        if (doc->RowKind(r) == CCwBookDoc::kPrintRowKind && Cell(r, 6).isEmpty()) {
            filler = true;
            EXPECT_GT(doc->RowKind(r - 1), 1) << r;
        }
    }
    EXPECT_TRUE(filler) << Summaries().toStdString();
    // Removing must bring back exactly the rows from before the insertion, since the window goes
    // on showing the same m_rows after a print.
    doc->RemovePageCarryLines();
    EXPECT_EQ(Summaries(), plain);
}

TEST_P(AccountBookTest, MultiColumnPagesMovedByKeys)
{
    Store(Account(1, "5501", "费用"));
    // Creates ten accounts, 550101 to 550110, with amounts 10 to 100, all on one voucher number.
    // Each becomes one analysis column of the book for 5501.
    for (int i = 1; i <= 10; ++i) {
        const QString code = QStringLiteral("5501%1").arg(i, 2, 10, QLatin1Char('0'));
        Store(Account(1, qPrintable(code), qPrintable(QStringLiteral("费用%1").arg(i))), "5501");
        Row(1, RowSpec{"200803", "20080310", "记0001", qPrintable(code), 1, double(10 * i)});
    }
    for (bool repeat : {false, true}) {
        Answer({Page("5501")}, 6, true);
        answer.repeatDateSummary = repeat ? 1 : 0;
        answer.firstPageColumns = 4;
        ASSERT_TRUE(Open());
        ASSERT_EQ(doc->m_nColumns, 10);
        EXPECT_EQ(doc->m_nColumnPages, repeat ? 3 : 2);
        QList<int> counts;
        for (int p = 0; p < doc->m_nColumnPages; ++p) {
            EXPECT_EQ(doc->m_nColumnPage, p);
            counts << int(ShownTitles().count(QStringLiteral("栏子目")));
            EXPECT_EQ(ShownTitles().contains(QStringLiteral("摘        要")), p == 0 || repeat) << p;
            if (p == 1)
                KxTest::SaveScreenshot(view.get(), repeat ? QStringLiteral("book_columns_repeat")
                                                          : QStringLiteral("book_columns_second"));
            // The key is pressed once for each page, which is one time more than there are steps
            // between them. The last press therefore tries to leave the final page, and the check
            // after the loop shows that it has no effect.
            Key(Qt::Key_Right);
        }
        // With 4 places on the first page, three go to analysis columns. Without repetition the
        // other seven fit on page two; repeated date and summary columns take room there, so the
        // rest is split into 4 and 3.
        EXPECT_EQ(counts, repeat ? QList<int>({3, 4, 3}) : QList<int>({3, 7}));
        EXPECT_EQ(doc->m_nColumnPage, doc->m_nColumnPages - 1) << "Ctrl+→ stops on the last column page";
        Key(Qt::Key_Left);
        EXPECT_EQ(doc->m_nColumnPage, doc->m_nColumnPages - 2);
    }
    // The first page's amounts: the analysis columns 0-2 and the balance.
    Answer({Page("5501")}, 6, true);
    answer.firstPageColumns = 4;
    ASSERT_TRUE(Open());
    int line = -1;
    for (int r = 0; r < doc->m_rows.size(); ++r)
        if (doc->RowKind(r) == 0 && line < 0)
            line = r;
    ASSERT_GE(line, 0);
    QStringList values;
    for (int c = 0; c < doc->m_nShownColumns; ++c)
        if (doc->m_def.aColumns[doc->m_columnPositions[c]].nType == 100)
            values << doc->m_rows[line][c];
    EXPECT_EQ(values.size(), 3);
    EXPECT_EQ(values.value(0), QStringLiteral("10"));
}

TEST_P(AccountBookTest, NextAccountThroughItemsThenAccounts)
{
    Row(1, RowSpec{"200802", "20080210", "记0001", "1131", 1, 50, "摘要", "4", "1", "301"});
    Answer({Page("1131", "301")}, 0);
    ASSERT_TRUE(Open());
    EXPECT_TRUE(view->IsCommandEnabled(43012)) << "a one-page book keeps both directions";
    EXPECT_TRUE(view->IsCommandEnabled(43013));
    Key(Qt::Key_PageDown);
    EXPECT_EQ(doc->m_pages[0].K[0], QStringLiteral("302"));
    EXPECT_EQ(doc->m_pages[0].KNO, QStringLiteral("1131"));
    Key(Qt::Key_PageDown);
    EXPECT_TRUE(doc->m_pages[0].K[0].isEmpty()) << "after the last item the code is emptied";
    EXPECT_EQ(doc->m_pages[0].KNO, QStringLiteral("5101"));
    // An expected message has to be announced before the key is sent, because the prompt is
    // answered while the key is being handled.
    Prompt().ExpectMessage(QStringLiteral("账簿已经下翻到顶！"), IDOK);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(doc->m_pages[0].KNO, QStringLiteral("5101"));

    // Several pages: previous is unavailable on the first.
    Answer({Page("1001"), Page("1002"), Page("5101")}, 0);
    ASSERT_TRUE(Open());
    EXPECT_FALSE(view->IsCommandEnabled(43012));
    Key(Qt::Key_PageDown);
    EXPECT_EQ(doc->m_nPage, 1);
    EXPECT_EQ(doc->m_line.KNO, QStringLiteral("1002"));
    QMenu menu;
    view->FillContextMenu(&menu);
    QStringList captions;
    for (QAction* a : menu.actions())
        captions << a->text();
    EXPECT_TRUE(captions.contains(QStringLiteral("下一个账户\tCtrl+PaDn")));
    EXPECT_TRUE(captions.contains(QStringLiteral("查凭证\tF2")));
    EXPECT_FALSE(captions.contains(QStringLiteral("右栏页\tCtrl+→")));
}

// A book of an account below a card root shows the account's own values under the root's fields.
TEST_P(AccountBookTest, ACardAccountShowsItsValuesUnderTheRootsFields)
{
    // The card mark is set on 1002 although the book is opened for 10020101, so the document has
    // to climb from the account to its marked ancestor to find the fields.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWPRG10 Set LB='00000000000001' Where KNO='1002'")));
    ASSERT_TRUE(CBookCardValue::CreateTables(Db(), 1));
    CBookCardField field;
    field.KNO = QStringLiteral("1002");
    field.rn = 0;
    field.NA = QStringLiteral("联系人");
    field.lb = CBookCardField::Text;
    ASSERT_TRUE(field.Insert(Db(), 1));
    CBookCardValue value;
    // The value is stored under the account itself and the field under the root. The common rn of
    // 0 is what ties the two together.
    value.KNO = QStringLiteral("10020101");
    value.rn = 0;
    value.lb = CBookCardField::Text;
    value.sv = QStringLiteral("张三");
    ASSERT_TRUE(value.Insert(Db(), 1));
    Row(1, RowSpec{"200802", "20080210", "记0001", "10020101", 1, 50, "摘要"});
    Answer({Page("10020101")});
    ASSERT_TRUE(Open());
    EXPECT_EQ(doc->m_strCardAccount, QStringLiteral("1002"));
    EXPECT_EQ(doc->m_cardValues, QStringList{QStringLiteral("张三")});
}

TEST_P(AccountBookTest, AuxiliaryColumnsTakeTheNameOfTheirOneGroup)
{
    Row(1, RowSpec{"200802", "20080210", "记0001", "1131", 1, 50, "摘要", "4", "1", "301"});
    Answer({Page("1131", "301")}, 0, true);
    ASSERT_TRUE(Open());
    // Looks a column up by its id whether it is shown or not, since the remainder after 100 is the
    // same for both. An id that is absent gives an empty title.
    auto title = [&](int id) {
        for (const CFormItem& c : doc->m_def.aColumns) {
            if (c.nType % 100 == id)
                return c.GetColumnTitle();
        }
        return QString();
    };
    EXPECT_EQ(doc->m_groupDigits[0], 3);
    EXPECT_EQ(title(50), QStringLiteral("客户"));
    EXPECT_EQ(title(55), QStringLiteral("客户名称"));
    // Pages of different groups in one position since the opening: the neutral titles stay.
    doc->m_groupDigits[0] = -2;
    doc->LoadFormat();
    EXPECT_EQ(title(50), QStringLiteral("辅助1"));
    EXPECT_EQ(title(55), QStringLiteral("辅助科目名称1"));
}

TEST_P(AccountBookTest, FindVoucherKeysAndRights)
{
    Row(1, RowSpec{"200803", "20080310", "记0012", "1001", 1, 50});
    Row(1, RowSpec{"200803", "20080311", "记0013", "1001", 1, 5});
    Answer({Page("1001")}, 0, true);
    ASSERT_TRUE(Open());
    int line = -1, total = -1;
    for (int r = 0; r < doc->m_rows.size(); ++r) {
        if (doc->RowKind(r) == 0 && line < 0)
            line = r;
        if (doc->RowKind(r) == 2 && total < 0)
            total = r;
    }
    ASSERT_GE(line, 0);
    ASSERT_GE(total, 0);
    view->SetCurrentCell(total, 0, QStringLiteral("TEXT"));
    EXPECT_FALSE(view->IsCommandEnabled(43044)) << "a month total has no voucher";
    view->SetCurrentCell(line, 0, QStringLiteral("TEXT"));
    ASSERT_TRUE(view->IsCommandEnabled(43044));
    Key(Qt::Key_F2, Qt::NoModifier);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QStringLiteral("101/101:200803_记0012_"));

    // Without right "10" F2 does nothing, even when the key reaches the handler.
    GrantRights({"0101"});
    // Calls the handler directly, going past the check that disables the command. The unchanged
    // count in opened proves that the handler tests the right on its own.
    view->FindVoucherOrDocument();
    EXPECT_EQ(opened.size(), 1);
    GrantRights({"0110"});
    // A line of an earlier year than the open one: F2 is unavailable in the menu and the key
    // is refused with its reason.
    GetAppEnvironment().m_nPY = 2009;
    EXPECT_FALSE(view->IsCommandEnabled(43044));
    Prompt().ExpectMessage(QStringLiteral("以前年度凭证记录，不能查询！"), IDOK);
    Key(Qt::Key_F2, Qt::NoModifier);
    EXPECT_EQ(opened.size(), 1);
    GetAppEnvironment().m_nPY = 2008;
}

TEST_P(AccountBookTest, RedRulingsFollowTheRowKinds)
{
    Row(1, RowSpec{"200802", "20080210", "记0001", "1001", 1, 5});
    Row(1, RowSpec{"200802", "20080211", "记0002", "1001", 1, 6});
    Row(1, RowSpec{"200803", "20080310", "记0003", "1001", 1, 7});
    GetAppEnvironment().m_nMM = 12;
    Answer({Page("1001")}, 0, true);
    answer.includeUnreviewed = 0;
    ASSERT_TRUE(Open());
    QString kinds, lines;
    for (int r = 0; r < doc->m_rows.size(); ++r) {
        kinds += QString::number(doc->RowKind(r));
        lines += QString::number(view->RulingCount(r));
    }
    // opening, two February lines, total, year to date, March's line, total, year to date,
    // ..., carried to next year.
    // Two February lines and their total, March's line, the year to date, carried to next year.
    ASSERT_EQ(kinds, QStringLiteral("002034"));
    EXPECT_EQ(lines, QStringLiteral("011122"))
        << "none between two lines of a month; one under a month's last line and a total; two under "
           "the last year to date and the carry";
    KxTest::SaveScreenshot(view.get(), QStringLiteral("book_red_rulings"));
    // Summary records draw none.
    doc->m_bDetail = 0;
    EXPECT_EQ(view->RulingCount(1), 0);
}

TEST_P(AccountBookTest, AutomaticOutputKeepsTheSummaryOfAParent)
{
    Row(1, RowSpec{"200802", "20080210", "记0001", "100201", 1, 5});
    Answer({Page("1002")}, 0, true);
    answer.line = Page("1002");
    ASSERT_TRUE(Open());
    ASSERT_EQ(doc->m_nLevelIndicator, 3) << "1002 has two sub-accounts";
    EXPECT_EQ(doc->m_bDetail, 0) << "automatic output shows a parent's summary records";
    view->OnCommand(43510);
    EXPECT_EQ(doc->m_bDetail, 1);
    view->OnCommand(43511);
    EXPECT_EQ(doc->m_bDetail, 0);
    const int rows = int(doc->m_rows.size());
    // The extra row is a marker. A refresh would build the rows anew and lose it, so finding it
    // afterwards shows that the command changed the output mode without reloading anything.
    doc->m_rows.append(doc->m_rows.value(0));
    view->OnCommand(43509);
    EXPECT_EQ(doc->OutputMode, 0);
    EXPECT_EQ(doc->m_rows.size(), rows + 1) << "the implied detail flag did not change: no refresh";
}

TEST_P(AccountBookTest, WholeBookPrintedAfterOneDialog)
{
    Store(Account(1, "5501", "费用"));
    Store(Account(1, "5502", "管理"));
    for (int i = 1; i <= 10; ++i) {
        for (const char* parent : {"5501", "5502"}) {
            const QString code = QString::fromLatin1(parent) + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
            Store(Account(1, qPrintable(code), qPrintable(QStringLiteral("栏%1").arg(i))), parent);
            Row(1, RowSpec{"200803", "20080310", "记0001", qPrintable(code), 1, double(i)});
        }
    }
    Answer({Page("5501"), Page("5502")}, 6, true);
    answer.repeatDateSummary = 1;
    answer.firstPageColumns = 4;
    ASSERT_TRUE(Open());
    ASSERT_EQ(doc->m_nColumnPages, 3);

    // Counts each request for an output file, which happens once per printed page of columns,
    // while the base class counts the print dialogs. Together they show one dialog serving many
    // prints.
    struct CountingSeam : CTestPrintSeam
    {
        using CTestPrintSeam::CTestPrintSeam;
        QString AskOutputFile(QPrinter& printer, QWidget* parent) override
        {
            ++prints;
            return CTestPrintSeam::AskOutputFile(printer, parent);
        }
        int prints = 0;
    } seam(QStringLiteral("account_book.pdf"));
    // The book numbers its pages: the first print asks for the start page once.
    KxTest::WhenModalShown([](QWidget* dialog) { KxTest::ClickControl(dialog, IDOK); });
    // The handler for the start page dialog has to be armed before this call, because the modal
    // dialog blocks inside it. Two accounts with three column pages each give the six prints
    // expected below.
    view->OnCommand(57607);
    EXPECT_EQ(seam.dialogs, 1);
    EXPECT_EQ(seam.prints, 6);
    EXPECT_EQ(doc->m_nPage, 0) << "the book ends on the page where it started";
    EXPECT_EQ(doc->m_nColumnPage, 0);
    EXPECT_EQ(view->m_bDirectPrint, 0);
    EXPECT_GE(ReadPdfInfo(seam.File()).pages, 1);

    // A cancelled dialog ends the whole print at once, carry rows removed.
    seam.cancel = true;
    seam.prints = 0;
    const int rows = int(doc->m_rows.size());
    view->OnCommand(57607);
    EXPECT_EQ(seam.dialogs, 2);
    EXPECT_EQ(seam.prints, 0);
    EXPECT_EQ(doc->m_rows.size(), rows);
}

TEST_P(AccountBookTest, NoPagesAndCancelledDialogs)
{
    cancelDialog = true;
    Answer({Page("1001")});
    EXPECT_FALSE(Open()) << "a cancelled dialog opens nothing, without a message";
    cancelDialog = false;
    Answer({});
    Prompt().ExpectMessage(QStringLiteral("无账簿记录！"), IDOK);
    EXPECT_FALSE(Open());
    // The cash-flow book has one page per chosen item, the activity book its one line.
    answer = CBookOpenValues();
    answer.itemCodes = QStringLiteral("101;102");
    ASSERT_TRUE(Open(118));
    EXPECT_EQ(doc->PageCount(), 2);
    EXPECT_EQ(doc->m_nKind, CCwBookDoc::KIND_CASH_FLOW);
    Answer({Page("1001")});
    ASSERT_TRUE(Open(105));
    EXPECT_EQ(doc->m_nKind, CCwBookDoc::KIND_ACTIVITY);
    EXPECT_EQ(doc->PageCount(), 1);
    // One number for each opening in order, the cancelled one included: 771 for the cancelled and
    // the empty standard book, 789 for form 118 and 772 for form 105.
    EXPECT_EQ(dialogs, QList<int>({771, 771, 789, 772}));
    // Opening with parameters takes exactly seven texts.
    CCwBookDoc book;
    EXPECT_FALSE(book.OpenWithParameters({QString(), QStringLiteral("1001")}));
    // The second text is the account and the third its auxiliary code. The item 301 is what turns
    // the book into an auxiliary one.
    EXPECT_TRUE(book.OpenWithParameters({QString(), QStringLiteral("1131"), QStringLiteral("301"), QString(), QString(),
                                         QString(), QString()}));
    EXPECT_EQ(book.m_bAuxBook, 1);
    EXPECT_EQ(book.OutputMode, CCwBookDoc::OUTPUT_DETAIL);
}

// Runs the TEST_P cases once for each back end. The two plain TEST cases at the top need no
// database and run a single time.
KX_INSTANTIATE_BACKENDS(AccountBookTest);
