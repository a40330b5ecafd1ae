// Voucher lines and book rows on SQLite (kind 0, the layer's durable settings) and PostgreSQL
// (kind 2), in a book of KX_BENCH_ROWS (1,000,000) lines over 12 months, 2,000 leaf accounts
// and 4 units, 5% of them unreviewed:
//   - saving one voucher of 10 lines (directory row and lines, one transaction), beside a bare
//     insert of the same eleven rows in one transaction and beside one durable commit alone;
//   - the detail book of one account over the year (about 500 lines), beside the raw SQL query
//     of the same rows and columns.
// Each runs five times; compare the medians.
//
// PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER (and KX_TEST_PGPASSWORD), as
// bench/run sets them; without them the PostgreSQL cases are skipped.

#include "AccountingPeriods.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxRecordset.h"
#include "KxTabState.h"
#include "OperatingEnvironment.h"
#include "SysCsParam.h"
#include "VoucherRows.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>

#include <memory>

namespace {

using namespace KxBench;

const QString kAccount = QStringLiteral("100123");

// The book's lines written by the engine itself in one statement: voucher v = x / 10 with ten
// lines, its month, day, unit and number from v, the account spread over 2,000 codes.
QString FillSql(bool server, int rows)
{
    const QString columns = QStringLiteral("HDO,T,TT,CER,DZ,DH,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,LY,bz,jc,ye,RN,F,MY,NU,WB");
    if (!server) {
        return QStringLiteral("INSERT INTO CWBOOK1(") + columns
               + QStringLiteral(") WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x+1 FROM c WHERE x<%1) "
                                "SELECT '0'||(1+(x/10)%4),'2024'||printf('%02d',1+(x/10)%12)||printf('%02d',1+(x/10)%28),"
                                "'2024'||printf('%02d',1+(x/10)%12),'记'||printf('%04d',1+(x/10/48)%9999),'3','',"
                                "'摘要'||(x%97),printf('%06d',100000+(x*7919)%2000),'','','','','','101',"
                                "CASE WHEN x%20=0 THEN '0' ELSE '4' END,'0','0','0','1',x%10,"
                                "CASE WHEN x%2=0 THEN 1 ELSE -1 END,1+x%1000,0,0 FROM c")
                   .arg(rows - 1);
    }
    return QStringLiteral("INSERT INTO cwbook1(") + columns.toLower()
           + QStringLiteral(") SELECT '0'||(1+(x/10)%4),'2024'||lpad((1+(x/10)%12)::text,2,'0')||lpad((1+(x/10)%28)::text,2,'0'),"
                            "'2024'||lpad((1+(x/10)%12)::text,2,'0'),'记'||lpad((1+(x/10/48)%9999)::text,4,'0'),'3','',"
                            "'摘要'||(x%97),lpad((100000+(x::bigint*7919)%2000)::text,6,'0'),'','','','','','101',"
                            "CASE WHEN x%20=0 THEN '0' ELSE '4' END,'0','0','0','1',x%10,"
                            "CASE WHEN x%2=0 THEN 1 ELSE -1 END,1+x%1000,0,0 FROM generate_series(0,%1) x")
        .arg(rows - 1);
}

bool Fill(CKxDatabase& db)
{
    CLedgerBookContext ctx(&db, 1);
    if (!CSysCsParam::EnsureTables(&db) || !CAccountingPeriods(&db, 1).CreateTable() || !ctx.CreateVoucherTables()
        || !ctx.CreateTemplateTables() || !ctx.InitCarryOverFlags())
        return false;
    if (!db.Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)"))
        || !db.Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2024,0)"))
        || !db.Execute(QStringLiteral("Insert Into CERCLS(CNO,NA) Values(?,?)"), QString(),
                       {QStringLiteral("记"), QStringLiteral("记账")})
        || !db.Execute(QStringLiteral("Insert Into CERCLS(CNO,NA) Values(?,?)"), QString(),
                       {QStringLiteral("付"), QStringLiteral("付款")})
        || !db.Execute(QStringLiteral("Create Table BenchCommit(V Long)")))
        return false;
    if (!db.BeginTrans() || !db.ExecuteNative(FillSql(db.IsServer(), Rows())))
        return false;
    // Year-begin balances of every account.
    const QString begin = db.IsServer()
                              ? QStringLiteral("INSERT INTO cwbook1(hdo,t,tt,cer,dz,dh,mry,kno,k0,k1,k2,k3,k4,opno,mk,ly,bz,jc,ye,rn,f,my,nu,wb) "
                                               "SELECT '01','20240101','202401','','3','','    年初余额',lpad((100000+a)::text,6,'0'),"
                                               "'','','','','','101','4','0','0','0','0',0,1,1000,0,0 FROM generate_series(0,1999) a")
                              : QStringLiteral("INSERT INTO CWBOOK1(HDO,T,TT,CER,DZ,DH,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,LY,bz,jc,ye,RN,F,MY,NU,WB) "
                                               "WITH RECURSIVE c(a) AS (SELECT 0 UNION ALL SELECT a+1 FROM c WHERE a<1999) "
                                               "SELECT '01','20240101','202401','','3','','    年初余额',printf('%06d',100000+a),"
                                               "'','','','','','101','4','0','0','0','0',0,1,1000,0,0 FROM c");
    if (!db.ExecuteNative(begin) || !db.CommitTrans())
        return false;
    return db.ExecuteNative(db.IsServer() ? QStringLiteral("ANALYZE") : QStringLiteral("ANALYZE"));
}

std::unique_ptr<CKxDatabase> g_file;
std::unique_ptr<CKxDatabase> g_server;
COperatingEnvironment g_env;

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
        const QString name = QStringLiteral("kxbench_voucherrows");
        if ((g_server->DatabaseExists(name, PgInfo()) && !g_server->DropDatabase(name, PgInfo()))
            || !g_server->CreateDatabase(name, PgInfo()) || !Fill(*g_server)) {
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
    KxContext().SetDatabase(db);                                            \
    g_env.AttachDatabase(db);

QList<CVoucherLine> TenLines()
{
    QList<CVoucherLine> lines;
    for (int i = 0; i < 10; ++i) {
        CVoucherLine l;
        l.KNO = QStringLiteral("1001%1").arg(10 + i);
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
    h.SetNumber(QStringLiteral("付"), QString::number(1 + n % 9999));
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
        h.SetNumber(QStringLiteral("转"), h.GetSequenceText());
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
        request.account.KNO = kAccount;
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
                     QString(), {kAccount, QStringLiteral("202401"), QStringLiteral("202412")})) {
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
    g_server.reset();
    g_file.reset();
    SetKxTabState(previous);
    return 0;
}
