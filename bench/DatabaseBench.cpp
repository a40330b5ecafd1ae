// The database layer against the engines' own C APIs, doing the same statements:
//   - insert voucher-like rows (10 columns, one index) in one transaction with one prepared
//     statement;
//   - sum them grouped by a 6-character account code;
// on SQLite (kind 0) and on PostgreSQL (kind 2), and the bulk copy of the rows from a data file
// into PostgreSQL. The ratios layer/engine are printed at the end.
//
// Rows: KX_BENCH_ROWS (default 1,000,000). PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT,
// KX_TEST_PGUSER (and KX_TEST_PGPASSWORD), as scripts/test sets them; without them the
// PostgreSQL cases are left out. bench/run starts a throwaway server and runs this.

#include "CopyDatabaseTable.h"
#include "KxDatabase.h"
#include "KxRecordset.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace KxBench;

const char* const kCreate = "Create Table Pz(TT Char(8),CER Char(10),KNO Char(6),NA Char(40),HDO Char(4),"
                            "OPN Char(3),F Long,MY Double,NU Double,WB Double)";
const char* const kIndex = "Create Index PzKno On Pz(KNO)";
// The layer and SQLite share this text with its ? marks. libpq wants $1 to $10, so PgNativeInsert
// has its own copy, and a change of columns must be made in both.
const char* const kInsert = "Insert Into Pz(TT,CER,KNO,NA,HDO,OPN,F,MY,NU,WB) Values(?,?,?,?,?,?,?,?,?,?)";
const char* const kSum = "Select KNO,Sum(F*MY),Count(*) From Pz Group By KNO Order By KNO";


// The values of row i, the same for every contender.
struct PzRow
{
    // Held as UTF-8 bytes, which the C APIs take as they are. The layer's side converts them to
    // QString inside its timed loop.
    QByteArray tt, cer, kno, na, hdo, opn;
    int f;
    double my, nu, wb;
};

PzRow MakeRow(int i)
{
    PzRow r;
    // Month and day both advance with i, and the day stops at 28 so that it exists in every month:
    // row 13 gives 20240214.
    r.tt = QByteArray("2024") + QByteArray::number(1 + i % 12).rightJustified(2, '0') + QByteArray::number(1 + i % 28).rightJustified(2, '0');
    // Four consecutive rows share a number, as the lines of one voucher would: rows 4 to 7 all get
    // 0000000001.
    r.cer = QByteArray::number(i / 4).rightJustified(10, '0');
    r.kno = QByteArray::number(1001 + (i * 7919) % 500).rightJustified(6, '0');
    r.na = QByteArray("摘要 ") + QByteArray::number(i);
    r.hdo = "01";
    r.opn = "001";
    // Odd rows count as plus and even rows as minus, so the summed F*MY has terms of both signs.
    r.f = i % 2 ? 1 : -1;
    // Runs from 0.00 to 99.99 and repeats every 10,000 rows: row 12345 gives 23.45.
    r.my = (i % 10000) / 100.0;
    r.nu = i % 7;
    r.wb = 0;
    return r;
}

// Seconds by measure, keyed "engine operation layer" or "engine operation engine", such as "sqlite
// sum layer". main rebuilds these keys to form the ratios, so a key spelled differently drops its
// ratio without a message. A repeated measure overwrites the earlier one.
std::map<std::string, double> g_seconds;

// Reports the time both to the benchmark library and to the closing table. An iteration has a
// single manual time, so the insert or copy goes through here while the sums are stored in
// g_seconds directly.
void Record(benchmark::State& state, const std::string& name, double seconds)
{
    state.SetIterationTime(seconds);
    g_seconds[name] = seconds;
    state.counters["rows/s"] = Rows() / seconds;
}





// The values go in unquoted, so none of them may contain a space.
std::string PgConnInfo(const QString& database)
{
    return QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
        .arg(PgEnv("KX_TEST_PGHOST"), PgEnv("KX_TEST_PGPORT"), PgEnv("KX_TEST_PGUSER"), database)
        .toStdString();
}

// A fresh database of `kind` with the table and index, open in `db`.
bool FreshDatabase(CKxDatabase& db, int kind, const QString& name)
{
    if (kind == 0) {
        const QString path = TempDirPath() + u'/' + name + QStringLiteral(".vuz");
        QFile::remove(path);
        if (!db.CreateDatabase(path))
            return false;
    } else {
        // A database left by an earlier run goes first; one that cannot go cannot be made anew.
        if (!db.DropDatabase(name, PgInfo()) && db.DatabaseExists(name, PgInfo()))
            return false;
        if (!db.CreateDatabase(name, PgInfo()))
            return false;
    }
    // The index exists before any row does, so its upkeep is part of the insert and copy times.
    // The native cases also start from here, which keeps schema and index equal on both sides.
    return db.Execute(QString::fromLatin1(kCreate)) && db.Execute(QString::fromLatin1(kIndex));
}

// --- Through the layer -------------------------------------------------------------------

// The seconds the rows took; negative when they were not all stored.
double LayerInsert(CKxDatabase& db)
{
    // The clock runs from before the transaction begins until after its commit, as in the native
    // inserts, so the cost of making the rows durable is counted on both sides.
    QElapsedTimer t;
    t.start();
    if (!db.BeginTrans())
        return -1;
    const QString sql = QString::fromLatin1(kInsert);
    QVariantList values;
    for (int i = 0, n = Rows(); i < n; ++i) {
        // Making the row falls inside the timing for every contender, so it adds the same work to
        // both sides of a ratio.
        const PzRow r = MakeRow(i);
        // The order must follow the column list of kInsert, because the values are matched to the
        // ? marks by position.
        values = {QString::fromUtf8(r.tt), QString::fromUtf8(r.cer), QString::fromUtf8(r.kno), QString::fromUtf8(r.na),
                  QString::fromUtf8(r.hdo), QString::fromUtf8(r.opn), r.f, r.my, r.nu, r.wb};
        if (!db.Execute(sql, QString(), values, 128, false)) {
            std::fprintf(stderr, "insert failed: %s\n", qPrintable(db.LastError()));
            return -1;
        }
    }
    if (!db.CommitTrans())
        return -1;
    return t.nsecsElapsed() / 1e9;
}

// Times opening the query and walking all its groups. If the query cannot be opened, the total
// stays 0 and a time is still returned.
double LayerSum(CKxDatabase& db, double* total)
{
    QElapsedTimer t;
    t.start();
    CKxRecordset rs(1, 1, 1, &db);
    double sum = 0;
    if (rs.Open(QString::fromLatin1(kSum))) {
        for (; !rs.IsEOF(); rs.MoveNext())
            sum += rs.GetDouble(0);
    }
    *total = sum;
    return t.nsecsElapsed() / 1e9;
}

void BM_Layer(benchmark::State& state, int kind)
{
    // SQLite needs no server, so only the other kind is skipped here.
    if (kind != 0 && !HavePg())
        return state.SkipWithError("no PostgreSQL server configured");
    for (auto _ : state) {
        CKxDatabase db(kind);
        if (!FreshDatabase(db, kind, QStringLiteral("kxbench_layer")))
            return state.SkipWithError("cannot create the database");
        const std::string k = kind == 0 ? "sqlite" : "postgres";
        const double inserted = LayerInsert(db);
        // LayerInsert returns -1 on failure, and leaving here keeps that value out of the recorded
        // times.
        if (inserted < 0)
            return state.SkipWithError("the rows could not be stored");
        Record(state, k + " insert layer", inserted);
        double total = 0;
        g_seconds[k + " sum layer"] = LayerSum(db, &total);
        state.counters["sum"] = total;
        // The file kxbench_layer.vuz stays in the temporary folder, where BM_CopyFileToPostgres
        // opens it as its source.
        db.Close();
    }
}

// --- Through the engines' own APIs -----------------------------------------------------------

double SqliteNativeInsert(sqlite3* h)
{
    QElapsedTimer t;
    t.start();
    // A single transaction, as in the layer's case; without it SQLite would commit after every
    // row. IMMEDIATE takes the write lock at once instead of at the first insert.
    sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, kInsert, -1, &st, nullptr);
    for (int i = 0, n = Rows(); i < n; ++i) {
        const PzRow r = MakeRow(i);
        // SQLITE_STATIC makes SQLite keep the pointer without copying the bytes. That holds
        // because r outlives the step and the reset, and every parameter is bound anew before the
        // next step. Parameters count from 1.
        sqlite3_bind_text(st, 1, r.tt.constData(), int(r.tt.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, r.cer.constData(), int(r.cer.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 3, r.kno.constData(), int(r.kno.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 4, r.na.constData(), int(r.na.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 5, r.hdo.constData(), int(r.hdo.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 6, r.opn.constData(), int(r.opn.size()), SQLITE_STATIC);
        sqlite3_bind_int(st, 7, r.f);
        sqlite3_bind_double(st, 8, r.my);
        sqlite3_bind_double(st, 9, r.nu);
        sqlite3_bind_double(st, 10, r.wb);
        sqlite3_step(st);
        // A statement that has been stepped must be reset before it accepts new bindings.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    return t.nsecsElapsed() / 1e9;
}

double SqliteNativeSum(sqlite3* h, double* total)
{
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, kSum, -1, &st, nullptr);
    double sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Copying the key and reading the count make this loop fetch every column of the result,
        // and DoNotOptimize stops the compiler from dropping those unused reads. Result columns
        // count from 0, unlike parameters.
        std::string kno(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sum += sqlite3_column_double(st, 1);
        benchmark::DoNotOptimize(kno);
        benchmark::DoNotOptimize(sqlite3_column_int(st, 2));
    }
    sqlite3_finalize(st);
    *total = sum;
    return t.nsecsElapsed() / 1e9;
}

void BM_SqliteNative(benchmark::State& state)
{
    for (auto _ : state) {
        {
            // The inner block destroys this object before the raw connection below opens the same
            // file.
            CKxDatabase db(0); // the same file layout as the layer's
            if (!FreshDatabase(db, 0, QStringLiteral("kxbench_native")))
                return state.SkipWithError("cannot create the database");
        }
        const QByteArray path = QFile::encodeName(TempDirPath() + QStringLiteral("/kxbench_native.vuz"));
        sqlite3* h = nullptr;
        // Without the CREATE flag a missing file is an error instead of a new empty database.
        sqlite3_open_v2(path.constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
        Record(state, "sqlite insert engine", SqliteNativeInsert(h));
        double total = 0;
        g_seconds["sqlite sum engine"] = SqliteNativeSum(h, &total);
        state.counters["sum"] = total;
        sqlite3_close(h);
    }
}

double PgNativeInsert(PGconn* pg)
{
    QElapsedTimer t;
    t.start();
    PQclear(PQexec(pg, "BEGIN"));
    // The prepared statement belongs to the session and is parsed once for all rows. With no types
    // given, the server infers them from the columns.
    PQclear(PQprepare(pg, "ins",
                      "INSERT INTO Pz(TT,CER,KNO,NA,HDO,OPN,F,MY,NU,WB) VALUES($1,$2,$3,$4,$5,$6,$7,$8,$9,$10)", 10,
                      nullptr));
    for (int i = 0, n = Rows(); i < n; ++i) {
        const PzRow r = MakeRow(i);
        // Seventeen significant digits bring a double back unchanged from its text. The arrays are
        // named because values below keeps only pointers into them, which must stay valid through
        // the call.
        const QByteArray f = QByteArray::number(r.f), my = QByteArray::number(r.my, 'g', 17),
                         nu = QByteArray::number(r.nu, 'g', 17), wb = QByteArray::number(r.wb, 'g', 17);
        const char* values[10] = {r.tt.constData(), r.cer.constData(), r.kno.constData(), r.na.constData(),
                                  r.hdo.constData(), r.opn.constData(), f.constData(), my.constData(),
                                  nu.constData(), wb.constData()};
        // Null lengths and formats mean that every parameter is sent as zero-terminated text. The
        // result must be cleared for each row, or memory would grow with the row count.
        PGresult* res = PQexecPrepared(pg, "ins", 10, values, nullptr, nullptr, 0);
        PQclear(res);
    }
    PQclear(PQexec(pg, "COMMIT"));
    return t.nsecsElapsed() / 1e9;
}

double PgNativeSum(PGconn* pg, double* total)
{
    QElapsedTimer t;
    t.start();
    // PQexec returns once the whole result is in client memory, so the loop below only converts
    // text. A failed query has no tuples and gives a total of 0.
    PGresult* res = PQexec(pg, kSum);
    double sum = 0;
    for (int i = 0; i < PQntuples(res); ++i) {
        std::string kno(PQgetvalue(res, i, 0));
        benchmark::DoNotOptimize(kno);
        sum += std::atof(PQgetvalue(res, i, 1));
        benchmark::DoNotOptimize(std::atoi(PQgetvalue(res, i, 2)));
    }
    PQclear(res);
    *total = sum;
    return t.nsecsElapsed() / 1e9;
}

void BM_PgNative(benchmark::State& state)
{
    if (!HavePg())
        return state.SkipWithError("no PostgreSQL server configured");
    for (auto _ : state) {
        {
            // As in the SQLite case, the layer only sets up the database and is gone before the
            // libpq connection is made.
            CKxDatabase db(2);
            if (!FreshDatabase(db, 2, QStringLiteral("kxbench_native")))
                return state.SkipWithError("cannot create the database");
        }
        PGconn* pg = PQconnectdb(PgConnInfo(QStringLiteral("kxbench_native")).c_str());
        Record(state, "postgres insert engine", PgNativeInsert(pg));
        double total = 0;
        g_seconds["postgres sum engine"] = PgNativeSum(pg, &total);
        state.counters["sum"] = total;
        PQfinish(pg);
    }
}

// --- Bulk copy into PostgreSQL ----------------------------------------------------------------

void BM_CopyFileToPostgres(benchmark::State& state)
{
    if (!HavePg())
        return state.SkipWithError("no PostgreSQL server configured");
    for (auto _ : state) {
        CKxDatabase file(0);
        // Depends on the file left by the SQLite case of BM_Layer, so a filter that selects this
        // benchmark alone ends in the message below.
        if (!file.Open(TempDirPath() + QStringLiteral("/kxbench_layer.vuz")))
            return state.SkipWithError("run after the SQLite layer case");
        CKxDatabase pg(2);
        if (!FreshDatabase(pg, 2, QStringLiteral("kxbench_copy")))
            return state.SkipWithError("cannot create the database");
        QElapsedTimer t;
        t.start();
        const bool ok = CopyDatabaseTable(&file, &pg, QStringLiteral("Pz"), QString());
        // The time is recorded before the outcome is checked, so a failed copy still shows in the
        // closing table, while the benchmark itself is marked as an error. The row count that
        // follows is outside the timing.
        Record(state, "copy sqlite to postgres", t.nsecsElapsed() / 1e9);
        state.counters["copied"] = pg.QueryInt(QStringLiteral("Select Count(*) From Pz"));
        if (!ok)
            state.SkipWithError("copy failed");
    }
}

} // namespace

// One iteration already builds a database and stores all the rows, so it is not repeated. Manual
// time leaves that set-up out of the figure. Benchmarks run in the order registered, which puts
// this case ahead of the copy that needs its file.
BENCHMARK_CAPTURE(BM_Layer, sqlite, 0)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteNative)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Layer, postgres, 2)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PgNative)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFileToPostgres)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n%-28s %10s\n", "measure", "seconds");
    // The map is sorted by name, so the layer and engine times of one operation stand next to each
    // other.
    for (const auto& [name, s] : g_seconds)
        std::printf("%-28s %10.3f\n", name.c_str(), s);
    std::printf("\nlayer / engine (the goal is at most 1.5):\n");
    for (const char* k : {"sqlite insert", "sqlite sum", "postgres insert", "postgres sum"}) {
        const std::string layer = std::string(k) + " layer", engine = std::string(k) + " engine";
        // A ratio needs both times, so cases that were filtered out or had no server are passed
        // over, and a zero divisor is avoided. With 3.0 s for the layer and 2.0 s for the engine
        // it prints 1.50.
        if (g_seconds.count(layer) && g_seconds.count(engine) && g_seconds[engine] > 0)
            std::printf("%-28s %10.2f\n", k, g_seconds[layer] / g_seconds[engine]);
    }
    return 0;
}
