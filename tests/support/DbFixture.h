#pragma once
// A CKxDatabase opened on each back end, for the tests of every layer above the database.
//
//   class MyTableTest : public KxDbTest {};
//   TEST_P(MyTableTest, SavesARow)
//   {
//       ASSERT_TRUE(Db()->Execute("Create Table T (KNO Char(10))"));
//       ...
//   }
//   KX_INSTANTIATE_BACKENDS(MyTableTest);
//
// A suite that needs tables in every test makes them in PrepareDatabase(), which runs once
// Db() is open (and not at all when the back end is skipped).
//
// SetUp opens Db() on the test's fresh database (kind 0 a SQLite data file, kind 1 the
// ODBC source, kind 2 PostgreSQL) and makes it the context's database, so that code which
// takes "the application's database" (a null CKxDatabase*) uses it too. TearDown closes
// every database the fixture opened, puts the context back, then drops the databases.
// A server kind without a test server is skipped (see BackendFixture.h).

#include "BackendFixture.h"
#include "KxConnectInfo.h"

#include <memory>
#include <vector>

class CKxDatabase;

class KxDbTest : public KxBackendTest
{
public:
    // The connection parameters of a back-end fixture database, as Open takes them.
    static CKxConnectInfo ConnectInfo(const KxBackendParams& p);

protected:
    void SetUp() override;
    void TearDown() override;
    // Runs at the end of SetUp with Db() open; tables every test of a suite needs go here.
    virtual void PrepareDatabase() {}

    // The test's database, open.
    CKxDatabase* Db() const { return m_db; }
    // A second, independent connection to the test's database (another user of it).
    CKxDatabase* OpenSecond();
    // Opens a database made by MakeExtraDatabase() or MakeDatabaseOfKind(); null (after a
    // test failure) when it cannot be opened. Closed by TearDown.
    CKxDatabase* OpenDatabase(const KxBackendParams& p);
    // Makes every insert into `table` (or with `onUpdate` every update) whose text column
    // `column` holds (comes to hold) `value` fail, as a full disk or a lost connection would:
    // the engine's own trigger.
    bool AddFailingTrigger(const QString& table, const QString& column, const QString& value, bool onUpdate = false);
    // Takes the trigger of AddFailingTrigger off `table` again.
    bool RemoveFailingTrigger(const QString& table);
    // The engine's plan of the statement (translated, values written in): SQLite's query plan,
    // PostgreSQL's with sequential scans made dear, so that an index it can use shows even
    // in a small table.
    QString QueryPlan(const QString& sql);

private:
    CKxDatabase* m_db = nullptr;
    CKxDatabase* m_previousContextDb = nullptr;
    std::vector<std::unique_ptr<CKxDatabase>> m_open;
};
