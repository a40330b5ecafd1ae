// The account book windows on the ledger's benchmark book (LedgerBookGenerator.h:
// KX_BENCH_ROWS lines, 1,000,000 by default), SQLite (kind 0) and PostgreSQL (kind 2), each
// beside the raw SQL that reads the same lines or sums:
//   - the detail book of one account holding about 50,000 lines over the twelve months (added
//     to the book for the run as account 1099 and taken out again afterwards): the document's
//     BuildBook and LoadData in detail and in summary mode, beside one query of the same lines;
//   - the balance-and-turnover table of the whole chart with its auxiliary rows (LoadData),
//     beside the same grouped query of the period sums that the table runs, every value read.
// Each runs five times; compare the medians.
//
// KX_BENCH_DUMP=<folder> writes, before the runs, the engine's rows and the window's cells of
// the detail book (detail and summary mode) and of the balance-and-turnover table of each
// kind into text files there (amounts to 17 digits), so that two builds can be compared.
//
// PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER (and KX_TEST_PGPASSWORD), as
// bench/run sets them; without them the PostgreSQL cases are skipped.

#include "AccountingPeriods.h"
#include "CwBookDoc.h"
#include "CwPrj.h"
#include "CwYeDoc.h"
#include "FormDefinition.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxRecordset.h"
#include "KxSqlText.h"
#include "KxTabState.h"
#include "LedgerSums.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"

#include "BenchSupport.h"
#include "LedgerBookGenerator.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTextStream>
#include <cstdio>

#include <memory>

namespace {

using namespace KxBench;

// The heavy account of this run and the word of its vouchers (none of the generated book's).
const QString kHeavyAccount = QStringLiteral("1099");
const QString kHeavyWord = QStringLiteral("簿");

CLedgerBookSpec Spec()
{
    CLedgerBookSpec spec;
    spec.lines = Rows();
    return spec;
}

bool RemoveHeavyAccount(CKxDatabase& db)
{
    return db.Execute(QStringLiteral("Delete From CWBOOK1 Where KNO=?"), QString(), {kHeavyAccount})
           && db.Execute(QStringLiteral("Delete From CWPRG10 Where KNO=?"), QString(), {kHeavyAccount});
}

// The heavy account: a copy of the first line of every voucher whose number ends in 7 (about a
// twentieth of the book's lines, spread over its months), under its own account and word.
bool PrepareBook(CKxDatabase& db)
{
    CLedgerBookContext ctx(&db, 1);
    bool ok = true;
    if (!db.TableExists(QStringLiteral("KxFormList"), &ok) && !CreateFormTables(&db))
        return false;
    if (!ok || !CAccountingPeriods(&db, 1).CreateTable() || !RemoveHeavyAccount(db) || !db.BeginTrans())
        return false;
    CCwPrj heavy(1);
    heavy.CodeValue() = kHeavyAccount;
    heavy.NameValue() = QStringLiteral("账簿压力户");
    heavy.Direction() = 1;
    ok = heavy.InsertRecord(&db, 1)
         && db.Execute(QStringLiteral("Insert Into CWBOOK1(HDO,T,TT,CER,DZ,DH,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,LY,bz,jc,ye,"
                                      "RN,F,MY,NU,WB) Select HDO,T,TT,")
                           + KxSqlLiteral(kHeavyWord, &db)
                           + QStringLiteral("||substr(rtrim(CER),2),DZ,DH,MRY,") + KxSqlLiteral(kHeavyAccount, &db)
                           + QStringLiteral(",'','','','','',OPNO,MK,LY,bz,jc,ye,RN,F,MY,0,0 From CWBOOK1 "
                                            "Where ye<>'0' And RN=0 And rtrim(CER) Like '%7'"));
    if (ok && db.QueryIntAndCount(QStringLiteral("Count(*) From CWBOOK1 Where KNO=")
                                  + KxSqlLiteral(kHeavyAccount, &db)) == 0) {
        fprintf(stderr, "the heavy account received no lines\n");
        ok = false;
    }
    if (!ok) {
        db.Rollback();
        return false;
    }
    return db.CommitTrans();
}

std::unique_ptr<CKxDatabase> g_books[3];
COperatingEnvironment g_env;

CKxDatabase* BookOn(int kind)
{
    static bool tried[3] = {false, false, false};
    std::unique_ptr<CKxDatabase>& book = g_books[kind];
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

#define KX_BENCH_BOOK(kind)                                                 \
    CKxDatabase* db = BookOn(kind);                                         \
    if (!db) {                                                              \
        state.SkipWithError("no benchmark book of this kind");              \
        return;                                                             \
    }                                                                       \
    KxContext().SetDatabase(db);                                            \
    g_env.AttachDatabase(db);

// The detail book of the heavy account over the year as the window opens it.
void SetUpDetailBook(CCwBookDoc& doc, CKxDatabase* db, int outputMode)
{
    doc.m_pDb = db;
    doc.m_nModule = 1;
    doc.m_entry.nForm = 104;
    doc.LoadOpenParams();
    CVoucherLine page;
    page.KNO = kHeavyAccount;
    doc.m_pages = {page};
    doc.m_chosen = page;
    doc.m_bPeriodGiven = 1;
    doc.m_strYear = QStringLiteral("2024");
    doc.m_strMonths[0] = QStringLiteral("01");
    doc.m_strMonths[1] = QStringLiteral("12");
    doc.m_nStyleChosen = 0;
    doc.OutputMode = outputMode;
}

void BM_DetailBook(benchmark::State& state, int kind, int outputMode)
{
    KX_BENCH_BOOK(kind)
    size_t rows = 0;
    for (auto _ : state) {
        CCwBookDoc doc;
        SetUpDetailBook(doc, db, outputMode);
        doc.BuildBook();
        doc.LoadFormat();
        doc.LoadData();
        rows = size_t(doc.m_rows.size());
        benchmark::DoNotOptimize(doc.m_rows);
    }
    state.counters["rows"] = double(rows);
}

void BM_DetailBookRaw(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    size_t read = 0;
    for (auto _ : state) {
        CKxRecordset rs(1, 3, 12, db);
        if (!rs.Open(QStringLiteral("Select F,MY,NU,WB,rtrim(T),rtrim(TT),rtrim(CER),rtrim(MRY),rtrim(KNO),rtrim(OPNO),"
                                    "rtrim(HDO),rtrim(DH),rtrim(bz) From CWBOOK1 Where KNO=? And jc='0' And MK='4' "
                                    "And ye<>'0' And TT>=? And TT<=? Order By T,HDO,CER,RN"),
                     QString(), {kHeavyAccount, QStringLiteral("202401"), QStringLiteral("202412")})) {
            state.SkipWithError("query failed");
            return;
        }
        QStringList texts;
        for (; !rs.IsEOF(); rs.MoveNext())
            texts.append(rs.GetString(3));
        read = size_t(texts.size());
        benchmark::DoNotOptimize(texts);
    }
    state.counters["rows"] = double(read);
}

// The summary records read the month sums: beside them, the grouped query of the same lines.
void BM_SummaryBookRaw(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    size_t read = 0;
    for (auto _ : state) {
        CKxRecordset rs(0, 2, 1, db);
        if (!rs.Open(QStringLiteral("Select sum(case when F>0 then MY else 0 end),sum(case when F<0 then MY else 0 end),"
                                    "rtrim(TT) From CWBOOK1 Where KNO=? And jc='0' And MK='4' And ye<>'0' "
                                    "And TT>=? And TT<=? Group By TT Order By TT"),
                     QString(), {kHeavyAccount, QStringLiteral("202401"), QStringLiteral("202412")})) {
            state.SkipWithError("query failed");
            return;
        }
        size_t n = 0;
        for (; !rs.IsEOF(); rs.MoveNext())
            ++n;
        read = n;
    }
    state.counters["rows"] = double(read);
}

// The balance-and-turnover table of the whole chart with its auxiliary rows.
void SetUpBalanceTable(CCwYeDoc& doc, CKxDatabase* db)
{
    doc.m_pDb = db;
    doc.m_nModule = 1;
    doc.m_entry.nForm = 107;
    doc.LoadOpenParams();
    doc.m_strYear = QStringLiteral("2024");
    doc.m_strMonths[0] = QStringLiteral("01");
    doc.m_strMonths[1] = QStringLiteral("12");
    doc.m_bAllSubAccounts = 1;
    doc.m_bIncludeAux = 1;
    doc.m_bHasAux = 1;
}

void BM_BalanceTurnoverTable(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    size_t rows = 0;
    for (auto _ : state) {
        CCwYeDoc doc;
        SetUpBalanceTable(doc, db);
        doc.LoadFormat();
        doc.LoadData();
        rows = size_t(doc.m_rows.size());
        benchmark::DoNotOptimize(doc.m_rows);
    }
    state.counters["rows"] = double(rows);
}

// The grouping the table asks of the period sums, every value read out.
void BM_BalanceTurnoverRaw(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    size_t read = 0;
    const QString start = QStringLiteral("TT>='202401' And ye<>'0'");
    QString select = QStringLiteral("Select ");
    for (const char* side : {"D", "C"}) {
        for (const char* v : {"NU", "WB", "MY"}) {
            select += QStringLiteral("sum(case when ") + start + QStringLiteral(" then ") + QLatin1String(side)
                      + QLatin1String(v) + QStringLiteral(" else 0 end),");
            if (QLatin1String(v) != QLatin1String("MY"))
                select += QStringLiteral("0,");
        }
    }
    select += QStringLiteral("sum(DNU-CNU),0,sum(DWB-CWB),0,sum(DMY-CMY),rtrim(KNO),rtrim(K0),rtrim(K1),rtrim(K2),"
                             "rtrim(K3),rtrim(K4) From ")
              + GetBookSumTable(1)
              + QStringLiteral(" Where jc='0' And MK='4' And TT<='202412' Group by KNO,K0,K1,K2,K3,K4");
    for (auto _ : state) {
        CKxRecordset rs(0, 15, 6, db);
        if (!rs.Open(select)) {
            state.SkipWithError("query failed");
            return;
        }
        size_t n = 0;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            double values[15];
            for (int c = 0; c < 15; ++c)
                values[c] = rs.GetDouble(c);
            QString keys[6];
            for (int c = 0; c < 6; ++c)
                keys[c] = rs.GetString(c);
            benchmark::DoNotOptimize(values);
            benchmark::DoNotOptimize(keys);
            ++n;
        }
        read = n;
    }
    state.counters["rows"] = double(read);
}

// ----- Dump of the results ----------------------------------------------------------------------

QString DumpNumber(double v)
{
    return QString::number(v, 'g', 17);
}

void DumpCells(QTextStream& out, const QList<QStringList>& rows)
{
    for (const QStringList& cells : rows)
        out << "cells\t" << cells.join(u'\t') << '\n';
}

bool DumpResults(const QString& folder, int kind, CKxDatabase* db)
{
    KxContext().SetDatabase(db);
    g_env.AttachDatabase(db);
    for (int outputMode : {1, 2}) {
        QFile file(folder + QStringLiteral("/book-%1-%2.txt").arg(kind).arg(outputMode));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        QTextStream out(&file);
        CCwBookDoc doc;
        SetUpDetailBook(doc, db, outputMode);
        doc.BuildBook();
        for (const CBookRow& row : doc.m_bookRows) {
            out << "row\t" << row.nKind << '\t' << row.nFlag << '\t' << row.nTag << '\t' << row.strDate << '\t'
                << row.strPeriod << '\t' << row.strVoucherNo << '\t' << row.strDocument << '\t' << row.strSummary
                << '\t' << row.strOperator << '\t' << row.strExtra;
            for (const QString& a : row.strAux)
                out << '\t' << a;
            for (double v : row.amounts)
                out << '\t' << DumpNumber(v);
            out << '\n';
        }
        doc.LoadFormat();
        doc.LoadData();
        DumpCells(out, doc.m_rows);
    }
    QFile file(folder + QStringLiteral("/balance-%1.txt").arg(kind));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    CCwYeDoc doc;
    SetUpBalanceTable(doc, db);
    // The engine's rows as the window asks for them, then the window's cells.
    {
        CLedgerBookContext context(db, 1);
        QList<CBalanceSumRow> rows;
        const QString months[2] = {doc.m_strMonths[0], doc.m_strMonths[1]};
        const QString days[2] = {doc.m_strDays[0], doc.m_strDays[1]};
        const int auxRows = doc.m_bAllSubAccounts && doc.m_bHasAux && doc.m_bIncludeAux ? 1 : 0;
        context.SumBalanceAndTurnover(doc.m_bBalance, doc.m_nStyle, doc.m_bAllSubAccounts, auxRows,
                                      doc.m_bIncludeUnreviewed, doc.m_nCarryFlag, doc.m_strYear, months, days,
                                      doc.m_representative.CodeValue(), doc.m_account.CodeValue(), doc.m_strAux, rows);
        for (const CBalanceSumRow& row : rows) {
            out << "row\t" << row.key.KNO << '\t' << row.key.F;
            for (const QString& k : row.key.K)
                out << '\t' << k;
            out << '\t' << row.name << '\t' << row.auxSlot;
            for (const auto& group : row.values) {
                for (double v : group)
                    out << '\t' << DumpNumber(v);
            }
            out << '\n';
        }
    }
    doc.LoadFormat();
    doc.LoadData();
    DumpCells(out, doc.m_rows);
    return true;
}

#define KX_BENCH_BOTH(fn, ...)                                                                                       \
    BENCHMARK_CAPTURE(fn, sqlite, 0 __VA_OPT__(,) __VA_ARGS__)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true); \
    BENCHMARK_CAPTURE(fn, postgres, 2 __VA_OPT__(,) __VA_ARGS__)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

KX_BENCH_BOTH(BM_DetailBook, 1)
KX_BENCH_BOTH(BM_DetailBookRaw)
KX_BENCH_BOTH(BM_DetailBook, 2)
KX_BENCH_BOTH(BM_SummaryBookRaw)
KX_BENCH_BOTH(BM_BalanceTurnoverTable)
KX_BENCH_BOTH(BM_BalanceTurnoverRaw)

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    CKxTabState state;
    CKxTabState* previous = SetKxTabState(&state);
    state.SetRightsText(QStringLiteral("0110"));
    KxContext().SetOperator(QStringLiteral("101"), QString());
    KxContext().SetUnitCode(QString());
    g_env.m_nPY = 2024;
    g_env.m_nMM = 0;
    g_env.SetOperatorCode(QStringLiteral("101"));
    SetAppEnvironment(&g_env);
    InstallLedgerSums();
    benchmark::Initialize(&argc, argv);
    const QString dump = qEnvironmentVariable("KX_BENCH_DUMP");
    if (!dump.isEmpty()) {
        for (int kind : {0, 2}) {
            if (kind == 2 && !HavePg())
                continue;
            CKxDatabase* db = BookOn(kind);
            if (!db || !DumpResults(dump, kind, db))
                fprintf(stderr, "could not write the results of kind %d into %s\n", kind, qPrintable(dump));
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    KxContext().SetDatabase(nullptr);
    for (auto& book : g_books) {
        if (book && !RemoveHeavyAccount(*book))
            fprintf(stderr, "could not take the heavy account out of the book: %s\n", qPrintable(book->LastError()));
        book.reset();
    }
    SetKxTabState(previous);
    return 0;
}
