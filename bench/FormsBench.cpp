// Form documents on SQLite (kind 0) and PostgreSQL (kind 2):
//   - CKxDoc::Rebuild of 100,000 rows × 12 columns (two calculated, three NUMBER), beside the
//     same two formulas run by CCaculateChild in a plain loop over the same rows: the ratio
//     is what the document's bookkeeping (variables per row, order passes, number scaling,
//     heading check, print variables) costs over the calculator itself;
//   - rebuilding a module's catalogue merged with 2,000 stored forms.
// KX_BENCH_FORM_ROWS changes the row count. PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT,
// KX_TEST_PGUSER as bench/run sets them; without them the PostgreSQL cases are skipped.

#include "CaculateChild.h"
#include "FormDataType.h"
#include "FormDefinition.h"
#include "FormLayer.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDoc.h"
#include "KxTransaction.h"
#include "SystemTables.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>

#include <memory>

namespace {

using namespace KxBench;

// Prepare numbers these 2 to 2001, because form 1 is the definition from BenchDefinition.
constexpr int kStoredForms = 2000;

int FormRows()
{
    const int n = qEnvironmentVariableIntValue("KX_BENCH_FORM_ROWS");
    return n > 0 ? n : 100000;
}

// Twelve columns: seven texts, three NUMBER inputs, two calculated NUMBER columns.
CFormDefinition BenchDefinition(CKxDatabase* db)
{
    CFormDefinition d(db, 104, 1);
    d.sName = QStringLiteral("明细账");
    d.nTopNum = 1;
    for (int i = 1; i <= 7; ++i)
        d.AddColumn(100 + i, 1010, 0, 0, QStringLiteral("文%1/STRING/LEFT/1000").arg(i));
    // Columns are numbered in the order they are added, so these are #c8 to #c10 and the two below
    // become #c11 and #c12. Inserting a column earlier would shift the formulas.
    for (int i = 8; i <= 10; ++i)
        d.AddColumn(100 + i, 1212, 2, 2, QStringLiteral("数%1/NUMBER/RIGHT/0010").arg(i));
    d.AddColumn(100, 1212, 2, 2, QStringLiteral("合计/NUMBER/RIGHT/0012/0/#c8+#c9"));
    // Uses #c11, so it has to be calculated after that column. Row 1 has 1.25, 1.5 and 1 as
    // inputs, which gives 2.75 in #c11 and 4.5 here.
    d.AddColumn(100, 1212, 2, 2, QStringLiteral("余额/NUMBER/RIGHT/0012/0/1:#c11*2-#c10"));
    for (int c = 1; c <= 12; ++c)
        d.aBlocks.append(CFormItem(c, 1, c, 1, QString()));
    return d;
}

// Returns twelve texts, one per column, with column n at index n - 1. The last two stay empty for
// the formulas to fill. The remainders 1000, 313 and 71 make the three inputs repeat at different
// intervals.
QStringList BenchRow(int r)
{
    QStringList row;
    for (int i = 1; i <= 7; ++i)
        row << QStringLiteral("摘要%1-%2").arg(r % 97).arg(i);
    row << QString::number(r % 1000 + 0.25) << QString::number(r % 313 + 0.5) << QString::number(r % 71);
    row << QString() << QString();
    return row;
}

std::unique_ptr<CKxDatabase> g_file;
std::unique_ptr<CKxDatabase> g_server;

// The system tables must exist before the definition is saved. The stored forms then go in under
// one transaction, and true is returned only once it is committed.
bool Prepare(CKxDatabase& db)
{
    if (!CSystemTables::CreateTables(&db) || !BenchDefinition(&db).SaveToDatabase(&db, 104, 1, true))
        return false;
    CKxTransaction tx(&db);
    if (!tx.IsActive())
        return false;
    for (int f = 2; f < kStoredForms + 2; ++f) {
        // Odd numbers go to 104 and even ones to 106, so each of CBenchModule's two templates gets
        // 1,000 forms.
        if (!db.Execute(QStringLiteral("Insert Into KxFormList(nFlag,nForm,sFna,nOpen,nTopNum) Values(?,?,?,0,1)"),
                        QString(), {f % 2 ? 104 : 106, f, QStringLiteral("复件 表%1 #dy").arg(f)}))
            return false;
    }
    return tx.Commit();
}

CKxDatabase* DatabaseOf(int kind)
{
    // Indexed by kind, so a database is prepared at most once. After a failed attempt the pointer
    // stays null, and further benchmarks of that kind are skipped without trying again.
    static bool tried[3] = {false, false, false};
    if (kind == 0) {
        if (!tried[0]) {
            tried[0] = true;
            g_file = std::make_unique<CKxDatabase>(0);
            const QString path = TempDirPath() + QStringLiteral("/2026.vuz");
            QFile::remove(path);
            if (!g_file->CreateDatabase(path) || !Prepare(*g_file))
                g_file.reset();
        }
        // Set on each call, since benchmarks of both kinds run in one process and the context must
        // point at the one in use.
        KxContext().SetDatabase(g_file.get());
        return g_file.get();
    }
    if (!tried[2]) {
        tried[2] = true;
        if (!HavePg())
            return nullptr;
        g_server = std::make_unique<CKxDatabase>(2);
        const QString name = QStringLiteral("kxbench_forms");
        // A database left on the server by an earlier run is dropped first. If that fails, the
        // else keeps the creation from being tried.
        if (g_server->DatabaseExists(name, PgInfo()) && !g_server->DropDatabase(name, PgInfo()))
            g_server.reset();
        else if (!g_server->CreateDatabase(name, PgInfo()) || !Prepare(*g_server))
            g_server.reset();
    }
    KxContext().SetDatabase(g_server.get());
    return g_server.get();
}

// Declares db in the calling function and may return from it, so it fits only a void function that
// has a variable named state.
#define KX_BENCH_DB(kind)                                               \
    CKxDatabase* db = DatabaseOf(kind);                                 \
    if (!db) {                                                          \
        state.SkipWithError("no database of this kind");                \
        return;                                                         \
    }

void BM_DocumentRebuild(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    CKxDoc doc;
    // The database, template 104 and form 1 select the definition saved by Prepare and must be set
    // before LoadFormat reads it.
    doc.m_pDb = db;
    doc.m_nTemplate = 104;
    doc.m_entry.nForm = 1;
    doc.LoadFormat();
    const int rows = FormRows();
    doc.ResetRows(0);
    for (int r = 0; r < rows; ++r) {
        doc.m_rows.append(BenchRow(r));
        // Flags run parallel to the rows: one string for each row, with one character for each of
        // the 12 columns.
        doc.m_rowFlags.append(QString(12, QLatin1Char('0')));
    }
    for (auto _ : state)
        doc.Rebuild();
    // Row 1, column 11 should hold the sum 2.75. If it is empty, the formulas did not run and the
    // time would mean nothing.
    if (doc.m_rows[1][10].isEmpty())
        state.SkipWithError("nothing calculated");
    // Counts rows, as the plain loop does, so the two rates can be divided to get the ratio.
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_PlainCalculatorLoop(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    const int rows = FormRows();
    QList<QStringList> data;
    for (int r = 0; r < rows; ++r)
        data.append(BenchRow(r));
    for (auto _ : state) {
        CCaculateChild calc;
        calc.UseDataFile(db->GetDatabaseName());
        for (int n = 1; n <= 12; ++n)
            calc.m_varList.Add(CFormulaVar(QStringLiteral("#c%1").arg(n), QString(), n <= 7 ? 5 : 4));
        for (QStringList& row : data) {
            // Indexes 7 to 11 are #c8 to #c12. The seven texts are not loaded because neither
            // formula uses them.
            for (int n = 7; n < 12; ++n)
                calc.m_varList[n].m_strExp = row[n];
            QString result;
            int type = 0;
            if (calc.Calculate(QStringLiteral("#c8+#c9"), result, type))
                row[10] = result;
            // The first result has to be put back into the variable; otherwise the second formula
            // would use the value #c11 had when the row was loaded, which is empty on the first
            // pass.
            calc.m_varList[10].m_strExp = row[10];
            if (calc.Calculate(QStringLiteral("#c11*2-#c10"), result, type))
                row[11] = result;
        }
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

// A module with a copyable template whose stored forms all join its catalogue.
class CBenchModule : public CFormDataType
{
public:
    CBenchModule() { m_nType = 3; }
    // Adds entries for 104 and 106, the numbers Prepare stored its forms under. The copyable mark
    // is set afterwards, in a loop over the entries just added.
    void AddEntries() override
    {
        AddFormEntry(104, -1, 0, true, 0, QStringLiteral("明细账"), QString(), false, QString(), 130, false);
        AddFormEntry(106, -1, 0, true, 0, QStringLiteral("凭证"), QString(), false, QString(), 131, false);
        for (CFormEntry& e : m_entries)
            e.bCopyable = 1;
    }
};

void BM_CatalogueWithStoredForms(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    CBenchModule module;
    int top = 0;
    for (auto _ : state)
        top = module.RebuildCatalogue();
    // Guards the measurement: a catalogue smaller than the stored forms means they were not
    // merged, and the time would be for a much lighter job.
    if (module.GetEntries().size() < kStoredForms)
        state.SkipWithError("stored forms not merged");
    benchmark::DoNotOptimize(top);
    state.SetItemsProcessed(state.iterations() * kStoredForms);
}

} // namespace

// The second registration has no semicolon, so the one after each use completes it.
#define KX_BENCH_BOTH(fn)                                                          \
    BENCHMARK_CAPTURE(fn, sqlite, 0)->Unit(benchmark::kMillisecond);               \
    BENCHMARK_CAPTURE(fn, postgres, 2)->Unit(benchmark::kMillisecond)

KX_BENCH_BOTH(BM_DocumentRebuild);
KX_BENCH_BOTH(BM_PlainCalculatorLoop);
KX_BENCH_BOTH(BM_CatalogueWithStoredForms);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    // Runs before any benchmark builds a document or a module.
    InitFormLayer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The context holds a plain pointer to one of the two databases, so it is cleared before they
    // are destroyed. Both are released here, while the application object still exists.
    KxContext().SetDatabase(nullptr);
    g_server.reset();
    g_file.reset();
    return 0;
}
