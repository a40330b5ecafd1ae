// The carry-over on the benchmark book (LedgerBookGenerator.h), SQLite (kind 0) and PostgreSQL
// (kind 2), each beside the raw SQL that does the same reading or copying:
//   - the month-end check of a "结转损益" template over every unit, beside the raw aggregate of
//     the template's balances grouped by unit, account and auxiliary codes;
//   - the year-end carry-forward of the book into a new year with December's lines (about
//     80,000 of the million) entered as the new year's, both years written, beside the raw
//     statements that leave the same rows, sums, marks and deleted lines (RawCarryForward).
//
// KX_BENCH_ROWS sets the book's lines (default 1,000,000). PostgreSQL: KX_TEST_PGHOST,
// KX_TEST_PGPORT, KX_TEST_PGUSER, as bench/run sets them; without them those cases are skipped.

#include "AccountingPeriods.h"
#include "CarryOver.h"
#include "CopyDatabaseTable.h"
#include "CwDataType.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxRecordset.h"
#include "KxTabState.h"
#include "KxTransaction.h"
#include "LedgerSums.h"
#include "NewDataFile.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"

#include "BenchSupport.h"
#include "LedgerBookGenerator.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>

#include <cmath>
#include <memory>

namespace {

using namespace KxBench;

CLedgerBookSpec Spec()
{
    CLedgerBookSpec spec;
    spec.lines = Rows();
    return spec;
}

std::unique_ptr<CKxDatabase> g_books[3];

CKxDatabase* BookOn(int kind)
{
    static bool tried[3] = {false, false, false};
    if (!tried[kind]) {
        tried[kind] = true;
        auto db = std::make_unique<CKxDatabase>(kind);
        QString message;
        if (!OpenLedgerBenchBook(*db, kind, Spec(), &message)) {
            fprintf(stderr, "benchmark book of kind %d: %s\n", kind, qPrintable(message));
            return nullptr;
        }
        CLedgerBookContext ctx(db.get(), 1);
        if (!ctx.CreateTemplateTables())
            return nullptr;
        // The profit-and-loss template: every account of the 5 and 6 classes into one leaf.
        if (db->QueryInt(QStringLiteral("Select Count(*) From AutDir Where N=1")) == 0
            && !(db->Execute(QStringLiteral("Insert Into AutDir(N,NA,bz,lb,usetime,ph,cls) "
                                            "Values(1,'结转损益','1','0','1','0','')"))
                 && db->Execute(QStringLiteral("Insert Into AutCer(N,RN,MRY,KNO,MNO,F,FML,FMLNU,FMLWB) "
                                               "Values(1,1,'结转损益','5;6','',1,'','','')"))))
            return nullptr;
        g_books[kind] = std::move(db);
    }
    return g_books[kind].get();
}

#define KX_BENCH_BOOK(kind)                                                 \
    CKxDatabase* db = BookOn(kind);                                         \
    if (!db) {                                                              \
        state.SkipWithError("no benchmark book of this kind");              \
        return;                                                             \
    }                                                                       \
    KxContext().SetDatabase(db);

const QString kMonth = QStringLiteral("202412");

void BM_MonthEndCheck(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    CLedgerBookContext ctx(db, 1);
    CTransferTemplate t;
    t.N = 1;
    t.NA = QStringLiteral("结转损益");
    QList<CTransferTemplateLine> lines;
    ctx.LoadTransferLines(1, lines);
    QStringList units;
    for (int i = 0; i < KxTabState().Units().GetSize(); ++i)
        units.append(KxTabState().Units()[i].CodeValue());
    if (units.isEmpty())
        units.append(QString());
    for (auto _ : state) {
        int n = 0;
        for (const QString& u : std::as_const(units)) {
            QList<CVoucherLine> out;
            QString error;
            // The unreviewed vouchers of the book refuse the template; the reading is the same.
            ctx.BuildCarryOverLines(&u, kMonth, t, &lines, &out, &error);
            n += int(out.size());
        }
        benchmark::DoNotOptimize(n);
    }
}

void BM_MonthEndRaw(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    const QString sql = QStringLiteral(
        "Select sum(f*my),sum(f*nu),sum(f*wb),rtrim(HDO),rtrim(KNO),rtrim(K0),rtrim(K1),rtrim(K2),rtrim(K3),rtrim(K4) "
        "From CwBook1 Where jc='0' And TT<='202412' And (KNO Like '5%' Or KNO Like '6%') And mk='4' "
        "Group By HDO,KNO,K0,K1,K2,K3,K4");
    for (auto _ : state) {
        CKxRecordset rs(0, 3, 7, db);
        if (!rs.Open(sql)) {
            state.SkipWithError("query");
            return;
        }
        int n = 0;
        for (; !rs.IsEOF(); rs.MoveNext())
            ++n;
        benchmark::DoNotOptimize(n);
    }
}

// A copy of the book as the old year (December moved into the next year) and an
// empty new year, made again for every iteration outside the timing.
struct CYearPair
{
    std::unique_ptr<CKxDatabase> old;
    std::unique_ptr<CKxDatabase> next;
};

bool MakePair(int kind, CKxDatabase* book, int iteration, CYearPair& pair)
{
    const QString tag = QStringLiteral("kxbench_carry_%1_%2").arg(kind).arg(iteration);
    CKxConnectInfo info = kind == 0 ? CKxConnectInfo() : PgInfo();
    const QString oldName = kind == 0 ? TempDirPath() + u'/' + tag + QStringLiteral("_old.db") : tag + QStringLiteral("_old");
    const QString newName = kind == 0 ? TempDirPath() + u'/' + tag + QStringLiteral("_new.db") : tag + QStringLiteral("_new");
    pair.old = std::make_unique<CKxDatabase>(kind);
    pair.next = std::make_unique<CKxDatabase>(kind);
    if (kind == 0) {
        QFile::remove(oldName);
        QFile::remove(newName);
    } else {
        CKxDatabase admin(kind);
        (void)admin.DropDatabase(oldName, info);
        (void)admin.DropDatabase(newName, info);
    }
    if (!book->CloneDatabase(oldName) || !pair.old->Open(oldName, info) || !pair.next->CreateDatabase(newName, info))
        return false;
    CKxDatabase* o = pair.old.get();
    CKxDatabase* n = pair.next.get();
    // December's lines (about a twelfth of the book) become the next year's.
    if (!o->Execute(QStringLiteral("Update CwBook1 Set TT='202501' Where TT='202412'"))
        || !o->Execute(QStringLiteral("Update CwDir1 Set TT='202501' Where TT='202412'")))
        return false;
    CZwDataType zw;
    CLedgerBookContext ctx(n, 1);
    return n->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)"))
           && n->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2025,0)")) && CKxDw().CreateTable(n, 0)
           && zw.CreateTables(n) && CAccountingPeriods(n, 1).CreateTable() && ctx.CreateVoucherTables()
           && n->Execute(QStringLiteral("Delete From CWPRG10")) && n->Execute(QStringLiteral("Delete From CWPRG11"))
           && CopyDatabaseTable(o, n, QStringLiteral("CWPRG10"), QString())
           && CopyDatabaseTable(o, n, QStringLiteral("CWPRG11"), QString());
}

void BM_CarryForward(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    int iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CYearPair pair;
        if (!MakePair(kind, db, ++iteration, pair)) {
            state.SkipWithError("could not make the two years");
            return;
        }
        state.ResumeTiming();
        QString message;
        CLedgerBookContext ctx(pair.next.get(), 1);
        bool done = ctx.CarryForwardToNewYear(pair.old.get(), &message, false);
        CKxTransaction tx(pair.old.get());
        done = done && ctx.FinishCarryForward(pair.old.get(), 2025, &message) && tx.Commit();
        if (!done) {
            state.SkipWithError(qPrintable(message));
            return;
        }
    }
}

// The same result by raw statements: the new year gets the year's rows of the three moved
// tables, one year-begin row for every balance (read from the sums with one grouped query)
// and its sums by one grouped insert after the load, in one transaction; the old year marks
// its earlier lines and loses the year's rows in another. The old year's two line statements
// are the set-based ones the book keeps its sums with (CloseLinesOfYear).
bool RawCarryForward(CKxDatabase* o, CKxDatabase* n)
{
    CKxTransaction next(n);
    bool suspended = false;
    if (!next.IsActive() || !SuspendBookSums(n, 1, &suspended))
        return false;
    for (const char* table : {"CwBook1", "CwDir1", "CwBookc"}) {
        if (!CopyDatabaseTable(o, n, QString::fromLatin1(table), QStringLiteral("Where Substr(TT,1,4)='2025'")))
            return false;
    }
    CKxRecordset rs(0, 3, 7, o);
    if (!rs.Open(QStringLiteral("Select Sum(DMY-CMY),Sum(DNU-CNU),Sum(DWB-CWB),Rtrim(HDO),Rtrim(KNO),Rtrim(K0),Rtrim(K1),"
                                "Rtrim(K2),Rtrim(K3),Rtrim(K4) From CwBookSum1 Where jc='0' And Substr(TT,1,4)<='2024' "
                                "Group By HDO,KNO,K0,K1,K2,K3,K4")))
        return false;
    const QString head = QStringLiteral("Insert Into CwBook1(HDO,T,TT,CER,DZ,DH,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,LY,bz,jc,ye,"
                                        "RN,F,MY,NU,WB) Values");
    const QString row = QStringLiteral("(?,'20250101','202501','','3','','  上年结转',?,?,?,?,?,?,'101','4','0','0','0','0',0,1,?,?,?)");
    QVariantList values;
    int count = 0;
    const auto flush = [&] {
        if (count == 0)
            return true;
        QString sql = head;
        for (int i = 0; i < count; ++i)
            sql += (i ? QStringLiteral(",") : QString()) + row;
        const bool done = n->Execute(sql, QString(), BoundValues(values), 128, true);
        values.clear();
        count = 0;
        return done;
    };
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const double my = rs.GetDouble(0);
        const double nu = rs.GetDouble(1);
        const double wb = rs.GetDouble(2);
        if (std::fabs(my) <= 1e-6 && std::fabs(nu) <= 1e-6 && std::fabs(wb) <= 1e-6)
            continue;
        values += QVariantList{rs.GetString(0), rs.GetString(1), rs.GetString(2), rs.GetString(3), rs.GetString(4),
                               rs.GetString(5), rs.GetString(6), my, nu, wb};
        if (++count == 200 && !flush())
            return false;
    }
    if (!flush() || (suspended && !ResumeBookSums(n, 1)) || !next.Commit())
        return false;

    CKxTransaction old(o);
    return old.IsActive() && CloseLinesOfYear(o, 1, 2025)
           && o->Execute(QStringLiteral("Delete From CwDir1 Where Substr(TT,1,4)='2025'"))
           && o->Execute(QStringLiteral("Delete From CwBookc Where Substr(TT,1,4)='2025'")) && old.Commit();
}

void BM_CarryForwardRaw(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    int iteration = 100;
    for (auto _ : state) {
        state.PauseTiming();
        CYearPair pair;
        if (!MakePair(kind, db, ++iteration, pair)) {
            state.SkipWithError("could not make the two years");
            return;
        }
        state.ResumeTiming();
        if (!RawCarryForward(pair.old.get(), pair.next.get())) {
            state.SkipWithError("raw carry-forward");
            return;
        }
    }
}

BENCHMARK_CAPTURE(BM_MonthEndCheck, sqlite, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MonthEndRaw, sqlite, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MonthEndCheck, postgres, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MonthEndRaw, postgres, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CarryForward, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_CarryForwardRaw, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_CarryForward, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_CarryForwardRaw, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    CKxTabState state;
    CKxTabState* previous = SetKxTabState(&state);
    KxContext().SetOperator(QStringLiteral("101"), QString());
    GetAppEnvironment().m_nPY = 2024;
    InstallLedgerSums();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    KxContext().SetDatabase(nullptr);
    for (auto& book : g_books)
        book.reset();
    SetKxTabState(previous);
    return 0;
}
