#pragma once
// What every benchmark program shares: the row count, a scratch folder and the throwaway
// PostgreSQL server that bench/run starts.

#include "KxConnectInfo.h"
#include "KxDatabase.h"

#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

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

// A new book of `kind` filled by `fill`: kind 0 the data file `fileName` in the scratch folder,
// the server kinds the database `serverName` made afresh. Null (with the reason on stderr) when
// it could not be made or filled, or when no server was started for a server kind.
template <typename Fill>
std::unique_ptr<CKxDatabase> MakeBook(int kind, const QString& fileName, const QString& serverName, Fill fill)
{
    if (kind != 0 && !HavePg())
        return nullptr;
    auto db = std::make_unique<CKxDatabase>(kind);
    if (kind == 0) {
        if (!db->CreateDatabase(TempDirPath() + u'/' + fileName))
            return nullptr;
    } else if ((db->DatabaseExists(serverName, PgInfo()) && !db->DropDatabase(serverName, PgInfo()))
               || !db->CreateDatabase(serverName, PgInfo())) {
        return nullptr;
    }
    if (!fill(db.get())) {
        std::fprintf(stderr, "book of kind %d: %s\n", kind, qPrintable(db->LastError()));
        return nullptr;
    }
    return db;
}

// The books of one benchmark program by kind, each made by MakeBook at its first use.
struct BookSet
{
    std::unique_ptr<CKxDatabase> books[3];
    bool tried[3] = {false, false, false};

    template <typename Fill>
    CKxDatabase* On(int kind, const QString& fileName, const QString& serverName, Fill fill)
    {
        if (!tried[kind]) {
            tried[kind] = true;
            books[kind] = MakeBook(kind, fileName, serverName, fill);
        }
        return books[kind].get();
    }
    void Reset()
    {
        for (auto& book : books)
            book.reset();
    }
};

} // namespace KxBench

// Opens a benchmark on `book` as `db`, or skips it when there is no such book.
#define KX_BENCH_ON_BOOK(book)                          \
    CKxDatabase* db = (book);                           \
    if (!db) {                                          \
        state.SkipWithError("no book of this kind");    \
        return;                                         \
    }                                                   \
    KxContext().SetDatabase(db);
