// The current-account tables: the balance table's rows and its total in the root account's
// direction, and the aging table's buckets over the lines' ages, on every back end.

#include "CardSheetDoc.h"
#include "KxDate.h"
#include "KxDocTemplate.h"
#include "KxNumber.h"
#include "LedgerSums.h"
#include "SystemTables.h"
#include "UiTestSupport.h"
#include "VoucherRowsFixture.h"

#include <QApplication>
#include <QTest>

// The arguments are months and days. 13 months split into one year and one month, and parts that
// are zero are left out, so (12, 0) gives the year alone.
TEST(AgeText, YearsMonthsAndDays)
{
    EXPECT_EQ(FormatAgeText(13, 5), QStringLiteral("1年1月5天"));
    EXPECT_EQ(FormatAgeText(0, 14), QStringLiteral("14天"));
    EXPECT_EQ(FormatAgeText(12, 0), QStringLiteral("1年"));
}

// Voucher rows go into the database, then Make builds a document and its view by hand for one
// form, account list and date. The root account 1122 has a debit and a credit sub-account, which
// lets the tests tell a balance on its own side from its share in the total.
class CardSheetTest : public VoucherRowsTest
{
protected:
    void SetUp() override
    {
        VoucherRowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(CSystemTables::CreateTables(Db()));
        InstallLedgerSums();
        ASSERT_TRUE(EnsureBookSums(Db(), 1));
        // Remembered only after the early return above, so a skipped test leaves the marker value
        // in place and TearDown knows there is nothing to put back.
        m_previousDb = KxContext().GetDatabase();
        KxContext().SetDatabase(Db());
        CCwPrj root = Account(1, "1122", "应收账款");
        root.SetProperty(CCwPrj::P_CURRENT, 2);
        Store(root);
        Store(Account(1, "112201", "甲公司"), "1122");
        CCwPrj credit = Account(1, "112202", "乙公司");
        credit.Direction() = -1;
        Store(credit, "1122");
    }
    void TearDown() override
    {
        // The view goes before the document it was given, and both go before the context gets its
        // former database back.
        view.reset();
        doc.reset();
        if (m_previousDb != reinterpret_cast<CKxDatabase*>(-1))
            KxContext().SetDatabase(m_previousDb);
        VoucherRowsTest::TearDown();
    }
    void Make(int form, const char* account, const char* date, int allSubAccounts)
    {
        view.reset();
        doc = std::make_unique<CCardSheetDoc>();
        doc->m_pTemplate = &docTemplate;
        doc->m_nTemplate = 113;
        doc->m_entry.nForm = form;
        doc->m_nModule = 1;
        doc->m_pDb = Db();
        // The loaded parameters come first so that the values assigned below stand. Format, data
        // and Rebuild follow in that order, and the view is attached only to the finished
        // document.
        doc->LoadOpenParams();
        doc->m_root = Load(1, QStringLiteral("1122"));
        doc->m_account.CodeValue() = QString::fromUtf8(account);
        doc->m_strDate = QString::fromLatin1(date);
        doc->m_bAllSubAccounts = allSubAccounts;
        doc->LoadFormat();
        doc->LoadData();
        doc->Rebuild();
        view = std::make_unique<CCardSheetView>();
        view->SetDocument(doc.get());
        view->resize(900, 360);
        view->OnInitialUpdate();
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        KxTest::Pump();
    }
    // value() returns an empty text for a missing row or column, so a wrong layout shows up as a
    // failed comparison, not as an access out of range.
    QString Cell(int row, int id) const { return doc->m_rows.value(row).value(doc->FindValueColumn(id)); }
    QList<double> Totals()
    {
        // One zero for each shown column; AddRowToTotals then adds row by row and applies the sign
        // of the account's side.
        QList<double> sums(doc->m_nShownColumns, 0.0);
        for (const QStringList& row : doc->m_rows)
            doc->AddRowToTotals(row, sums);
        return sums;
    }

    // Declared ahead of the document, which keeps a pointer to it, so it is destroyed after it.
    CKxDocTemplate docTemplate{307, nullptr, nullptr, 113, false};
    std::unique_ptr<CCardSheetDoc> doc;
    std::unique_ptr<CCardSheetView> view;

private:
    // Minus one stands for "not swapped", because a null pointer could be a genuine former value.
    CKxDatabase* m_previousDb = reinterpret_cast<CKxDatabase*>(-1);
};

// The credit account shows 30 as a positive figure in its own row, yet the total in the debit
// root's direction is 100 - 30 = 70.
TEST_P(CardSheetTest, CreditAccountCountsAgainstADebitRoot)
{
    Row(1, RowSpec{"200802", "20080210", "记0001", "112201", 1, 100});
    Row(1, RowSpec{"200802", "20080211", "记0002", "112202", -1, 30});
    Make(113, "112201;112202", "20080331", 0);
    ASSERT_EQ(doc->m_rows.size(), 2);
    EXPECT_EQ(doc->HiddenCell(0, CCardSheetDoc::CELL_CODE), QStringLiteral("112201"));
    EXPECT_EQ(doc->HiddenCell(1, CCardSheetDoc::CELL_SIDE), QStringLiteral("-1"));
    EXPECT_EQ(Cell(0, 50), QStringLiteral("100"));
    EXPECT_EQ(Cell(1, 50), QStringLiteral("30")) << "a credit account's balance on its own side";
    EXPECT_EQ(Cell(0, 1), QStringLiteral("    01")) << "the parent's part of the code blanked";
    EXPECT_DOUBLE_EQ(Totals().value(doc->FindValueColumn(50)), 70);
    KxTest::SaveScreenshot(view.get(), QStringLiteral("current_account_balances"));
}

// Counted to 15 April, the lines are 14 days, 15 days and one month (31 days) old. The first two
// sit on either side of the half-month limit.
TEST_P(CardSheetTest, LinesAgeIntoTheirBuckets)
{
    const struct
    {
        const char* t;
        double my;
        const char* bucket;
    } lines[] = {{"20080401", 14, "半月内"}, {"20080331", 15, "一月内"}, {"20080315", 30, "三月内"}};
    // The period text is a temporary that lives until the end of this statement, so the RowSpec
    // should not be kept in a variable beyond the call.
    for (const auto& l : lines)
        Row(1, RowSpec{QString::fromLatin1(l.t).left(6).toLatin1().constData(), l.t, "记0001", "112201", 1, l.my});
    Make(119, "1122", "20080415", 1);
    QStringList titles;
    for (const CFormItem& c : doc->m_def.aColumns) {
        if (c.nType == 100)
            titles << c.GetColumnTitle();
    }
    ASSERT_EQ(titles.size(), 7);
    EXPECT_EQ(titles.first(), QStringLiteral("半月内"));
    int found = 0;
    for (int r = 0; r < doc->m_rows.size(); ++r) {
        // The sheet spreads the date over three columns; joined, they match the eight digits of
        // the line. Rows with another date are passed over.
        const QString date = Cell(r, 4) + Cell(r, 5) + Cell(r, 6);
        for (const auto& l : lines) {
            if (date != QString::fromLatin1(l.t))
                continue;
            ++found;
            for (int b = 0; b < titles.size(); ++b) {
                int column = -1;
                // Finds the shown position of the b-th bucket. k advances only on columns of type
                // 100, and the match with titles relies on the shown order following the
                // definition order.
                for (int n = 0, k = 0; n < doc->m_nShownColumns; ++n) {
                    if (doc->m_def.aColumns[doc->m_columnPositions[n]].nType == 100 && k++ == b)
                        column = n;
                }
                const double v = TextToDouble(doc->m_rows[r].value(column));
                // The full amount must be in its own bucket and zero in the other six.
                EXPECT_EQ(v, titles[b] == QString::fromUtf8(l.bucket) ? l.my : 0) << l.t << " " << b;
            }
        }
    }
    // Guards against a pass with no row matched, and against a line listed twice.
    EXPECT_EQ(found, 3);
    KxTest::SaveScreenshot(view.get(), QStringLiteral("current_account_aging"));
}

KX_INSTANTIATE_BACKENDS(CardSheetTest);
