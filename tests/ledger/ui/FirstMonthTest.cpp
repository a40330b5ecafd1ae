// The first month of a new user, through the real windows: the shared road to January's two
// reviewed vouchers, then the balance table and the book of 1002, January closed and a voucher
// of February begun. Screenshots at each step.

#include "CkView.h"
#include "FirstMonthBook.h"
#include "KxClock.h"
#include "KxNumber.h"
#include "MonthEnd.h"
#include "MonthEndDlg.h"
#include "OperatingEnvironment.h"
#include "UiTestSupport.h"

#include <QPushButton>
#include <QTest>

class FirstMonthTest : public FirstMonthBookTest
{
};

TEST_P(FirstMonthTest, FromANewExampleBookToTheNextMonth)
{
    // The first month is January 2026, whatever the day the test runs.
    const KxClock::Scoped clock(QDateTime(QDate(2026, 1, 20), QTime(10, 0)));
    KeepJanuary();
    if (HasFatalFailure())
        return;
    const QString period = QStringLiteral("202601");
    const QString year = period.left(4);
    const QString month = period.mid(4, 2);

    // The balance table of the month: 48,000 remain in the bank, 5,000 in cash, 53,000 of capital.
    m_balanceDoc = std::make_unique<CCwYeDoc>();
    m_balanceDoc->m_pTemplate = &m_balanceTemplate;
    m_balanceDoc->m_nTemplate = 106;
    m_balanceDoc->m_entry.nForm = 106;
    m_balanceDoc->m_nModule = 1;
    m_balanceDoc->m_pDb = &m_book;
    m_balanceDoc->LoadOpenParams();
    m_balanceDoc->m_nStyle = 0;
    m_balanceDoc->LoadFormat();
    m_balanceDoc->m_strYear = year;
    m_balanceDoc->m_strMonths[0] = month;
    m_balanceDoc->m_strMonths[1] = month;
    m_balanceDoc->LoadData();
    const auto balanceCell = [&](int row, int id) {
        return m_balanceDoc->m_rows.value(row).value(m_balanceDoc->FindValueColumn(id));
    };
    const auto sides = [&](const char* code) {
        for (int r = 0; r < m_balanceDoc->m_rows.size(); ++r) {
            if (m_balanceDoc->HiddenCell(r, CCwYeDoc::CELL_KEY).trimmed() == QString::fromLatin1(code))
                return QStringLiteral("%1/%2").arg(TextToDouble(balanceCell(r, 34))).arg(TextToDouble(balanceCell(r, 39)));
        }
        return QStringLiteral("missing");
    };
    EXPECT_EQ(sides("1002"), QStringLiteral("48000/0")) << "借余/贷余";
    EXPECT_EQ(sides("1001"), QStringLiteral("5000/0"));
    EXPECT_EQ(sides("4001"), QStringLiteral("0/53000"));
    m_balanceDoc->Rebuild();
    m_balanceView = std::make_unique<CCwYeView>();
    m_balanceView->SetDocument(m_balanceDoc.get());
    m_balanceView->OnInitialUpdate();
    ShowAndShoot(m_balanceView.get(), QStringLiteral("first_month_balance_table"));

    // The book of 1002.
    CVoucherLine page;
    page.KNO = QStringLiteral("1002");
    m_bookAnswer.accounts = {page};
    m_bookAnswer.line = page;
    m_bookAnswer.periodGiven = 1;
    m_bookAnswer.year = year;
    m_bookAnswer.months[0] = QStringLiteral("01");
    m_bookAnswer.months[1] = QStringLiteral("12");
    m_bookAnswer.includeUnreviewed = 1;
    m_bookAnswer.withSubAccounts = 1;
    m_bookDoc = std::make_unique<CCwBookDoc>();
    m_bookDoc->m_pTemplate = &m_bookTemplate;
    m_bookDoc->m_nTemplate = 104;
    m_bookDoc->m_entry.nForm = 104;
    m_bookDoc->m_nModule = 1;
    m_bookDoc->m_pDb = &m_book;
    m_bookDoc->LoadOpenParams();
    ASSERT_TRUE(m_bookDoc->CanOpen(1));
    m_bookDoc->BeforeLoad();
    m_bookDoc->LoadFormat();
    m_bookDoc->LoadData();
    m_bookDoc->Rebuild();
    // 1002 is a parent since 100201 was added: its book sums the month.
    QStringList months;
    for (int r = 0; r < m_bookDoc->m_rows.size(); ++r) {
        const QStringList& row = m_bookDoc->m_rows[r];
        if (row.value(m_bookDoc->FindValueColumn(6)).trimmed() == QStringLiteral("本月合计"))
            months << QString::number(TextToDouble(row.value(m_bookDoc->FindValueColumn(24))));
    }
    EXPECT_EQ(months, QStringList{QStringLiteral("48000")});
    m_bookView = std::make_unique<CCwBookView>();
    m_bookView->SetDocument(m_bookDoc.get());
    m_bookView->OnInitialUpdate();
    ShowAndShoot(m_bookView.get(), QStringLiteral("first_month_detail_book_1002"));

    m_bookView.reset();
    m_balanceView.reset();

    // January closed in its dialog; the dialog then offers February, and a new voucher of
    // February starts on the month's first day.
    {
        CMonthEndDlg dlg(&m_book);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        EXPECT_EQ(dlg.Item<QPushButton>(IDOK)->text(), QStringLiteral("&E.执行 1 月份月结"));
        Prompt().ExpectMessage(QStringLiteral("结账后，将不能操纵本月数据。"), IDYES);
        KxTest::ClickControl(&dlg, IDOK);
        Prompt().Verify();
        EXPECT_EQ(ReadClosedMonths(&m_book), 1);
        EXPECT_EQ(dlg.Item<QPushButton>(IDOK)->text(), QStringLiteral("&E.执行 2 月份月结"));
        KxTest::SaveScreenshot(&dlg, QStringLiteral("first_month_closed"));
    }
    BecomeOperator("101", "管理员");
    CCwpzDoc::SetDirectoryRunner([](int, QStringList& params, int, bool, QString* keys, bool* newChosen) {
        while (params.size() < 20)
            params << QString();
        params[CCwpzDoc::OP_PERIOD] = QStringLiteral("202602");
        keys->clear();
        *newChosen = true;
        return true;
    });
    ASSERT_TRUE(Open(1));
    EXPECT_EQ(doc->m_header.TT, QStringLiteral("202602"));
    EXPECT_EQ(doc->m_header.T, QStringLiteral("20260201"));
    KxTest::SaveScreenshot(frame, QStringLiteral("first_month_next_month_voucher"));
}

KX_INSTANTIATE_FILE_BACKEND(FirstMonthTest);
