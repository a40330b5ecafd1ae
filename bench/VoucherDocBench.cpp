// The voucher window's document on SQLite (kind 0) and PostgreSQL (kind 2), in the ledger's
// benchmark book (bench/LedgerBookGenerator: KX_BENCH_ROWS lines, 1,000,000 by default):
//   - saving a new voucher of 4 and of 1,000 lines through the document (header, line and
//     category checks, directory row, lines and log entry in one transaction under the write
//     lock), beside a bare insert of the same rows in one transaction;
//   - opening a stored voucher in the document (directory row, lines, rows and detail lines)
//     and browsing between two chosen vouchers, beside the raw selects of the same rows, alone
//     and with one select of what the window shows of the lines' accounts.
// Each runs five times, the repetitions of all interleaved at random; compare the medians. The
// vouchers written here carry their own word ("单" saved, "草" bare) and are removed before and
// after the run.
//
// PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER (and KX_TEST_PGPASSWORD), as
// bench/run sets them; without them the PostgreSQL cases are skipped.

#include "AccountingPeriods.h"
#include "CwpzDoc.h"
#include "FormDefinition.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxTabArray.h"
#include "KxLogTask.h"
#include "KxRecordset.h"
#include "KxTabState.h"
#include "OperatingEnvironment.h"
#include "SystemTables.h"
#include "VoucherRows.h"

#include "BenchSupport.h"
#include "LedgerBookGenerator.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>

#include <memory>
#include <vector>

namespace {

using namespace KxBench;

const QString kDocWord = QStringLiteral("单");

// Nobody answers here: every message is kept (a refused save names its reason) and cancelled.
class CDocBenchPrompt final : public IKxPromptService
{
public:
    int MessageBox(const QString& text, const QString&, unsigned) override
    {
        last = text;
        return IDCANCEL;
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
    QString last;
};
CDocBenchPrompt g_docPrompt;
const QString kRawWord = QStringLiteral("草");

CLedgerBookSpec Spec()
{
    CLedgerBookSpec spec;
    spec.lines = Rows();
    return spec;
}

// What the document needs besides the generated book: the whole system table, the form and log
// tables, the periods and the categories; each step is skipped when done.
bool PrepareDocBook(CKxDatabase& db)
{
    CLedgerBookContext ctx(&db, 1);
    bool ok = true;
    // The generated book keeps only the year and the closed month; the save reads the whole table.
    if (db.TableExists(QStringLiteral("SysTab")) && !db.ColumnExists(QStringLiteral("SysTab"), QStringLiteral("NA"))
        && !db.DropTables(QStringLiteral("SysTab")))
        return false;
    if (!CSystemTables::CreateTables(&db) || !CreateFormTables(&db) || !CreateLogTables(&db)
        || !CAccountingPeriods(&db, 1).CreateTable() || !ctx.CreateVoucherTables() || !ctx.CreateTemplateTables()
        || !ctx.InitCarryOverFlags())
        return false;
    if (db.QueryInt(QStringLiteral("Select Count(*) From SysTab")) == 0
        && !db.Execute(QStringLiteral("Insert Into SysTab(NA,KJ,AN,PY,MM,JT,T1,T13) Values('','','',?,0,'','','')"),
                       QString(), QVariantList{Spec().year}))
        return false;
    // A table made by the system tables' creator holds a row without the year.
    if (!db.Execute(QStringLiteral("Update SysTab Set PY=?,MM=0"), QString(), QVariantList{Spec().year}))
        return false;
    for (const QString& word : {QStringLiteral("记"), QStringLiteral("收"), QStringLiteral("付"), kDocWord}) {
        int count = 0;
        db.QueryStringAndCount(QStringLiteral("rtrim(NA) From CERCLS Where CNO=?"), QString(), {word}, &count, 255, &ok);
        if (!ok || (count == 0 && !db.Execute(QStringLiteral("Insert Into CERCLS(CNO,NA) Values(?,?)"), QString(), {word, word})))
            return false;
    }
    return RemoveLedgerBenchVouchers(db, {kDocWord, kRawWord});
}

std::unique_ptr<CKxDatabase> g_docFile;
std::unique_ptr<CKxDatabase> g_docServer;
COperatingEnvironment g_docEnv;
// Two stored vouchers of the book per kind, as directory keys "TT_CER_unit".
QStringList g_keys[3];

CKxDatabase* DocBookOn(int kind)
{
    static bool tried[3] = {false, false, false};
    std::unique_ptr<CKxDatabase>& book = kind == 0 ? g_docFile : g_docServer;
    if (!tried[kind]) {
        tried[kind] = true;
        book = std::make_unique<CKxDatabase>(kind);
        QString message;
        if (!OpenLedgerBenchBook(*book, kind, Spec(), &message) || !PrepareDocBook(*book)) {
            fprintf(stderr, "benchmark book of kind %d: %s %s\n", kind, qPrintable(message), qPrintable(book->LastError()));
            book.reset();
            return nullptr;
        }
        // The document takes a key's unit from the application's list of units.
        KxTabState().Units().RemoveAll();
        CKxDw().SelectRecords(book.get(), 0, QString(), QString(), &KxTabState().Units());
        QStringList lists[3];
        book->QueryStringColumns(QStringLiteral("Select rtrim(TT),rtrim(CER),rtrim(HDO) From CWDIR1 Where TT=? "
                                                "And CER Like ? And OPN='' Order By CER"),
                                 QString(), {QStringLiteral("%1").arg(Spec().year) + QStringLiteral("06"), QStringLiteral("记%")},
                                 lists, 3);
        for (int i = 0; i < lists[0].size() && g_keys[kind].size() < 2; ++i)
            g_keys[kind] << lists[0][i] + u'_' + lists[1][i] + u'_' + lists[2][i];
    }
    return book.get();
}

#define KX_DOC_BENCH_DB(kind)                                               \
    CKxDatabase* db = DocBookOn(kind);                                      \
    if (!db) {                                                              \
        state.SkipWithError("no database of this kind");                    \
        return;                                                             \
    }                                                                       \
    KxContext().SetDatabase(db);                                            \
    g_docEnv.AttachDatabase(db);

// `n` lines, half debit half credit, over leaves without auxiliary items.
QList<CVoucherLine> BenchLines(int n)
{
    QList<CVoucherLine> lines;
    for (int i = 0; i < n; ++i) {
        CVoucherLine l;
        l.KNO = LedgerBenchAccount(400 + i % 200);
        l.F = i < n / 2 ? 1 : -1;
        l.MY = 100;
        l.MRY = QStringLiteral("收到货款");
        lines.append(l);
    }
    return lines;
}

int g_docNumber[3] = {0, 0, 0};

void NextDocHeader(CVoucherHeader& h, int kind, const QString& word)
{
    const int n = g_docNumber[kind]++;
    h.TT = QStringLiteral("%1").arg(Spec().year) + QStringLiteral("%1").arg(12 - (n / 9999) % 12, 2, 10, QLatin1Char('0'));
    h.T = h.TT + QStringLiteral("28");
    h.HDO.clear();
    h.OPP = QStringLiteral("101");
    h.SetNumber(word, QString::number(1 + n % 9999));
}

std::unique_ptr<CCwpzDoc> OpenDoc(CKxDatabase* db, const QStringList& keys)
{
    auto doc = std::make_unique<CCwpzDoc>();
    doc->m_nTemplate = 101;
    doc->m_nModule = 1;
    doc->m_nOpenMode = keys.isEmpty() ? 0 : 1;
    doc->ResetDocument();
    doc->m_pDb = db;
    if (keys.isEmpty()) {
        if (!doc->CanOpen(0))
            return nullptr;
    } else if (!doc->OpenWithParameters(keys)) {
        return nullptr;
    }
    doc->LoadFormat();
    if (keys.isEmpty())
        doc->PrepareNew();
    else
        doc->LoadData();
    doc->Rebuild();
    return doc;
}

void BM_DocSaveNewVoucher(benchmark::State& state, int kind)
{
    KX_DOC_BENCH_DB(kind)
    const QList<CVoucherLine> lines = BenchLines(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CCwpzDoc> doc = OpenDoc(db, {});
        if (!doc) {
            state.SkipWithError("the document did not open");
            return;
        }
        NextDocHeader(doc->m_header, kind, kDocWord);
        doc->m_header.OPC.clear();
        int toNotes = 1;
        doc->ForEachNote(&toNotes);
        doc->m_rows.clear();
        doc->m_rowFlags.clear();
        for (int i = 0; i < lines.size(); ++i) {
            doc->AppendEmptyRow();
            QStringList& row = doc->m_rows[i];
            row[doc->Column(CCwDoc::COL_SUMMARY)] = lines[i].MRY;
            row[doc->Column(CCwDoc::COL_CODE)] = lines[i].KNO;
            row[doc->Column(lines[i].F > 0 ? CCwpzDoc::COL_DEBIT : CCwpzDoc::COL_CREDIT)] = QStringLiteral("100");
        }
        state.ResumeTiming();
        if (!doc->SaveDocument(0)) {
            state.SkipWithError(("the save was refused: " + g_docPrompt.last.toStdString()).c_str());
            return;
        }
    }
}

void BM_RawInsertOfTheSameRows(benchmark::State& state, int kind)
{
    KX_DOC_BENCH_DB(kind)
    const QList<CVoucherLine> lines = BenchLines(int(state.range(0)));
    for (auto _ : state) {
        CVoucherHeader h;
        NextDocHeader(h, kind, kRawWord);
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

void BM_DocOpenStoredVoucher(benchmark::State& state, int kind)
{
    KX_DOC_BENCH_DB(kind)
    if (g_keys[kind].isEmpty()) {
        state.SkipWithError("no stored voucher");
        return;
    }
    size_t rows = 0;
    for (auto _ : state) {
        std::unique_ptr<CCwpzDoc> doc = OpenDoc(db, {g_keys[kind].first()});
        if (!doc) {
            state.SkipWithError("the document did not open");
            return;
        }
        rows = size_t(doc->m_rows.size());
    }
    state.counters["rows"] = double(rows);
}

void BM_DocBrowseBetweenTwoVouchers(benchmark::State& state, int kind)
{
    KX_DOC_BENCH_DB(kind)
    if (g_keys[kind].size() < 2) {
        state.SkipWithError("no two stored vouchers");
        return;
    }
    std::unique_ptr<CCwpzDoc> doc = OpenDoc(db, {g_keys[kind].first()});
    if (!doc) {
        state.SkipWithError("the document did not open");
        return;
    }
    // As the directory hands over two chosen vouchers.
    doc->m_strKeys = g_keys[kind].join(u';');
    doc->m_bSeveralKeys = 1;
    for (auto _ : state) {
        if (!doc->BrowseVoucher(1)) {
            state.SkipWithError("no step");
            return;
        }
    }
}

// The raw selects of one voucher: its directory row and lines and, with `accounts`, what the
// window shows of their accounts (name, properties, auxiliary groups, whether it has
// sub-accounts) in one statement over the chart; with `form`, first the number that tells
// whether the window's stored form changed since it was read (a window whose form other
// users may edit cannot open without asking).
void RawSelectOfOneVoucher(benchmark::State& state, int kind, bool accounts, bool form = false)
{
    KX_DOC_BENCH_DB(kind)
    if (g_keys[kind].isEmpty()) {
        state.SkipWithError("no stored voucher");
        return;
    }
    const QStringList key = g_keys[kind].first().split(u'_');
    const QVariantList keyValues{key.value(0), key.value(1), key.value(2)};
    size_t read = 0;
    size_t named = 0;
    for (auto _ : state) {
        if (form) {
            CKxRecordset stamp(1, 0, 0, db);
            if (!stamp.Open(QStringLiteral("Select nStamp From KxFormStamp")) || stamp.IsEOF()) {
                state.SkipWithError("no form stamp");
                return;
            }
            benchmark::DoNotOptimize(stamp.GetInt(0));
        }
        CKxRecordset dir(1, 3, 19, db);
        if (!dir.Open(QStringLiteral("Select rtrim(HDO),rtrim(T),rtrim(TT),rtrim(CER),rtrim(OPP),rtrim(OPN),rtrim(OPC),PN,"
                                     "rtrim(MK),rtrim(LY),rtrim(bz) From CWDIR1 Where TT=? And CER=? And HDO=?"),
                      QString(), keyValues)) {
            state.SkipWithError("query failed");
            return;
        }
        CKxRecordset rs(1, 3, 19, db);
        if (!rs.Open(QStringLiteral("Select F,MY,NU,WB,rtrim(T),rtrim(TT),rtrim(CER),rtrim(DZ),rtrim(DH),rtrim(MRY),"
                                    "rtrim(KNO),rtrim(K0),rtrim(K1),rtrim(K2),rtrim(K3),rtrim(K4),rtrim(OPNO),rtrim(MK),"
                                    "rtrim(LY),rtrim(bz),rtrim(HDO) From CWBOOK1 Where TT=? And CER=? And HDO=? "
                                    "And jc='0' Order By RN"),
                     QString(), keyValues)) {
            state.SkipWithError("query failed");
            return;
        }
        QList<double> amounts;
        QStringList codes;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            amounts.append(rs.GetDouble(1));
            if (!codes.contains(rs.GetString(6)))
                codes.append(rs.GetString(6));
        }
        read = size_t(amounts.size());
        benchmark::DoNotOptimize(amounts);
        if (!accounts || codes.isEmpty())
            continue;
        // Each code with its own bound range for its sub-accounts, which the code index serves.
        QString sql = QStringLiteral("Select Case");
        QVariantList values;
        QStringList marks;
        for (const QString& code : std::as_const(codes)) {
            sql += QStringLiteral(" When KNO=? Then (Case When Exists(Select 1 From CWPRG10 Where KNO>? And KNO<?) "
                                  "Then 1 Else 0 End)");
            values << code << code << code + QStringLiteral("\U0010FFFF");
            marks << QStringLiteral("?");
        }
        sql += QStringLiteral(" Else 0 End,rtrim(KNO),rtrim(NA),rtrim(LB),rtrim(CK) From CWPRG10 Where KNO In (")
               + marks.join(u',') + u')';
        for (const QString& code : std::as_const(codes))
            values << code;
        CKxRecordset chart(1, 0, 4, db);
        if (!chart.Open(sql, QString(), values)) {
            state.SkipWithError("query failed");
            return;
        }
        QStringList names;
        for (; !chart.IsEOF(); chart.MoveNext())
            names.append(chart.GetString(1));
        named = size_t(names.size());
        benchmark::DoNotOptimize(names);
    }
    state.counters["rows"] = double(read);
    if (accounts)
        state.counters["accounts"] = double(named);
}

void BM_RawSelectOfOneVoucher(benchmark::State& state, int kind)
{
    RawSelectOfOneVoucher(state, kind, false);
}

void BM_RawSelectOfOneVoucherWithAccounts(benchmark::State& state, int kind)
{
    RawSelectOfOneVoucher(state, kind, true);
}

void BM_RawSelectOfOneVoucherWithAccountsAndFormStamp(benchmark::State& state, int kind)
{
    RawSelectOfOneVoucher(state, kind, true, true);
}

#define KX_DOC_BENCH_BOTH(fn)                                                                              \
    BENCHMARK_CAPTURE(fn, sqlite, 0)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true); \
    BENCHMARK_CAPTURE(fn, postgres, 2)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
#define KX_DOC_BENCH_LINES(fn)                                                                             \
    BENCHMARK_CAPTURE(fn, sqlite, 0)->Arg(4)->Arg(1000)->Unit(benchmark::kMillisecond)->Repetitions(5)        \
        ->ReportAggregatesOnly(true);                                                                      \
    BENCHMARK_CAPTURE(fn, postgres, 2)->Arg(4)->Arg(1000)->Unit(benchmark::kMillisecond)->Repetitions(5)      \
        ->ReportAggregatesOnly(true);

KX_DOC_BENCH_LINES(BM_DocSaveNewVoucher)
KX_DOC_BENCH_LINES(BM_RawInsertOfTheSameRows)
KX_DOC_BENCH_BOTH(BM_DocOpenStoredVoucher)
KX_DOC_BENCH_BOTH(BM_DocBrowseBetweenTwoVouchers)
KX_DOC_BENCH_BOTH(BM_RawSelectOfOneVoucher)
KX_DOC_BENCH_BOTH(BM_RawSelectOfOneVoucherWithAccounts)
KX_DOC_BENCH_BOTH(BM_RawSelectOfOneVoucherWithAccountsAndFormStamp)

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    CKxTabState state;
    CKxTabState* previous = SetKxTabState(&state);
    state.SetRightsText(QStringLiteral("0112"));
    KxContext().SetOperator(QStringLiteral("101"), QStringLiteral("管理员"));
    KxContext().SetUnitCode(QString());
    g_docEnv.m_nPY = Spec().year;
    g_docEnv.m_nMM = 0;
    g_docEnv.SetOperatorCode(QStringLiteral("101"));
    SetAppEnvironment(&g_docEnv);
    CCwpzDoc::SetUnitChooser([](CVrkDoc*) { return true; });
    IKxPromptService* previousPrompt = SetKxPromptService(&g_docPrompt);
    VoucherOpenParams() = QStringList();
    for (int i = 0; i < 20; ++i)
        VoucherOpenParams().append(QString());
    // The window's figures are reads of a few tenths of a millisecond, whose level moves from one
    // stretch of a run to the next on a shared machine by more than the gap between the window
    // and its baseline: the repetitions of all the benchmarks are interleaved at random, so that
    // a program and its baseline meet the same stretches. A flag given on the command line wins.
    static char interleaved[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    args.insert(args.begin() + 1, interleaved);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    KxContext().SetDatabase(nullptr);
    for (CKxDatabase* db : {g_docFile.get(), g_docServer.get()}) {
        if (db && !RemoveLedgerBenchVouchers(*db, {kDocWord, kRawWord}))
            fprintf(stderr, "could not take the benchmark's vouchers out of the book: %s\n", qPrintable(db->LastError()));
    }
    g_docServer.reset();
    g_docFile.reset();
    SetKxTabState(previous);
    SetKxPromptService(previousPrompt);
    return 0;
}
