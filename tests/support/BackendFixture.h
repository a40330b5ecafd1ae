#pragma once
// One test body, three back ends: kind 0 (a SQLite data file), kind 1 (the ODBC data
// source of the test server) and kind 2 (PostgreSQL through libpq). Each test gets a fresh,
// empty database that is removed afterwards.
//
//   class MyTest : public KxBackendTest {};
//   TEST_P(MyTest, Something) { ... Kind() ... Params() ... }
//   KX_INSTANTIATE_BACKENDS(MyTest);
//
// The server kinds need KX_TEST_PGHOST/KX_TEST_PGPORT/KX_TEST_PGUSER (and KX_TEST_ODBC_DSN
// for kind 1), which scripts/test sets. Without them those cases are skipped, never passed;
// with KX_TEST_REQUIRE_SERVER=1 they fail instead.

#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <string>

struct KxBackendParams
{
    int kind = 0;
    // As the database layer's connection parameters take them: for kind 0 `database` is the
    // data file's path; for kind 1 `server` is the data-source name; for kind 2 `server` is
    // "host:port".
    QString server;
    QString user;
    QString password;
    QString database;
    // The server's own address, for tests that connect around the database layer.
    QString host;
    int port = 0;
};

class KxBackendTest : public ::testing::TestWithParam<int>
{
public:
    static std::string KindName(const ::testing::TestParamInfo<int>& info);
    // Whether a test server is configured for kind 1 and 2.
    static bool ServerConfigured(int kind);

protected:
    void SetUp() override;
    void TearDown() override;

    int Kind() const { return m_params.kind; }
    bool IsServer() const { return m_params.kind != 0; }
    const KxBackendParams& Params() const { return m_params; }

    // Another fresh database on the same back end (for copies between databases); removed
    // with the test.
    KxBackendParams MakeExtraDatabase();
    // Fresh parameters for kind `kind`, independent of the test's own kind.
    KxBackendParams MakeDatabaseOfKind(int kind);

private:
    KxBackendParams Create(int kind);
    void DropAll();

    KxBackendParams m_params;
    QList<KxBackendParams> m_created;
};

#define KX_INSTANTIATE_BACKENDS(Suite) \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite, ::testing::Values(0, 1, 2), KxBackendTest::KindName)
// For behaviour that only one side has: the file kind, or the two server kinds.
#define KX_INSTANTIATE_FILE_BACKEND(Suite) \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite, ::testing::Values(0), KxBackendTest::KindName)
#define KX_INSTANTIATE_SERVER_BACKENDS(Suite) \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite, ::testing::Values(1, 2), KxBackendTest::KindName)
// The direct server kind alone (its own server name and log-in, no data source between).
#define KX_INSTANTIATE_DIRECT_SERVER_BACKEND(Suite) \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite, ::testing::Values(2), KxBackendTest::KindName)
