// Work sessions and the operation log on every back end.

#include "DbFixture.h"
#include "KxClock.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxLogEntry.h"
#include "KxLogTask.h"
#include "KxTransaction.h"
#include "SysCsParam.h"

// Drives the work session from BeginWorkSession to EndWorkSession and checks what it leaves in
// KxTask (sessions), KxLog (entries) and KxLogOp (operator names). Constructing a CKxLogTask logs
// one operation under the current session, so the tests create temporaries and then read the
// tables. The session, the operator and the source of function names are shared by the whole
// process, which is why TearDown resets them. KxClock::Scoped fixes the time wherever a test
// compares times.
class LogTaskTest : public KxDbTest
{
protected:
    void PrepareDatabase() override
    {
        KxContext().SetOperator(QStringLiteral("101"), QStringLiteral("张三"));
        // The source is asked with the combined code: group 7 and operation 35 give 7 * 100 + 35 =
        // 735. Other codes get an empty name.
        SetLogFunctionNameSource([](int code) { return code == 735 ? QStringLiteral("收付款") : QString(); });
    }
    void TearDown() override
    {
        // The session ends before the base class takes the database down, since ending it may
        // still write there. Tests that have ended theirs already come here too, so the call must
        // also succeed without a session.
        EXPECT_TRUE(EndWorkSession());
        SetLogFunctionNameSource(nullptr);
        KxContext().SetOperator(QString(), QString());
        KxDbTest::TearDown();
    }
    int Count(const QString& table) { return Db()->QueryInt(QStringLiteral("Select Count(*) From %1").arg(table)); }
    // The seconds are fixed at 5, so the default hour gives a time that ends in 090005.
    static QDateTime At(int y, int m, int d, int h = 9) { return QDateTime(QDate(y, m, d), QTime(h, 0, 5)); }
};

TEST_P(LogTaskTest, ASessionThatLoggedNothingLeavesNoTrace)
{
    {
        KxClock::Scoped clock(At(2024, 3, 1));
        ASSERT_TRUE(BeginWorkSession());
    }
    EXPECT_GT(GetWorkSession().nTask, 0);
    EXPECT_EQ(Count(QStringLiteral("KxTask")), 1);
    EXPECT_TRUE(EndWorkSession());
    // Ending a session without operations removes its own row, and no start or end entry is left
    // in KxLog either.
    EXPECT_EQ(Count(QStringLiteral("KxTask")), 0);
    EXPECT_EQ(Count(QStringLiteral("KxLog")), 0);
    EXPECT_EQ(GetWorkSession().nTask, 0);
}

TEST_P(LogTaskTest, OperationsAreLoggedUnderTheSessionAndReadBack)
{
    {
        KxClock::Scoped clock(At(2024, 3, 1, 8));
        ASSERT_TRUE(BeginWorkSession(Db()));
    }
    // Copied while the session is open: after EndWorkSession, GetWorkSession answers with nTask 0
    // and the number needed below would be lost.
    const CKxLogTask session = GetWorkSession();
    {
        KxClock::Scoped clock(At(2024, 3, 1, 10));
        // The constructor does the logging, so an unnamed temporary is enough. An empty note is
        // replaced by the function's name, here the one for 735.
        CKxLogTask(7, 35, QString());                          // the operation's own name
        CKxLogTask(1, 10, QStringLiteral("保存凭证'记-1'|"));  // quotes and bars as they are
        CKxLogTask(3, QStringLiteral("汇率"));
    }
    {
        KxClock::Scoped clock(At(2024, 3, 1, 18));
        EXPECT_TRUE(EndWorkSession());
    }

    CKxLogTask task;
    ASSERT_EQ(task.Load(session.nTask), 1);
    // Times are stored as 14 digits, year to second, so 8:00:05 on 1 March 2024 is 20240301080005.
    EXPECT_EQ(task.sT1, QStringLiteral("20240301080005"));
    EXPECT_EQ(task.sT2, QStringLiteral("20240301180005"));
    EXPECT_EQ(task.nThreadID, session.nThreadID);
    EXPECT_LT(task.nThreadID, 0);
    EXPECT_FALSE(task.sComputer.isEmpty());
    EXPECT_EQ(task.sUser, session.sUser);

    QList<CKxLogEntry> entries;
    // Three operations plus the entries for the start and the end of the session.
    ASSERT_EQ(CKxLogEntry::LoadTaskEntries(session.nTask, &entries), 5);
    QStringList seen;
    for (const CKxLogEntry& e : entries) {
        EXPECT_EQ(e.sOp, QStringLiteral("张三(101)"));
        // Characters 8 and 9 of sT are the hour. The bar separates note and name, so an entry
        // without a function name ends in a bar.
        seen << QStringLiteral("%1 %2 %3|%4").arg(e.sT.mid(8, 2)).arg(e.nTaskID).arg(e.sNote, e.sName);
    }
    // Within one second the higher operation comes first.
    EXPECT_EQ(seen, QStringList({QStringLiteral("08 0 操作员：张三 开始工作|"), QStringLiteral("10 735 收付款|收付款"),
                                 QStringLiteral("10 110 保存凭证'记-1'||"), QStringLiteral("10 3 汇率|"),
                                 QStringLiteral("18 0 操作员：张三 结束工作|")}));

    QStringList names;
    EXPECT_EQ(GetLogOpNames(&names), 1);
    EXPECT_EQ(names, QStringList{QStringLiteral("张三(101)")});
    QStringList computers;
    EXPECT_EQ(GetLogComputers(&computers), 1);
    EXPECT_EQ(computers, QStringList{task.sComputer});

    QList<int> tasks;
    // The condition applies to the entries but the answer lists sessions. Only 735 lies from 700
    // up to but not including 800, and it yields its session's number.
    EXPECT_EQ(FindLogTasks(QStringLiteral("Where nTaskID>=? And nTaskID<?"), &tasks, Db(), {700, 800}), 1);
    EXPECT_EQ(tasks, QList<int>{session.nTask});
    QList<CKxLogTask> sessions;
    // With a null database the sessions are still found, so the call falls back to one of its own.
    EXPECT_EQ(CKxLogTask::LoadTasks(QStringLiteral("Where sComputer=?"), QStringLiteral("Order By nTask"), &sessions,
                                    nullptr, {task.sComputer}),
              1);

    EXPECT_TRUE(DeleteLogTask(session.nTask));
    EXPECT_EQ(Count(QStringLiteral("KxTask")), 0);
    EXPECT_EQ(Count(QStringLiteral("KxLog")), 0);
    // Deleting the session takes its entries along but leaves the operator's name, which
    // PurgeLogOpNames removes once no entry uses it.
    EXPECT_EQ(Count(QStringLiteral("KxLogOp")), 1);
    EXPECT_TRUE(PurgeLogOpNames());
    EXPECT_EQ(Count(QStringLiteral("KxLogOp")), 0);
    EXPECT_EQ(task.Load(session.nTask), 0);
}

TEST_P(LogTaskTest, NothingIsWrittenWithoutASessionOrWithTheLogSwitchOff)
{
    CKxLogTask(1, 10, QStringLiteral("no session"));
    // Without a session the log does not even create its table.
    EXPECT_FALSE(Db()->TableExists(QStringLiteral("KxLog")));

    ASSERT_TRUE(CSysCsParam::EnsureTables(Db()));
    CSysCsParam p(Db());
    p.Set(0, 0, QStringLiteral("日志开关"), QStringLiteral("0"));
    // The switch is stored as a parameter row and must be there before the session begins, which
    // picks it up.
    ASSERT_TRUE(p.Insert());
    ASSERT_TRUE(BeginWorkSession());
    EXPECT_FALSE(GetLogSwitch());
    CKxLogTask(1, 10, QStringLiteral("switched off"));
    EXPECT_FALSE(Db()->TableExists(QStringLiteral("KxLog")));

    // Turned on during the session, the log starts with the next operation.
    SetLogSwitch(true);
    CKxLogTask(1, 10, QStringLiteral("switched on"));
    // The session row exists by now, yet the single entry read below shows that no start entry is
    // added afterwards.
    EXPECT_EQ(Count(QStringLiteral("KxTask")), 1);
    QStringList notes[1];
    EXPECT_EQ(Db()->QueryStringColumns(QStringLiteral("Select sNote From KxLog"), notes, 1), 1);
    EXPECT_EQ(notes[0], QStringList{QStringLiteral("switched on")});
    // That one operation is enough to keep the session.
    EXPECT_TRUE(EndWorkSession());
    EXPECT_EQ(Count(QStringLiteral("KxTask")), 1);
    // The operation and the entry for the end of the session.
    EXPECT_EQ(Count(QStringLiteral("KxLog")), 2);
}

TEST_P(LogTaskTest, SessionsGetTheirOwnNumbersAndTheirPeriodsAreListed)
{
    // The last start lies before the two preceding it: numbers follow the order in which sessions
    // begin, not their dates. It also gives 5 January a second session at another hour.
    const QDateTime starts[] = {At(2023, 12, 31), At(2024, 1, 5), At(2024, 1, 20), At(2024, 2, 3), At(2024, 1, 5, 11)};
    QList<int> numbers;
    for (const QDateTime& when : starts) {
        KxClock::Scoped clock(when);
        ASSERT_TRUE(BeginWorkSession());
        // Without an operation the session would be removed when it ends and there would be no
        // period to list.
        CKxLogTask(1, 1, QStringLiteral("x"));
        numbers.append(GetWorkSession().nTask);
        EXPECT_TRUE(EndWorkSession());
    }
    EXPECT_EQ(numbers, QList<int>({1, 2, 3, 4, 5}));

    // The prefix is the beginning of a 14-digit time, and the answer is the next part of it:
    // years, then months, days and hours. Each part is listed once and in order, so 202401 gives
    // 05 and 20 although two sessions began on the 5th. A prefix with a quote in it finds nothing.
    struct Case
    {
        const char* prefix;
        QStringList periods;
    } cases[] = {
        {"", {QStringLiteral("2023"), QStringLiteral("2024")}},
        {"2024", {QStringLiteral("01"), QStringLiteral("02")}},
        {"202401", {QStringLiteral("05"), QStringLiteral("20")}},
        {"20240105", {QStringLiteral("09"), QStringLiteral("11")}},
        {"2025", {}},
        {"20'4", {}},
    };
    for (const Case& c : cases) {
        QStringList periods{QStringLiteral("kept")};
        // Unlike ListTables, the result counts only the periods added, not the "kept" already in
        // the list.
        EXPECT_EQ(GetLogPeriods(QString::fromUtf8(c.prefix), &periods), c.periods.size()) << c.prefix;
        EXPECT_EQ(periods, QStringList{QStringLiteral("kept")} + c.periods) << c.prefix;
    }
}

TEST_P(LogTaskTest, ASessionEndsWithItsDatabase)
{
    {
        // A connection of its own to the same database, destroyed at the end of the block while
        // the session is still open on it.
        CKxDatabase db(Kind());
        ASSERT_TRUE(db.Open(Params().database, ConnectInfo(Params())));
        ASSERT_TRUE(BeginWorkSession(&db));
        CKxLogTask(1, 1, QStringLiteral("x"));
    }
    EXPECT_EQ(GetWorkSession().nTask, 0);
    CKxLogTask(1, 2, QStringLiteral("after")); // goes nowhere
    // The start, the operation "x" and the end; the operation logged after the block adds nothing.
    EXPECT_EQ(Count(QStringLiteral("KxLog")), 3);
    QStringList ends[1];
    ASSERT_EQ(Db()->QueryStringColumns(QStringLiteral("Select sT2 From KxTask"), ends, 1), 1);
    // A full 14-digit end time shows that the session was closed properly before its connection
    // went away.
    EXPECT_EQ(ends[0].first().size(), 14);
}

// The test that follows is covered as well: GoogleTest combines tests and parameters at start-up,
// when all of them are registered, so their order in the source does not matter.
KX_INSTANTIATE_BACKENDS(LogTaskTest);

// A change whose log row cannot be written is not kept: the commit fails and rolls it back,
// also when the row was written in a nested level that was then released. Rolling back the
// level that held the failure leaves the rest free to commit.
TEST_P(LogTaskTest, AChangeWhoseLogRowCannotBeWrittenDoesNotCommit)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table T1(A Long)")));
    ASSERT_TRUE(BeginWorkSession());
    CKxLogTask(1, 10, QStringLiteral("first"));  // the log's tables and session row
    // The log table replaced by one that takes no operation rows.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("DROP TABLE KxLog")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table KxLog(X Long)")));

    {
        CKxTransaction tx(Db());
        ASSERT_TRUE(tx.IsActive());
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T1(A) Values(1)")));
        {
            CKxTransaction inner(Db());
            ASSERT_TRUE(inner.IsActive());
            CKxLogTask(1, 10, QStringLiteral("lost"));
            // Releasing a nested level succeeds even though its log row failed; the failure is
            // carried to the outer level and comes out in the commit there.
            EXPECT_TRUE(inner.Commit());
        }
        EXPECT_FALSE(tx.Commit());
        EXPECT_TRUE(Db()->LastError().startsWith(QStringLiteral("不能写入操作日志：")));
    }
    EXPECT_EQ(Count(QStringLiteral("T1")), 0);
    // The failed commit has already rolled back, so no level is left open for the next
    // transaction.
    EXPECT_EQ(Db()->GetTransDepth(), 0);

    {
        CKxTransaction tx(Db());
        ASSERT_TRUE(tx.IsActive());
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T1(A) Values(2)")));
        {
            CKxTransaction inner(Db());
            ASSERT_TRUE(inner.IsActive());
            CKxLogTask(1, 10, QStringLiteral("undone with its level"));
            // The rollback also drops the failure recorded in this level, so the outer commit
            // below goes through and keeps the row with 2.
            EXPECT_TRUE(inner.Rollback());
        }
        EXPECT_TRUE(tx.Commit());
    }
    EXPECT_EQ(Count(QStringLiteral("T1")), 1);

    // The next transaction starts clean.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("DROP TABLE KxLog")));
    // Made by hand with the columns an entry needs, because the session has already created its
    // tables and the log must be able to write again.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table KxLog(nTask Long,sOp Char(30),sT Char(14),nTaskID Long,sNote Memo)")));
    {
        CKxTransaction tx(Db());
        ASSERT_TRUE(tx.IsActive());
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T1(A) Values(3)")));
        CKxLogTask(1, 10, QStringLiteral("kept"));
        EXPECT_TRUE(tx.Commit());
    }
    // The rows with 2 and 3; the one with 1 went with the failed commit.
    EXPECT_EQ(Count(QStringLiteral("T1")), 2);
    EXPECT_EQ(Count(QStringLiteral("KxLog")), 1);
}
