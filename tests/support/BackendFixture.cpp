/*
 * Creates an empty database for each test that runs, and removes the server ones afterwards. SetUp
 * checks that the kind can run and calls Create, which makes either a SQLite file in the test's
 * folder or a PostgreSQL database through a short administrative connection. Kinds 1 and 2 share
 * that path and differ in the server name they hand out. What Create makes is noted in m_created,
 * which DropAll works through in TearDown.
 */
#include "BackendFixture.h"

#include "KxTestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

// An unset variable gives an empty string, so callers need no separate test for it.
QString Env(const char* name)
{
    return qEnvironmentVariable(name);
}

// A short-lived administrative connection to the test server's maintenance database.
class CAdminConnection
{
public:
    CAdminConnection()
    {
        // Qt keeps connections by name for the whole process, and adding one under a name in use
        // replaces the old one; hence a new name each time.
        m_name = QStringLiteral("kxtest-admin-") + QUuid::createUuid().toString(QUuid::Id128);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        db.setHostName(Env("KX_TEST_PGHOST"));
        db.setPort(Env("KX_TEST_PGPORT").toInt());
        db.setUserName(Env("KX_TEST_PGUSER"));
        db.setPassword(Env("KX_TEST_PGPASSWORD"));
        // PostgreSQL cannot drop the database a session is connected to, so the work is done from
        // another one.
        db.setDatabaseName(QStringLiteral("postgres"));
        if (!db.open())
            m_error = db.lastError().text();
    }
    ~CAdminConnection()
    {
        // `false` keeps database() from opening a connection that failed to open. The temporary
        // object is gone before removeDatabase runs.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    QString Error() const { return m_error; }
    // Returns an empty string on success, otherwise the server's message.
    QString Run(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (!q.exec(sql))
            return q.lastError().text();
        return {};
    }

private:
    QString m_name;
    QString m_error;
};

} // namespace

std::string KxBackendTest::KindName(const ::testing::TestParamInfo<int>& info)
{
    switch (info.param) {
    case 0: return "File";
    case 1: return "Odbc";
    default: return "Postgres";
    }
}

bool KxBackendTest::ServerConfigured(int kind)
{
    if (kind == 0)
        return true;
    if (Env("KX_TEST_PGHOST").isEmpty() || Env("KX_TEST_PGPORT").isEmpty())
        return false;
    // Kind 1 needs the host and port as well, because its databases are also created over the
    // direct connection.
    return kind != 1 || !Env("KX_TEST_ODBC_DSN").isEmpty();
}

void KxBackendTest::SetUp()
{
    const int kind = GetParam();
    // Both ways out leave SetUp before anything is created. TearDown still runs and finds an empty
    // list.
    if (!ServerConfigured(kind)) {
        if (Env("KX_TEST_REQUIRE_SERVER") == QLatin1String("1"))
            FAIL() << "No test server is configured for back-end kind " << kind;
        GTEST_SKIP() << "No test server configured for back-end kind " << kind;
    }
    m_params = Create(kind);
}

void KxBackendTest::TearDown()
{
    DropAll();
}

KxBackendParams KxBackendTest::MakeExtraDatabase()
{
    return Create(m_params.kind);
}

KxBackendParams KxBackendTest::MakeDatabaseOfKind(int kind)
{
    if (!ServerConfigured(kind)) {
        ADD_FAILURE() << "No test server configured for back-end kind " << kind;
        return {};
    }
    return Create(kind);
}

KxBackendParams KxBackendTest::Create(int kind)
{
    static int counter = 0;
    KxBackendParams p;
    p.kind = kind;
    if (kind == 0) {
        // A fresh, empty SQLite data file.
        QDir().mkpath(KxTest::TempPath(QStringLiteral("db")));
        p.database = KxTest::TempPath(QStringLiteral("db/test%1.vuz").arg(++counter));
        const QString name = QStringLiteral("kxtest-file-%1").arg(counter);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(p.database);
            if (!db.open()) {
                ADD_FAILURE() << "Cannot create " << p.database.toStdString();
            } else {
                QSqlQuery q(db);
                // SQLite writes nothing into a new file until the first change. Creating and
                // dropping a table leaves a valid database file without tables.
                q.exec(QStringLiteral("Create Table KxInit (n Integer)"));
                q.exec(QStringLiteral("Drop Table KxInit"));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        m_created.append(p);
        return p;
    }

    p.host = Env("KX_TEST_PGHOST");
    p.port = Env("KX_TEST_PGPORT").toInt();
    p.user = Env("KX_TEST_PGUSER");
    p.password = Env("KX_TEST_PGPASSWORD");
    p.server = kind == 1 ? Env("KX_TEST_ODBC_DSN") : p.host + QLatin1Char(':') + QString::number(p.port);
    // For example kxt_1234_3_42. The process id keeps parallel runs apart, the counter the
    // databases of one run, and the random number leftovers of an earlier run with the same id.
    p.database = QStringLiteral("kxt_%1_%2_%3")
                     .arg(QCoreApplication::applicationPid())
                     .arg(++counter)
                     .arg(QRandomGenerator::global()->bounded(1000000));
    CAdminConnection admin;
    if (!admin.Error().isEmpty()) {
        ADD_FAILURE() << "Cannot reach the test server: " << admin.Error().toStdString();
        return p;
    }
    // template0 accepts an encoding and locale that differ from the server's defaults. Collation C
    // sorts by byte value, so the order is the same on any machine.
    const QString err = admin.Run(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' "
                                                 "LC_COLLATE 'C' LC_CTYPE 'C'")
                                      .arg(p.database));
    if (!err.isEmpty())
        ADD_FAILURE() << "Cannot create test database: " << err.toStdString();
    // Noted even if the creation failed; the DROP has IF EXISTS for that case.
    m_created.append(p);
    return p;
}

void KxBackendTest::DropAll()
{
    bool server = false;
    for (const KxBackendParams& p : m_created)
        server = server || p.kind != 0;
    if (server) {
        CAdminConnection admin;
        for (const KxBackendParams& p : m_created) {
            // FORCE ends sessions that are still connected, which would otherwise make the server
            // refuse the drop.
            if (p.kind != 0 && admin.Error().isEmpty())
                admin.Run(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(p.database));
        }
    }
    m_created.clear();
}
