// Copies, backups and restores of the data on every back end.

#include "DbFixture.h"
#include "KxClock.h"
#include "KxDatabase.h"
#include "KxTestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

// Exercises copying, cloning, backing up, restoring and replacing the data on each back end the
// tests are instantiated for. Each test starts from a table T with three known rows, performs the
// operation through Db(), and then reads the result through a separate connection with Rows, which
// is compared with Expected. Databases made on the way are listed in m_made, and TearDown drops
// them before the base class cleans up. A target is a database name on a server and a file path
// otherwise, so many expectations branch on IsServer().
class DatabaseCopyTest : public KxDbTest
{
protected:
    // Row i gets KNO i, NA with a quote and a bar in it, and MY i*1.5, so that a damaged text
    // shows up in every copy. The values are bound, so the quote needs no doubling.
    void PrepareDatabase() override
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table T(KNO Char(10),NA Char(40),MY Double)")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Index T On T(KNO)")));
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO,NA,MY) Values(?,?,?)"), QString(),
                                      {QString::number(i), QStringLiteral("账'%1|").arg(i), i * 1.5}));
    }
    // Each name is dropped through a fresh object that was never opened. The base TearDown comes
    // last because Params() is still needed for the drops.
    void TearDown() override
    {
        for (const QString& name : m_made) {
            CKxDatabase db(Kind());
            // A test that failed early made nothing to drop.
            if (!db.DropDatabase(name, ConnectInfo(Params())) && db.DatabaseExists(name, ConnectInfo(Params())))
                ADD_FAILURE() << "cannot drop " << name.toStdString() << ": " << db.LastError().toStdString();
        }
        KxDbTest::TearDown();
    }
    // A name for a new database of the test's kind, removed afterwards.
    QString NewName(const QString& base)
    {
        const QString name = IsServer() ? Params().database + u'_' + base : KxTest::TempPath(base + QStringLiteral(".vuz"));
        // Recorded before anything exists under the name, so that a test that stops halfway is
        // still cleaned up.
        m_made.append(name);
        return name;
    }
    // The rows of T in another database, as one text.
    QString Rows(const QString& name)
    {
        // A connection of its own reads what the target really holds, not what the object that
        // made it believes. The text returned on a failed open can never equal Expected().
        CKxDatabase db(Kind());
        if (!db.Open(name, ConnectInfo(Params())))
            return QStringLiteral("(cannot open)");
        QStringList cols[2];
        db.QueryStringColumns(QStringLiteral("Select KNO,NA From T Order By KNO"), cols, 2);
        // KNO values come first, then the NA values after a slash. QueryStringColumns cuts
        // trailing blanks, so the padding of Char columns on a server does not disturb the
        // comparison.
        return cols[0].join(u',') + u'/' + cols[1].join(u',');
    }
    QString Expected() const { return QStringLiteral("1,2,3/账'1|,账'2|,账'3|"); }

    // Filled by NewName, and directly by the test of SaveCopy, which chooses its own names.
    QStringList m_made;
};

TEST_P(DatabaseCopyTest, SaveCopyMakesATimeStampedCopyBesideTheData)
{
    // The clock stands still for the whole test. That makes the stamp predictable, 20240301143005,
    // and forces the second copy to meet the name of the first.
    KxClock::Scoped clock(QDateTime(QDate(2024, 3, 1), QTime(14, 30, 5)));
    // On a server the stamp is added to the database name. For a file it goes between base name
    // and suffix, in the same directory: data.vuz would become data_20240301143005.vuz.
    const QString expected = IsServer()
        ? Params().database + QStringLiteral("_20240301143005")
        : QFileInfo(Params().database).dir().filePath(QFileInfo(Params().database).completeBaseName()
                                                        + QStringLiteral("_20240301143005.")
                                                        + QFileInfo(Params().database).suffix());
    QString first;
    QString second;
    ASSERT_TRUE(Db()->SaveCopy(&first)) << Db()->LastError().toStdString();
    m_made << first;
    ASSERT_TRUE(Db()->SaveCopy(&second)) << Db()->LastError().toStdString();
    m_made << second;
    EXPECT_EQ(first, expected);
    // A second copy in the same second gets a name of its own.
    EXPECT_EQ(second, IsServer() ? expected + QStringLiteral("_2")
                                 : QFileInfo(expected).dir().filePath(QFileInfo(expected).completeBaseName()
                                                                       + QStringLiteral("_2.vuz")));
    EXPECT_EQ(Rows(first), Expected());
    EXPECT_EQ(Rows(second), Expected());
    // The data stays open and usable.
    EXPECT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO) Values('4')")));
    // The row '4' went into the original only; the copy still has its three rows.
    EXPECT_EQ(Rows(first), Expected());
}

TEST_P(DatabaseCopyTest, ACopyHoldsOnlyWhatWasCommitted)
{
    const QString copy = NewName(QStringLiteral("clone"));
    CKxDatabase* other = OpenSecond();
    // The second connection keeps a transaction open with row '9' in it while the copy is
    // attempted.
    ASSERT_TRUE(other->BeginTrans());
    ASSERT_TRUE(other->Execute(QStringLiteral("Insert Into T(KNO,NA) Values('9','pending')")));
    if (IsServer()) {
        // The server copies a database only while nobody else is connected.
        EXPECT_FALSE(Db()->CloneDatabase(copy));
        // A refused copy must leave the caller connected to its own database and no half-made
        // target behind.
        EXPECT_TRUE(Db()->IsOpen());
        EXPECT_FALSE(Db()->DatabaseExists(copy, ConnectInfo(Params())));
        ASSERT_TRUE(other->Rollback());
        other->Close();
        ASSERT_TRUE(Db()->CloneDatabase(copy)) << Db()->LastError().toStdString();
    } else {
        // A data file can be copied while another connection has uncommitted work. The commit that
        // follows shows that the copying did not break that transaction.
        ASSERT_TRUE(Db()->CloneDatabase(copy)) << Db()->LastError().toStdString();
        ASSERT_TRUE(other->CommitTrans());
        // A copy never overwrites.
        EXPECT_FALSE(Db()->CloneDatabase(copy));
    }
    EXPECT_EQ(Rows(copy), Expected());
    EXPECT_TRUE(Db()->IsOpen());
    EXPECT_EQ(Db()->GetDatabaseName(true), IsServer() ? Params().database : QFileInfo(Params().database).absoluteFilePath());
    // The copy is a database of its own, indexes included.
    CKxDatabase db(Kind());
    ASSERT_TRUE(db.Open(copy, ConnectInfo(Params())));
    ASSERT_TRUE(db.Execute(QStringLiteral("Drop Index T On T")));
    ASSERT_TRUE(db.Execute(QStringLiteral("Delete From T")));
    // On a data file the other connection has committed row '9' by now, on a server it was rolled
    // back. Leaving '9' out gives 3 in both cases, and shows that emptying the copy did not touch
    // the original.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From T Where KNO<>'9'")), 3);
}

TEST_P(DatabaseCopyTest, BackupAndRestoreWhileOthersWork)
{
    CKxDatabase* other = OpenSecond();
    // MY becomes 2.5, 4 and 5.5, which add up to the 12.0 checked after the restore. Rows does not
    // read MY, so the sum is what covers it.
    ASSERT_TRUE(other->Execute(QStringLiteral("Update T Set MY=MY+1")));
    const QString file = KxTest::TempPath(QStringLiteral("backup.bak"));
    ASSERT_TRUE(Db()->BackupDatabase(file)) << Db()->LastError().toStdString();
    EXPECT_FALSE(Db()->BackupDatabase(file)) << "an existing file is never overwritten";
    // Deleted after the backup was taken, so the restored database must still have row '1'.
    EXPECT_TRUE(other->Execute(QStringLiteral("Delete From T Where KNO='1'")));

    const QString restored = NewName(QStringLiteral("restored"));
    CKxDatabase db(Kind());
    ASSERT_TRUE(db.RestoreDatabase(file, restored, ConnectInfo(Params()))) << db.LastError().toStdString();
    // Restoring also opens the new database on the object that was asked to restore.
    EXPECT_TRUE(db.IsOpen());
    EXPECT_EQ(db.GetDatabaseName(true), IsServer() ? restored : QFileInfo(restored).absoluteFilePath());
    EXPECT_DOUBLE_EQ(db.QueryDoubleAndCount(QStringLiteral("Sum(MY) From T")), 12.0);
    // Closed so that the refused restores below start from an object without a connection; the
    // check after the junk file expects it to be still closed.
    db.Close();
    EXPECT_EQ(Rows(restored), Expected());

    // Restoring over an existing database fails and leaves it as it was.
    EXPECT_FALSE(db.RestoreDatabase(file, restored, ConnectInfo(Params())));
    EXPECT_EQ(Rows(restored), Expected());
    // A file that is no backup leaves nothing behind.
    const QString junk = KxTest::TempPath(QStringLiteral("junk.bak"));
    {
        // The block closes the file, and so writes it out, before the restore reads it.
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a backup at all");
    }
    const QString failed = NewName(QStringLiteral("failed"));
    EXPECT_FALSE(db.RestoreDatabase(junk, failed, ConnectInfo(Params())));
    EXPECT_FALSE(db.IsOpen());
    EXPECT_FALSE(CKxDatabase(Kind()).DatabaseExists(failed, ConnectInfo(Params())));
}

TEST_P(DatabaseCopyTest, CopiesAndBackupsAppearOnlyWhenComplete)
{
    // A directory of its own, so that the listing below shows only what these two operations put
    // there.
    const QString dir = KxTest::TempPath(QStringLiteral("copies"));
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString file = dir + QStringLiteral("/backup.bak");
    ASSERT_TRUE(Db()->BackupDatabase(file)) << Db()->LastError().toStdString();
    const QString clone = IsServer() ? NewName(QStringLiteral("clone")) : dir + QStringLiteral("/clone.vuz");
    ASSERT_TRUE(Db()->CloneDatabase(clone)) << Db()->LastError().toStdString();
    // Nothing of the work is left beside them.
    QStringList expected{QStringLiteral("backup.bak")};
    // On a server the clone is no file in this directory, so only the backup is expected.
    if (!IsServer())
        expected.append(QStringLiteral("clone.vuz"));
    // Hidden files are listed too, so that a working file with a leading dot would be noticed.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);

    // A target that exists is refused and stays as it was.
    const QByteArray before = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_FALSE(Db()->BackupDatabase(file));
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

// The server's restore tool runs only on a backup this program wrote.
class ServerBackupTest : public DatabaseCopyTest
{
};

TEST_P(ServerBackupTest, AnArchiveFromElsewhereIsNotRestored)
{
    QString dump;
    // The last executable pg_dump in the listing is taken. Without one the test fails rather than
    // being skipped.
    for (const QString& version : QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString tool = QStringLiteral("/usr/lib/postgresql/%1/bin/pg_dump").arg(version);
        if (QFileInfo(tool).isExecutable())
            dump = tool;
    }
    ASSERT_FALSE(dump.isEmpty());
    const QString archive = KxTest::TempPath(QStringLiteral("foreign.dump"));
    QProcess p;
    // The archive is a well-formed dump of the test's own database, so only its origin can be the
    // reason for the refusal.
    p.start(dump, {QStringLiteral("--format=custom"), QStringLiteral("--file"), archive, QStringLiteral("--host"),
                   Params().host, QStringLiteral("--port"), QString::number(Params().port), QStringLiteral("--username"),
                   Params().user, QStringLiteral("--dbname"), Params().database});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    const QString restored = NewName(QStringLiteral("foreign"));
    CKxDatabase db(Kind());
    EXPECT_FALSE(db.RestoreDatabase(archive, restored, ConnectInfo(Params())));
    EXPECT_FALSE(db.DatabaseExists(restored, ConnectInfo(Params())));
}

TEST_P(DatabaseCopyTest, RenewingTheFilePasswordLeavesTheDataShared)
{
    ASSERT_TRUE(Db()->CheckExclusive(false));
    EXPECT_TRUE(Db()->RenewFilePassword());
    EXPECT_TRUE(Db()->IsOpen());
    // A second connection must get in, so the exclusive use checked above may not outlast the
    // call.
    EXPECT_NE(OpenSecond(), nullptr);
}

TEST_P(DatabaseCopyTest, ADataFileIsReplacedOnlyByACompleteFileAndOtherwiseStaysOpenAsItWas)
{
    const QString staged = NewName(QStringLiteral("staged"));
    if (IsServer()) {
        // Servers replace nothing this way.
        EXPECT_FALSE(Db()->ReplaceDataFile(staged));
        EXPECT_EQ(Rows(Params().database), Expected());
        return;
    }
    ASSERT_TRUE(Db()->CloneDatabase(staged)) << Db()->LastError().toStdString();
    {
        // The staged file loses row '2', so old and new contents can be told apart. The block
        // closes it before it is put in place.
        CKxDatabase copy(0);
        ASSERT_TRUE(copy.Open(staged));
        ASSERT_TRUE(copy.Execute(QStringLiteral("Delete From T Where KNO='2'")));
    }
    // Refused: inside a transaction, and with no file to put in place. The data file stays
    // open with its rows.
    ASSERT_TRUE(Db()->BeginTrans());
    EXPECT_FALSE(Db()->ReplaceDataFile(staged));
    ASSERT_TRUE(Db()->Rollback());
    EXPECT_FALSE(Db()->ReplaceDataFile(KxTest::TempPath(QStringLiteral("missing.vuz"))));
    EXPECT_TRUE(Db()->IsOpen());
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From T")), 3);

    ASSERT_TRUE(Db()->CheckExclusive(false));
    ASSERT_TRUE(Db()->ReplaceDataFile(staged)) << Db()->LastError().toStdString();
    // The staged file is used up by the replacement, while the data keeps its own name and path.
    // TearDown accepts that nothing is left to drop under the staged name.
    EXPECT_FALSE(QFileInfo::exists(staged));
    EXPECT_EQ(Db()->GetDatabaseName(true), QFileInfo(Params().database).absoluteFilePath());
    EXPECT_EQ(Rows(Params().database), QStringLiteral("1,3/账'1|,账'3|"));
    // Open shared again, and writable.
    EXPECT_NE(OpenSecond(), nullptr);
    EXPECT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO) Values('4')")));
}

KX_INSTANTIATE_BACKENDS(DatabaseCopyTest);
// The test calls pg_dump, so it runs on the server back ends alone.
KX_INSTANTIATE_SERVER_BACKENDS(ServerBackupTest);
