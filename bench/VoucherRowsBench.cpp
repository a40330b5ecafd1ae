// Voucher lines and book rows on SQLite (kind 0, the layer's durable settings) and PostgreSQL
// (kind 2), in the ledger's benchmark book (bench/LedgerBookGenerator: KX_BENCH_ROWS lines,
// 1,000,000 by default, over 12 months, 2,000 leaf accounts, 4 units, 5% unreviewed, with the
// period sums kept by their triggers), the same book the other ledger benchmarks read:
//   - saving one voucher of 10 lines (directory row and lines, one transaction), beside a bare
//     insert of the same eleven rows in one transaction with its one durable commit (a
//     statement a row, and the lines in one statement as the save writes them), and beside
//     one durable commit alone;
//   - the detail book of one account over the year (about 500 lines), beside the raw SQL query
//     of the same rows and columns.
// Each runs five times; compare the medians. The vouchers written here carry their own words
// ("转" saved, "现" bare) and are removed again before and after the run, so the shared book
// keeps its shape for the next benchmark.
//
// PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER (and KX_TEST_PGPASSWORD), as
// bench/run sets them; without them the PostgreSQL cases are skipped.

#include "AccountingPeriods.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxRecordset.h"
#include "KxTabState.h"
#include "OperatingEnvironment.h"
#include "VoucherRows.h"

#include "BenchSupport.h"
#include "LedgerBookGenerator.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>

#include <memory>

namespace {

using namespace KxBench;

// Words of the vouchers this benchmark writes: none of the generated book's.
const QString kSavedWord = QStringLiteral("转");
const QString kBareWord = QStringLiteral("现");

// A leaf without auxiliary items: the detail book's account (about 500 lines a year).
QString DetailAccount()
{
    return LedgerBenchAccount(1000);
}

CLedgerBookSpec Spec()
{
    CLedgerBookSpec spec;
    spec.lines = Rows();
    return spec;
}

// What the benchmark needs on top of the generated book; each step is skipped when done.
bool PrepareBook(CKxDatabase& db)
{
    CLedgerBookContext ctx(&db, 1);
    if (!CAccountingPeriods(&db, 1).CreateTable() || !ctx.CreateVoucherTables() || !ctx.CreateTemplateTables()
        || !ctx.InitCarryOverFlags())
        return false;
    const std::pair<QString, QString> categories[] = {{QStringLiteral("记"), QStringLiteral("记账")},
                                                      {QStringLiteral("收"), QStringLiteral("收款")},
                                                      {QStringLiteral("付"), QStringLiteral("付款")},
                                                      {kSavedWord, QStringLiteral("转账")}};
    for (const auto& [word, name] : categories) {
        int count = 0;
        bool ok = true;
        db.QueryStringAndCount(QStringLiteral("rtrim(NA) From CERCLS Where CNO=?"), QString(), {word}, &count, 255, &ok);
        if (!ok
            || (count == 0
                && !db.Execute(QStringLiteral("Insert Into CERCLS(CNO,NA) Values(?,?)"), QString(), {word, name})))
            return false;
    }
    bool ok = true;
    if (db.TableExists(QStringLiteral("BenchCommit"), &ok))
        ok = ok && db.Execute(QStringLiteral("Delete From BenchCommit"));
    else
        ok = ok && db.Execute(QStringLiteral("Create Table BenchCommit(V Long)"), QStringLiteral("Create Table BenchCommit(V INT)"));
    // A server's tables have their statistics (its autovacuum gathers them within a minute of
    // a load); the generated book gets them at once, so that no plan changes in mid-run.
    ok = ok && (!db.IsServer() || db.ExecuteNative(QStringLiteral("Analyze")));
    return ok && RemoveLedgerBenchVouchers(db, {kSavedWord, kBareWord});
}

std::unique_ptr<CKxDatabase> g_file;
std::unique_ptr<CKxDatabase> g_server;
COperatingEnvironment g_env;

CKxDatabase* BookOn(int kind)
{
    static bool tried[3] = {false, false, false};
    std::unique_ptr<CKxDatabase>& book = kind == 0 ? g_file : g_server;
    if (!tried[kind]) {
        tried[kind] = true;
        book = std::make_unique<CKxDatabase>(kind);
        QString message;
        if (!OpenLedgerBenchBook(*book, kind, Spec(), &message) || !PrepareBook(*book)) {
            fprintf(stderr, "benchmark book of kind %d: %s %s\n", kind, qPrintable(message), qPrintable(book->LastError()));
            book.reset();
        }
    }
    return book.get();
}

#define KX_BENCH_DB(kind)                                                   \
    CKxDatabase* db = BookOn(kind);                                         \
    if (!db) {                                                              \
        state.SkipWithError("no database of this kind");                    \
        return;                                                             \
    }                                                                       \
    KxContext().SetDatabase(db);                                            \
    g_env.AttachDatabase(db);

QList<CVoucherLine> TenLines()
{
    QList<CVoucherLine> lines;
    for (int i = 0; i < 10; ++i) {
        CVoucherLine l;
        l.KNO = LedgerBenchAccount(400 + i);
        l.F = i < 5 ? 1 : -1;
        l.MY = 100;
        l.MRY = QStringLiteral("收到货款");
        lines.append(l);
    }
    return lines;
}

int g_number[3] = {0, 0, 0};

void NextHeader(CVoucherHeader& h, int kind)
{
    const int n = g_number[kind]++;
    h.Clear();
    h.TT = QStringLiteral("2024%1").arg(12 - (n / 9999) % 12, 2, 10, QLatin1Char('0'));
    h.T = h.TT + QStringLiteral("28");
    h.OPP = QStringLiteral("101");
    h.SetNumber(kSavedWord, QString::number(1 + n % 9999));
}

void BM_SaveVoucherOf10Lines(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    const QList<CVoucherLine> lines = TenLines();
    for (auto _ : state) {
        CLedgerBookContext ctx(db, 1);
        NextHeader(ctx.m_header, kind);
        QString message;
        if (!ctx.SaveVoucherWithLines(true, QString(), QString(), lines, {}, {}, &message)) {
            state.SkipWithError(message.toUtf8().constData());
            return;
        }
    }
}

void BM_BareInsertOf11Rows(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    const QList<CVoucherLine> lines = TenLines();
    for (auto _ : state) {
        CVoucherHeader h;
        NextHeader(h, kind);
        h.SetNumber(kBareWord, h.GetSequenceText());
        bool ok = db->BeginTrans();
        ok = ok
             && db->Execute(QStringLiteral("Insert Into CWDIR1(HDO,T,TT,CER,OPP,OPN,OPC,PN,LY,MK,bz) "
                                           "Values(?,?,?,?,?,'','',0,'0','0','0')"),
                            QString(), {h.HDO, h.T, h.TT, h.CER, h.OPP});
        for (int i = 0; ok && i < lines.size(); ++i) {
            const CVoucherLine& l = lines.at(i);
            ok = db->Execute(QStringLiteral("Insert Into CWBOOK1(HDO,T,TT,CER,DZ,DH,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,LY,bz,"
                                            "jc,ye,RN,F,MY,NU,WB) Values(?,?,?,?,'3','',?,?,'','','','','',?,'0','0','0',"
                                            "'0','1',?,?,?,0,0)"),
                             QString(), {h.HDO, h.T, h.TT, h.CER, l.MRY, l.KNO, h.OPP, i, l.F, l.MY});
        }
        if (!ok || !db->CommitTrans()) {
            state.SkipWithError("insert failed");
            return;
        }
    }
}

// The same rows with the lines in one statement of ten rows.
void BM_BareInsertOf11RowsInTwoStatements(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    const QList<CVoucherLine> lines = TenLines();
    QString insertLines = QStringLiteral("Insert Into CWBOOK1(HDO,T,TT,CER,DZ,DH,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,LY,bz,"
                                         "jc,ye,RN,F,MY,NU,WB) Values");
    for (int i = 0; i < lines.size(); ++i)
        insertLines += QLatin1String(i ? "," : "")
                       + QStringLiteral("(?,?,?,?,'3','',?,?,'','','','','',?,'0','0','0','0','1',?,?,?,0,0)");
    for (auto _ : state) {
        CVoucherHeader h;
        NextHeader(h, kind);
        h.SetNumber(kBareWord, h.GetSequenceText());
        QVariantList values;
        for (int i = 0; i < lines.size(); ++i) {
            const CVoucherLine& l = lines.at(i);
            values << h.HDO << h.T << h.TT << h.CER << l.MRY << l.KNO << h.OPP << i << l.F << l.MY;
        }
        bool ok = db->BeginTrans();
        ok = ok
             && db->Execute(QStringLiteral("Insert Into CWDIR1(HDO,T,TT,CER,OPP,OPN,OPC,PN,LY,MK,bz) "
                                           "Values(?,?,?,?,?,'','',0,'0','0','0')"),
                            QString(), {h.HDO, h.T, h.TT, h.CER, h.OPP})
             && db->Execute(insertLines, QString(), values);
        if (!ok || !db->CommitTrans()) {
            state.SkipWithError("insert failed");
            return;
        }
    }
}

void BM_OneDurableCommit(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    int n = 0;
    for (auto _ : state) {
        if (!db->BeginTrans() || !db->Execute(QStringLiteral("Insert Into BenchCommit(V) Values(") + QString::number(n++) + u')')
            || !db->CommitTrans()) {
            state.SkipWithError("commit failed");
            return;
        }
    }
}

void BM_DetailBookOfOneAccount(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    CLedgerBookContext ctx(db, 1);
    size_t shown = 0;
    for (auto _ : state) {
        CBookRequest request;
        request.periodGiven = true;
        request.year = QStringLiteral("2024");
        request.months[0] = QStringLiteral("01");
        request.months[1] = QStringLiteral("12");
        request.account.KNO = DetailAccount();
        request.account.F = 1;
        QList<CBookRow> rows;
        shown = size_t(ctx.BuildBookRows(request, rows));
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(shown);
}

void BM_DetailBookRawQuery(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    size_t read = 0;
    for (auto _ : state) {
        // The columns a book row is made of, as the book reads them.
        CKxRecordset rs(1, 3, 19, db);
        if (!rs.Open(QStringLiteral("Select F,MY,NU,WB,rtrim(T),rtrim(TT),rtrim(CER),rtrim(DZ),rtrim(DH),rtrim(MRY),"
                                    "rtrim(KNO),rtrim(K0),rtrim(K1),rtrim(K2),rtrim(K3),rtrim(K4),rtrim(OPNO),rtrim(MK),"
                                    "rtrim(LY),rtrim(bz),rtrim(HDO),rtrim(YE),rtrim(JC) From CWBOOK1 Where KNO=? "
                                    "And jc='0' And MK='4' And ye<>'0' And TT>=? And TT<=? Order By T,HDO,CER,RN"),
                     QString(), {DetailAccount(), QStringLiteral("202401"), QStringLiteral("202412")})) {
            state.SkipWithError("query failed");
            return;
        }
        QList<double> amounts;
        for (; !rs.IsEOF(); rs.MoveNext())
            amounts.append(rs.GetDouble(0));
        read = size_t(amounts.size());
        benchmark::DoNotOptimize(amounts);
    }
    state.counters["rows"] = double(read);
}

#define KX_BENCH_BOTH(fn)                                                                                  \
    BENCHMARK_CAPTURE(fn, sqlite, 0)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true); \
    BENCHMARK_CAPTURE(fn, postgres, 2)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

KX_BENCH_BOTH(BM_SaveVoucherOf10Lines)
KX_BENCH_BOTH(BM_BareInsertOf11Rows)
KX_BENCH_BOTH(BM_BareInsertOf11RowsInTwoStatements)
KX_BENCH_BOTH(BM_OneDurableCommit)
KX_BENCH_BOTH(BM_DetailBookOfOneAccount)
KX_BENCH_BOTH(BM_DetailBookRawQuery)

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    CKxTabState state;
    CKxTabState* previous = SetKxTabState(&state);
    state.SetRightsText(QStringLiteral("0112"));
    KxContext().SetOperator(QStringLiteral("101"), QString());
    KxContext().SetUnitCode(QString());
    g_env.m_nPY = 2024;
    g_env.m_nMM = 0;
    g_env.SetOperatorCode(QStringLiteral("101"));
    SetAppEnvironment(&g_env);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    KxContext().SetDatabase(nullptr);
    for (CKxDatabase* db : {g_file.get(), g_server.get()}) {
        if (db
            && (!RemoveLedgerBenchVouchers(*db, {kSavedWord, kBareWord})
                || !db->Execute(QStringLiteral("Drop Table BenchCommit"))))
            fprintf(stderr, "could not take the benchmark's vouchers out of the book: %s\n", qPrintable(db->LastError()));
    }
    g_server.reset();
    g_file.reset();
    SetKxTabState(previous);
    return 0;
}
