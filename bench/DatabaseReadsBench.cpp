// Reads through the database layer against the engines' own C APIs with prepared statements,
// doing the same reads:
//   - many small recordset opens (one voucher's lines by its number), outside and inside a
//     transaction;
//   - one large ReadRows inside a transaction;
// on SQLite (kind 0) and PostgreSQL (kind 2). The table has 100,000 lines of 25,000 vouchers.

#include "KxContext.h"
#include "KxDatabase.h"
#include "KxRecordset.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <string>

namespace {

using namespace KxBench;

constexpr int kLines = 100000;
// Opens in one timed iteration. The reported time is for 200 opens, and in the transaction cases
// one begin and one commit are spread over them.
constexpr int kOpens = 200;

// The recordset takes integers first, then decimals, then texts.
const char* const kOneVoucher = "Select F,MY,KNO,NA From Pz Where CER=?";
// The column order fixes the indexes used by both large reads: 0 to 2 are texts, 3 is F and 4 is
// MY.
const char* const kAllLines = "Select CER,KNO,NA,F,MY From Pz";

BookSet g_books;

// Creates and fills the table in whichever engine db stands for, stopping with false at the first
// statement that fails. Rows are generated inside the engine, so no line travels from the client.
bool Fill(CKxDatabase* db)
{
    // The index on CER serves the one-voucher reads, which would otherwise have to scan the
    // 100,000 lines for four.
    if (!db->Execute(QStringLiteral("Create Table Pz(CER Char(10),KNO Char(6),NA Char(40),F Long,MY Double)"))
        || !db->Execute(QStringLiteral("Create Index PzCer On Pz(CER)")))
        return false;
    // SQLite has no series function to count on here, so a recursive query counts i from 0 to
    // LAST. For i=9 the row is CER 0000000002, KNO 001272 (1001 + 71271 % 500), F 1 and MY 0.09.
    const QString file = QStringLiteral(
        "With Recursive n(i) As (Select 0 Union All Select i+1 From n Where i<LAST) "
        "Insert Into Pz Select printf('%010d',i/4),printf('%06d',1001+(i*7919)%500),'摘要 '||i,"
        "Case When i%2=1 Then 1 Else -1 End,(i%10000)/100.0 From n")
        .replace(QStringLiteral("LAST"), QString::number(kLines - 1));
    // Must yield the same rows as the SQLite text. generate_series includes both ends, so LAST is
    // again kLines - 1. The product i*7919 is a 32-bit integer in PostgreSQL, which raises an
    // error on overflow; the largest here, 791,892,081, fits.
    const QString server = QStringLiteral(
        "Insert Into Pz Select lpad((i/4)::text,10,'0'),lpad((1001+(i*7919)%500)::text,6,'0'),'摘要 '||i,"
        "Case When i%2=1 Then 1 Else -1 End,(i%10000)/100.0 From generate_series(0,LAST) i")
        .replace(QStringLiteral("LAST"), QString::number(kLines - 1));
    // The two texts use engine-specific functions, hence ExecuteNative. Analyze then gathers
    // statistics, so the planner knows the table's size and the index's selectivity before
    // anything is timed.
    return db->ExecuteNative(db->IsServer() ? server : file) && db->ExecuteNative(QStringLiteral("Analyze"));
}

// RawSqlite and RawPg connect to the file and the database named here, so changing a name means
// changing it there too; otherwise the two sides no longer read the same rows.
CKxDatabase* Book(int kind)
{
    return g_books.On(kind, QStringLiteral("kxbench_reads.vuz"), QStringLiteral("kxbench_reads"), Fill);
}

// Scatters successive reads over the table instead of walking it in order: 1 gives 0000007717 and
// 4 gives 0000005868 (30868 % 25000). 7717 and 25,000 share no factor, so 25,000 successive
// numbers reach each voucher once before one repeats.
QString Cer(int i)
{
    return QString::number((i * 7717) % (kLines / 4)).rightJustified(10, u'0');
}

// --- Through the layer ---------------------------------------------------------------------

void BM_RecordsetOpens(benchmark::State& state, int kind, bool inTransaction)
{
    KX_BENCH_ON_BOOK(Book(kind));
    const QString sql = QString::fromLatin1(kOneVoucher);
    // Runs on over the iterations, as i does, so the counter matches that of BM_RawOpens only when
    // both ran the same number of iterations.
    double sum = 0;
    int i = 0;
    for (auto _ : state) {
        if (inTransaction && !db->BeginTrans())
            return state.SkipWithError("cannot begin");
        for (int k = 0; k < kOpens; ++k) {
            // Built anew for each read, so its construction and destruction are part of the
            // measured cost. One integer, one decimal and two texts match F, MY, KNO and NA.
            CKxRecordset rs(1, 1, 2, db);
            if (!rs.Open(sql, QString(), {Cer(i++)}))
                return state.SkipWithError("the read failed");
            for (; !rs.IsEOF(); rs.MoveNext()) {
                // The getters count within their own kind: GetDouble(0) is MY, the second column,
                // and GetString(0) is KNO, the third.
                sum += rs.GetInt(0) * rs.GetDouble(0);
                benchmark::DoNotOptimize(rs.GetString(0));
                benchmark::DoNotOptimize(rs.GetString(1));
            }
        }
        if (inTransaction && !db->CommitTrans())
            return state.SkipWithError("cannot commit");
    }
    state.counters["sum"] = sum;
}

void BM_LargeReadRows(benchmark::State& state, int kind)
{
    KX_BENCH_ON_BOOK(Book(kind));
    // Translated once outside the loop, so the timing covers the read and not the translation.
    const QString sql = db->TranslateSql(QString::fromLatin1(kAllLines));
    for (auto _ : state) {
        if (!db->BeginTrans())
            return state.SkipWithError("cannot begin");
        // Starts over in each iteration, so the counter shows one pass over the table and can be
        // compared directly with BM_RawLargeRead.
        double sum = 0;
        int rows = 0;
        const bool ok = db->ReadRows(sql, {}, [&](const CKxRowValues& v) {
            // Makes a QString of each text, as the raw read does, so both sides pay for the same
            // conversions.
            QString cer = v.Text(0).toString();
            QString kno = v.Text(1).toString();
            QString na = v.Text(2).toString();
            benchmark::DoNotOptimize(cer);
            benchmark::DoNotOptimize(kno);
            benchmark::DoNotOptimize(na);
            sum += v.Int(3) * v.Double(4);
            ++rows;
            return true;
        }, false);
        // The commit comes first in the condition so that the transaction is ended even when the
        // read failed or came up short.
        if (!db->CommitTrans() || !ok || rows != kLines)
            return state.SkipWithError("the read failed");
        state.counters["sum"] = sum;
    }
}

// --- Through the engines' own APIs -----------------------------------------------------------

QString Utf16(const void* text, int bytes)
{
    // SQLite reports the length in bytes and a QChar takes two, so 20 bytes make 10 characters.
    // The constructor copies the text, which matters because SQLite's buffer does not survive the
    // next step.
    return QString(static_cast<const QChar*>(text), bytes / 2);
}

QString Utf8(const char* text, int bytes)
{
    return QString::fromUtf8(text, bytes);
}

// Book(0) runs first so that the file exists and is filled. The handle is a second connection,
// separate from the layer's, and is kept for later calls; after a failed open it is null again and
// the next call retries.
sqlite3* RawSqlite()
{
    if (!Book(0))
        return nullptr;
    static sqlite3* h = nullptr;
    if (!h) {
        const QByteArray path = QFile::encodeName(TempDirPath() + QStringLiteral("/kxbench_reads.vuz"));
        // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new empty database.
        if (sqlite3_open_v2(path.constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            h = nullptr;
    }
    return h;
}

PGconn* RawPg()
{
    if (!Book(2))
        return nullptr;
    static PGconn* pg = nullptr;
    if (!pg) {
        const std::string info = QStringLiteral("host=%1 port=%2 user=%3 dbname=kxbench_reads")
                                     .arg(PgEnv("KX_TEST_PGHOST"), PgEnv("KX_TEST_PGPORT"), PgEnv("KX_TEST_PGUSER"))
                                     .toStdString();
        pg = PQconnectdb(info.c_str());
        // PQconnectdb hands back an object even when the connection failed, and it has to be
        // released with PQfinish.
        if (PQstatus(pg) != CONNECTION_OK) {
            PQfinish(pg);
            pg = nullptr;
        } else {
            // A prepared statement belongs to its session, so preparing it once on this kept
            // connection serves both runs of BM_RawOpens.
            PQclear(PQprepare(pg, "one", "SELECT f,my,kno,na FROM pz WHERE cer=$1", 1, nullptr));
        }
    }
    return pg;
}

void BM_RawOpens(benchmark::State& state, int kind, bool inTransaction)
{
    double sum = 0;
    int i = 0;
    if (kind == 0) {
        sqlite3* h = RawSqlite();
        if (!h)
            return state.SkipWithError("no book of this kind");
        sqlite3_stmt* st = nullptr;
        // Prepared once and reused for all the opens, with its cost outside the timed loop.
        sqlite3_prepare_v2(h, "SELECT F,MY,KNO,NA FROM Pz WHERE CER=?", -1, &st, nullptr);
        for (auto _ : state) {
            if (inTransaction)
                sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            for (int k = 0; k < kOpens; ++k) {
                const QString cer = Cer(i++);
                // The length is in bytes, 20 for a ten-digit number. SQLITE_TRANSIENT makes SQLite
                // copy the text, since the binding stays in the statement after cer is gone.
                sqlite3_bind_text16(st, 1, cer.utf16(), int(cer.size() * 2), SQLITE_TRANSIENT);
                while (sqlite3_step(st) == SQLITE_ROW) {
                    QString kno = Utf16(sqlite3_column_text16(st, 2), sqlite3_column_bytes16(st, 2));
                    QString na = Utf16(sqlite3_column_text16(st, 3), sqlite3_column_bytes16(st, 3));
                    benchmark::DoNotOptimize(kno);
                    benchmark::DoNotOptimize(na);
                    sum += sqlite3_column_int(st, 0) * sqlite3_column_double(st, 1);
                }
                // A statement that has been stepped must be reset before the next bind, or SQLite
                // refuses the new value.
                sqlite3_reset(st);
            }
            if (inTransaction)
                sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        }
        sqlite3_finalize(st);
    } else {
        PGconn* pg = RawPg();
        if (!pg)
            return state.SkipWithError("no book of this kind");
        for (auto _ : state) {
            if (inTransaction)
                PQclear(PQexec(pg, "BEGIN"));
            for (int k = 0; k < kOpens; ++k) {
                const QByteArray cer = Cer(i++).toLatin1();
                const char* values[1] = {cer.constData()};
                // The final 0 asks for results as text, which is why the numbers below go through
                // atoi and atof. values points into cer, so cer must live until this call returns.
                PGresult* r = PQexecPrepared(pg, "one", 1, values, nullptr, nullptr, 0);
                for (int row = 0; row < PQntuples(r); ++row) {
                    QString kno = Utf8(PQgetvalue(r, row, 2), PQgetlength(r, row, 2));
                    QString na = Utf8(PQgetvalue(r, row, 3), PQgetlength(r, row, 3));
                    benchmark::DoNotOptimize(kno);
                    benchmark::DoNotOptimize(na);
                    sum += std::atoi(PQgetvalue(r, row, 0)) * std::atof(PQgetvalue(r, row, 1));
                }
                PQclear(r);
            }
            if (inTransaction)
                PQclear(PQexec(pg, "COMMIT"));
        }
    }
    state.counters["sum"] = sum;
}

void BM_RawLargeRead(benchmark::State& state, int kind)
{
    for (auto _ : state) {
        double sum = 0;
        int rows = 0;
        if (kind == 0) {
            sqlite3* h = RawSqlite();
            if (!h)
                return state.SkipWithError("no book of this kind");
            sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            sqlite3_stmt* st = nullptr;
            // Prepared within the iteration, so here the preparation counts towards the time,
            // unlike in BM_RawOpens.
            sqlite3_prepare_v2(h, kAllLines, -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW) {
                QString cer = Utf16(sqlite3_column_text16(st, 0), sqlite3_column_bytes16(st, 0));
                QString kno = Utf16(sqlite3_column_text16(st, 1), sqlite3_column_bytes16(st, 1));
                QString na = Utf16(sqlite3_column_text16(st, 2), sqlite3_column_bytes16(st, 2));
                benchmark::DoNotOptimize(cer);
                benchmark::DoNotOptimize(kno);
                benchmark::DoNotOptimize(na);
                sum += sqlite3_column_int(st, 3) * sqlite3_column_double(st, 4);
                ++rows;
            }
            sqlite3_finalize(st);
            sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        } else {
            PGconn* pg = RawPg();
            if (!pg)
                return state.SkipWithError("no book of this kind");
            PQclear(PQexec(pg, "BEGIN"));
            // PQexec returns once the entire result is in client memory; the loop below then only
            // converts it.
            PGresult* r = PQexec(pg, kAllLines);
            for (int row = 0; row < PQntuples(r); ++row) {
                QString cer = Utf8(PQgetvalue(r, row, 0), PQgetlength(r, row, 0));
                QString kno = Utf8(PQgetvalue(r, row, 1), PQgetlength(r, row, 1));
                QString na = Utf8(PQgetvalue(r, row, 2), PQgetlength(r, row, 2));
                benchmark::DoNotOptimize(cer);
                benchmark::DoNotOptimize(kno);
                benchmark::DoNotOptimize(na);
                sum += std::atoi(PQgetvalue(r, row, 3)) * std::atof(PQgetvalue(r, row, 4));
                ++rows;
            }
            PQclear(r);
            PQclear(PQexec(pg, "COMMIT"));
        }
        // Also catches a failed query: PQntuples gives 0 for it, so the count falls short.
        if (rows != kLines)
            return state.SkipWithError("the read failed");
        state.counters["sum"] = sum;
    }
}

} // namespace

// Each case through the layer is followed by its raw counterpart with the same kind and
// transaction flag, so the pairs stand together in the report.
BENCHMARK_CAPTURE(BM_RecordsetOpens, sqlite_out, 0, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawOpens, sqlite_out, 0, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RecordsetOpens, sqlite_in, 0, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawOpens, sqlite_in, 0, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LargeReadRows, sqlite, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawLargeRead, sqlite, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RecordsetOpens, postgres_out, 2, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawOpens, postgres_out, 2, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RecordsetOpens, postgres_in, 2, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawOpens, postgres_in, 2, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LargeReadRows, postgres, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawLargeRead, postgres, 2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // g_books is a global and would otherwise be destroyed after main has returned, when the
    // application object no longer exists.
    g_books.Reset();
    return 0;
}
