// Exclusive use of the data and the cross-machine write lock, with second connections in
// this process and second programs (kx_db_lock_helper) on the same data.

#include "DbFixture.h"
#include "KxDatabase.h"
#include "KxTestEnv.h"
#include "ScriptedPrompt.h"
#include "helper/CancellingPrompt.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <functional>
#include <memory>

namespace {

// Checks two ways of keeping others out of the data: exclusive use of the whole database, and a
// write lock recorded in the table KxExcusive. Rivals are either second connections in this
// process or helper programs, which report each step as one line of output and hold what they have
// until their input is closed. Tests read that line before going on, so the rival is known to be
// in place. Where a rival's end may be noticed late, the check is polled rather than made once.
bool Eventually(const std::function<bool()>& condition, int ms = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // The time is looked at only after a failed try, so the condition runs at least once, and
        // a slow condition can overrun the limit.
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// What ApplicationName() gives, as the session list shows it: "machine  program".
QString OwnSessionLine()
{
    const QString app = CKxDatabase::ApplicationName();
    // Splits at the last @, so a program name that contains one stays whole: "a@b@PC1" becomes
    // "PC1  a@b".
    const int at = app.lastIndexOf(u'@');
    return app.mid(at + 1) + QStringLiteral("  ") + app.left(at);
}

} // namespace

// Owns the helper programs of a test and sees that none outlives it, even when an ASSERT ends the
// test early.
class WriteLockTest : public KxDbTest
{
protected:
    // Starts a second program on the test's data.
    QProcess* StartHelper(const QString& role, const QString& startFile = QString())
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The password travels in the environment and not among the arguments; the helper reads it
        // under this same name.
        env.insert(QStringLiteral("KX_HELPER_PASSWORD"), Params().password);
        process->setProcessEnvironment(env);
        // Only the helper's error output is passed through; its standard output stays readable
        // here, since it carries the result lines.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The helper reads these by position, so the order must match its argv[1] to argv[5]; the
        // start file comes sixth and is needed by the role "race" alone.
        QStringList args{role, QString::number(Kind()), Params().database, Params().server, Params().user};
        if (!startFile.isEmpty())
            args << startFile;
        process->start(QStringLiteral(KX_DB_LOCK_HELPER), args);
        EXPECT_TRUE(process->waitForStarted(10000));
        // The fixture takes ownership and the caller gets a plain pointer, valid until TearDown.
        // Growth of the vector moves the owners, not the processes.
        m_helpers.push_back(std::move(process));
        return m_helpers.back().get();
    }
    static QString ReadLine(QProcess* process)
    {
        while (!process->canReadLine()) {
            // The 30 seconds apply to each wait. A helper that ended without a line also lands
            // here, and the marker equals none of the words a helper prints, so the caller's
            // comparison fails.
            if (!process->waitForReadyRead(30000))
                return QStringLiteral("(nothing)");
        }
        return QString::fromUtf8(process->readLine()).trimmed();
    }
    // Lets a helper give back what it holds and end.
    static void Finish(QProcess* process)
    {
        // End of input is the helper's signal: its reading loop stops, it unlocks and then returns
        // from main.
        process->closeWriteChannel();
        EXPECT_TRUE(process->waitForFinished(30000));
    }
    void TearDown() override
    {
        for (auto& p : m_helpers) {
            // Helpers still running here belong to a test that stopped early or never finished
            // them. They go before the base class tears down, as they may still have its data
            // open.
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
        }
        m_helpers.clear();
        KxDbTest::TearDown();
    }
    // One attempt at the lock, cancelled when it is held; what was shown goes to `shown`.
    static bool TryLock(CKxDatabase* db, QStringList* shown = nullptr)
    {
        // Answers cancel to every message, so a lock held elsewhere gives false instead of another
        // attempt. On success the lock stays with the caller's session.
        CCancellingPrompt prompt;
        const bool taken = db->LockExclusiveWrite(QStringLiteral("CerCls"), QStringLiteral("修改凭证分类字"));
        if (shown)
            *shown = prompt.shown;
        return taken;
    }

    std::vector<std::unique_ptr<QProcess>> m_helpers;
};

TEST_P(WriteLockTest, ExclusiveCheckFailsWhileASecondConnectionIsOpen)
{
    CKxDatabase* second = OpenSecond();
    ASSERT_NE(second, nullptr);
    {
        CScriptedPrompt prompt;
        // A server can name the session in the way, here this very program, because the second
        // connection belongs to the same process. The file kind can only say that exclusive
        // opening failed.
        if (IsServer())
            prompt.ExpectMessage(OwnSessionLine() + QStringLiteral("\n上述机器上的程序正在使用当前数据库文件：\n")
                                     + Db()->GetDatabaseName(true) + QStringLiteral("\n不能以独占方式打开它！"),
                                 IDOK);
        else
            prompt.ExpectMessage(QStringLiteral("不能以独占方式打开当前数据库文件：\n") + Db()->GetDatabaseName(true), IDOK);
        EXPECT_FALSE(Db()->CheckExclusive(true));
        prompt.Verify();
    }
    // The failed check leaves both connections working.
    EXPECT_TRUE(Db()->Execute(QStringLiteral("Create Table T(N Long)")));
    EXPECT_TRUE(second->Execute(QStringLiteral("Insert Into T(N) Values(1)")));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From T")), 1);

    second->Close();
    // The closed session may still be visible for a moment, so the check is repeated until it
    // succeeds.
    EXPECT_TRUE(Eventually([this] { return Db()->CheckExclusive(false); }));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From T")), 1);
    if (!IsServer()) {
        // After the check the file is this connection's alone until it is reopened.
        CKxDatabase third(0);
        EXPECT_FALSE(third.Open(Params().database, ConnectInfo(Params())));
        // Reopening ends the exclusive use; without it the third connection would be refused
        // again.
        ASSERT_TRUE(Db()->Reopen());
        EXPECT_TRUE(third.Open(Params().database, ConnectInfo(Params())));
    }
    // The halves answer TRUE for the other kind at once.
    EXPECT_TRUE(IsServer() ? Db()->CheckExclusiveMdb(false) : Db()->CheckExclusiveServer(false));
}

TEST_P(WriteLockTest, AnotherProgramKeepsTheDataFromExclusiveUse)
{
    QProcess* other = StartHelper(QStringLiteral("open"));
    // Waiting for the line makes sure the helper's connection exists before exclusive use is
    // tried.
    ASSERT_EQ(ReadLine(other), QStringLiteral("open"));
    EXPECT_FALSE(Db()->CheckExclusive(false));
    EXPECT_TRUE(Db()->IsOpen());
    if (IsServer()) {
        // section() takes the text before the first blank, which is the machine name: "PC1  tests"
        // gives "PC1".
        EXPECT_EQ(Db()->GetOtherSessions(), QStringList{QStringLiteral("%1  kx_db_lock_helper").arg(OwnSessionLine().section(u' ', 0, 0))});
    }
    Finish(other);
    EXPECT_TRUE(Eventually([this] { return Db()->CheckExclusive(false); }));
    if (!IsServer()) {
        QProcess* late = StartHelper(QStringLiteral("open"));
        // The successful check above still holds the file alone. A refused helper ends by itself,
        // so it needs no Finish.
        EXPECT_EQ(ReadLine(late), QStringLiteral("refused"));
        ASSERT_TRUE(Db()->Reopen());
        QProcess* after = StartHelper(QStringLiteral("open"));
        EXPECT_EQ(ReadLine(after), QStringLiteral("open"));
        Finish(after);
    }
}

TEST_P(WriteLockTest, SessionsRacingForTheLockLeaveExactlyOneWinner)
{
    // The table exists before the racers start, so they compete for the lock and not over creating
    // the table.
    ASSERT_TRUE(Db()->CreateLockTable());
    const QString start = KxTest::TempPath(QStringLiteral("start"));
    QList<QProcess*> racers;
    for (int i = 0; i < 4; ++i)
        racers.append(StartHelper(QStringLiteral("race"), start));
    // All four must be connected and waiting before the start file appears, otherwise an early one
    // would win without a race.
    for (QProcess* p : racers)
        ASSERT_EQ(ReadLine(p), QStringLiteral("ready"));
    // Creating the file is the starting signal; the helpers look only for its existence, so it
    // stays empty.
    QFile(start).open(QIODevice::WriteOnly);
    int won = 0;
    QProcess* winner = nullptr;
    for (QProcess* p : racers) {
        const QString result = ReadLine(p);
        EXPECT_TRUE(result == QLatin1String("won") || result == QLatin1String("lost")) << result.toStdString();
        if (result == QLatin1String("won")) {
            ++won;
            winner = p;
        }
    }
    ASSERT_EQ(won, 1);

    // Here too the winner's lock is shown and refused.
    QStringList shown;
    EXPECT_FALSE(TryLock(Db(), &shown));
    EXPECT_EQ(shown, QStringList{QStringLiteral("在%1上，正在执行着下列操作：\n竞争\n请稍候后重试！")
                                     .arg(OwnSessionLine().section(u' ', 0, 0))});
    // Each loser calls unlock as it ends. That must not free the winner's lock, which the failed
    // attempt after this loop confirms.
    for (QProcess* p : racers) {
        if (p != winner)
            Finish(p);
    }
    EXPECT_FALSE(TryLock(Db()));
    Finish(winner);
    EXPECT_TRUE(TryLock(Db()));
    EXPECT_EQ(Db()->UnlockExclusiveWrite(), 1);
}

TEST_P(WriteLockTest, ALockWhoseHolderDiedIsTakenOver)
{
    QProcess* holder = StartHelper(QStringLiteral("hold"));
    ASSERT_EQ(ReadLine(holder), QStringLiteral("locked"));
    QStringList shown;
    EXPECT_FALSE(TryLock(Db(), &shown));
    ASSERT_EQ(shown.size(), 1);
    // Only the end is compared, since the machine name comes first.
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("上，正在执行着下列操作：\n持有\n请稍候后重试！")));

    holder->kill(); // no unlock, no goodbye
    ASSERT_TRUE(holder->waitForFinished(10000));
    // The condition itself takes the lock, so once it is true this session is the holder and
    // nothing more has to be locked.
    EXPECT_TRUE(Eventually([this] { return TryLock(Db()); }));
    EXPECT_TRUE(Db()->HoldsWriteLock());

    // And the taker's lock holds against the next one.
    CKxDatabase* second = OpenSecond();
    EXPECT_FALSE(TryLock(second));
    EXPECT_EQ(Db()->UnlockExclusiveWrite(), 1);
    EXPECT_TRUE(TryLock(second));
}

TEST_P(WriteLockTest, UnlockReleasesOnlyTheLockThisSessionHolds)
{
    CKxDatabase* second = OpenSecond();
    {
        CScriptedPrompt prompt; // nothing to ask while the lock is free
        ASSERT_TRUE(Db()->LockExclusiveWrite(QStringLiteral("YsMoney"), QString()));
        // The holder may lock again without being asked. Locks are not counted: one unlock below
        // returns 1 and the next returns 0.
        EXPECT_TRUE(Db()->LockExclusiveWrite(QStringLiteral("YsMoney"), QStringLiteral("again")));
    }
    // A session that holds nothing releases nothing and gets 0.
    EXPECT_EQ(second->UnlockExclusiveWrite(), 0);
    {
        // The one who gave no operation is shown as writing exclusively; Retry asks again.
        CScriptedPrompt prompt;
        // The text "again" from the repeated call does not appear, so the entry of the first call
        // stands.
        prompt.ExpectMessage(QStringLiteral("正在执行着下列操作：\n排它性写盘\n请稍候后重试！"), IDRETRY, MB_ICONEXCLAMATION);
        prompt.ExpectMessage(QStringLiteral("排它性写盘"), IDCANCEL);
        EXPECT_FALSE(second->LockExclusiveWrite(QStringLiteral("YsMoney"), QStringLiteral("删除")));
        prompt.Verify();
    }
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From KxExcusive Where OP='Y'")), 1);
    EXPECT_EQ(Db()->UnlockExclusiveWrite(), 1);
    EXPECT_EQ(Db()->UnlockExclusiveWrite(), 0);
    EXPECT_TRUE(TryLock(second));

    // Closing a session gives its lock back.
    second->Close();
    // No polling here: the lock has to be free by the time Close returns.
    EXPECT_TRUE(TryLock(Db()));
    EXPECT_EQ(Db()->UnlockExclusiveWrite(), 1);
}

TEST_P(WriteLockTest, ReopeningKeepsTheLock)
{
    ASSERT_TRUE(TryLock(Db()));
    ASSERT_TRUE(Db()->Reopen());
    // The lock belongs to the session object and must survive the change of its underlying
    // connection; the second session is still refused.
    EXPECT_TRUE(Db()->HoldsWriteLock());
    CKxDatabase* second = OpenSecond();
    EXPECT_FALSE(TryLock(second));
    EXPECT_EQ(Db()->UnlockExclusiveWrite(), 1);
    EXPECT_TRUE(TryLock(second));
}

TEST_P(WriteLockTest, LogInResetsALockLeftBehindOnlyWhenNobodyElseIsIn)
{
    ASSERT_TRUE(Db()->CreateLockTable());
    // A lock row of a program that is long gone.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update KxExcusive Set OP='Y',sComputer='old',sHolder='gone',nSession=0")));
    CKxDatabase* second = OpenSecond();
    // With a second session open the old row has to be believed, and asking must not change it.
    EXPECT_TRUE(Db()->IsWriteLocked());
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From KxExcusive Where OP='Y'")), 1);
    second->Close();
    // Once this session is alone, IsWriteLocked clears the stale entry itself. The row is set back
    // to N rather than deleted, so the table keeps exactly one.
    EXPECT_TRUE(Eventually([this] { return !Db()->IsWriteLocked(); }));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From KxExcusive")), 1);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From KxExcusive Where OP='N'")), 1);
    // The data is shared again afterwards.
    EXPECT_NE(OpenSecond(), nullptr);
}

KX_INSTANTIATE_BACKENDS(WriteLockTest);
