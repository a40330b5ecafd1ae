// The auxiliary-ledger detail report's open dialog (779), driven offscreen by keys and clicks
// on every back end, alone and behind the report's opening.

#include "AuxLedgerOpenDlg.h"
#include "CkRptDoc.h"
#include "KxUnitChoiceDlg.h"
#include "LedgerWindowsFixture.h"
#include "OperatingEnvironment.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

// Opens the auxiliary detail report's dialog over a small book of three lines, works its controls
// by id and reads the result back from its members. The dialog's arrays share one index, the row
// position: 0 holds departments, 2 staff and 5 the main row. Most tests call Open, which fills
// defaults, applies the test's own changes and shows the window without blocking. The last test
// instead lets a report document raise the dialog and checks what it takes over. The working year
// is shared program state, set for each test and put back afterwards.
class AuxLedgerOpenDlgTest : public LedgerWindowsTest
{
protected:
    void SetUp() override
    {
        LedgerWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        COperatingEnvironment& env = GetAppEnvironment();
        m_savedYear = env.m_nPY;
        // Matches the year of the lines below, which are all booked in 200503.
        env.m_nPY = 2005;
        // Held as a member so that the service stays installed until TearDown lets it go.
        m_units = std::make_unique<CKxUnitServiceInstaller>();
        Store(Account(1, "1122", "应收账款", "", "3"));
        Store(Account(-1, "3", "部门"));
        Store(Account(-1, "3001", "一部"), "3");
        Store(Account(-1, "3002", "二部"), "3");
        Store(Account(-1, "4", "职员"));
        Store(Account(-1, "4001", "张三"), "4");
        Store(Account(-1, "4002", "李四"), "4");
        // Departments at position 0 in both ledgers, staff at position 2.
        Line(1, "", "200503", "0001", "1122", 1, 10, 1, 0, {QStringLiteral("3001"), QString(), QStringLiteral("4001")});
        Line(1, "", "200503", "0002", "1122", 1, 20, 1, 0, {QStringLiteral("3002"), QString(), QStringLiteral("4002")});
        // This line has a department but no staff, so group 3 is on all three lines and group 4 on
        // only two. The tests of fixed and free group boxes depend on that difference.
        Line(2, "", "200503", "0001", "1122", 1, 5, 1, 0, {QStringLiteral("3001")});
    }
    void TearDown() override
    {
        // The dialog goes first, while the unit service and the year it was opened with are still
        // in place.
        dlg.reset();
        m_units.reset();
        GetAppEnvironment().m_nPY = m_savedYear;
        LedgerWindowsTest::TearDown();
    }

    // Position 0 the first output column; the main row on the double-entry ledger.
    CAuxReportOpenDlg& Open(const std::function<void(CAuxReportOpenDlg&)>& choose = nullptr)
    {
        // Replaces the dialog of an earlier call, so a reference returned before is no longer
        // valid after this.
        dlg = std::make_unique<CAuxReportOpenDlg>(Db());
        dlg->m_strTitle = QStringLiteral("辅助账明细表");
        dlg->m_strYear = QStringLiteral("2005");
        dlg->m_strMonth1 = QStringLiteral("01");
        dlg->m_strMonth2 = QStringLiteral("12");
        dlg->m_bRange = 1;
        // Groups are given by position: departments (3) at 0, staff (4) at 2, and ledger 0 for the
        // main row at 5.
        dlg->m_groups[0] = 3;
        dlg->m_groups[2] = 4;
        dlg->m_groups[5] = 0;
        dlg->m_columnOrder[0] = 0;
        dlg->m_bottomLevel[0] = 2;
        // Runs after the defaults and before the window is shown, so a test can override any of
        // them and the dialog starts from the result.
        if (choose)
            choose(*dlg);
        dlg->show();
        // Focus can only be checked in an active window, and the pump lets the pending show and
        // activation events take effect before the test goes on.
        QApplication::setActiveWindow(dlg.get());
        KxTest::Pump();
        return *dlg;
    }
    static void Choose(QWidget* d, int id, int index) { KxTest::ChooseInCombo(d, id, index); }
    static void PressOk(QWidget* d)
    {
        KxTest::ClickControl(d, IDOK);
        KxTest::Pump();
    }
    // The id must belong to an existing control, as the result is used without a check. A control
    // also counts as disabled when its parent is.
    static bool Enabled(QWidget* d, int id) { return KxFindControl(d, id)->isEnabled(); }

    std::unique_ptr<CAuxReportOpenDlg> dlg;
    std::unique_ptr<CKxUnitServiceInstaller> m_units;
    int m_savedYear = 0;
};

TEST_P(AuxLedgerOpenDlgTest, RowsFollowWhatTheLinesCarry)
{
    // Code 001 is planted at position 1, where no line carries a code, to see the dialog drop it.
    CAuxReportOpenDlg& d = Open([](CAuxReportOpenDlg& x) { x.m_strCodes[1] = QStringLiteral("001"); });
    EXPECT_EQ(d.windowTitle(), QStringLiteral("打开：辅助账明细表"));
    EXPECT_EQ(d.Item<QComboBox>(1050)->count(), 7);
    EXPECT_TRUE(d.Item<QComboBox>(1041)->currentText().startsWith(u'3'));
    EXPECT_FALSE(Enabled(&d, 1041)) << "the one group every line carries is fixed";
    EXPECT_TRUE(d.Item<QComboBox>(1057)->currentText().startsWith(u'0'));
    EXPECT_TRUE(Enabled(&d, 1057)) << "lines of both ledgers carry auxiliary codes";
    // Position 1: no line carries a code there.
    EXPECT_FALSE(Enabled(&d, 1052));
    EXPECT_EQ(d.Item<QComboBox>(1052)->currentIndex(), 0);
    EXPECT_FALSE(Enabled(&d, 1035));
    EXPECT_EQ(d.Item<QLineEdit>(1035)->text(), QString());
    // Position 0 is an output column: bottom level and 去空 on, 枚举 off; position 2 the reverse.
    EXPECT_EQ(d.Item<QComboBox>(1042)->currentText(), QStringLiteral("1"));
    EXPECT_EQ(d.Item<QComboBox>(1043)->currentText(), QStringLiteral("3"));
    EXPECT_TRUE(Enabled(&d, 1043));
    EXPECT_TRUE(Enabled(&d, 1044));
    EXPECT_FALSE(Enabled(&d, 1060));
    EXPECT_TRUE(Enabled(&d, 1203));
    EXPECT_FALSE(Enabled(&d, 1196));
    KxTest::SaveScreenshot(&d, QStringLiteral("aux_report_open_dialog"));

    // Making position 2 an output column turns its 枚举 off and its bottom level on.
    Choose(&d, 1053, 2);
    // Index 0 of the box stands for no output column, so index 2 means the second column, stored
    // as 1.
    EXPECT_EQ(d.m_columnOrder[2], 1);
    EXPECT_FALSE(Enabled(&d, 1203));
    EXPECT_TRUE(Enabled(&d, 1196));
    EXPECT_TRUE(Enabled(&d, 1199));

    // The empty book clears the main row and closes its controls.
    KxTest::TypeInto(&d, 1031, QStringLiteral("1122"));
    // Gives the main row a column, as the line before gives it a code, so that the clearing below
    // has something to clear.
    Choose(&d, 1202, 3);
    Choose(&d, 1057, 0);
    EXPECT_EQ(d.m_groups[5], -1);
    EXPECT_EQ(d.Item<QLineEdit>(1031)->text(), QString());
    EXPECT_EQ(d.m_columnOrder[5], -1);
    EXPECT_EQ(d.Item<QComboBox>(1202)->currentIndex(), 0);
    for (int id : {1031, 1036, 1202, 1056})
        EXPECT_FALSE(Enabled(&d, id)) << id;
}

// Filters handed to a dialog that hides their controls must not survive OK, or they would restrict
// the report without the user seeing them.
TEST_P(AuxLedgerOpenDlgTest, WithoutUnitsToChooseTheUnitFiltersGo)
{
    CAuxReportOpenDlg& d = Open([](CAuxReportOpenDlg& x) {
        x.m_strUnitFilters[0] = QStringLiteral("01");
        x.m_strUnitFilters[1] = QStringLiteral("0102");
        x.m_bEnumerateUnits = 1;
    });
    ASSERT_FALSE(d.GetDlgItem(2001)->isVisible()) << "the fixture's book has no units to offer";
    // Checked while the dialog is still open: once it closes, its child controls are invisible in
    // any case and the check would prove nothing.
    for (int id : {1239, 1051, 1240, 1055, 1206})
        EXPECT_FALSE(d.GetDlgItem(id)->isVisible()) << id;
    PressOk(&d);
    ASSERT_EQ(d.result(), int(QDialog::Accepted));
    EXPECT_EQ(d.m_strUnitFilters[0], QString());
    EXPECT_EQ(d.m_strUnitFilters[1], QString());
    EXPECT_EQ(d.m_bEnumerateUnits, 0);
}

TEST_P(AuxLedgerOpenDlgTest, ScopeKeepsOneBoxChecked)
{
    CAuxReportOpenDlg& d = Open();
    auto* book = d.Item<QCheckBox>(1048);
    auto* reported = d.Item<QCheckBox>(1049);
    ASSERT_TRUE(book->isChecked());
    ASSERT_FALSE(reported->isChecked());
    KxTest::ClickControl(&d, 1048);
    KxTest::Pump();
    EXPECT_TRUE(book->isChecked()) << "unchecking the only scope checks it again";
    // The second box is checked before the first is unchecked; in the other order the first would
    // just be checked again, as above.
    KxTest::ClickControl(&d, 1049);
    KxTest::ClickControl(&d, 1048);
    KxTest::Pump();
    EXPECT_FALSE(book->isChecked());
    EXPECT_TRUE(reported->isChecked());
}

TEST_P(AuxLedgerOpenDlgTest, OkRefusesWhatCannotBeReported)
{
    struct Case
    {
        const char* name;
        std::function<void(CAuxReportOpenDlg&)> choose;
        QString message;
        // Id of the control that must hold the focus after the refusal; -1 skips that check.
        int focus;
    } cases[] = {
        {"two rows on one column",
         [](CAuxReportOpenDlg& x) {
             // Positions 0 and 2 both ask for order 1, the second column.
             x.m_columnOrder[0] = 1;
             x.m_columnOrder[2] = 1;
         },
         QStringLiteral("栏输出次序重复!"), 1042},
        {"only the main row",
         [](CAuxReportOpenDlg& x) {
             // Takes away the output column that Open gives position 0, leaving only position 5,
             // which does not suffice by itself.
             x.m_columnOrder[0] = -1;
             x.m_columnOrder[5] = 0;
         },
         QStringLiteral("应至少选择一个输出栏！"), 1042},
        {"nothing to enumerate",
         [](CAuxReportOpenDlg& x) {
             // The lines are unreviewed, so they are let in here; that leaves code 999, which no
             // line carries, as the reason nothing is found.
             x.m_bIncludeUnreviewed = 1;
             x.m_enumerate[2] = 1;
             x.m_strCodes[2] = QStringLiteral("999");
         },
         QStringLiteral("根据目前账簿数据，没有枚举到适合条件的报表！"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAuxReportOpenDlg& d = Open(c.choose);
        // Announced before OK is pressed, because the message comes up during the click.
        Prompt().ExpectMessage(c.message);
        PressOk(&d);
        EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
        if (c.focus > 0) {
            EXPECT_EQ(QApplication::focusWidget(), d.GetDlgItem(c.focus));
        }
        EXPECT_TRUE(d.m_results[0].isEmpty());
        // Verified inside the loop so that a missing message is reported under the case that
        // should have raised it.
        Prompt().Verify();
        // Open builds the new dialog before it releases the old one, so the old one is dropped
        // here to keep two from existing at once.
        dlg.reset();
    }
}

TEST_P(AuxLedgerOpenDlgTest, EnumerationListsOneReportPerItem)
{
    CAuxReportOpenDlg& d = Open();
    // The fixture's lines are not reviewed.
    KxTest::ClickControl(&d, 1047);
    // Turns on 枚举 for position 2. Staff 4001 and 4002 appear on one line each, hence two reports.
    KxTest::ClickControl(&d, 1203);
    Prompt().ExpectMessage(QStringLiteral("根据目前账簿数据，枚举到适合条件的报表2张！"));
    PressOk(&d);
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    ASSERT_EQ(d.m_results[0].size(), 2);
    // Position 2 is found at index 3, one past its number. The list is sorted because the order of
    // the reports is not under test, and the codes lack the group digit: 4001 gives 001.
    QStringList staff = d.m_results[3];
    staff.sort();
    EXPECT_EQ(staff, QStringList({QStringLiteral("001"), QStringLiteral("002")}));
}

TEST_P(AuxLedgerOpenDlgTest, ReportOpensWithTheChosenValues)
{
    // Keeps the asker that was set before, so that the end of the test can put it back for tests
    // that run later in the same process.
    CCkRptDoc::OpenAsker previous = CCkRptDoc::SetOpenAsker({});
    InstallAuxLedgerOpenDialog();
    auto makeDoc = [this] {
        auto doc = std::make_unique<CCkRptDoc>();
        doc->m_nTemplate = 110;
        doc->m_nModule = 1;
        doc->m_entry.nForm = 110;
        doc->ResetDocument();
        // These fields are set after ResetDocument so that they hold whatever the reset does.
        doc->m_pDb = Db();
        doc->m_strPeriod[0] = QStringLiteral("200501");
        doc->m_strPeriod[1] = QStringLiteral("200512");
        doc->m_bRange = 1;
        doc->m_groups[0] = 3;
        doc->m_groups[2] = 4;
        doc->m_groups[5] = 0;
        doc->m_strRestrict[5] = QStringLiteral("1122");
        // Output positions: K0 first.
        const int rows[6] = {0, -1, -1, -1, -1, -1};
        std::copy(rows, rows + 6, doc->m_columnOrder);
        return doc;
    };
    {
        // Columns 3, -, 1, -, -, 2 of rows 0-5: the report shows K2, the account, K0.
        auto doc = makeDoc();
        // Registered before CanOpen, which raises the dialog and waits for it to close.
        KxTest::WhenModalShown([](QWidget* w) {
            EXPECT_EQ(w->windowTitle().left(3), QStringLiteral("打开："));
            Choose(w, 1042, 3);
            Choose(w, 1053, 1);
            Choose(w, 1202, 2);
            Choose(w, 1050, 4);
            KxTest::TypeInto(w, 1034, QStringLiteral("001"));
            KxTest::SaveScreenshot(w, QStringLiteral("aux_report_open_chosen"));
            PressOk(w);
        });
        EXPECT_TRUE(doc->CanOpen(1));
        // The dialog stores a column for each row, the document a row for each column. Row 2 in
        // column 1, row 5 in column 2 and row 0 in column 3 therefore become 2, 5, 0, and unused
        // columns hold -1.
        const int expected[6] = {2, 5, 0, -1, -1, -1};
        for (int p = 0; p < 6; ++p)
            EXPECT_EQ(doc->m_columnOrder[p], expected[p]) << p;
        EXPECT_EQ(doc->m_nAmountUnit, 4);
        EXPECT_EQ(doc->m_strRestrict[0], QStringLiteral("001"));
        EXPECT_EQ(doc->m_strRestrict[5], QStringLiteral("1122"));
        EXPECT_EQ(doc->m_strPeriod[0], QStringLiteral("200501"));
        EXPECT_EQ(doc->m_strPeriod[1], QStringLiteral("200512"));
        ASSERT_EQ(doc->SeriesLength(), 1) << "one report of the choices themselves";
        // As in the dialog's results, position 0 is found at index 1.
        EXPECT_EQ(doc->m_series[1].value(0), QStringLiteral("001"));
    }
    {
        auto doc = makeDoc();
        KxTest::WhenModalShown([](QWidget* w) {
            // Changes a value before cancelling, so that the unit still being 0 shows the choice
            // was dropped.
            Choose(w, 1050, 6);
            KxTest::ClickControl(w, IDCANCEL);
        });
        EXPECT_FALSE(doc->CanOpen(1));
        EXPECT_EQ(doc->m_nAmountUnit, 0) << "a cancelled dialog changes nothing";
        EXPECT_EQ(doc->m_columnOrder[0], 0);
        EXPECT_EQ(doc->SeriesLength(), 0);
    }
    CCkRptDoc::SetOpenAsker(previous);
}

KX_INSTANTIATE_BACKENDS(AuxLedgerOpenDlgTest);
