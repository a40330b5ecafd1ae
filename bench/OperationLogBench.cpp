// The session list of the operation-log window over a large log, on SQLite (kind 0) and
// PostgreSQL (kind 2): 20,000 sessions with 50 operations each (KX_BENCH_ROWS operations in
// all, a million by default), listed by CKxLogDoc::LoadSessionRows without filters and with a
// month and a module, beside one hand-written query that gives the same sessions. The ratio is
// what the window's two-step listing (sessions, then the sessions with operations) costs over
// the single query.
// PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER as bench/run sets them; without
// them the PostgreSQL cases are skipped.

#include "FormLayer.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxLogDoc.h"
#include "KxLogTask.h"
#include "KxSqlText.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>

#include <memory>

namespace {

using namespace KxBench;

constexpr int kOperationsPerSession = 50;

int Sessions()
{
    return std::max(1, Rows() / kOperationsPerSession);
}

// Sessions start on the 15th of a month of 2005 (the session number picks the month); their
// operations are numbered over ten modules. Made by the engines themselves: a million bound
// inserts would measure the set-up, not the list.
bool Prepare(CKxDatabase& db, int kind)
{
    if (!CreateLogTables(&db))
        return false;
    const QString sessions = QString::number(Sessions());
    const QString rows = QString::number(Sessions() * kOperationsPerSession);
    const QString per = QString::number(kOperationsPerSession);
    // Texts put together by hand: the engines' own format patterns hold "%" marks.
    if (kind == 0) {
        const QString month = QStringLiteral("printf('%02d',g%12+1)");
        const QString opMonth = QStringLiteral("printf('%02d',(g/") + per + QStringLiteral("+1)%12+1)");
        return db.ExecuteNative(QStringLiteral("WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g+1 FROM s WHERE g<")
                                + sessions
                                + QStringLiteral(") INSERT INTO KxTask(nTask,nThreadID,sT1,sT2,sComputer,sUser) SELECT g,-g,'2005'||")
                                + month + QStringLiteral("||'15093000','2005'||") + month
                                + QStringLiteral("||'15180000','PC-'||(g%9),'user' FROM s"))
            && db.ExecuteNative(QStringLiteral("WITH RECURSIVE s(g) AS (SELECT 0 UNION ALL SELECT g+1 FROM s WHERE g<")
                                + rows
                                + QStringLiteral("-1) INSERT INTO KxLog(nTask,sOp,sT,nTaskID,sNote) SELECT g/") + per
                                + QStringLiteral("+1,'op'||(g%7),'2005'||") + opMonth
                                + QStringLiteral("||'15100000',(g%10)*100+g%37,'note' FROM s"));
    }
    const QString month = QStringLiteral("lpad((g%12+1)::text,2,'0')");
    const QString opMonth = QStringLiteral("lpad(((g/") + per + QStringLiteral("+1)%12+1)::text,2,'0')");
    return db.ExecuteNative(QStringLiteral("INSERT INTO KxTask(nTask,nThreadID,sT1,sT2,sComputer,sUser) SELECT g,-g,'2005'||")
                            + month + QStringLiteral("||'15093000','2005'||") + month
                            + QStringLiteral("||'15180000','PC-'||(g%9),'user' FROM generate_series(1,") + sessions
                            + QStringLiteral(") g"))
        && db.ExecuteNative(QStringLiteral("INSERT INTO KxLog(nTask,sOp,sT,nTaskID,sNote) SELECT g/") + per
                            + QStringLiteral("+1,'op'||(g%7),'2005'||") + opMonth
                            + QStringLiteral("||'15100000',(g%10)*100+g%37,'note' FROM generate_series(0,") + rows
                            + QStringLiteral("-1) g"))
        && db.ExecuteNative(QStringLiteral("ANALYZE"));
}

std::unique_ptr<CKxDatabase> g_file;
std::unique_ptr<CKxDatabase> g_server;

CKxDatabase* DatabaseOf(int kind)
{
    static bool tried[3] = {false, false, false};
    if (kind == 0) {
        if (!tried[0]) {
            tried[0] = true;
            g_file = std::make_unique<CKxDatabase>(0);
            const QString path = TempDirPath() + QStringLiteral("/2005.vuz");
            QFile::remove(path);
            if (!g_file->CreateDatabase(path) || !Prepare(*g_file, 0))
                g_file.reset();
        }
        KxContext().SetDatabase(g_file.get());
        return g_file.get();
    }
    if (!tried[2]) {
        tried[2] = true;
        if (!HavePg())
            return nullptr;
        g_server = std::make_unique<CKxDatabase>(2);
        const QString name = QStringLiteral("kxbench_oplog");
        if (g_server->DatabaseExists(name, PgInfo()) && !g_server->DropDatabase(name, PgInfo()))
            g_server.reset();
        else if (!g_server->CreateDatabase(name, PgInfo()) || !Prepare(*g_server, 2))
            g_server.reset();
    }
    KxContext().SetDatabase(g_server.get());
    return g_server.get();
}

#define KX_BENCH_DB(kind)                                                \
    CKxDatabase* db = DatabaseOf(kind);                                  \
    if (!db) {                                                           \
        state.SkipWithError("no database of this kind");                 \
        return;                                                          \
    }

// filtered 0: every session; 1: March 2005 and module 7.
void BM_SessionList(benchmark::State& state, int kind, int filtered)
{
    KX_BENCH_DB(kind)
    CKxLogDoc doc;
    doc.m_pDb = db;
    if (filtered) {
        doc.m_strDateFilter = QStringLiteral("200503");
        doc.m_strModuleFilter = QStringLiteral("7 bench");
    }
    int listed = 0;
    for (auto _ : state) {
        QList<QStringList> rows;
        listed = doc.LoadSessionRows(rows);
    }
    if (listed <= 0)
        state.SkipWithError("nothing listed");
    state.counters["sessions"] = listed;
}

void BM_RawQuery(benchmark::State& state, int kind, int filtered)
{
    KX_BENCH_DB(kind)
    const QString sql = filtered
        ? QStringLiteral("SELECT nTask,rtrim(sT1),rtrim(sComputer),rtrim(sUser) From KxTask Where sT1 Like ")
            + KxLikePrefix(QStringLiteral("200503"), db)
            + QStringLiteral(" And nTask In (SELECT distinct nTask From KxLog Where nTaskID>=700 And nTaskID<800) "
                         "Order By nTask")
        : QStringLiteral("SELECT nTask,rtrim(sT1),rtrim(sComputer),rtrim(sUser) From KxTask "
                         "Where nTask In (SELECT distinct nTask From KxLog) Order By nTask");
    int listed = 0;
    for (auto _ : state) {
        QStringList columns[4];
        listed = db->QueryStringColumns(sql, columns, 4);
    }
    if (listed <= 0)
        state.SkipWithError("nothing listed");
    state.counters["sessions"] = listed;
}

} // namespace

#define KX_BENCH_BOTH(fn, filtered)                                                                   \
    BENCHMARK_CAPTURE(fn, sqlite_##filtered, 0, filtered)->Unit(benchmark::kMillisecond);             \
    BENCHMARK_CAPTURE(fn, postgres_##filtered, 2, filtered)->Unit(benchmark::kMillisecond)

KX_BENCH_BOTH(BM_SessionList, 0);
KX_BENCH_BOTH(BM_RawQuery, 0);
KX_BENCH_BOTH(BM_SessionList, 1);
KX_BENCH_BOTH(BM_RawQuery, 1);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    InitFormLayer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    KxContext().SetDatabase(nullptr);
    g_server.reset();
    g_file.reset();
    return 0;
}
