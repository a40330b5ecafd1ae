// The backup archive of a data file against the engines' own copies: a data file with one
// table of KX_BENCH_ROWS voucher-like rows (default 1,000,000) is written into an archive and
// restored from it, on SQLite (kind 0) and on PostgreSQL (kind 2); beside it the same data
// file is copied and restored by the engine itself (SQLite's backup API, PostgreSQL's
// pg_dump and pg_restore). The ratios archive/engine are printed at the end.
//
// PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER (and KX_TEST_PGPASSWORD); without
// them the PostgreSQL cases are left out. KX_PG_BIN names the folder of pg_dump and pg_restore
// (default: the newest under /usr/lib/postgresql).

#include "KxContext.h"
#include "KxDataType.h"
#include "KxDatabase.h"
#include "KxMDBBak.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

using namespace KxBench;


// Times one write and one restore of the same kind of data file, first through the application's
// archive and then through the engine's own tools. Each benchmark builds its data with
// MakeDataFile outside the measured spans. The write goes to the benchmark library as manual time,
// and both spans go into this map, from which main prints the table and the ratios. Keys read
// engine, operation, method, as in "sqlite write archive"; main puts them together again from the
// same words, so a change of wording on one side would silently drop a ratio.
std::map<std::string, double> g_seconds;





QString PgBin()
{
    const QString given = PgEnv("KX_PG_BIN");
    if (!given.isEmpty())
        return given;
    // Returns an empty string when the folder has no versions.
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Versions are compared as numbers, because as text "9" would come after "16". A name that is
    // not a whole number counts as 0 and sorts first.
    std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    return versions.isEmpty() ? QString() : QStringLiteral("/usr/lib/postgresql/%1/bin").arg(versions.last());
}

// The tables of the benchmark's data file, as a module creates them.
class CBenchModule : public CKxDataType
{
public:
    void RegisterTemplates() override { m_nType = 0; }
    bool CreateTables(CKxDatabase* db) override
    {
        // Each table is created only if it is absent, so a second call on a filled file leaves its
        // rows alone. The first failure ends the chain with false.
        return (db->TableExists(QStringLiteral("SysTab"))
                || db->Execute(QStringLiteral("Create Table SysTab(NA Char(40),AN Char(10),PY Long,MM Long)")))
            && (db->TableExists(QStringLiteral("Pz"))
                || db->Execute(QStringLiteral("Create Table Pz(TT Char(8),CER Char(10),KNO Char(6),NA Char(40),"
                                              "HDO Char(4),OPN Char(3),F Long,MY Double,NU Double,WB Double)")));
    }
};

// A year data file (or database) with the rows, open in `db`.
bool MakeDataFile(CKxDatabase& db, int kind, const QString& name)
{
    const CKxConnectInfo info = kind == 0 ? CKxConnectInfo() : PgInfo();
    // SQLite needs the path of a file, PostgreSQL the bare name of a database.
    const QString full = kind == 0 ? TempDirPath() + u'/' + name : name;
    // A database left by an earlier run is dropped first, so the rows never add up across runs.
    if (db.DatabaseExists(full, info) && !db.DropDatabase(full, info))
        return false;
    // The transaction opens after the tables and the SysTab row, and holds all the rows, which
    // would otherwise be committed one by one.
    if (!db.CreateDatabase(full, info) || !CBenchModule().CreateTables(&db)
        || !db.Execute(QStringLiteral("Insert Into SysTab(NA,AN,PY,MM) Values('甲公司','A1',2024,0)"))
        || !db.BeginTrans())
        return false;
    const QString insert = QStringLiteral("INSERT INTO Pz (TT,CER,KNO,NA,HDO,OPN,F,MY,NU,WB) VALUES (?,?,?,?,?,?,?,?,?,?)");
    for (int i = 0, n = Rows(); i < n; ++i) {
        // Row i=5 is dated 20240606, has CER '0000000001', F 1, MY 0.05 and NU 5. Four consecutive
        // rows share a CER, and F alternates between -1 and 1, so half the rows can later be
        // deleted by F=1. The text contains single quotes, which need no doubling because the
        // values are bound.
        const QVariantList values{QString::asprintf("2024%02d%02d", 1 + i % 12, 1 + i % 28),
                                  QStringLiteral("%1").arg(i / 4, 10, 10, QLatin1Char('0')),
                                  QStringLiteral("%1").arg(1001 + (i * 7919) % 500, 6, 10, QLatin1Char('0')),
                                  QString::fromUtf8("摘要 '%1'").arg(i), QStringLiteral("01"), QStringLiteral("001"),
                                  i % 2 ? 1 : -1, (i % 10000) / 100.0, double(i % 7), 0.0};
        if (!db.ExecuteNative(insert, values))
            return false;
    }
    return db.CommitTrans();
}

QString Name(int kind, const char* what)
{
    // The second argument keeps the archive's data apart from the engine's: "archive" becomes
    // archive.vuz on SQLite and kxbench_archive on PostgreSQL.
    return kind == 0 ? QStringLiteral("%1.vuz").arg(QLatin1String(what)) : QStringLiteral("kxbench_%1").arg(QLatin1String(what));
}

std::string Engine(int kind)
{
    return kind == 0 ? "sqlite" : "postgres";
}

void BM_Archive(benchmark::State& state, int kind)
{
    if (kind != 0 && !HavePg())
        return state.SkipWithError("no PostgreSQL server configured");
    for (auto _ : state) {
        CKxDatabase db(kind);
        // Built anew in each iteration and before the timer starts, so filling the rows does not
        // count.
        if (!MakeDataFile(db, kind, Name(kind, "archive")))
            return state.SkipWithError("cannot make the data file");
        const QString path = TempDirPath() + QStringLiteral("/archive%1.bak").arg(kind);
        // An archive of an earlier run is removed so that the writer begins a new file.
        QFile::remove(path);
        QElapsedTimer t;
        t.start();
        CKxMDBBak writer(&db);
        if (!writer.SaveToFile(path))
            return state.SkipWithError("the archive was not written");
        const double write = t.nsecsElapsed() / 1e9;
        // Only the write becomes the benchmark's reported time; the restore is found in the
        // closing table alone.
        state.SetIterationTime(write);
        g_seconds[Engine(kind) + " write archive"] = write;
        state.counters["MB"] = QFileInfo(path).size() / 1e6;

        // Takes out the rows with odd i so that the restore has something to bring back. Of
        // 1,000,000 rows 500,000 remain, and the "restored" counter shows how many there are
        // afterwards.
        if (!db.Execute(QStringLiteral("Delete From Pz Where F=1")))
            return state.SkipWithError("delete failed");
        // Restarted after the deletion, which therefore does not count as restoring.
        t.restart();
        CKxMDBBak reader(&db);
        const bool restored = reader.RestoreFromFile(path, CKxMDBBak::ModeRestore);
        g_seconds[Engine(kind) + " restore archive"] = t.nsecsElapsed() / 1e9;
        state.counters["restored"] = db.QueryInt(QStringLiteral("Select Count(*) From Pz"));
        if (!restored)
            return state.SkipWithError("the archive was not restored");
    }
}

void BM_SqliteBackupApi(benchmark::State& state)
{
    for (auto _ : state) {
        {
            // The inner block ends the life of db before the file is opened directly through the
            // SQLite library.
            CKxDatabase db(0);
            if (!MakeDataFile(db, 0, Name(0, "engine")))
                return state.SkipWithError("cannot make the data file");
        }
        // Used in both directions. The target is deleted first, so the restore replaces the data
        // file with a new one made from the backup.
        const auto copy = [](const QString& from, const QString& to) {
            QFile::remove(to);
            sqlite3* source = nullptr;
            sqlite3* target = nullptr;
            sqlite3_open_v2(QFile::encodeName(from).constData(), &source, SQLITE_OPEN_READONLY, nullptr);
            sqlite3_open_v2(QFile::encodeName(to).constData(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
            sqlite3_backup* b = sqlite3_backup_init(target, "main", source, "main");
            // A step of -1 copies all pages in one call, and SQLITE_DONE is the only result that
            // means the copy is complete.
            const bool ok = b && sqlite3_backup_step(b, -1) == SQLITE_DONE;
            // Must come before the closes, since SQLite refuses to close a connection with an
            // unfinished backup. Finishing a null backup does nothing.
            sqlite3_backup_finish(b);
            sqlite3_close(target);
            sqlite3_close(source);
            return ok;
        };
        const QString file = TempDirPath() + u'/' + Name(0, "engine");
        const QString backup = TempDirPath() + QStringLiteral("/engine.sqlite-backup");
        QElapsedTimer t;
        t.start();
        if (!copy(file, backup))
            return state.SkipWithError("backup failed");
        const double write = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(write);
        g_seconds["sqlite write engine"] = write;
        t.restart();
        if (!copy(backup, file))
            return state.SkipWithError("restore failed");
        g_seconds["sqlite restore engine"] = t.nsecsElapsed() / 1e9;
    }
}

void BM_PgDump(benchmark::State& state)
{
    if (!HavePg())
        return state.SkipWithError("no PostgreSQL server configured");
    const QString bin = PgBin();
    for (auto _ : state) {
        {
            CKxDatabase db(2);
            if (!MakeDataFile(db, 2, Name(2, "engine")))
                return state.SkipWithError("cannot make the database");
        }
        // The PostgreSQL programs read the server and user from these variables, so their
        // arguments name just the database and the files.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGHOST"), PgEnv("KX_TEST_PGHOST"));
        env.insert(QStringLiteral("PGPORT"), PgEnv("KX_TEST_PGPORT"));
        env.insert(QStringLiteral("PGUSER"), PgEnv("KX_TEST_PGUSER"));
        // Set only when given, so that an empty value does not displace a password already in the
        // environment.
        if (!PgEnv("KX_TEST_PGPASSWORD").isEmpty())
            env.insert(QStringLiteral("PGPASSWORD"), PgEnv("KX_TEST_PGPASSWORD"));
        // Waits without a time limit, as a large dump can take long. The exit status is tested
        // before the exit code because the code means nothing after a crash; a program that cannot
        // be started also gives false.
        const auto run = [&env](const QString& program, const QStringList& args) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(program, args);
            return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        };
        const QString dump = TempDirPath() + QStringLiteral("/engine.dump");
        QElapsedTimer t;
        t.start();
        // The custom format -Fc is one that pg_restore can read; a plain SQL dump would not do.
        if (!run(bin + QStringLiteral("/pg_dump"), {QStringLiteral("-Fc"), QStringLiteral("-f"), dump, Name(2, "engine")}))
            return state.SkipWithError("pg_dump failed");
        const double write = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(write);
        g_seconds["postgres write engine"] = write;
        // A restore makes the database anew from the dump.
        CKxDatabase target(2);
        const QString restored = QStringLiteral("kxbench_engine_restored");
        // Dropping the database of an earlier run comes before the timer is restarted and stays
        // out of the restore time.
        if (target.DatabaseExists(restored, PgInfo()) && !target.DropDatabase(restored, PgInfo()))
            return state.SkipWithError("cannot drop the previous restore");
        t.restart();
        // Starting from template0 gives an empty database, so nothing added to the server's
        // default template can collide with the dump. Creating the database counts as part of the
        // restore.
        if (!run(bin + QStringLiteral("/createdb"), {QStringLiteral("-T"), QStringLiteral("template0"), restored})
            || !run(bin + QStringLiteral("/pg_restore"), {QStringLiteral("-d"), restored, dump}))
            return state.SkipWithError("pg_restore failed");
        g_seconds["postgres restore engine"] = t.nsecsElapsed() / 1e9;
    }
}

} // namespace

// Manual time makes the library take what SetIterationTime reports, leaving out the building of
// the data. One iteration is enough to fill g_seconds, where a further one would overwrite the
// first.
BENCHMARK_CAPTURE(BM_Archive, sqlite, 0)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteBackupApi)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Archive, postgres, 2)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PgDump)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    // The module is registered before any benchmark runs and, being on main's stack, stays alive
    // until the last one has finished.
    CBenchModule module;
    module.Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%-28s %10s\n", "measure", "seconds");
    // The map is sorted by key, so the lines come out alphabetically and not in the order of the
    // runs.
    for (const auto& [name, s] : g_seconds)
        std::printf("%-28s %10.3f\n", name.c_str(), s);
    std::printf("\narchive / engine:\n");
    for (const char* e : {"sqlite", "postgres"}) {
        for (const char* op : {"write", "restore"}) {
            const std::string archive = std::string(e) + " " + op + " archive";
            const std::string engine = std::string(e) + " " + op + " engine";
            // The counts are tested first because operator[] would insert a zero entry for a case
            // that was skipped. The test above zero guards the division. An archive written in 6
            // seconds against 2 for the engine prints 3.00.
            if (g_seconds.count(archive) && g_seconds.count(engine) && g_seconds[engine] > 0)
                std::printf("%-28s %10.2f\n", (std::string(e) + " " + op).c_str(), g_seconds[archive] / g_seconds[engine]);
        }
    }
    return 0;
}
