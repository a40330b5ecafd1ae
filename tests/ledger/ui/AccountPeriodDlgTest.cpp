// The account-and-period dialog (775) and the activity book's record filter (772), driven
// offscreen by keys and clicks on every back end.

#include "AccountPeriodDlg.h"
#include "BookFilterDlg.h"
#include "BookOpenDialogs.h"
#include "BookStyleDlg.h"
#include "CwBookDoc.h"
#include "KxUnitChoiceDlg.h"
#include "LedgerWindowsFixture.h"
#include "OperatingEnvironment.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Checks the dialogs that decide what a ledger book is opened on: account and period, record
// filter, and the book opening dialog. Most are shown modeless, so a test can type, press OK and
// read the dialog's members line by line; the activity book's filter runs modally through the
// installed hook and is answered by a handler set up beforehand. The period and filter dialogs
// belong to the fixture, the book opening dialogs are locals of their tests. SetUp fixes the
// global accounting year at 2005 and stores charts for books 1, 2 and -1, on which the expected
// names and codes rest.
class LedgerToolsDialogTest : public LedgerWindowsTest
{
protected:
    void SetUp() override
    {
        LedgerWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        COperatingEnvironment& env = GetAppEnvironment();
        // The environment is shared by the whole process, so the year is kept here and put back in
        // TearDown; otherwise later tests would run in 2005.
        m_savedYear = env.m_nPY;
        env.m_nPY = 2005;
        m_units = std::make_unique<CKxUnitServiceInstaller>();
        Store(Account(2, "1001", "现金"));
        Store(Account(2, "1002", "银行存款"));
        // With this sub-account 1002 is a parent: the period dialog refuses it, and the batch
        // opening finds two accounts under it.
        Store(Account(2, "100201", "工商银行"), "1002");
        Store(Account(1, "1001", "现金"));
        // The "3" gives 1122 the department group at its first auxiliary position and nothing at
        // the second, which the book opening test relies on.
        Store(Account(1, "1122", "应收账款", "", "3"));
        Store(Account(-1, "3", "部门"));
        // The first digit of an item is its group and the rest is what the dialogs show: 3001
        // appears as 001 under group 3. Group 4 has a 001 too, so the digit is needed to tell them
        // apart.
        Store(Account(-1, "3001", "一部"), "3");
        Store(Account(-1, "3002", "二部"), "3");
        Store(Account(-1, "4", "职员"));
        Store(Account(-1, "4001", "张三"), "4");
    }
    void TearDown() override
    {
        // The dialogs were built on the fixture's database and opened with the unit service
        // installed, so they go first, then the service, and the base class last.
        periodDlg.reset();
        filterDlg.reset();
        m_units.reset();
        GetAppEnvironment().m_nPY = m_savedYear;
        LedgerWindowsTest::TearDown();
    }

    // Focus checks need an active window, which an offscreen dialog does not become by itself; the
    // pump lets pending events finish before the test looks. The reference returned is valid until
    // the pointer is reset or filled again.
    template <class D> D& Show(std::unique_ptr<D>& dlg)
    {
        dlg->show();
        QApplication::setActiveWindow(dlg.get());
        KxTest::Pump();
        return *dlg;
    }
    // Book 2's chart is behind this dialog: 100201, which exists only there, is found by it.
    CAccountPeriodDlg& OpenPeriod(const char* account = "1001", double balance = 0)
    {
        const QString dates[2] = {QStringLiteral("20050101"), QStringLiteral("20051231")};
        periodDlg = std::make_unique<CAccountPeriodDlg>(775, Db(), dates, QString::fromLatin1(account), balance);
        return Show(periodDlg);
    }
    // `from` and `to` are the amount bounds as texts, where an empty one means no bound. The
    // period is the whole of 2005, months 01 to 12.
    CBookFilterDlg& OpenFilter(const CVoucherLine& line, const char* from = "", const char* to = "")
    {
        filterDlg = std::make_unique<CBookFilterDlg>(Db(), 1, line, QString(), QString::fromLatin1(from),
                                                     QString::fromLatin1(to), QStringLiteral("2005"),
                                                     QStringLiteral("01"), QStringLiteral("12"), QString(), QString(),
                                                     0, 0, 0);
        return Show(filterDlg);
    }
    static QString Text(QWidget* dlg, int id) { return qobject_cast<QLineEdit*>(KxFindControl(dlg, id))->text(); }
    // Pumps after the click so that whatever it queued is done before the result is read.
    static void PressOk(QWidget* dlg)
    {
        KxTest::ClickControl(dlg, IDOK);
        KxTest::Pump();
    }

    std::unique_ptr<CAccountPeriodDlg> periodDlg;
    std::unique_ptr<CBookFilterDlg> filterDlg;

private:
    std::unique_ptr<CKxUnitServiceInstaller> m_units;
    int m_savedYear = 0;
};

TEST_P(LedgerToolsDialogTest, PeriodDialogOpensOnTheYearAndShowsTheAccountsFullName)
{
    CAccountPeriodDlg& d = OpenPeriod();
    // A date is spread over three inputs for year, month and day, so their texts joined give the
    // eight digits again.
    EXPECT_EQ(Text(&d, 1105) + Text(&d, 1221) + Text(&d, 1223), QStringLiteral("20050101"));
    EXPECT_EQ(Text(&d, 1220) + Text(&d, 1222) + Text(&d, 1224), QStringLiteral("20051231"));
    EXPECT_EQ(Text(&d, 1228), QStringLiteral("现金"));
    // The name follows the typing; OK is not needed for it.
    KxTest::TypeInto(&d, 1225, QStringLiteral("100201"));
    EXPECT_EQ(Text(&d, 1228), QStringLiteral("银行存款/工商银行")) << "the name with its parents";
    // 1 stands for an account that can be used, 0 below for a code that was not found.
    EXPECT_EQ(d.m_nAccountState, 1);
    KxTest::TypeInto(&d, 1225, QStringLiteral("100209"));
    EXPECT_EQ(Text(&d, 1228), QString()) << "a code under a parent that is not in the chart names nothing";
    EXPECT_EQ(d.m_nAccountState, 0);
    // Typed again because the unknown code is still in the input and OK would refuse it.
    KxTest::TypeInto(&d, 1225, QStringLiteral("100201"));
    KxTest::TypeInto(&d, 1227, QStringLiteral("1234567.50"));
    KxTest::SaveScreenshot(&d, QStringLiteral("account_period_dialog"));
    PressOk(&d);
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    EXPECT_EQ(d.m_account.CodeValue(), QStringLiteral("100201"));
    EXPECT_DOUBLE_EQ(d.m_dBalance, 1234567.5);
    EXPECT_EQ(d.m_strDates[0], QStringLiteral("20050101"));
    EXPECT_EQ(d.m_strDates[1], QStringLiteral("20051231"));
}

TEST_P(LedgerToolsDialogTest, PeriodDialogRefusesWhatItCannotUse)
{
    struct Case
    {
        const char* name;
        const char* from;
        const char* to;
        const char* account;
        QString message;
        // The input that must have the focus after the refusal; -1 leaves it unchecked.
        int focus;
    } cases[] = {
        {"empty account", "20050101", "20051231", "", QStringLiteral("应录入一个末级科目，请重输!"), 1225},
        {"parent account", "20050101", "20051231", "1002", QStringLiteral("应录入一个末级科目，请重输!"), 1225},
        {"unknown account", "20050101", "20051231", "9999", QStringLiteral("应录入一个末级科目，请重输!"), 1225},
        {"before the year", "20041231", "20051231", "1001", QStringLiteral("时间早于账套年初日，请重输!"), 1105},
        {"after the year", "20050101", "20060101", "1001", QStringLiteral("时间晚于账套年末日，请重输!"), 1220},
        // The order is checked before the year's bounds.
        {"reversed", "20060301", "20040101", "1001", QStringLiteral("起止时间倒置！"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened anew for each case, so the inputs start from valid values and nothing is left
        // over from the case before.
        CAccountPeriodDlg& d = OpenPeriod();
        const QString from = QString::fromLatin1(c.from);
        const QString to = QString::fromLatin1(c.to);
        // The eight digits are cut into the three inputs: "20041231" goes in as 2004, 12 and 31.
        KxTest::TypeInto(&d, 1105, from.left(4));
        KxTest::TypeInto(&d, 1221, from.mid(4, 2));
        KxTest::TypeInto(&d, 1223, from.mid(6, 2));
        KxTest::TypeInto(&d, 1220, to.left(4));
        KxTest::TypeInto(&d, 1222, to.mid(4, 2));
        KxTest::TypeInto(&d, 1224, to.mid(6, 2));
        KxTest::TypeInto(&d, 1225, QString::fromLatin1(c.account));
        // Announced before OK, because the message comes up while the click is still being
        // handled.
        Prompt().ExpectMessage(c.message);
        PressOk(&d);
        EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
        if (c.focus > 0) {
            EXPECT_EQ(QApplication::focusWidget(), d.GetDlgItem(c.focus));
        }
        periodDlg.reset();
    }
}

TEST_P(LedgerToolsDialogTest, PeriodDialogCancelKeepsTheCallersValues)
{
    CAccountPeriodDlg& d = OpenPeriod("1001", 88);
    KxTest::TypeInto(&d, 1227, QStringLiteral("5"));
    KxTest::ClickControl(&d, IDCANCEL);
    KxTest::Pump();
    // The result is the id of the button, not Qt's own Rejected value.
    EXPECT_EQ(d.result(), IDCANCEL);
    // The typed 5 stays in the input: the member takes over the inputs when OK is accepted, not
    // while typing.
    EXPECT_DOUBLE_EQ(d.m_dBalance, 88);
}

TEST_P(LedgerToolsDialogTest, FilterShowsCodesWithoutTheirGroupAndGivesThemBack)
{
    // Every line with auxiliary codes has group 3 at the first position.
    Line(1, "", "200503", "0001", "1122", 1, 10, 1, 0, {QStringLiteral("3001")});
    Line(1, "", "200503", "0002", "1122", 1, 20, 1, 0, {QStringLiteral("3002")});
    CVoucherLine line;
    line.KNO = QStringLiteral("1122");
    // The caller's codes carry group 4 while the book's lines have group 3 here. The filter drops
    // the leading digit, the empty part and the repeat, leaving "001;002", and OK puts the fixed
    // group in front again: "3001;3002".
    line.K[0] = QStringLiteral("4001;;4001;4002");
    // No line has a code at the second position, so this one is discarded: its input opens empty
    // and the result is empty as well.
    line.K[1] = QStringLiteral("3001");
    // The bounds are passed the wrong way round on purpose; they come back as 100 and 500.
    CBookFilterDlg& d = OpenFilter(line, "500", "100");
    auto* group = d.Item<QComboBox>(1041);
    EXPECT_TRUE(group->currentText().startsWith(u'3')) << group->currentText().toStdString();
    EXPECT_FALSE(group->isEnabled()) << "the group every line shares is fixed";
    EXPECT_EQ(Text(&d, 1034), QStringLiteral("001;002")) << "group digits off, repeats and empties dropped";
    EXPECT_FALSE(d.Item<QComboBox>(1054)->isEnabled());
    EXPECT_EQ(Text(&d, 1035), QString()) << "a position no line uses has no code";
    EXPECT_FALSE(d.GetDlgItem(1035)->isEnabled());
    EXPECT_FALSE(d.GetDlgItem(2004)->isEnabled()) << "the period follows 1124";
    KxTest::SaveScreenshot(&d, QStringLiteral("book_filter_dialog"));
    PressOk(&d);
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    EXPECT_EQ(d.m_line.K[0], QStringLiteral("3001;3002"));
    EXPECT_EQ(d.m_line.K[1], QString());
    // The main account passes through unchanged, although the auxiliary codes beside it were
    // rewritten.
    EXPECT_EQ(d.m_line.KNO, QStringLiteral("1122"));
    EXPECT_EQ(d.m_strAmounts[0], QStringLiteral("100"));
    EXPECT_EQ(d.m_strAmounts[1], QStringLiteral("500"));
}

TEST_P(LedgerToolsDialogTest, FilterAmountRangeKeepsAnOpenUpperBound)
{
    // The missing bound must not be taken for 0, or the range would be exchanged like the reversed
    // one in the test above.
    CBookFilterDlg& d = OpenFilter(CVoucherLine(), "500", "");
    PressOk(&d);
    EXPECT_EQ(d.m_strAmounts[0], QStringLiteral("500"));
    EXPECT_EQ(d.m_strAmounts[1], QString());
}

TEST_P(LedgerToolsDialogTest, FilterGroupsFollowWhatTheLinesCarry)
{
    // Without auxiliary lines every position starts empty, its group open to choose.
    {
        CVoucherLine line;
        // The caller's code is not enough to fill the position: with no auxiliary line in the book
        // there is nothing it could match, so group and code open empty.
        line.K[0] = QStringLiteral("3001");
        CBookFilterDlg& d = OpenFilter(line);
        EXPECT_TRUE(d.Item<QComboBox>(1041)->isEnabled());
        EXPECT_EQ(d.Item<QComboBox>(1041)->currentText(), QString());
        EXPECT_EQ(Text(&d, 1034), QString());
        EXPECT_FALSE(d.GetDlgItem(1034)->isEnabled());
        EXPECT_FALSE(d.GetDlgItem(1037)->isEnabled());
        // The fifth position offers the external units' group alone: none here.
        EXPECT_FALSE(d.Item<QComboBox>(1186)->isEnabled());
        auto* group = d.Item<QComboBox>(1041);
        const int entry = group->findText(QStringLiteral("3部门"));
        ASSERT_GE(entry, 0);
        group->setCurrentIndex(entry);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
        // test sends it to set off the dialog's reaction.
        emit group->activated(entry);
        KxTest::Pump();
        EXPECT_TRUE(d.GetDlgItem(1034)->isEnabled());
        KxTest::TypeInto(&d, 1034, QStringLiteral("001"));
        // Entry 0 is the empty group.
        group->setCurrentIndex(0);
        emit group->activated(0);
        KxTest::Pump();
        EXPECT_EQ(Text(&d, 1034), QString()) << "the empty group empties the code";
        EXPECT_FALSE(d.GetDlgItem(1034)->isEnabled());
        // Closed before the lines are stored; what they carry shows in a dialog opened afterwards.
        filterDlg.reset();
    }
    // Lines with two groups at a position: the caller's group stands and may be changed.
    Line(1, "", "200503", "0001", "1122", 1, 10, 1, 0, {QStringLiteral("3001")});
    // A second group at the same position is the difference to the test above: the box can no
    // longer be fixed to one group.
    Line(1, "", "200503", "0002", "1122", 1, 20, 1, 0, {QStringLiteral("4001")});
    CVoucherLine line;
    line.K[0] = QStringLiteral("4001");
    CBookFilterDlg& d = OpenFilter(line);
    EXPECT_TRUE(d.Item<QComboBox>(1041)->isEnabled());
    EXPECT_TRUE(d.Item<QComboBox>(1041)->currentText().startsWith(u'4'));
    // Group 4 stays chosen, so the code shows as 001 and OK joins the two to 4001 again.
    EXPECT_EQ(Text(&d, 1034), QStringLiteral("001"));
    PressOk(&d);
    EXPECT_EQ(d.m_line.K[0], QStringLiteral("4001"));
}

TEST_P(LedgerToolsDialogTest, ActivityBookAsksThroughTheFilter)
{
    InstallBookOpenDialogs();
    // SetOpenDialog returns the hook it replaces, so setting nullptr is the way to get at the
    // installed one; the next line puts it back.
    CCwBookDoc::OpenDialog installed = CCwBookDoc::SetOpenDialog(nullptr);
    CCwBookDoc::SetOpenDialog(installed);
    ASSERT_TRUE(installed);
    CCwBookDoc doc;
    doc.m_pDb = Db();
    CBookOpenValues values;
    values.line.KNO = QStringLiteral("1001");
    // Reversed on purpose: the hook has to return 3 and 9 through the same values.
    values.amountRange[0] = QStringLiteral("9");
    values.amountRange[1] = QStringLiteral("3");
    QString title;
    KxTest::WhenModalShown([&title](QWidget* w) {
        // Read inside the handler, since the dialog is gone once the hook has returned.
        title = w->windowTitle();
        KxTest::TypeInto(w, 1138, QStringLiteral("货款"));
        KxTest::ClickControl(w, IDOK);
    });
    // The hook blocks until the handler presses OK. True means accepted, and the filter's choices
    // have then been written into values.
    EXPECT_TRUE(installed(772, doc, values));
    EXPECT_EQ(title, QStringLiteral("请筛选活动账簿记录"));
    EXPECT_EQ(values.summaryFilter, QStringLiteral("货款"));
    EXPECT_EQ(values.amountRange[0], QStringLiteral("3"));
    EXPECT_EQ(values.amountRange[1], QStringLiteral("9"));
    EXPECT_EQ(values.line.KNO, QStringLiteral("1001"));
}

TEST_P(LedgerToolsDialogTest, BookOpeningOffersWhatTheBookHas)
{
    // The single-entry chart has no auxiliary accounting; a caller's first-page count of 50 is
    // out of range.
    CBookStyleDlg d(Db(), 2, QStringLiteral("1001"));
    // Set before show, which is when the dialog checks the caller's values. The 50 is replaced by
    // 4, the count box 1131 then shows.
    d.m_nFirstPageColumns = 50;
    // The single-entry ledger has no carry-over flags, so the dialog must turn this into -1 and
    // not hand a hidden choice on.
    d.m_nCarryFlag = 3;
    d.show();
    QApplication::setActiveWindow(&d);
    KxTest::Pump();
    EXPECT_TRUE(d.GetDlgItem(1137)->isHidden());
    EXPECT_TRUE(d.GetDlgItem(1212)->isHidden()) << "no carry-over flags in the single-entry ledger";
    EXPECT_TRUE(d.GetDlgItem(1126)->isHidden());
    EXPECT_EQ(d.m_nCarryFlag, -1);
    auto* source = d.Item<QComboBox>(1135);
    // The main account's own sub-accounts are the one source offered; with no auxiliary groups
    // there are no further entries.
    ASSERT_EQ(source->count(), 1);
    EXPECT_EQ(source->itemText(0), QStringLiteral("  主科目子目"));
    EXPECT_EQ(d.Item<QComboBox>(1131)->currentText().left(2).trimmed(), QStringLiteral("4"));
    auto* style = d.Item<QComboBox>(1130);
    EXPECT_EQ(style->itemText(0), QStringLiteral(" 已设置样式"));
    // -1 belongs to entry 0, which leaves each account the style already set for it.
    EXPECT_EQ(d.m_nStyle, -1);
    EXPECT_TRUE(d.GetDlgItem(1131)->isEnabled()) << "the multi-column options stay for the accounts' own styles";
    // Found by its leading digit, which is the style's number. It must come after entry 0, and
    // choosing it sets m_nStyle to 0.
    const int amount = style->findText(QStringLiteral("0"), Qt::MatchStartsWith);
    ASSERT_GT(amount, 0);
    style->setCurrentIndex(amount);
    emit style->activated(amount);
    KxTest::Pump();
    EXPECT_EQ(d.m_nStyle, 0);
    // Under this style the column count has no use, so it is hidden, not merely disabled.
    EXPECT_TRUE(d.GetDlgItem(1131)->isHidden());
    KxTest::SaveScreenshot(&d, QStringLiteral("book_opening_dialog"));
}

TEST_P(LedgerToolsDialogTest, BookOpeningTurnsTheChoiceIntoRequests)
{
    // The one line of this book lies on the sub-account, so 1002 has activity through 100201 while
    // 1001 has none.
    Line(2, "", "200503", "0001", "100201", 1, 10);
    {
        CBookStyleDlg d(Db(), 2, QStringLiteral("1001"));
        d.show();
        QApplication::setActiveWindow(&d);
        KxTest::Pump();
        KxTest::ClickControl(&d, 1411);
        KxTest::Pump();
        EXPECT_EQ(d.result(), IDOK);
        // A single account is opened even without lines; the check for empty accounts belongs to
        // the batch.
        ASSERT_EQ(d.m_requests.size(), 1);
        EXPECT_EQ(d.m_requests[0].KNO, QStringLiteral("1001"));
    }
    // With sub-accounts a batch is asked for: while the only line is not entered into the book
    // there is nothing to open; once it is, the account and its sub-account are two books, and No
    // to the question keeps the dialog with no requests.
    for (const bool reviewed : {false, true}) {
        SCOPED_TRACE(reviewed);
        if (reviewed) {
            // DZ='1' marks the line as entered into the book. The change stays in the database, so
            // the case without it has to come first.
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWBOOK2 Set DZ='1'")));
        }
        CBookStyleDlg d(Db(), 2, QStringLiteral("1002"));
        d.show();
        QApplication::setActiveWindow(&d);
        KxTest::Pump();
        // 1125 asks for a batch. The check after the click makes sure the box really changed, as
        // the messages expected below depend on it.
        KxTest::ClickControl(&d, 1125);
        ASSERT_TRUE(d.Item<QCheckBox>(1125)->isChecked());
        if (reviewed)
            Prompt().ExpectMessage(QStringLiteral("适合指定条件的账页的账户共有2个"), IDNO);
        else
            Prompt().ExpectMessage(QStringLiteral("成批打开：指定条件的账户全为空账户！"));
        KxTest::ClickControl(&d, 1411);
        KxTest::Pump();
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.m_requests.isEmpty());
    }
}

TEST_P(LedgerToolsDialogTest, BookOpeningAuxiliaryPositionsFollowTheMainAccount)
{
    {
        CLedgerBookContext book(Db(), 1);
        // The double-entry book needs these tables and flags before the dialog opens on it; the
        // block ends the context first.
        ASSERT_TRUE(book.CreateTemplateTables());
        ASSERT_TRUE(book.InitCarryOverFlags());
    }
    // 1122 keeps department accounts (group 3) at its first position.
    CBookStyleDlg d(Db(), 1, QStringLiteral("1122"));
    // The dialog does not get the group names by its constructor here, so they are filled in
    // before show; the source list and the position captions use them.
    CCwPrj::GetAuxGroups(Db(), d.m_auxGroups);
    d.show();
    QApplication::setActiveWindow(&d);
    KxTest::Pump();
    ASSERT_FALSE(d.GetDlgItem(1137)->isHidden());
    EXPECT_FALSE(d.GetDlgItem(1212)->isHidden()) << "carry-over flags in the double-entry ledger";
    // At least 1, because entry 0 is the main account's own sub-accounts.
    EXPECT_GE(d.Item<QComboBox>(1135)->findText(QStringLiteral("3 部门")), 1);
    EXPECT_TRUE(d.GetDlgItem(1105)->isHidden());
    // The positions take room from the chart's view, not from the screen: the dialog keeps its
    // size whichever way "&F.辅助账" is set.
    const QSize size = d.size();
    QWidget* chart = d.GetMainView();
    ASSERT_NE(chart, nullptr);
    // Measured while the positions are hidden, as the height the chart must return to.
    const int chartHeight = chart->height();
    // The box is clicked three times: on, off to see the chart get its height back, and on again
    // for the rest of the test.
    KxTest::ClickControl(&d, 1137);
    KxTest::Pump();
    EXPECT_EQ(d.size(), size);
    EXPECT_LT(chart->height(), chartHeight);
    KxTest::ClickControl(&d, 1137);
    KxTest::Pump();
    EXPECT_EQ(d.size(), size);
    EXPECT_EQ(chart->height(), chartHeight);
    KxTest::ClickControl(&d, 1137);
    KxTest::Pump();
    EXPECT_FALSE(d.GetDlgItem(1105)->isHidden());
    EXPECT_TRUE(d.GetDlgItem(1105)->isEnabled());
    EXPECT_FALSE(d.GetDlgItem(1109)->isEnabled()) << "no group at the second position";
    EXPECT_TRUE(d.GetDlgItem(1408)->isHidden()) << "the positions take the editing buttons' place";
    EXPECT_EQ(qobject_cast<QLabel*>(d.GetDlgItem(1104))->text(), QStringLiteral("部门&3："));
    // The caption "部门&3：" makes 3 the access key, and Alt+3 has to lead past the label to its code
    // input.
    QTest::keyClick(&d, Qt::Key_3, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), d.GetDlgItem(1105)) << "the group's code is the position's access key";
    // Typed without the group digit: 009 stands for 3009, which the chart does not have, so the
    // name beside it stays empty.
    KxTest::TypeInto(&d, 1105, QStringLiteral("009"));
    EXPECT_EQ(Text(&d, 1106), QString());
    Prompt().ExpectMessage(QStringLiteral("“部门”辅助科目：“009”不存在！"));
    KxTest::ClickControl(&d, 1411);
    KxTest::Pump();
    // The refusal keeps the dialog and puts the focus on the wrong code, so a corrected one can be
    // typed and opened at once.
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), d.GetDlgItem(1105));
    KxTest::TypeInto(&d, 1105, QStringLiteral("001"));
    EXPECT_EQ(Text(&d, 1106), QStringLiteral("一部"));
    KxTest::SaveScreenshot(&d, QStringLiteral("book_opening_auxiliary"));
    KxTest::ClickControl(&d, 1411);
    KxTest::Pump();
    EXPECT_EQ(d.result(), IDOK);
    ASSERT_EQ(d.m_requests.size(), 1);
    EXPECT_EQ(d.m_requests[0].KNO, QStringLiteral("1122"));
    // The request carries the full code, the group's 3 in front of the typed 001.
    EXPECT_EQ(d.m_requests[0].K[0], QStringLiteral("3001"));
}

// Runs the tests above once for each back end the macro supplies.
KX_INSTANTIATE_BACKENDS(LedgerToolsDialogTest);
