// The single-entry ledger's daily journal: every account's rows of a span, the account typed
// into each row, the columns that follow the accounts, and the save of the span, offscreen and
// typed into, on every back end.

#include "CwDsByDayDoc.h"
#include "JournalWindowsFixture.h"
#include "KxLayout.h"
#include "KxNumber.h"

#include <QAbstractButton>

namespace {

const QString kDailyText = QStringLiteral("TEXT");

} // namespace

// Puts rows straight into CWBOOK2, opens the document on a span with its view shown, and then
// compares both the grid in m_rows and the table after a save. Rows are inserted past the document
// so that a test can also play a second machine writing behind an open window. Tests that need no
// grid make a document of their own and never call Open.
class DailyJournalTest : public JournalWindowsTest<CCwDsByDayDoc, CCwDsByDayView>
{
protected:
    void SetUp() override
    {
        JournalWindowsTest::SetUp();
        // A skip or a fatal failure inside the base SetUp only leaves that function, so it has to
        // be asked for here; otherwise Store would run without the database the base was to
        // prepare.
        if (IsSkipped() || HasFatalFailure())
            return;
        // TypedAccountsAreCheckedAndBringTheirColumns depends on this account: typing its code
        // must bring the quantity and price columns and the name stored here.
        Store(Account(2, "1403", "原材料", "0000001"));
    }

    // Writes one book row with its side in F and its amount unsigned in MY: f = -1 with my = 4 is
    // a credit of 4. The bz text tells bill rows ("2") from the ordinary ones, which start as "0"
    // and carry "1" once the document has saved them.
    void Row(const char* date, const char* code, const char* summary, int f, double my, int dz = 3, const char* bz = "0")
    {
        // The period TT is cut from the date, 20260302 giving 202603, so the two cannot disagree
        // in a test's rows.
        const QString t = QString::fromLatin1(date);
        ASSERT_TRUE(Db()->Execute(
            QStringLiteral("Insert Into CWBOOK2(T,HDO,TT,CER,DH,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,LY,bz,jc,ye,DZ,RN,F,MY,NU,WB) "
                           "Values(?,'',?,'','',?,?,'','','','','','101','0','0',?,'0','1',?,0,?,?,0,0)"),
            QString(),
            BoundValues({t, t.left(6), QString::fromUtf8(summary), QString::fromLatin1(code), QString::fromLatin1(bz),
                         QString::number(dz), f, my})));
    }
    // Rows meant to be in the first load must be inserted before this call. A failed ASSERT here
    // leaves only the helper, and the test goes on to its next line.
    void Open(const QStringList& parameters = {QStringLiteral("20260301"), QStringLiteral("20260331")})
    {
        NewDocument(122);
        ASSERT_TRUE(doc->OpenWithParameters(parameters));
        ShowDocument(980);
    }
    // Reads the table and not the grid, so it proves what a save really wrote. F and MY are
    // multiplied into one signed amount, so the credit of 4 comes out as "20260303 1002 -4 1"; the
    // order by date and account keeps the expected lists stable.
    QStringList Stored()
    {
        // The query fills one list per column, so a row is put together from the same index in all
        // five.
        QStringList lists[5];
        const int n = Db()->QueryStringColumns(
            QStringLiteral("Select rtrim(T),rtrim(KNO),F,MY,rtrim(bz) From CWBOOK2 Order By T,KNO"), lists, 5);
        QStringList rows;
        for (int i = 0; i < n; ++i)
            rows << lists[0][i] + u' ' + lists[1][i] + u' '
                        + DoubleToText(TextToDouble(lists[2][i]) * TextToDouble(lists[3][i])) + u' ' + lists[4][i];
        return rows;
    }
};

TEST_P(DailyJournalTest, EveryAccountsRowsShowAndASaveRewritesThemButNotBills)
{
    Row("20260302", "1001", "收", 1, 10);
    Row("20260303", "1002", "对方", -1, 4, 2);
    Row("20260304", "1001", "单据", 1, 99, 3, "2");
    Open();
    ASSERT_EQ(doc->m_rows.size(), 2) << "bill rows stay out";
    EXPECT_EQ(Cell(0, CCwDsByDayDoc::COL_MONTH), QStringLiteral("03"));
    EXPECT_EQ(Cell(0, CCwDsByDayDoc::COL_DAY), QStringLiteral("02"));
    EXPECT_EQ(Cell(0, CCwDoc::COL_CODE), QStringLiteral("1001"));
    EXPECT_EQ(Cell(1, CCwDoc::COL_CREDIT), QStringLiteral("4"));
    KxTest::SaveScreenshot(view.get(), QStringLiteral("journal_daily"));
    // Column() turns a column's identifier into its present place in the row, which changes with
    // the accounts shown; a fixed index would not do.
    doc->m_rows[0][doc->Column(CCwDoc::COL_DEBIT)] = QStringLiteral("11");
    ASSERT_TRUE(doc->SaveData(0));
    // The second row was not touched, yet its last field also turns from 0 to 1: the save rewrites
    // the loaded rows of the span, not just the changed ones.
    EXPECT_EQ(Stored(), (QStringList{"20260302 1001 11 1", "20260303 1002 -4 1", "20260304 1001 99 2"}))
        << "the other side's row is rewritten, the bill row survives";
}

// Two machines on one span: a row written elsewhere after this window loaded the span makes its
// save refuse (the rewrite would delete that row); nothing is written and the typed grid stays.
// Loaded again, the window saves.
TEST_P(DailyJournalTest, ASpanChangedElsewhereSinceLoadingIsNotOverwritten)
{
    Row("20260302", "1001", "收", 1, 10);
    Open();
    ASSERT_EQ(doc->m_rows.size(), 1);
    // Inserted after Open, so the table holds a row that the loaded grid does not know.
    Row("20260305", "1002", "他人", 1, 7);
    doc->m_rows[0][doc->Column(CCwDoc::COL_DEBIT)] = QStringLiteral("11");
    Prompt().ExpectMessage(QStringLiteral("其他人已修改了这段账簿记录，请刷新后再保存！"), IDOK, MB_ICONSTOP);
    EXPECT_FALSE(doc->SaveData(0));
    Prompt().Verify();
    // Both rows still end in 0, the mark Row gave them, so not even a part of the rewrite reached
    // the table.
    EXPECT_EQ(Stored(), (QStringList{"20260302 1001 10 0", "20260305 1002 7 0"}));
    EXPECT_EQ(Cell(0, CCwDoc::COL_DEBIT), QStringLiteral("11"));

    // Loading replaces the grid and with it the typed 11, which is why the cell is set again
    // below.
    doc->LoadData();
    ASSERT_EQ(doc->m_rows.size(), 2);
    doc->m_rows[0][doc->Column(CCwDoc::COL_DEBIT)] = QStringLiteral("11");
    ASSERT_TRUE(doc->SaveData(0));
    // The row from elsewhere is now part of the loaded span, so it is rewritten as well and ends
    // in 1.
    EXPECT_EQ(Stored(), (QStringList{"20260302 1001 11 1", "20260305 1002 7 1"}));
    // The window's own save is no change made elsewhere: it saves again.
    ASSERT_TRUE(doc->SaveData(0));
}

TEST_P(DailyJournalTest, TypedAccountsAreCheckedAndBringTheirColumns)
{
    Row("20260302", "1001", "收", 1, 10);
    Open();
    // With 1001 alone in the span there is no quantity column, and Column() answers -1. This is
    // the starting state that the typed 1403 has to change.
    ASSERT_EQ(doc->Column(CCwDoc::COL_QUANTITY), -1);
    doc->AppendEmptyRow();
    view->UpdateScrollSizes(true);
    TypeCell(1, CCwDoc::COL_CODE, QStringLiteral("9999"));
    EXPECT_EQ(doc->m_rowFlags[1][doc->Column(CCwDoc::COL_CODE)], QLatin1Char('1')) << "an unknown account";
    // Cells that are not shown follow the shown ones in the same row, so the name is found at
    // m_nShownColumns plus its offset. The sum has to be made anew after a rebuild, since added
    // columns move it.
    EXPECT_TRUE(doc->m_rows[1][doc->m_nShownColumns + CCwDoc::CELL_NAME].isEmpty());
    EXPECT_EQ(view->GetCellTextColor(doc->Column(CCwDoc::COL_CODE), 1, kDailyText), QColor(0, 0, 255));

    // Overwrites the unknown code in the same row. The added columns shift the cells, so the
    // checks below make sure that the old row and the typed row were both carried over to their
    // new places.
    TypeCell(1, CCwDoc::COL_CODE, QStringLiteral("1403"));
    ASSERT_GE(doc->Column(CCwDoc::COL_QUANTITY), 0) << "leaving the cell adds the quantity columns";
    EXPECT_GE(doc->Column(CCwDoc::COL_PRICE), 0);
    ASSERT_GE(doc->m_rows.size(), 2) << "the grid may keep a new empty row at the end";
    EXPECT_EQ(Cell(0, CCwDoc::COL_CODE), QStringLiteral("1001"));
    EXPECT_EQ(Cell(0, CCwDoc::COL_DEBIT), QStringLiteral("10"));
    EXPECT_EQ(Cell(0, CCwDsByDayDoc::COL_DAY), QStringLiteral("02")) << "journal cells survive the rebuild";
    EXPECT_EQ(Cell(1, CCwDoc::COL_CODE), QStringLiteral("1403"));
    EXPECT_EQ(doc->m_rows[1][doc->m_nShownColumns + CCwDoc::CELL_NAME], QStringLiteral("原材料"));
    KxTest::SaveScreenshot(view.get(), QStringLiteral("journal_daily_quantities"));
}

TEST_P(DailyJournalTest, OnlyTwoOpeningTextsSkipTheDialog)
{
    auto doc2 = std::make_unique<CCwDsByDayDoc>();
    doc2->m_pDb = Db();
    doc2->InitDocument();
    EXPECT_FALSE(doc2->OpenWithParameters({QStringLiteral("20260301")}));
    EXPECT_FALSE(doc2->OpenWithParameters({QStringLiteral("20260301"), QStringLiteral("20260331"), QString()}));
    // Exactly two texts, but thirteen months apart.
    EXPECT_FALSE(doc2->OpenWithParameters({QStringLiteral("20260301"), QStringLiteral("20270331")}))
        << "a span of a year or more";
    // Months without a day are widened to whole months: 202603 twice becomes 20260301 to 20260331.
    EXPECT_TRUE(doc2->OpenWithParameters({QStringLiteral("202603"), QStringLiteral("202603")}));
    EXPECT_EQ(doc2->m_dates[0], QStringLiteral("20260301"));
    EXPECT_EQ(doc2->m_dates[1], QStringLiteral("20260331"));
    EXPECT_FALSE(doc2->CanOpen(0)) << "no dialog, no window";
}

TEST_P(DailyJournalTest, TheOpenDialogGivesTheSpanAndTheMode)
{
    auto doc2 = std::make_unique<CCwDsByDayDoc>();
    doc2->m_pDb = Db();
    doc2->InitDocument();
    // Dates typed beforehand let the dialog be confirmed without typing into it.
    doc2->m_typedDates[0] = QStringLiteral("202603");
    doc2->m_typedDates[1] = QStringLiteral("202603");
    // Has to be set up before CanOpen, which does not return until its modal dialog is closed; the
    // clicks at the end of this function are what close it.
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* dialog = qobject_cast<CCwDsByDayDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("按日分户记账"));
        KxTest::Pump();
        KxTest::SaveScreenshot(dialog, QStringLiteral("journal_daily_open"));
        KxTest::ClickControl(dialog, 1102);
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(KxFindControl(dialog, 1102))->isChecked());
        KxTest::ClickControl(dialog, IDOK);
    });
    ASSERT_TRUE(doc2->CanOpen(1));
    // Set by the choice 1102 clicked in the dialog, so the mode reaches the document together with
    // the dates.
    EXPECT_EQ(doc2->m_bExternal, 1);
    EXPECT_EQ(doc2->m_dates[0], QStringLiteral("20260301"));
    EXPECT_EQ(doc2->m_periods[0], QStringLiteral("202603"));

    // The earlier handler served the first dialog; the second CanOpen needs one of its own to
    // press Cancel.
    KxTest::WhenModalShown([&](QWidget* w) { KxTest::ClickControl(w, IDCANCEL); });
    EXPECT_FALSE(doc2->CanOpen(1)) << "Cancel leaves the window unopened";
}

KX_INSTANTIATE_BACKENDS(DailyJournalTest);
