/*
 * Puts an open CKxDatabase on top of the back-end fixture and makes it the context's database for
 * the length of a test. OpenDatabase keeps every connection it opens in m_open, and TearDown
 * closes them before the base class drops the databases. The remaining helpers make a table refuse
 * a certain value and return the plan of a query, in the dialect of the back end at hand.
 */
#include "DbFixture.h"

#include "KxContext.h"
#include "KxDatabase.h"

#include <QSqlQuery>
#include <QSqlRecord>

CKxConnectInfo KxDbTest::ConnectInfo(const KxBackendParams& p)
{
    CKxConnectInfo info(p.kind);
    info.server = p.server;
    info.user = p.user;
    info.password = p.password;
    info.database = p.database;
    return info;
}

void KxDbTest::SetUp()
{
    KxBackendTest::SetUp();
    // A skip or fatal failure in the base class returns from the base SetUp alone, so it has to be
    // checked here before Params() is used.
    if (IsSkipped() || HasFatalFailure())
        return;
    m_db = OpenDatabase(Params());
    ASSERT_NE(m_db, nullptr) << "Cannot open the test database of kind " << Kind();
    m_previousContextDb = KxContext().GetDatabase();
    KxContext().SetDatabase(m_db);
    PrepareDatabase();
}

void KxDbTest::TearDown()
{
    // m_db is null if SetUp stopped early; the context was not changed then and is left alone.
    if (m_db)
        KxContext().SetDatabase(m_previousContextDb);
    m_db = nullptr;
    m_open.clear(); // closes every connection before the databases are dropped
    KxBackendTest::TearDown();
}

CKxDatabase* KxDbTest::OpenSecond()
{
    return OpenDatabase(Params());
}

CKxDatabase* KxDbTest::OpenDatabase(const KxBackendParams& p)
{
    auto db = std::make_unique<CKxDatabase>(p.kind);
    if (!db->Open(p.database, ConnectInfo(p))) {
        ADD_FAILURE() << "Cannot open " << p.database.toStdString() << ": " << db->LastError().toStdString();
        return nullptr;
    }
    // m_open owns the connection. The returned pointer is valid until TearDown and must not be
    // deleted by the caller.
    m_open.push_back(std::move(db));
    return m_open.back().get();
}

// The trigger is named after the table alone, so a table takes one at a time. Trailing blanks are
// trimmed before comparing, which lets padded columns match.
bool KxDbTest::AddFailingTrigger(const QString& table, const QString& column, const QString& value, bool onUpdate)
{
    const QString event = onUpdate ? QStringLiteral("UPDATE") : QStringLiteral("INSERT");
    if (Kind() == 0)
        return Db()->ExecuteNative(QStringLiteral("CREATE TRIGGER kx_fail_%1 BEFORE %4 ON %1 WHEN rtrim(NEW.%2)='%3' "
                                                  "BEGIN SELECT RAISE(ABORT,'refused'); END")
                                       .arg(table, column, value, event));
    // The function comes first because the trigger refers to it. Names are in lower case, as
    // PostgreSQL folds unquoted ones, and the cast lets rtrim take columns that are not text.
    return Db()->ExecuteNative(QStringLiteral("CREATE FUNCTION kx_fail_%1() RETURNS trigger AS $$ BEGIN "
                                              "IF rtrim(NEW.%2::text)='%3' THEN RAISE EXCEPTION 'refused'; END IF; "
                                              "RETURN NEW; END $$ LANGUAGE plpgsql")
                                   .arg(table.toLower(), column.toLower(), value))
           && Db()->ExecuteNative(QStringLiteral("CREATE TRIGGER kx_fail_%1 BEFORE %2 ON %1 FOR EACH ROW "
                                                 "EXECUTE FUNCTION kx_fail_%1()")
                                      .arg(table.toLower(), event));
}

bool KxDbTest::RemoveFailingTrigger(const QString& table)
{
    if (Kind() == 0)
        return Db()->ExecuteNative(QStringLiteral("DROP TRIGGER kx_fail_") + table);
    const QString t = table.toLower();
    // The trigger goes first; the server refuses to drop a function that a trigger still uses.
    return Db()->ExecuteNative(QStringLiteral("DROP TRIGGER kx_fail_") + t + QStringLiteral(" ON ") + t)
           && Db()->ExecuteNative(QStringLiteral("DROP FUNCTION kx_fail_") + t + QStringLiteral("()"));
}

QString KxDbTest::QueryPlan(const QString& sql)
{
    QSqlQuery q(Db()->Connection());
    QString text;
    if (IsServer()) {
        // On a nearly empty table the planner would read the whole table even where an index fits.
        // With this off, the plan shows whether an index can serve the query.
        q.exec(QStringLiteral("SET enable_seqscan = off"));
        q.exec(QStringLiteral("EXPLAIN ") + Db()->TranslateSql(sql));
    } else {
        q.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + Db()->TranslateSql(sql));
    }
    while (q.next()) {
        for (int i = 0; i < q.record().count(); ++i)
            text += q.value(i).toString() + u' ';
        text += u'\n';
    }
    // The test's other statements use the same connection, so the setting is put back.
    if (IsServer())
        q.exec(QStringLiteral("SET enable_seqscan = on"));
    return text;
}
