// Batch calculation of a report's twelve month sub-reports from the catalogue, on SQLite
// (kind 0) and PostgreSQL (kind 2): a 900 × 60 master whose 200 fetch formulas are 100
// constants and 100 running sums over them in a second pass, calculated and written for the
// whole book, beside a raw bulk insert of the same 12 × 200 values into a plain table. The
// ratio is what the formula engine and the report layer cost over writing the results. The
// ledger figures are not part of it (their source is installed by the ledger).
// PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER as bench/run sets them.

#include "BbDataType.h"
#include "BenchSupport.h"
#include "FormLayer.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxPrompt.h"
#include "KxTabState.h"
#include "KxTransaction.h"
#include "KxbbData.h"
#include "OperatingEnvironment.h"
#include "ReportTables.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>

#include <memory>

namespace {

using namespace KxBench;

// Database() prepares, once per kind, a database with the formula master and its twelve sub-report
// entries, and both benchmarks run on it. BatchCalculation puts up a Surroundings object, which
// installs the environment, prompt and module as globals, and times the module's
// CalculateReportsFor. RawInsert works out the figures in plain C++ and writes them to rawcells.
// The globals hold the addresses of members of Surroundings, so it has to live as long as the
// calculation runs.
constexpr int kRows = 900;
constexpr int kCols = 60;
constexpr int kSubs = 12;
constexpr int kFormulaRows = 100;

// Every question of the batch is answered Yes; nothing is shown.
class CYesPrompt final : public IKxPromptService
{
public:
    int MessageBox(const QString&, const QString&, unsigned type) override
    {
        // The low four bits name the buttons, as in a Windows message box, so icon flags are
        // masked off before the comparison.
        return (type & 0x0F) == MB_YESNOCANCEL ? IDYES : IDOK;
    }
    int ChooseItem(const QStringList&, const QString&, const QString&, int) override { return -1; }
    bool AskText(const QString&, const QString&, QString&, bool) override { return false; }
    QString AskOpenFile(const QString&, const QString&, const QString&) override { return QString(); }
    QString AskSaveFile(const QString&, const QString&, const QString&) override { return QString(); }
    QString AskFolder(const QString&, const QString&) override { return QString(); }
    void BeginBusy() override {}
    void EndBusy() override {}
    void BeginProgress(const QString&, int) override {}
    bool SetProgress(int, const QString&) override { return true; }
    void EndProgress() override {}
};

// Each cell starts as two dividers (character 1) around an empty formula. Row 5 then gets 5*dirn()
// in the first column and 1:sum(A1:A5) in the second. The sums need the second pass because the
// cells they add up must have their values first.
CKxbbData Master()
{
    CKxbbData s;
    s.sNa = QStringLiteral("计算基准");
    s.nRowNum = kRows;
    s.nColNum = kCols;
    s.ResizeArrays();
    for (QString& t : s.arrCellText)
        t = QStringLiteral("\x01\x01");
    for (int r = 0; r < kFormulaRows; ++r) {
        s.arrCellText[s.CellIndex(0, r)] = QStringLiteral("\x01%1*dirn()\x01").arg(r + 1);
        // The literal is split after \x01 because a hex escape takes in all hex digits that
        // follow: \x011 would be a different character.
        s.arrCellText[s.CellIndex(1, r)] = QStringLiteral("\x01" "1:sum(A1:A%1)\x01").arg(r + 1);
    }
    return s;
}

// The tables are created first, then the master and the sub-reports 1 to 12 are written in one
// transaction. Each early return leaves that transaction uncommitted, and Database() then gives
// the database up. It needs a newly created database, since a plain Create Table fails on an
// existing table.
bool Prepare(CKxDatabase& db)
{
    if (!CreateOrUpgradeReportTables(&db)
        || !db.Execute(QStringLiteral("Create Table KXVAR(nSoft Long,nNo Long,SVAR CHAR(10),SEXP CHAR(200),"
                                      "SNOTE CHAR(60),NTYPE Long)"),
                       QStringLiteral("Create Table KXVAR(nSoft INT,nNo INT,SVAR CHAR(10),SEXP CHAR(200),"
                                      "SNOTE CHAR(60),NTYPE INT)"))
        || !db.Execute(QStringLiteral("Create Table rawcells(HDO Char(14),nNo Long,sSubNo Char(15),nx Long,ny Long,"
                                      "sValue Char(250))"),
                       QStringLiteral("Create Table rawcells(HDO Char(14),nNo INT,sSubNo Char(15),nx INT,ny INT,"
                                      "sValue Char(250))")))
        return false;
    CKxbbData master = Master();
    CKxTransaction tx(&db);
    if (!tx.IsActive() || !master.SaveAllToTables(nullptr, 1, QString(), false, &db))
        return false;
    for (int s = 1; s <= kSubs; ++s)
        if (!db.Execute(QStringLiteral("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(1,?,?,'')"), QString(),
                        {QString::number(s), QString::fromUtf8("月")}))
            return false;
    return tx.Commit();
}

std::unique_ptr<CKxDatabase> g_dbs[3];

// Makes the database at the first call for a kind and returns the kept one later. Null means that
// PostgreSQL is not configured or that the set-up failed; a failed set-up is tried again at the
// next call. Kind must be 0 or 2.
CKxDatabase* Database(int kind)
{
    if (g_dbs[kind])
        return g_dbs[kind].get();
    if (kind == 0) {
        g_dbs[0] = std::make_unique<CKxDatabase>(0);
        const QString path = TempDirPath() + QStringLiteral("/calc.mdb");
        QFile::remove(path);
        if (!g_dbs[0]->CreateDatabase(path) || !Prepare(*g_dbs[0]))
            g_dbs[0].reset();
    } else {
        if (!HavePg())
            return nullptr;
        g_dbs[2] = std::make_unique<CKxDatabase>(2);
        const QString name = QStringLiteral("kxbench_reportcalc");
        if (g_dbs[2]->DatabaseExists(name, PgInfo()) && !g_dbs[2]->DropDatabase(name, PgInfo()))
            g_dbs[2].reset();
        else if (!g_dbs[2]->CreateDatabase(name, PgInfo()) || !Prepare(*g_dbs[2]))
            g_dbs[2].reset();
    }
    return g_dbs[kind].get();
}

// The application around the batch: the database, the year, an operator with the report
// rights and the report module's formula functions.
struct Surroundings
{
    // SetAppEnvironment and SetKxPromptService return what was installed before, which is kept for
    // the destructor. The module gets its type before it is added to the context.
    explicit Surroundings(CKxDatabase* db)
    {
        KxContext().SetDatabase(db);
        env.AttachDatabase(db);
        env.m_nPY = 2026;
        env.SetOperatorCode(QStringLiteral("101"));
        previousEnv = SetAppEnvironment(&env);
        previousPrompt = SetKxPromptService(&prompt);
        KxContext().SetOperator(QStringLiteral("101"), QString());
        KxTabState().SetRightsText(QStringLiteral("0301 0302 0303 0304 0305"));
        module.m_nType = kReportModule;
        KxContext().AddModule(&module);
    }
    ~Surroundings()
    {
        // Undone in the reverse order of the constructor, while env, prompt and module still
        // exist. The context's database and operator and the rights text stay as set.
        KxContext().RemoveModule(&module);
        SetKxPromptService(previousPrompt);
        SetAppEnvironment(previousEnv);
    }
    COperatingEnvironment env;
    COperatingEnvironment* previousEnv = nullptr;
    CYesPrompt prompt;
    IKxPromptService* previousPrompt = nullptr;
    CBbDataType module;
};

void BatchCalculation(benchmark::State& state)
{
    CKxDatabase* db = Database(int(state.range(0)));
    if (!db) {
        state.SkipWithError("no database");
        return;
    }
    // Built before the loop, so the set-up is not timed, and destroyed on leaving the function.
    Surroundings around(db);
    for (auto _ : state)
        if (!around.module.CalculateReportsFor(1, QString()))
            state.SkipWithError("batch failed");
    // 12 sub-reports * 2 columns * 100 rows = 2,400 cells, as many as RawInsert writes.
    state.counters["cells"] = double(kSubs) * 2 * kFormulaRows;
}

// Each sub-report has its own transaction, which first deletes that sub-report's rows, so the
// second and third iterations replace rows and do not pile them up.
void RawInsert(benchmark::State& state)
{
    CKxDatabase* db = Database(int(state.range(0)));
    if (!db) {
        state.SkipWithError("no database");
        return;
    }
    const QString sql = QStringLiteral("Insert Into rawcells(HDO,nNo,sSubNo,nx,ny,sValue) Values(?,?,?,?,?,?)");
    for (auto _ : state) {
        bool ok = true;
        for (int s = 1; ok && s <= kSubs; ++s) {
            CKxTransaction tx(db);
            ok = tx.IsActive()
                 && db->Execute(QStringLiteral("Delete From rawcells Where HDO='' And nNo=1 And sSubNo=?"), QString(),
                                {QString::number(s)});
            double running = 0;
            for (int r = 0; ok && r < kFormulaRows; ++r) {
                // Column 1 gets the product and column 2 the sum so far. Sub-report 3 at its fifth
                // row gives 5 * 3 = 15 and 3 + 6 + 9 + 12 + 15 = 45.
                const double v = double(r + 1) * s;
                running += v;
                ok = db->Execute(sql, QString(), {QString(), 1, QString::number(s), 1, r + 1, QString::number(v)})
                     && db->Execute(sql, QString(), {QString(), 1, QString::number(s), 2, r + 1, QString::number(running)});
            }
            ok = ok && tx.Commit();
        }
        if (!ok)
            state.SkipWithError("insert failed");
    }
}

BENCHMARK(BatchCalculation)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RawInsert)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    InitFormLayer();
    InitReportLayer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Released while app still exists; as globals they would otherwise outlive it.
    for (auto& db : g_dbs)
        db.reset();
    benchmark::Shutdown();
    return 0;
}
