// Reads that share one read transaction (CKxSnapshotScope): writes inside the scope are
// committed at once as outside it, transactions work as ever, the reads of a data file see one
// state, and the server kinds are left as they are.

#include "DbFixture.h"
#include "KxDatabase.h"
#include "KxDatabaseState.h"
#include "KxRecordset.h"
#include "KxTransaction.h"
#include "ScriptedPrompt.h"

#include <QSemaphore>
#include <QSqlQuery>

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <thread>

class SnapshotScopeTest : public KxDbTest
{
protected:
    void PrepareDatabase() override
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table T(KNO Char(10),N Long)")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO,N) Values('first',1)")));
    }
    static int Rows(CKxDatabase* db) { return db->QueryInt(QStringLiteral("Select Count(*) From T")); }
    // Inside a scope on a data file, once a read has taken the file's lock.
    bool Holds() const { return Db()->HoldsReads(); }
};

// Every way a statement reaches the connection: a write run inside the scope is there for
// another user at once (before the scope ends), and a read after it still works.
TEST_P(SnapshotScopeTest, AWriteInsideTheScopeIsCommittedAtOnce)
{
    CKxDatabase* other = OpenSecond();
    ASSERT_NE(other, nullptr);
    struct Case
    {
        const char* name;
        std::function<bool(CKxDatabase*, int)> write;
    };
    const QString insert = QStringLiteral("Insert Into T(KNO,N) Values('w',%1)");
    const QList<Case> cases{
        {"Execute", [&](CKxDatabase* db, int n) { return db->Execute(insert.arg(n)); }},
        {"Execute with values",
         [&](CKxDatabase* db, int n) {
             return db->Execute(QStringLiteral("Insert Into T(KNO,N) Values(?,?)"), QString(), {QStringLiteral("w"), n});
         }},
        {"ExecuteNative", [&](CKxDatabase* db, int n) { return db->ExecuteNative(db->TranslateSql(insert.arg(n))); }},
        {"RunTogether",
         [&](CKxDatabase* db, int n) {
             QList<CKxBatchStatement> run{{db->TranslateSql(QStringLiteral("Insert Into T(KNO,N) Values(?,?)")),
                                           {QStringLiteral("w"), n},
                                           {}}};
             return db->RunTogether(run);
         }},
        {"a transaction",
         [&](CKxDatabase* db, int n) {
             CKxTransaction tx(db);
             return tx.IsActive() && db->Execute(insert.arg(n)) && tx.Commit();
         }},
        {"Qt's driver on the connection",
         [&](CKxDatabase* db, int n) {
             QSqlQuery q(db->Connection());
             return q.exec(db->TranslateSql(insert.arg(n)));
         }},
        {"OpenQuery",
         [&](CKxDatabase* db, int n) {
             QSqlQuery q;
             return db->OpenQuery(q, db->TranslateSql(insert.arg(n)), {}, false);
         }},
    };
    int n = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = Rows(other);
        CKxSnapshotScope reads(Db());
        ASSERT_EQ(Rows(Db()), before);
        EXPECT_EQ(Holds(), Kind() == 0);
        ASSERT_TRUE(c.write(Db(), ++n)) << qPrintable(Db()->LastError());
        EXPECT_FALSE(Holds());
        EXPECT_EQ(Db()->GetTransDepth(), 0);
        EXPECT_EQ(Rows(other), before + 1);
        EXPECT_EQ(Rows(Db()), before + 1);
        EXPECT_TRUE(reads.End());
    }
}

// A write that ends the read transaction after many reads of the scope: the statements the
// connection keeps prepared are dropped when they grow too many, and ending the read
// transaction there must not drop the write's own statement in the middle of its run. The
// number of reads before the write goes through every size of the kept statements.
TEST_P(SnapshotScopeTest, AWriteAfterManyReadsOfTheScopeIsCommitted)
{
    if (Kind() != 0)
        GTEST_SKIP() << "a scope opens a read transaction on a data file only";
    CKxDatabase* other = OpenSecond();
    ASSERT_NE(other, nullptr);
    int written = 0;
    for (int reads = 64; reads < 200; ++reads) {
        CKxSnapshotScope scope(Db());
        for (int r = 0; r < reads; ++r) {
            bool ok = true;
            // A text of its own each time: every read is kept anew.
            Db()->QueryInt(QStringLiteral("Select Count(*) From T Where N<>? And %1=%1").arg(reads * 1000 + r),
                           QString(), {-1}, &ok);
            ASSERT_TRUE(ok) << qPrintable(Db()->LastError());
        }
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO,N) Values(?,?)"), QString(), {QStringLiteral("m"), reads}))
            << reads << " reads: " << qPrintable(Db()->LastError());
        ++written;
        ASSERT_EQ(other->QueryInt(QStringLiteral("Select Count(*) From T Where KNO='m'")), written) << reads << " reads";
        EXPECT_TRUE(scope.End());
    }
}

// A transaction begun inside the scope commits or rolls back as ever; a scope inside a
// transaction leaves it alone.
TEST_P(SnapshotScopeTest, TransactionsInsideAndAroundTheScopeWorkAsEver)
{
    CKxDatabase* other = OpenSecond();
    ASSERT_NE(other, nullptr);
    {
        CKxSnapshotScope reads(Db());
        ASSERT_EQ(Rows(Db()), 1);
        ASSERT_TRUE(Db()->BeginTrans()) << qPrintable(Db()->LastError());
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO,N) Values('undone',2)")));
        ASSERT_TRUE(Db()->Rollback());
        ASSERT_TRUE(Db()->BeginTrans()) << qPrintable(Db()->LastError());
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO,N) Values('kept',3)")));
        EXPECT_EQ(Rows(other), 1);
        ASSERT_TRUE(Db()->CommitTrans()) << qPrintable(Db()->LastError());
        EXPECT_EQ(Rows(other), 2);
        EXPECT_EQ(Rows(Db()), 2);
        EXPECT_TRUE(reads.End());
    }
    ASSERT_TRUE(Db()->BeginTrans());
    {
        CKxSnapshotScope reads(Db());
        EXPECT_EQ(Rows(Db()), 2);
        EXPECT_FALSE(Holds());
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO,N) Values('inner',4)")));
        EXPECT_TRUE(reads.End());
    }
    EXPECT_EQ(Db()->GetTransDepth(), 1);
    EXPECT_EQ(Rows(other), 2);
    ASSERT_TRUE(Db()->CommitTrans()) << qPrintable(Db()->LastError());
    EXPECT_EQ(Rows(other), 3);
}

// Scopes nest: only the outermost one ends the read transaction. Reads (a scalar, rows, a
// recordset) keep it; a recordset still open when it ends reads on to its end.
TEST_P(SnapshotScopeTest, NestedScopesAndOpenRecordsets)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T(KNO,N) Values('second',2)")));
    CKxSnapshotScope outer(Db());
    ASSERT_EQ(Rows(Db()), 2);
    CKxRecordset rs(1, 0, 1, Db());
    {
        CKxSnapshotScope inner(Db());
        int read = 0;
        ASSERT_TRUE(Db()->ReadRows(Db()->TranslateSql(QStringLiteral("Select N From T")), {},
                                   [&](const CKxRowValues&) { return ++read, true; }, false));
        EXPECT_EQ(read, 2);
        ASSERT_TRUE(rs.Open(QStringLiteral("Select N,KNO From T Order By N")));
        EXPECT_TRUE(inner.End());
    }
    EXPECT_EQ(Holds(), Kind() == 0);
    EXPECT_TRUE(outer.End());
    EXPECT_FALSE(Holds());
    QStringList read;
    for (; !rs.IsEOF(); rs.MoveNext())
        read << rs.GetString(0);
    EXPECT_EQ(read, QStringList({QStringLiteral("first"), QStringLiteral("second")}));
    rs.Close();
    // Nothing is left held: another user saves at once.
    CKxDatabase* other = OpenSecond();
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->BeginTrans()) << qPrintable(other->LastError());
    ASSERT_TRUE(other->Execute(QStringLiteral("Insert Into T(KNO,N) Values('other',3)")));
    ASSERT_TRUE(other->CommitTrans()) << qPrintable(other->LastError());
    EXPECT_EQ(Rows(Db()), 3);
}

// A data file: the reads of the scope see the state of one save while another user saves
// (that save waits for the scope), and the new state after it.
TEST_P(SnapshotScopeTest, TheReadsOfADataFileSeeOneStateWhileAnotherUserSaves)
{
    if (Kind() != 0)
        GTEST_SKIP() << "a data file's read transaction";
    const QString path = Db()->GetDatabaseName();
    QSemaphore waiting;
    std::atomic<bool> release{false};
    bool saved = false;
    QString error;
    struct Waiter
    {
        QSemaphore* waiting;
        std::atomic<bool>* release;
        bool told = false;
    };
    Waiter waiter{&waiting, &release};
    std::thread writer;
    {
        CKxSnapshotScope reads(Db());
        ASSERT_EQ(Rows(Db()), 1);
        writer = std::thread([&] {
            CKxDatabase db(0);
            if (!db.Open(path) || !db.BeginTrans()
                || !db.Execute(QStringLiteral("Insert Into T(KNO,N) Values('saved',2)"))) {
                error = db.LastError();
                waiting.release();
                return;
            }
            // Tells once that the commit waits for the reader, then waits on; the bound only
            // ends a test that would hang.
            sqlite3_busy_handler(KxSqliteHandle(db.Connection()),
                                 [](void* p, int tries) {
                                     auto* w = static_cast<Waiter*>(p);
                                     if (!w->told) {
                                         w->told = true;
                                         w->waiting->release();
                                     }
                                     sqlite3_sleep(1);
                                     return tries < 120000 ? 1 : 0;
                                 },
                                 &waiter);
            saved = db.CommitTrans();
            if (!saved)
                error = db.LastError();
            db.Close();
        });
        EXPECT_TRUE(waiting.tryAcquire(1, 120000));
        EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
        // Still the state of the first read, in every kind of read.
        EXPECT_EQ(Rows(Db()), 1);
        QStringList names[1];
        EXPECT_EQ(Db()->QueryStringColumns(QStringLiteral("Select KNO From T"), names, 1), 1);
        CKxRecordset rs(1, 0, 1, Db());
        EXPECT_TRUE(rs.Open(QStringLiteral("Select Max(N) From T")));
        EXPECT_EQ(rs.GetInt(0), 1);
        rs.Close();
        EXPECT_TRUE(reads.End());
    }
    writer.join();
    EXPECT_TRUE(saved) << qPrintable(error);
    EXPECT_EQ(Rows(Db()), 2);
}

// The layer's own message about a failed statement is shown with the file let go; a quiet
// failure keeps the read transaction.
TEST_P(SnapshotScopeTest, TheLayersMessageLetsTheFileGo)
{
    CKxSnapshotScope reads(Db());
    ASSERT_EQ(Rows(Db()), 1);
    EXPECT_FALSE(Db()->QueryInt(QStringLiteral("Select Count(*) From Missing"), QString(), {}, nullptr));
    EXPECT_EQ(Holds(), Kind() == 0);
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QStringLiteral("执行下列SQL语句时出错！"), IDOK, MB_ICONHAND);
    QStringList found[1];
    EXPECT_EQ(Db()->QueryStringColumns(QStringLiteral("Select KNO From Missing"), found, 1), 0);
    prompt.Verify();
    EXPECT_FALSE(Holds());
    EXPECT_FALSE(Db()->LastError().isEmpty());
    EXPECT_TRUE(reads.End());
}

// Closing the database ends the read transaction; a scope that ends afterwards has nothing
// left to end.
TEST_P(SnapshotScopeTest, ClosingEndsIt)
{
    CKxSnapshotScope reads(Db());
    ASSERT_EQ(Rows(Db()), 1);
    ASSERT_TRUE(Db()->Reopen());
    EXPECT_FALSE(Holds());
    EXPECT_EQ(Rows(Db()), 1);
    EXPECT_FALSE(Holds());
    EXPECT_TRUE(reads.End());
    CKxDatabase* other = OpenSecond();
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->Execute(QStringLiteral("Insert Into T(KNO,N) Values('other',2)")));
    EXPECT_EQ(Rows(Db()), 2);
}

KX_INSTANTIATE_BACKENDS(SnapshotScopeTest);
