// The voucher engine on SQLite (kind 0) and PostgreSQL (kind 2):
//   - the next voucher number by the gap rule in a month of 20,000 vouchers (9,999 of them in
//     the category asked for), beside the raw max(CER) query of that category;
//   - the account of a document line looked up over 5,000 links of one kind, one lookup
//     beside the bare query over the code's prefixes;
//   - a run of KX_BENCH_ROWS document lines (1,000,000 by default) through one lookup run,
//     beside one bare select of the links and a hash lookup per line.
//
// PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER (and KX_TEST_PGPASSWORD), as
// bench/run sets them; without them the PostgreSQL cases are skipped.

#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"
#include "SysCsParam.h"
#include "ToZwLink.h"
#include "VoucherBook.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>

#include <memory>

namespace {

using namespace KxBench;

constexpr int kVouchers = 20000;
constexpr int kLinks = 5000;

bool Fill(CKxDatabase& db)
{
    CLedgerBookContext ctx(&db, 1);
    // The numbering reads the ledger's parameters from the file's parameter table.
    if (!CSysCsParam::EnsureTables(&db) || !ctx.CreateVoucherTables() || !CreateToZwTable(&db))
        return false;
    if (!db.BeginTrans())
        return false;
    for (const char* w : {"记", "收", "付"}) {
        if (!db.Execute(QStringLiteral("Insert Into CERCLS(CNO,NA) Values(?,?)"), QString(),
                        {QString::fromUtf8(w), QString::fromUtf8(w)}))
            return false;
    }
    const QString words[3] = {QStringLiteral("记"), QStringLiteral("收"), QStringLiteral("付")};
    for (int i = 0; i < kVouchers; ++i) {
        const int w = i < 9999 ? 0 : 1 + (i % 2);
        const int seq = w == 0 ? i + 1 : 1 + (i - 9999) / 2;
        ctx.m_header.Clear();
        ctx.m_header.TT = QStringLiteral("202403");
        ctx.m_header.T = QStringLiteral("20240305");
        ctx.m_header.SetNumber(words[w], QString::number(seq));
        if (!ctx.InsertHeader())
            return false;
    }
    for (int i = 0; i < kLinks; ++i) {
        CToZwLink link;
        link.KNO[0] = QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0'));
        link.ZNO = QStringLiteral("2151");
        if (!link.Insert(&db, 601))
            return false;
    }
    return db.CommitTrans();
}

std::unique_ptr<CKxDatabase> g_file;
std::unique_ptr<CKxDatabase> g_server;

CKxDatabase* BookOn(int kind)
{
    static bool tried[3] = {false, false, false};
    if (kind == 0) {
        if (!tried[0]) {
            tried[0] = true;
            g_file = std::make_unique<CKxDatabase>(0);
            const QString path = TempDirPath() + QStringLiteral("/2024.vuz");
            QFile::remove(path);
            if (!g_file->CreateDatabase(path) || !Fill(*g_file))
                g_file.reset();
        }
        return g_file.get();
    }
    if (!tried[2]) {
        tried[2] = true;
        if (!HavePg())
            return nullptr;
        g_server = std::make_unique<CKxDatabase>(2);
        const QString name = QStringLiteral("kxbench_voucher");
        if ((g_server->DatabaseExists(name, PgInfo()) && !g_server->DropDatabase(name, PgInfo()))
            || !g_server->CreateDatabase(name, PgInfo()) || !Fill(*g_server)
            || !g_server->Execute(QStringLiteral("Analyze CWDIR1")) || !g_server->Execute(QStringLiteral("Analyze ToZw"))) {
            g_server.reset();
            return nullptr;
        }
    }
    return g_server.get();
}

#define KX_BENCH_DB(kind)                                                   \
    CKxDatabase* db = BookOn(kind);                                         \
    if (!db) {                                                              \
        state.SkipWithError("no database of this kind");                    \
        return;                                                             \
    }                                                                       \
    KxContext().SetDatabase(db);

void BM_NextNumberGapRule(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    CLedgerBookContext ctx(db, 1);
    const QString unit;
    for (auto _ : state) {
        const QString n = ctx.GetNewVoucherNumber(false, QStringLiteral("记"), QStringLiteral("202403"), &unit);
        if (n != QStringLiteral("记10000") && n != QStringLiteral("记0000")) {
            // 9,999 numbers fill the four digits: the next sequence wraps to 0000.
            state.SkipWithError(n.toUtf8().constData());
            return;
        }
    }
}

void BM_NextNumberRawMax(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    for (auto _ : state) {
        const QString top = db->QueryStringAndCount(QStringLiteral("max(CER) From CWDIR1 Where TT=? And CER Like '记\a*\b'"),
                                                    QString(), {QStringLiteral("202403")});
        benchmark::DoNotOptimize(top);
    }
}

void BM_LookupAccount(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    CToZwLinkSet set;
    set.LB = 601;
    set.name = QStringLiteral("应付工资");
    set.elements[0].hasItems = true;
    int i = 0;
    for (auto _ : state) {
        const QString codes[4] = {QStringLiteral("%1").arg(1 + (i++ * 7919) % kLinks, 4, 10, QLatin1Char('0')) + QStringLiteral("01"),
                                  QString(), QString(), QString()};
        CVoucherLine line;
        QString message;
        if (set.LookupAccount(db, &message, &line, 2, QString(), codes) != 1) {
            state.SkipWithError(message.toUtf8().constData());
            return;
        }
    }
}

// The bare query a lookup needs: the first link of the kind stored for the code or one of its
// parents (the code's prefixes, an equality), one text column.
void BM_LookupRawQuery(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    int i = 0;
    for (auto _ : state) {
        const QString code = QStringLiteral("%1").arg(1 + (i++ * 7919) % kLinks, 4, 10, QLatin1Char('0')) + QStringLiteral("01");
        QVariantList prefixes;
        QString marks;
        for (int k = 0; k <= code.size(); ++k) {
            prefixes << code.left(k);
            marks += k ? QStringLiteral(",?") : QStringLiteral("?");
        }
        const QString account = db->QueryStringAndCount(
            QStringLiteral("min(ZNO) From ToZw Where LB=601 And KNO0 In (") + marks + u')', QString(), prefixes);
        if (account.isEmpty()) {
            state.SkipWithError("no link");
            return;
        }
    }
}

// A run over KX_BENCH_ROWS document lines (1,000,000 by default): the kind's links read once,
// then every line's account found among them.
void BM_LookupRun(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    const int lines = Rows();
    for (auto _ : state) {
        CToZwLinkSet set;
        set.LB = 601;
        set.name = QStringLiteral("应付工资");
        set.elements[0].hasItems = true;
        if (!set.BeginLookupRun(db, QString())) {
            state.SkipWithError("the links were not read");
            return;
        }
        QString message;
        for (int i = 0; i < lines; ++i) {
            const QString codes[4] = {QStringLiteral("%1").arg(1 + int((qint64(i) * 7919) % kLinks), 4, 10, QLatin1Char('0'))
                                          + QStringLiteral("01"),
                                      QString(), QString(), QString()};
            CVoucherLine line;
            if (set.LookupAccount(db, &message, &line, 2, QString(), codes) != 1) {
                state.SkipWithError(message.toUtf8().constData());
                return;
            }
        }
    }
    state.counters["lines"] = lines;
}

// The same run by hand: the links' codes and accounts in one select, then each line's code and
// its prefixes looked up in a hash.
void BM_LookupRunRaw(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    const int lines = Rows();
    for (auto _ : state) {
        QStringList columns[2];
        db->QueryStringColumns(QStringLiteral("Select rtrim(KNO0),rtrim(ZNO) From ToZw Where LB=601 And HDO=''"), QString(),
                               QVariantList(), columns, 2);
        QHash<QString, QString> accounts;
        for (int k = 0; k < columns[0].size(); ++k)
            accounts.insert(columns[0][k], columns[1][k]);
        for (int i = 0; i < lines; ++i) {
            const QString code = QStringLiteral("%1").arg(1 + int((qint64(i) * 7919) % kLinks), 4, 10, QLatin1Char('0')) + QStringLiteral("01");
            QString account;
            for (qsizetype k = 0; k <= code.size() && account.isEmpty(); ++k)
                account = accounts.value(code.left(k));
            if (account.isEmpty()) {
                state.SkipWithError("no link");
                return;
            }
            CVoucherLine line;
            line.KNO = account;
            benchmark::DoNotOptimize(line);
        }
    }
    state.counters["lines"] = lines;
}

BENCHMARK_CAPTURE(BM_NextNumberGapRule, sqlite, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NextNumberGapRule, postgres, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NextNumberRawMax, sqlite, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NextNumberRawMax, postgres, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LookupAccount, sqlite, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LookupAccount, postgres, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LookupRawQuery, sqlite, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LookupRawQuery, postgres, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LookupRun, sqlite, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LookupRunRaw, sqlite, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LookupRun, postgres, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LookupRunRaw, postgres, 2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    CKxTabState state;
    CKxTabState* previous = SetKxTabState(&state);
    KxContext().SetOperator(QStringLiteral("101"), QString());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    KxContext().SetDatabase(nullptr);
    g_server.reset();
    g_file.reset();
    SetKxTabState(previous);
    return 0;
}
