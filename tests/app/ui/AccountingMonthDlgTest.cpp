// The accounting-month dialog: a month's limits within twenty days of its calendar month,
// browsing and editing, and the month right.

#include "AccountingMonthDlg.h"
#include "AccountingPeriods.h"
#include "AppFixture.h"
#include "KxDataType.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

namespace {

// The literals in this file are UTF-8, so the dialog's Chinese texts are compared after this
// conversion.
QString AmtU(const char* text)
{
    return QString::fromUtf8(text);
}

// A minimal data type for the dialog: its own name and the name of its month setting, joined by a
// full-width colon, make the expected window title.
class CLedgerMonths : public CKxDataType
{
public:
    void RegisterTemplates() override
    {
        m_nType = 1;
        m_strName = QString::fromUtf8("账务");
    }
    int GetMonthSetting(QString* name) override
    {
        // The name is optional: a caller that passes null gets only the number.
        if (name)
            *name = QString::fromUtf8("会计月");
        return 204;
    }
};

} // namespace

TEST(AccountingMonth, LimitsLieWithinTwentyDaysOfTheCalendarMonth)
{
    struct Case
    {
        int year, month;
        const char* first;
        const char* last;
        int expected;
    };
    // Expected results: 0 accepted, 1 first day after last day, 2 first day too early, 3 last day
    // too late. Twenty days before 1 March 2005 is 9 February, so the 8th gives 2; in 2004
    // February has 29 days and the bound moves to the 10th. Twenty days after 31 March is 20
    // April. January and December reach into the neighbouring year, and a month of a single day is
    // accepted.
    const Case cases[] = {
        {2005, 3, "20050209", "20050420", 0}, {2005, 3, "20050208", "20050331", 2}, {2005, 3, "20050301", "20050421", 3},
        {2004, 3, "20040210", "20040331", 0}, {2004, 3, "20040209", "20040331", 2}, // a leap year's February
        {2005, 1, "20041212", "20050131", 0}, {2005, 1, "20041211", "20050131", 2},
        {2005, 12, "20051201", "20060120", 0}, {2005, 12, "20051201", "20060121", 3},
        {2005, 6, "20050610", "20050610", 0}, {2005, 6, "20050611", "20050610", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckMonthLimits(c.year, c.month, QLatin1String(c.first), QLatin1String(c.last)), c.expected)
            << c.year << "/" << c.month << " " << c.first << "-" << c.last;
}

class AccountingMonthDlgTest : public AppDbTest
{
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be tested before the book is made.
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeNewBook(2005);
        m_ledger.Register();
        KxContext().SetOperator(QStringLiteral("101"), QString());
    }
    CLedgerMonths m_ledger;
};

TEST_P(AccountingMonthDlgTest, EditingAMonthChecksItsLimitsAndStoresIt)
{
    KxTabState().SetRightsText(QStringLiteral("0104"));
    CAccountingMonthDlg dlg(Db(), &m_ledger);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), AmtU("账务：会计月"));
    auto* list = dlg.findChild<CAccountingMonthList*>();
    ASSERT_NE(list, nullptr);
    // One row for each month, counted from zero: row 2 is March. Column 1 holds the first day,
    // column 2 the last.
    ASSERT_EQ(list->GetRowCount(), 12);
    EXPECT_EQ(list->GetItemText(2, 1), AmtU("2005年03月01日"));
    list->SelectRow(2);
    auto* ok = dlg.Item<QPushButton>(IDOK);
    EXPECT_EQ(ok->text(), AmtU("&O.修改"));
    // The OK button has two roles: while browsing (mode 0) it starts editing, in mode 1 it
    // confirms the limits.
    KxTest::ClickControl(&dlg, IDOK);
    EXPECT_EQ(dlg.Mode(), 1);
    EXPECT_EQ(ok->text(), AmtU("&S.确定"));
    EXPECT_FALSE(dlg.GetDlgItem(1104)->isEnabled()) << "no other year while editing";

    auto* first = dlg.Item<QLineEdit>(1012);
    auto* last = dlg.Item<QLineEdit>(1014);
    CScriptedPrompt prompt;
    // One day beyond the bound. The answer is scripted before the click because the message comes
    // up while the click is being handled.
    first->setText(QStringLiteral("20050208"));
    prompt.ExpectMessage(AmtU("月初日太过提前！"), IDOK, MB_ICONHAND);
    KxTest::ClickControl(&dlg, IDOK);
    first->setText(QStringLiteral("20050209"));
    last->setText(QStringLiteral("20050421"));
    prompt.ExpectMessage(AmtU("月末日太过推后！"), IDOK, MB_ICONHAND);
    KxTest::ClickControl(&dlg, IDOK);
    prompt.Verify();
    EXPECT_EQ(dlg.focusWidget(), last);

    // Both limits now lie exactly on their bounds, so the check passes and only the question is
    // left before storing.
    last->setText(QStringLiteral("20050420"));
    prompt.ExpectMessage(AmtU("修改会计月应持慎重态度！"), IDYES, MB_ICONQUESTION);
    KxTest::ClickControl(&dlg, IDOK);
    prompt.Verify();
    EXPECT_EQ(dlg.Mode(), 0);
    EXPECT_TRUE(dlg.isVisible()) << "OK never closes the dialog";
    EXPECT_EQ(list->GetItemText(2, 1), AmtU("2005年02月09日"));
    EXPECT_EQ(list->GetItemText(2, 2), AmtU("2005年04月20日"));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("accounting_month"));
    // Read through a separate object from the database, which shows that the month was stored and
    // not only redrawn in the list.
    CAccountingPeriods periods(Db(), 1);
    EXPECT_EQ(periods.GetMonthDate(2005, 3, 0), QStringLiteral("20050209"));

    // Cancel while browsing closes.
    KxTest::ClickControl(&dlg, IDCANCEL);
    EXPECT_FALSE(dlg.isVisible());
}

TEST_P(AccountingMonthDlgTest, WithoutTheMonthRightNothingCanBeConfirmed)
{
    // The rights are set before the dialog is made, as in the test above, where 0104 allowed the
    // change.
    KxTabState().SetRightsText(QStringLiteral("0101"));
    CAccountingMonthDlg dlg(Db(), &m_ledger);
    dlg.show();
    auto* list = dlg.findChild<CAccountingMonthList*>();
    list->SelectRow(4);
    EXPECT_FALSE(list->IsCommandEnabled(43006));
    KxTest::ClickControl(&dlg, IDOK);
    // The mode changes even without the right; what blocks the change is that the date field and
    // OK are disabled.
    EXPECT_EQ(dlg.Mode(), 1);
    EXPECT_FALSE(dlg.GetDlgItem(1012)->isEnabled());
    EXPECT_FALSE(dlg.GetDlgItem(IDOK)->isEnabled());
    // In mode 1 Cancel only goes back to browsing; it takes a Cancel in mode 0 to close the
    // dialog.
    KxTest::ClickControl(&dlg, IDCANCEL);
    EXPECT_EQ(dlg.Mode(), 0);
    EXPECT_TRUE(dlg.isVisible());
}

KX_INSTANTIATE_BACKENDS(AccountingMonthDlgTest);
