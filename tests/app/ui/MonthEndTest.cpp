// Month-end closing: MM moves by one from the value the operator saw, under right 14, logged;
// two sessions closing the same month advance it once; the dialog as the operator meets it.

#include "AppFixture.h"
#include "KxLogTask.h"
#include "MonthEnd.h"
#include "MonthEndDlg.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <future>
#include <thread>

namespace {

QString MeU(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

class MonthEndTest : public AppDbTest
{
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeNewBook(2005);
        KxContext().SetOperator(QStringLiteral("101"), QString());
        KxTabState().SetRightsText(QStringLiteral("0014"));
        ASSERT_TRUE(BeginWorkSession(Db()));
    }
    void TearDown() override
    {
        if (!IsSkipped() && !EndWorkSession())
            ADD_FAILURE() << "the work session did not end";
        AppDbTest::TearDown();
    }
    void SetMM(int mm)
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set MM=?"), QString(), QVariantList{mm}));
    }
    int MM() { return ReadClosedMonths(Db()); }
    QStringList LoggedNotes()
    {
        QStringList notes;
        bool ok = false;
        Db()->QueryStringColumns(QStringLiteral("Select sNote From KxLog Where nTaskID=30 Order By sT"), QString(),
                                 QVariantList(), &notes, 1, &ok);
        EXPECT_TRUE(ok);
        // Notes of one second share their time: compared without their order.
        notes.sort();
        return notes;
    }
};

TEST_P(MonthEndTest, ClosingAndUndoMoveOneMonthAndAreLogged)
{
    QString reason;
    EXPECT_EQ(CloseAccountingMonth(Db(), 2005, 0, &reason), KxMonthEnd::Done) << reason.toStdString();
    EXPECT_EQ(MM(), 1);
    EXPECT_EQ(CloseAccountingMonth(Db(), 2005, 1), KxMonthEnd::Done);
    EXPECT_EQ(UndoAccountingMonth(Db(), 2), KxMonthEnd::Done);
    EXPECT_EQ(UndoAccountingMonth(Db(), 1), KxMonthEnd::Done);
    EXPECT_EQ(MM(), 0);
    QStringList expected{MeU("200501 月份月结"), MeU("200502 月份月结"), MeU("取消 2 月份的月结"), MeU("取消 1 月份的月结")};
    expected.sort();
    EXPECT_EQ(LoggedNotes(), expected);

    // Nothing below 0 or beyond 12; a stale count and a missing right change nothing.
    struct Case
    {
        int stored;
        bool undo;
        int seen;
        const char* rights;
        KxMonthEnd expected;
    };
    const Case cases[] = {
        {0, true, 0, "0014", KxMonthEnd::Refused},
        {12, false, 12, "0014", KxMonthEnd::Refused},
        {3, false, 2, "0014", KxMonthEnd::Changed}, // another machine closed month 3 meanwhile
        {3, true, 4, "0014", KxMonthEnd::Changed},
        {3, false, 3, "0001 0013", KxMonthEnd::Refused},
        {3, true, 3, "", KxMonthEnd::Refused},
    };
    for (const Case& c : cases) {
        SetMM(c.stored);
        KxTabState().SetRightsText(QLatin1String(c.rights));
        const KxMonthEnd result
            = c.undo ? UndoAccountingMonth(Db(), c.seen, &reason) : CloseAccountingMonth(Db(), 2005, c.seen, &reason);
        EXPECT_EQ(result, c.expected) << c.stored << " " << c.undo << " " << c.seen;
        EXPECT_EQ(MM(), c.stored);
        if (c.expected == KxMonthEnd::Changed) {
            EXPECT_EQ(reason, MonthEndChangedMessage());
        }
    }
    EXPECT_EQ(LoggedNotes().size(), 4) << "refusals log nothing";
}

TEST_P(MonthEndTest, TheDialogOffersTheNextMonthAndTheLastAndAsksFirst)
{
    CScriptedPrompt prompt;
    struct Case
    {
        int mm;
        const char* rights;
        const char* close;
        bool closeEnabled;
        const char* undo;
        bool undoEnabled;
    };
    const Case cases[] = {
        {0, "0014", "&E.执行 1 月份月结", true, "本年还未月结", false},
        {12, "0014", "本年12月份已月结", false, "&C.取消 12 月份月结", true},
        {5, "0001", "&E.执行 6 月份月结", false, "&C.取消 5 月份月结", false},
    };
    for (const Case& c : cases) {
        SetMM(c.mm);
        KxTabState().SetRightsText(QLatin1String(c.rights));
        CMonthEndDlg dlg(Db());
        dlg.show();
        EXPECT_EQ(dlg.Item<QPushButton>(IDOK)->text(), MeU(c.close)) << c.mm;
        EXPECT_EQ(dlg.GetDlgItem(IDOK)->isEnabled(), c.closeEnabled) << c.mm;
        EXPECT_EQ(dlg.Item<QPushButton>(1180)->text(), MeU(c.undo)) << c.mm;
        EXPECT_EQ(dlg.GetDlgItem(1180)->isEnabled(), c.undoEnabled) << c.mm;
        if (c.mm == 12)
            KxTest::SaveScreenshot(&dlg, QStringLiteral("month_end_year_closed"));
    }

    SetMM(0);
    KxTabState().SetRightsText(QStringLiteral("0014"));
    CMonthEndDlg dlg(Db());
    dlg.show();
    // No module had business in the month: the extra question comes first; No keeps MM.
    prompt.ExpectMessage(MeU("本月没有处理任何账务"), IDNO, MB_ICONQUESTION);
    KxTest::ClickControl(&dlg, IDOK);
    EXPECT_EQ(MM(), 0);
    prompt.ExpectMessage(MeU("本月没有处理任何账务"), IDYES).ExpectMessage(MeU("结账后，将不能操纵本月数据。"), IDYES);
    KxTest::ClickControl(&dlg, IDOK);
    prompt.Verify();
    EXPECT_EQ(MM(), 1);
    EXPECT_TRUE(dlg.isVisible()) << "the dialog stays for the next month";
    EXPECT_EQ(dlg.Item<QPushButton>(IDOK)->text(), MeU("&E.执行 2 月份月结"));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("month_end_after_january"));

    prompt.ExpectMessage(MeU("真的要取消的月结吗？"), IDYES);
    KxTest::ClickControl(&dlg, 1180);
    prompt.Verify();
    EXPECT_EQ(MM(), 0);
    EXPECT_FALSE(dlg.GetDlgItem(1180)->isEnabled());
    QStringList expected{MeU("200501 月份月结"), MeU("取消 1 月份的月结")};
    expected.sort();
    EXPECT_EQ(LoggedNotes(), expected);
}

KX_INSTANTIATE_BACKENDS(MonthEndTest);

class ConcurrentMonthEndTest : public MonthEndTest
{
};

// Two sessions close January at the same moment: the first holds SysTab's row while the
// second's update waits for it, then finds MM no longer 0. MM rises once; only one closing
// stands in the log.
TEST_P(ConcurrentMonthEndTest, TwoSessionsClosingTheSameMonthAdvanceItOnce)
{
    std::promise<void> locked;
    std::promise<void> release;
    std::thread other([&, params = Params(), kind = Kind()] {
        // A connection of its own, made and used on this thread only.
        CKxDatabase db(kind);
        bool ok = db.Open(params.database, ConnectInfo(params)) && db.BeginTrans()
            && db.Execute(QStringLiteral("Update SysTab Set MM=MM+1 Where MM=?"), QString(), QVariantList{0});
        locked.set_value();
        release.get_future().wait();
        ok = ok && db.CommitTrans();
        db.Close();
        EXPECT_TRUE(ok);
    });
    locked.get_future().wait();
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        release.set_value();
    });
    QString reason;
    const KxMonthEnd result = CloseAccountingMonth(Db(), 2005, 0, &reason);
    releaser.join();
    other.join();
    EXPECT_EQ(result, KxMonthEnd::Changed);
    EXPECT_EQ(reason, MonthEndChangedMessage());
    EXPECT_EQ(MM(), 1);
    EXPECT_TRUE(LoggedNotes().isEmpty());

    // Both through the program, one after the other on their own connections.
    CKxDatabase* second = OpenSecond();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(CloseAccountingMonth(second, 2005, 1), KxMonthEnd::Done);
    EXPECT_EQ(CloseAccountingMonth(Db(), 2005, 1), KxMonthEnd::Changed);
    EXPECT_EQ(MM(), 2);
    EXPECT_EQ(LoggedNotes(), QStringList({MeU("200502 月份月结")}));
}

KX_INSTANTIATE_SERVER_BACKENDS(ConcurrentMonthEndTest);
