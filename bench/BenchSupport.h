#pragma once
// What every benchmark program shares: the row count, a scratch folder and the throwaway
// PostgreSQL server that bench/run starts.

#include "KxConnectInfo.h"

#include <QString>
#include <QTemporaryDir>

namespace KxBench {

// Rows to load: KX_BENCH_ROWS, or a million.
inline int Rows()
{
    const int n = qEnvironmentVariableIntValue("KX_BENCH_ROWS");
    return n > 0 ? n : 1000000;
}

inline QString TempDirPath()
{
    static QTemporaryDir dir;
    return dir.path();
}

inline QString PgEnv(const char* name)
{
    return qEnvironmentVariable(name);
}

inline bool HavePg()
{
    return !PgEnv("KX_TEST_PGHOST").isEmpty() && !PgEnv("KX_TEST_PGPORT").isEmpty();
}

// The server's maintenance connection; callers set the database.
inline CKxConnectInfo PgInfo()
{
    CKxConnectInfo info(2);
    info.server = PgEnv("KX_TEST_PGHOST") + u':' + PgEnv("KX_TEST_PGPORT");
    info.user = PgEnv("KX_TEST_PGUSER");
    info.password = PgEnv("KX_TEST_PGPASSWORD");
    return info;
}

} // namespace KxBench
