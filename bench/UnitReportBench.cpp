// External units' data on the ledger's benchmark book (bench/LedgerBookGenerator:
// KX_BENCH_ROWS lines, 1,000,000 by default; unit "01" holds about a quarter), SQLite (kind 0)
// and PostgreSQL (kind 2):
//   - the merge of unit 01 into an empty summary set (charts, currencies, categories, flags,
//     vouchers and lines in one transaction), beside CopyDatabaseTable of the unit's voucher
//     directory and lines into the same empty tables;
//   - the report file of unit 01 for December, beside CopyDatabaseTable of the same tables
//     and rows into a new data file;
//   - the import of that report file as unit "901" of a receiving book of the kind, beside
//     CopyDatabaseTable of the lines it brings into the receiving lines.
// Each runs three times; compare the medians.
//
// The book's unreviewed vouchers would refuse the report file: its run marks them reviewed in
// a transaction it rolls back afterwards. WBT and CWBZ (with the carry-over flags) are added to the book
// where it lacks them, as every ledger book has them.
//
// PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER (and KX_TEST_PGPASSWORD), as
// bench/run sets them; without them the PostgreSQL cases are skipped.

#include "CopyDatabaseTable.h"
#include "CwPrj.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxTabArray.h"
#include "KxTabState.h"
#include "KxUnitServices.h"
#include "LedgerExchange.h"
#include "OperatingEnvironment.h"
#include "SystemTables.h"
#include "UnitReportData.h"
#include "VoucherBook.h"
#include "Wbt.h"

#include "BenchSupport.h"
#include "LedgerBookGenerator.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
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
COperatingEnvironment g_env;
CKxTabState g_state;
CLedgerExchange g_exchange;
const QString kUnit = QStringLiteral("01");

CKxDatabase* BookOn(int kind)
{
    static bool tried[3] = {false, false, false};
    if (!tried[kind]) {
        tried[kind] = true;
        auto db = std::make_unique<CKxDatabase>(kind);
        QString message;
        bool ok = OpenLedgerBenchBook(*db, kind, Spec(), &message);
        if (ok && !db->TableExists(QStringLiteral("WBT")))
            ok = CWbt().CreateTable(db.get(), 0);
        if (ok && !db->TableExists(QStringLiteral("CWBZ"))) {
            CLedgerBookContext ctx(db.get(), 1);
            ok = ctx.CreateTemplateTables() && ctx.InitCarryOverFlags();
        }
        if (ok)
            g_books[kind] = std::move(db);
        else
            fprintf(stderr, "benchmark book of kind %d: %s %s\n", kind, qPrintable(message), qPrintable(db->LastError()));
    }
    return g_books[kind].get();
}

// The book opened a second time, read-only, as a merge or an import opens a unit's file.
std::unique_ptr<CKxDatabase> ReadOnlyBook(int kind)
{
    CKxDatabase* book = BookOn(kind);
    if (!book)
        return nullptr;
    auto db = std::make_unique<CKxDatabase>(kind);
    CKxConnectInfo info = kind == 0 ? CKxConnectInfo() : PgInfo();
    if (!db->OpenReadOnly(book->GetDatabaseName(true), info))
        return nullptr;
    return db;
}

void ChooseUnit(CKxDatabase* db, const QString& unit)
{
    static CKxTabArray units;
    units.RemoveAll();
    CKxDw().SelectRecords(db, 0, QString(), QString(), &units);
    SetCurrentUnit(unit, false, &units);
}

void UseBook(CKxDatabase* db)
{
    KxContext().SetDatabase(db);
    g_env.AttachDatabase(db);
    GetAppEnvironment().m_nPY = Spec().year;
}

// A new book of the kind with the tables a merge or an import writes, the year's SysTab and,
// with `chartFrom`, that book's charts of accounts.
std::unique_ptr<CKxDatabase> Scratch(int kind, const char* name, CKxDatabase* chartFrom = nullptr)
{
    const QString serverName = QStringLiteral("kxbench_units_") + QString::fromLatin1(name);
    QFile::remove(TempDirPath() + u'/' + serverName + QStringLiteral(".vuz"));
    return MakeBook(kind, serverName + QStringLiteral(".vuz"), serverName, [&](CKxDatabase* db) {
        CLedgerBookContext ctx(db, 1);
        bool ok = CSystemTables::CreateBookTable(db) && CCwPrj(1).CreateTable(db, 1) && CCwPrj(-1).CreateTable(db, -1)
                  && CWbt().CreateTable(db, 0) && ctx.CreateVoucherTables() && ctx.CreateTemplateTables()
                  && ctx.InitCarryOverFlags()
                  && db->Execute(QStringLiteral("Delete From SysTab"))
                  && db->Execute(QStringLiteral("Insert Into SysTab(PY,MM,NA,AN) Values(?,0,'汇总','00')"), QString(),
                                 {Spec().year});
        if (ok && chartFrom) {
            ok = CopyDatabaseTable(chartFrom, db, QStringLiteral("CWPRG10"), QString())
                 && CopyDatabaseTable(chartFrom, db, QStringLiteral("CWPRG11"), QString());
        }
        return ok;
    });
}

void BM_Merge(benchmark::State& state, int kind)
{
    std::unique_ptr<CKxDatabase> unitDb = ReadOnlyBook(kind);
    if (!unitDb) {
        state.SkipWithError("no book of this kind");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CKxDatabase> summary = Scratch(kind, "summary");
        if (summary) {
            UseBook(summary.get());
            // The summary keeps the unit's categories, so that its forms need no reset.
            (void)CopyDatabaseTable(unitDb.get(), summary.get(), QStringLiteral("CERCLS"), QString());
        }
        state.ResumeTiming();
        // The perform run: no report text, which would make it the check run.
        const bool ok = summary && summary->BeginTrans()
                        && g_exchange.MergeAccountsIntoSummarySet(1, kUnit, summary.get(), kUnit, unitDb.get(), nullptr)
                        && g_exchange.MergeAccountsIntoSummarySet(-1, kUnit, summary.get(), kUnit, unitDb.get(), nullptr)
                        && g_exchange.CheckMergeCurrencyAccounts(summary.get(), unitDb.get(), nullptr)
                        && g_exchange.MergeUnitRecords(summary.get(), 1, kUnit, kUnit, unitDb.get(), nullptr)
                        && summary->CommitTrans();
        if (!ok) {
            state.SkipWithError(qPrintable(QStringLiteral("merge failed: ") + (summary ? summary->LastError() : QString())));
            return;
        }
        state.PauseTiming();
        state.counters["lines"] = summary->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1"));
        summary.reset();
        state.ResumeTiming();
    }
}

// The unit's directory rows and lines copied into the same empty tables in one transaction.
void BM_MergeCopyBaseline(benchmark::State& state, int kind)
{
    std::unique_ptr<CKxDatabase> unitDb = ReadOnlyBook(kind);
    if (!unitDb) {
        state.SkipWithError("no book of this kind");
        return;
    }
    const QString where = QStringLiteral("Where HDO='") + kUnit + u'\'';
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CKxDatabase> summary = Scratch(kind, "summary");
        state.ResumeTiming();
        const bool ok = summary && summary->BeginTrans()
                        && CopyDatabaseTable(unitDb.get(), summary.get(), QStringLiteral("CWDIR1"), where)
                        && CopyDatabaseTable(unitDb.get(), summary.get(), QStringLiteral("CWBOOK1"), where)
                        && summary->CommitTrans();
        if (!ok) {
            state.SkipWithError("copy failed");
            return;
        }
    }
}

QString ReportPath(int kind)
{
    return QDir(TempDirPath()).filePath(QStringLiteral("kind%1-01%2%3.ckrpt").arg(kind).arg(Spec().year).arg(12));
}

// Marks every voucher of the book reviewed inside a transaction, so that the report file may be
// written; the destructor rolls it back.
class CReviewedForTheRun
{
public:
    explicit CReviewedForTheRun(CKxDatabase* db) : m_db(db)
    {
        m_ok = db->BeginTrans() && db->Execute(QStringLiteral("Update CWDIR1 Set OPN='102',MK='4' Where MK='0'"))
               && db->Execute(QStringLiteral("Update CWBOOK1 Set MK='4' Where MK='0'"));
    }
    ~CReviewedForTheRun() { (void)m_db->Rollback(); }
    bool IsOk() const { return m_ok; }

private:
    CKxDatabase* m_db;
    bool m_ok = false;
};

bool WriteReport(CKxDatabase* db, int kind, QString* message)
{
    ChooseUnit(db, kUnit);
    const bool ok = CUnitReportData(db, 1).WriteReportFile(ReportPath(kind), QString::number(Spec().year) + QStringLiteral("12"), true,
                                                           message);
    ChooseUnit(db, QString());
    return ok;
}

void BM_ReportExport(benchmark::State& state, int kind)
{
    CKxDatabase* db = BookOn(kind);
    if (!db) {
        state.SkipWithError("no book of this kind");
        return;
    }
    UseBook(db);
    CReviewedForTheRun reviewed(db);
    if (!reviewed.IsOk()) {
        state.SkipWithError(qPrintable(db->LastError()));
        return;
    }
    for (auto _ : state) {
        QString message;
        if (!WriteReport(db, kind, &message)) {
            state.SkipWithError(qPrintable(message));
            return;
        }
    }
}

// The tables and rows of the report file copied into a new data file.
void BM_ReportCopyBaseline(benchmark::State& state, int kind)
{
    CKxDatabase* db = BookOn(kind);
    if (!db) {
        state.SkipWithError("no book of this kind");
        return;
    }
    const QString where = QStringLiteral("Where HDO Like '") + kUnit + QStringLiteral("%' Or HDO=''");
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = QDir(TempDirPath()).filePath(QStringLiteral("baseline.ckrpt"));
        QFile::remove(path);
        CKxDatabase file(0);
        CLedgerBookContext lines(&file, 1);
        const bool made = file.CreateDatabase(path) && CSystemTables::CreateBookTable(&file)
                          && CCwPrj(-1).CreateTable(&file, -1) && CCwPrj(1).CreateTable(&file, 1)
                          && lines.CreateVoucherTables();
        state.ResumeTiming();
        const bool ok = made && CopyDatabaseTable(db, &file, QStringLiteral("SysTab"), QString())
                        && CopyDatabaseTable(db, &file, QStringLiteral("CWPRG11"), where)
                        && CopyDatabaseTable(db, &file, QStringLiteral("CWPRG10"), where)
                        && CopyDatabaseTable(db, &file, QStringLiteral("CWBOOK1"), where);
        if (!ok) {
            state.SkipWithError("copy failed");
            return;
        }
    }
}

// The receiving book: the benchmark book's charts and the external unit "901" below "9".
std::unique_ptr<CKxDatabase> Receiver(int kind)
{
    std::unique_ptr<CKxDatabase> db = Scratch(kind, "receiver", BookOn(kind));
    if (!db)
        return nullptr;
    for (const auto& [code, name, parent] : {std::tuple{"9", "外部单位", ""}, std::tuple{"901", "分厂", "9"}}) {
        CCwPrj item(-1);
        item.CodeValue() = QString::fromLatin1(code);
        item.NameValue() = QString::fromUtf8(name);
        item.ParentValue() = QString::fromLatin1(parent);
        if (!item.InsertRecord(db.get(), -1))
            return nullptr;
    }
    return db;
}

bool PrepareReport(int kind, QString* message)
{
    CKxDatabase* db = BookOn(kind);
    if (!db)
        return false;
    if (QFile::exists(ReportPath(kind)))
        return true;
    UseBook(db);
    CReviewedForTheRun reviewed(db);
    return reviewed.IsOk() && WriteReport(db, kind, message);
}

void BM_ReportImport(benchmark::State& state, int kind)
{
    QString message;
    if (!PrepareReport(kind, &message)) {
        state.SkipWithError(qPrintable(QStringLiteral("no report file: ") + message));
        return;
    }
    std::unique_ptr<CKxDatabase> receiver = Receiver(kind);
    if (!receiver) {
        state.SkipWithError("no receiving book");
        return;
    }
    UseBook(receiver.get());
    for (auto _ : state) {
        if (!CUnitReportData(receiver.get(), 1).ImportFile(QStringLiteral("901"), ReportPath(kind), QString(), &message)) {
            state.SkipWithError(qPrintable(message));
            return;
        }
        state.PauseTiming();
        state.counters["lines"] = receiver->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where jc='1'"));
        state.ResumeTiming();
    }
}

// The report file's lines that carry an auxiliary code copied into the receiving lines, the
// earlier copy deleted first, in one transaction.
void BM_ImportCopyBaseline(benchmark::State& state, int kind)
{
    QString message;
    if (!PrepareReport(kind, &message)) {
        state.SkipWithError(qPrintable(QStringLiteral("no report file: ") + message));
        return;
    }
    std::unique_ptr<CKxDatabase> receiver = Receiver(kind);
    CKxDatabase file(0);
    if (!receiver || !file.OpenReadOnly(ReportPath(kind))) {
        state.SkipWithError("no receiving book");
        return;
    }
    const QString where = QStringLiteral("Where K0<>'' Or K1<>'' Or K2<>'' Or K3<>'' Or K4<>''");
    for (auto _ : state) {
        const bool ok = receiver->BeginTrans() && receiver->Execute(QStringLiteral("Delete From CWBOOK1"))
                        && CopyDatabaseTable(&file, receiver.get(), QStringLiteral("CWBOOK1"), where, QString(), nullptr,
                                             QStringLiteral("K4"), QStringLiteral("901"))
                        && receiver->CommitTrans();
        if (!ok) {
            state.SkipWithError("copy failed");
            return;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SetKxTabState(&g_state);
    g_state.SetRightsText(QStringLiteral("0101 0133"));
    KxContext().SetOperator(QStringLiteral("101"), QString());
    for (int kind : {0, 2}) {
        if (kind == 2 && !HavePg())
            continue;
        const char* k = kind == 0 ? "SQLite" : "PostgreSQL";
        auto reg = [&](const char* name, auto fn) {
            benchmark::RegisterBenchmark((std::string(name) + "/" + k).c_str(), fn)
                ->Iterations(1)
                ->Repetitions(3)
                ->Unit(benchmark::kMillisecond);
        };
        reg("MergeUnit", [kind](benchmark::State& s) { BM_Merge(s, kind); });
        reg("MergeCopyBaseline", [kind](benchmark::State& s) { BM_MergeCopyBaseline(s, kind); });
        reg("ReportExport", [kind](benchmark::State& s) { BM_ReportExport(s, kind); });
        reg("ReportCopyBaseline", [kind](benchmark::State& s) { BM_ReportCopyBaseline(s, kind); });
        reg("ReportImport", [kind](benchmark::State& s) { BM_ReportImport(s, kind); });
        reg("ImportCopyBaseline", [kind](benchmark::State& s) { BM_ImportCopyBaseline(s, kind); });
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto& book : g_books)
        book.reset();
    return 0;
}
