// Reports on SQLite (kind 0), PostgreSQL (kind 2) and as report files: saving and loading a
// master report of 900 rows × 60 columns with the values of 12 sub-reports for each of
// KX_BENCH_REPORT_UNITS units (default 20; 10 values a row), beside a raw bulk insert and
// select of the same number of rows into a plain table of the same shape. The ratio is what
// the report layer (per-part rows, unit conditions, catalogue rows, text conversions) costs
// over the engine itself. Also the source reports of a consolidation over a typed range of
// 10,000 report numbers in a data file, beside one bare select of them. PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER as
// bench/run sets them; without them the PostgreSQL cases are skipped.

#include "BenchSupport.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTransaction.h"
#include "KxbbData.h"
#include "ReportConsolidate.h"
#include "ReportTables.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <memory>

namespace {

using namespace KxBench;

// Each benchmark gets its data ready before its timing loop; reports go through CKxbbData, bare
// rows straight through CKxDatabase. Database() makes one test database per kind on first use and
// keeps it in g_dbs, so benchmarks of one kind work on each other's rows: SaveReport writes what
// LoadReport reads, and RawInsert fills the table that RawSelect reads. The two consolidation
// benchmarks share a separate data file that ConsolidationFile() builds once.
constexpr int kRows = 900;
constexpr int kCols = 60;
constexpr int kSubs = 12;
constexpr int kValuesPerRow = 10;

// An unset, unreadable, zero or negative setting gives 20, since qEnvironmentVariableIntValue
// returns 0 for a text it cannot convert.
int Units()
{
    const int n = qEnvironmentVariableIntValue("KX_BENCH_REPORT_UNITS");
    return n > 0 ? n : 20;
}

// A cell's text is a row of parts divided by the character 1. Columns 0 to 49 hold a text and two
// empty parts; columns 50 to 59 hold an empty text, a qc formula and an empty part. Values()
// relies on there being exactly two dividers.
CKxbbData Master()
{
    CKxbbData s;
    s.sNa = QStringLiteral("基准报表");
    s.nRowNum = kRows;
    s.nColNum = kCols;
    s.ResizeArrays();
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            s.arrCellText[s.CellIndex(c, r)] =
                c < kCols - kValuesPerRow ? QStringLiteral("项目%1-%2\x01\x01").arg(r).arg(c)
                                          : QStringLiteral("\x01qc(\"1001\",%1)\x01").arg(r);
    return s;
}

// Copies the master and appends a third divider and a value to the last 10 columns, which makes
// the value the fourth part. Row 2, column 50, sub 3, unit 0 gives 2 * 10 + 50 + 3 = 73.00. The
// callers here pass unit 0, so all units hold equal values.
CKxbbData Values(const CKxbbData& master, int sub, int unit)
{
    CKxbbData v = master;
    for (int r = 0; r < kRows; ++r)
        for (int c = kCols - kValuesPerRow; c < kCols; ++c) {
            QString& t = v.arrCellText[v.CellIndex(c, r)];
            t += QChar(1) + QString::number(r * 10 + c + sub + unit * 0.01, 'f', 2);
        }
    v.strCaption = QStringLiteral("月");
    return v;
}

// Counts from 1: 0 gives 01 and 19 gives 20. Two digits is a minimum width, so index 99 gives 100.
QString UnitCode(int u)
{
    return QStringLiteral("%1").arg(u + 1, 2, 10, QLatin1Char('0'));
}

// Needs a newly created database, since a plain Create Table fails on an existing table. The two
// texts of a pair differ just in the integer type name, so a column changed in one has to be
// changed in the other.
bool Prepare(CKxDatabase& db)
{
    return CreateOrUpgradeReportTables(&db)
           && db.Execute(QStringLiteral("Create Table KXVAR(nSoft Long,nNo Long,SVAR CHAR(10),SEXP CHAR(200),"
                                        "SNOTE CHAR(60),NTYPE Long)"),
                         QStringLiteral("Create Table KXVAR(nSoft INT,nNo INT,SVAR CHAR(10),SEXP CHAR(200),"
                                        "SNOTE CHAR(60),NTYPE INT)"))
           && db.Execute(QStringLiteral("Create Table rawcells(HDO Char(14),nNo Long,sSubNo Char(15),nx Long,ny Long,"
                                        "sValue Char(250))"),
                         QStringLiteral("Create Table rawcells(HDO Char(14),nNo INT,sSubNo Char(15),nx INT,ny INT,"
                                        "sValue Char(250))"));
}

// Indexed by the kind itself, so slot 1 stays empty.
std::unique_ptr<CKxDatabase> g_dbs[3];

// Returns null when the database cannot be made. A failure leaves the slot empty, so the next
// benchmark of that kind tries again. The else branch fills slot 2 whatever the kind, so callers
// must pass 0 or 2.
CKxDatabase* Database(int kind)
{
    if (g_dbs[kind])
        return g_dbs[kind].get();
    if (kind == 0) {
        g_dbs[0] = std::make_unique<CKxDatabase>(0);
        const QString path = TempDirPath() + QStringLiteral("/report.mdb");
        QFile::remove(path);
        if (!g_dbs[0]->CreateDatabase(path) || !Prepare(*g_dbs[0]))
            g_dbs[0].reset();
    } else {
        if (!HavePg())
            return nullptr;
        g_dbs[2] = std::make_unique<CKxDatabase>(2);
        const QString name = QStringLiteral("kxbench_report");
        // A leftover database that cannot be dropped ends the attempt, so old rows are not
        // measured.
        if (g_dbs[2]->DatabaseExists(name, PgInfo()) && !g_dbs[2]->DropDatabase(name, PgInfo()))
            g_dbs[2].reset();
        else if (!g_dbs[2]->CreateDatabase(name, PgInfo()) || !Prepare(*g_dbs[2]))
            g_dbs[2].reset();
    }
    return g_dbs[kind].get();
}

// Times one transaction over the master and the values of all units. The first save that fails
// stops both loops and skips the commit, and tx then rolls back as it goes out of scope.
void SaveReport(benchmark::State& state)
{
    CKxDatabase* db = Database(int(state.range(0)));
    if (!db) {
        state.SkipWithError("no database");
        return;
    }
    KxContext().SetDatabase(db);
    CKxbbData master = Master();
    QList<CKxbbData> values;
    for (int s = 0; s < kSubs; ++s)
        values << Values(master, s, 0);
    for (auto _ : state) {
        CKxTransaction tx(db);
        bool ok = tx.IsActive() && master.SaveAllToTables(nullptr, 1, QString(), false, db);
        for (int u = 0; ok && u < Units(); ++u) {
            const QString unit = UnitCode(u);
            for (int s = 0; ok && s < kSubs; ++s)
                ok = values[s].SaveSubValues(&unit, 1, QString::number(s + 1), false, db);
        }
        if (!ok || !tx.Commit())
            state.SkipWithError("save failed");
    }
    // Sub-report values without the master's cells: 900 * 10 * 12 * 20 = 2,160,000 at the default
    // units.
    state.counters["rows"] = double(kRows) * kValuesPerRow * kSubs * Units();
}

// Needs the rows of SaveReport in the same database, saved with the same number of units; report
// number, unit codes and sub-report numbers match those used there.
void LoadReport(benchmark::State& state)
{
    CKxDatabase* db = Database(int(state.range(0)));
    if (!db) {
        state.SkipWithError("no database");
        return;
    }
    for (auto _ : state) {
        CKxbbData master;
        bool ok = master.LoadFromTables(nullptr, 1, QString(), false, db);
        for (int u = 0; ok && u < Units(); ++u) {
            const QString unit = UnitCode(u);
            for (int s = 0; ok && s < kSubs; ++s) {
                // The values are loaded into a copy, so those of one sub-report do not reach the
                // next. The copy is part of the measured time.
                CKxbbData sub = master;
                ok = sub.LoadSubValues(&unit, 1, QString::number(s + 1), false, db);
                benchmark::DoNotOptimize(sub.arrCellText.size());
            }
        }
        if (!ok)
            state.SkipWithError("load failed");
    }
}

void RawInsert(benchmark::State& state)
{
    CKxDatabase* db = Database(int(state.range(0)));
    if (!db) {
        state.SkipWithError("no database");
        return;
    }
    for (auto _ : state) {
        CKxTransaction tx(db);
        // Emptied in the same transaction, so a repeated pass does not add to the rows that
        // RawSelect reads.
        bool ok = tx.IsActive() && db->Execute(QStringLiteral("Delete From rawcells"));
        const QString sql = QStringLiteral("Insert Into rawcells(HDO,nNo,sSubNo,nx,ny,sValue) Values(?,?,?,?,?,?)");
        // One row for each master cell, with column and row counted from 1: i = 61 is column 61 %
        // 60 + 1 = 2 of row 61 / 60 + 1 = 2.
        for (int i = 0; ok && i < kRows * kCols; ++i)
            ok = db->Execute(sql, QString(), {QString(), 1, QString(), i % kCols + 1, i / kCols + 1, QStringLiteral("项目")});
        for (int u = 0; ok && u < Units(); ++u)
            for (int s = 0; ok && s < kSubs; ++s)
                for (int r = 0; ok && r < kRows; ++r)
                    for (int c = 0; ok && c < kValuesPerRow; ++c)
                        ok = db->Execute(sql, QString(),
                                         {UnitCode(u), 1, QString::number(s + 1), c + 1, r + 1, QString::number(r * c)});
        if (!ok || !tx.Commit())
            state.SkipWithError("insert failed");
    }
}

// Needs the rows that RawInsert left in this database.
void RawSelect(benchmark::State& state)
{
    CKxDatabase* db = Database(int(state.range(0)));
    if (!db) {
        state.SkipWithError("no database");
        return;
    }
    for (auto _ : state) {
        QStringList c[3];
        const int n = db->QueryStringColumns(QStringLiteral("Select nx,ny,rtrim(sValue) From rawcells"), c, 3);
        benchmark::DoNotOptimize(n);
    }
}

void ReportFiles(benchmark::State& state)
{
    const QString folder = TempDirPath() + QStringLiteral("/files");
    QDir().mkpath(folder + QStringLiteral("/M"));
    CKxbbData master = Master();
    QList<CKxbbData> values;
    for (int s = 0; s < kSubs; ++s)
        values << Values(master, s, 0);
    for (auto _ : state) {
        // Written and read back: the master file and one values file per sub-report and unit.
        bool ok = master.SaveToFile(folder + QStringLiteral("/M.VRK"));
        for (int u = 0; ok && u < Units(); ++u)
            for (int s = 0; ok && s < kSubs; ++s) {
                CKxbbData v;
                v.nRowNum = kRows;
                v.nColNum = kCols;
                // Section 3 is the value that Values() appended. A text cell has three parts and
                // gives an empty text, so each value keeps the position it has in the master.
                for (const QString& t : values[s].arrCellText)
                    v.arrCellText << t.section(QChar(1), 3, 3);
                ok = v.SaveToFile(folder + QStringLiteral("/M/%1_%2.BSJ").arg(u).arg(s));
            }
        CKxbbData back;
        ok = ok && back.LoadFromFile(folder + QStringLiteral("/M.VRK"), false);
        for (int u = 0; ok && u < Units(); ++u)
            for (int s = 0; ok && s < kSubs; ++s) {
                CKxbbData v;
                ok = v.LoadFromFile(folder + QStringLiteral("/M/%1_%2.BSJ").arg(u).arg(s), false);
            }
        if (!ok)
            state.SkipWithError("files failed");
    }
}

// ----- Consolidation: the source reports over a typed range of report numbers ----------------
// A year file of a book holding 10,000 report numbers with three sub-reports each; the program
// lists the sub-reports "01\..." of the whole range.
constexpr int kConsolidatedNumbers = 10000;

// An empty result means that building failed; path is then still empty, so the next call starts
// again. Two of the three sub-reports of each number begin with 01\, so 20,000 of the 30,000 rows
// match the range.
QString ConsolidationFile()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    const QString folder = TempDirPath() + QStringLiteral("/book");
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/2026.vuz");
    QFile::remove(file);
    CKxDatabase db(0);
    bool ok = db.CreateDatabase(file) && CreateOrUpgradeReportTables(&db) && db.BeginTrans();
    const QString subs[3] = {QStringLiteral("01\\02"), QStringLiteral("01\\03"), QStringLiteral("02")};
    for (int n = 1; ok && n <= kConsolidatedNumbers; ++n)
        for (const QString& sub : subs)
            ok = db.Execute(QStringLiteral("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(?,?,'x','')"), QString(),
                            {n, sub});
    ok = ok && db.CommitTrans();
    db.Close();
    if (ok)
        path = file;
    return path;
}

void ConsolidationRange(benchmark::State& state)
{
    const QString file = ConsolidationFile();
    if (file.isEmpty()) {
        state.SkipWithError("no data file");
        return;
    }
    const QString program = QStringLiteral("开始 母表号 1:%1 子表号 01\\% 结束").arg(kConsolidatedNumbers);
    size_t found = 0;
    for (auto _ : state) {
        CConsolidationProgram p;
        p.m_nNo = 1;
        p.m_strSubNo = QStringLiteral("01\\02");
        p.m_strDataFile = file;
        QStringList references;
        QString error;
        if (!p.Run(program, references, &error)) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        found = size_t(references.size());
    }
    state.counters["references"] = double(found);
}

// The same references by hand: the file opened, one select of the range, the texts made.
void ConsolidationRangeRaw(benchmark::State& state)
{
    const QString file = ConsolidationFile();
    if (file.isEmpty()) {
        state.SkipWithError("no data file");
        return;
    }
    size_t found = 0;
    for (auto _ : state) {
        CKxDatabase db(0);
        if (!db.Open(file)) {
            state.SkipWithError("the file did not open");
            return;
        }
        QStringList c[2];
        // Like has no default escape character in SQLite, so the backslash of 01\% is matched as
        // itself.
        db.QueryStringColumns(QStringLiteral("Select nNo,rtrim(sSubNo) From bbInfo7 Where nNo Between ? And ? And "
                                             "Rtrim(sSubNo) Like ? Order By nNo,sSubNo"),
                              QString(), {1, kConsolidatedNumbers, QStringLiteral("01\\%")}, c, 2);
        QStringList references;
        for (int r = 0; r < c[0].size(); ++r)
            references << file + u'\\' + c[0][r] + u'\\' + c[1][r];
        found = size_t(references.size());
    }
    state.counters["references"] = double(found);
}

BENCHMARK(ConsolidationRange)->Unit(benchmark::kMillisecond);
BENCHMARK(ConsolidationRangeRaw)->Unit(benchmark::kMillisecond);
// The Arg values are the database kinds. Benchmarks run in the order registered, so SaveReport has
// to stay above LoadReport, and RawInsert above RawSelect.
BENCHMARK(SaveReport)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(LoadReport)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(RawInsert)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(RawSelect)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ReportFiles)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Left to themselves, the globals would be destroyed after main, when app is already gone.
    for (auto& db : g_dbs)
        db.reset();
    benchmark::Shutdown();
    return 0;
}
