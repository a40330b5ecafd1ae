// The interest dialog (776) on the account-and-period base: its own account edit and "…" on
// the book's chart, the account it accepts and the period it allows, driven offscreen by keys
// and clicks on every back end.

#include "CwLxDoc.h"
#include "CwPrjDlg.h"
#include "KxUiSettings.h"
#include "KxUnitChoiceDlg.h"
#include "LedgerWindowsFixture.h"
#include "OperatingEnvironment.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include <memory>

// Opens the interest dialog on a small chart of both ledgers and checks what it accepts, what it
// refuses and where the focus goes. The first two tests show it without a modal loop through Open,
// which keeps it in `dlg`, and then type and click in it; the last reaches it through the
// document's CanOpen and answers from a queued script. The open year 2005 and the unit service are
// set before a dialog exists and are released after it is gone. Expected messages and modal
// scripts are queued before the click that raises them.
class InterestDlgTest : public LedgerWindowsTest
{
protected:
    void SetUp() override
    {
        LedgerWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        COperatingEnvironment& env = GetAppEnvironment();
        m_savedYear = env.m_nPY;
        // The periods used here run from 20050101, so 20060101 is the day after the open year and
        // still allowed, while 20060102 is refused.
        env.m_nPY = 2005;
        m_units = std::make_unique<CKxUnitServiceInstaller>();
        // The chart picker shows one level of the list.
        KxWriteUiSetting(QString(), QStringLiteral("Tab760_Index"), QStringLiteral("0"));
        // The double-entry chart has 1122 with two sub-accounts, the single-entry one does not.
        Store(Account(1, "1001", "现金"));
        Store(Account(1, "1122", "应收账款"));
        Store(Account(1, "112201", "甲公司"), "1122");
        Store(Account(1, "112202", "乙公司"), "1122");
        Store(Account(2, "1001", "现金"));
        Store(Account(2, "1002", "银行存款"));
        Store(Account(2, "100201", "工商银行"), "1002");
    }
    void TearDown() override
    {
        // The dialog goes first, while the unit service and the open year it was created with are
        // still in place.
        dlg.reset();
        m_units.reset();
        GetAppEnvironment().m_nPY = m_savedYear;
        LedgerWindowsTest::TearDown();
    }

    // Replaces the dialog of an earlier call, so a reference returned before is no longer valid.
    // Both rates are above zero, which keeps the check on rates out of tests about accounts and
    // dates.
    CInterestDlg& Open(int module, const char* account, const char* to = "20060101")
    {
        const QString dates[2] = {QStringLiteral("20050101"), QString::fromLatin1(to)};
        const double rates[2] = {0.5, 0.3};
        dlg = std::make_unique<CInterestDlg>(Db(), module, dates, QString::fromLatin1(account), rates, 0, 0, 0, 0);
        dlg->show();
        // Qt reports a focus widget for the application only while one of its windows is active,
        // and the focus checks read it.
        QApplication::setActiveWindow(dlg.get());
        KxTest::Pump();
        return *dlg;
    }
    static QString Text(QWidget* w, int id) { return qobject_cast<QLineEdit*>(KxFindControl(w, id))->text(); }
    static void PressOk(QWidget* w)
    {
        KxTest::ClickControl(w, IDOK);
        KxTest::Pump();
    }

    std::unique_ptr<CInterestDlg> dlg;

private:
    std::unique_ptr<CKxUnitServiceInstaller> m_units;
    int m_savedYear = 0;
};

// The picker is opened twice from the same dialog: Escape has to leave code and name alone, and a
// confirmed choice has to replace both.
TEST_P(InterestDlgTest, ThePickerOffersTheBooksChartAndCancelKeepsTheAccount)
{
    CInterestDlg& d = Open(1, "112201");
    EXPECT_EQ(Text(&d, 1213), QStringLiteral("应收账款/甲公司"));

    // Cancelled: text and name stay as they were.
    QString offered;
    // Queued before the click on the "…" button, since that click stays inside the picker until it
    // closes.
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* picker = qobject_cast<CCwPrjDlg*>(w);
        ASSERT_NE(picker, nullptr);
        offered = picker->Chart() ? picker->Chart()->CodeValue() : QString();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    KxTest::ClickControl(&d, 1212);
    KxTest::Pump();
    EXPECT_EQ(offered, QStringLiteral("112201")) << "the chart opens on the typed code";
    EXPECT_EQ(Text(&d, 1210), QStringLiteral("112201"));
    EXPECT_EQ(Text(&d, 1213), QStringLiteral("应收账款/甲公司"));

    // Picked with the keys: the next sub-account of the double-entry chart (the single-entry
    // chart has no 1122).
    QStringList listed;
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* picker = qobject_cast<CCwPrjDlg*>(w);
        ASSERT_NE(picker, nullptr);
        ASSERT_NE(picker->ChartList(), nullptr);
        for (int r = 0; r < picker->ChartList()->GetRowCount(); ++r)
            listed << picker->ChartList()->GetItemText(r, 0);
        picker->ChartList()->setFocus();
        // The list stands on 112201, the code in the edit, so one step down reaches 112202.
        QTest::keyClick(picker->ChartList(), Qt::Key_Down);
        KxTest::SaveScreenshot(w, QStringLiteral("interest_dialog_picker"));
        KxTest::ClickControl(w, 1411);
    });
    KxTest::ClickControl(&d, 1212);
    KxTest::Pump();
    // The list shows one level, so 112201 and 112202 appear by their last two digits.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("01"), QStringLiteral("02")})) << "the level of 1122";
    EXPECT_EQ(Text(&d, 1210), QStringLiteral("112202"));
    EXPECT_EQ(Text(&d, 1213), QStringLiteral("应收账款/乙公司"));
    EXPECT_EQ(d.focusWidget(), d.GetDlgItem(1210)) << "the focus goes back to the account";
    PressOk(&d);
    EXPECT_EQ(d.result(), IDOK);
    EXPECT_EQ(d.m_account.CodeValue(), QStringLiteral("112202"));
}

// Each row is one answer to the dialog. The dates go in through the constructor and the account is
// typed over a valid 1001, so a refused account is due to the typing.
TEST_P(InterestDlgTest, AcceptsAnyExistingAccountOrNoneAndTheDayAfterTheYear)
{
    struct Case
    {
        const char* name;
        int module;
        const char* account;
        const char* to;
        const char* message; // empty: accepted
        // Compared only when positive: 0 stands in the accepted rows, and -1 marks a refusal whose
        // focus is not checked.
        int focus;
    } cases[] = {
        {"a leaf", 1, "112201", "20060101", "", 0},
        {"an account with sub-accounts", 1, "1122", "20051231", "", 0},
        {"no account", 1, "", "20060101", "", 0},
        {"unknown", 1, "9999", "20060101", "科目不存在，请重输!", 1210},
        {"missing under an existing parent", 1, "112209", "20060101", "科目不存在，请重输!", 1210},
        {"a prefix of existing codes", 1, "11", "20060101", "科目不存在，请重输!", 1210},
        {"the single-entry chart", 2, "100201", "20060101", "", 0},
        {"not in the single-entry chart", 2, "1122", "20060101", "科目不存在，请重输!", 1210},
        {"two days after the year", 1, "1001", "20060102", "时间晚于账套年末日，请重输!", 1203},
        {"reversed", 1, "1001", "20041231", "起止时间倒置！", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInterestDlg& d = Open(c.module, "1001", c.to);
        EXPECT_EQ(d.GetDlgItem(1158)->isVisibleTo(&d), c.module == 1) << "include unreviewed: double-entry only";
        // Typing replaces the old 1001: in the row "no account" the accepted code is empty.
        KxTest::TypeInto(&d, 1210, QString::fromLatin1(c.account));
        if (c.message[0])
            Prompt().ExpectMessage(QString::fromUtf8(c.message));
        PressOk(&d);
        if (c.message[0]) {
            EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
            if (c.focus > 0) {
                EXPECT_EQ(QApplication::focusWidget(), d.GetDlgItem(c.focus));
            }
        } else {
            EXPECT_EQ(d.result(), IDOK);
            EXPECT_EQ(d.m_account.CodeValue(), QString::fromLatin1(c.account));
            EXPECT_EQ(d.m_strDates[1], QString::fromLatin1(c.to));
        }
        // A refused dialog is still open here and must not take the focus from the next case.
        dlg.reset();
    }
}

// The document hands its period and account to the dialog and takes the answers back, all within
// CanOpen.
TEST_P(InterestDlgTest, TheTableOpensThroughTheDialogOnAWholeYear)
{
    // The table's own default period runs to next year's 0101; the dialog must take it.
    CCwLxDoc doc;
    doc.m_nTemplate = 108;
    doc.m_nModule = 1;
    doc.m_entry.nForm = 108;
    doc.ResetDocument();
    doc.m_pDb = Db();
    // Set after ResetDocument, so that the reset cannot overwrite what the dialog is to start
    // with.
    doc.m_strDates[0] = QStringLiteral("20050101");
    doc.m_strDates[1] = QStringLiteral("20060101");
    doc.m_account.CodeValue() = QStringLiteral("1001");
    bool accepted = false;
    KxTest::WhenModalShown([&](QWidget* w) {
        KxTest::TypeInto(w, 1210, QStringLiteral("112201"));
        KxTest::TypeInto(w, 1206, QStringLiteral("0.5"));
        KxTest::TypeInto(w, 1209, QStringLiteral("0.3"));
        // Ticks the choice that the document returns as m_bAllLevels.
        KxTest::ClickControl(w, 1053);
        KxTest::ClickControl(w, IDOK);
        KxTest::Pump();
        // A dialog that refused the input would keep CanOpen waiting, so it is rejected after its
        // state has been noted.
        accepted = !w->isVisible();
        if (!accepted)
            static_cast<QDialog*>(w)->reject();
    });
    ASSERT_TRUE(doc.CanOpen(1));
    EXPECT_TRUE(accepted);
    EXPECT_EQ(doc.m_strDates[0], QStringLiteral("20050101"));
    EXPECT_EQ(doc.m_strDates[1], QStringLiteral("20060101"));
    EXPECT_EQ(doc.m_account.CodeValue(), QStringLiteral("112201"));
    // For the same account the dialog's name field shows the path 应收账款/甲公司.
    EXPECT_EQ(doc.m_account.NameValue(), QStringLiteral("甲公司")) << "the table names the account itself";
    EXPECT_DOUBLE_EQ(doc.m_rates[0], 0.5);
    EXPECT_DOUBLE_EQ(doc.m_rates[1], 0.3);
    EXPECT_EQ(doc.m_bAllLevels, 1);
}

KX_INSTANTIATE_BACKENDS(InterestDlgTest);
