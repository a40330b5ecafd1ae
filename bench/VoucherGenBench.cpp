// The sub-ledger links on both engines, SQLite (kind 0) and PostgreSQL (kind 2), each beside the
// raw SQL that does the same writing or reading:
//   - one voucher generated through the generator dialog from 100,000 lines of a sub-ledger that
//     merge into 5,000 detail lines (one auxiliary account over 5,000 items) and one credit
//     line, beside the raw insert of the resulting directory row and lines in one transaction;
//   - the link list of the accounting-link window for an element of 50,000 records, all linked,
//     beside the raw selects of the records' codes and names and of the kind's links with their
//     accounts' names;
//   - the validation of a voucher of 4 or 12 items of a group of 100,000.
//
// The book is the benchmark book's shape (LedgerBookGenerator.h) with few lines, made in a file
// and a database of this program's own. PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT,
// KX_TEST_PGUSER, as bench/run sets them; without them those cases are skipped.

#include "AccountingPeriods.h"
#include "CwPrj.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDep.h"
#include "KxEdit.h"
#include "KxPrompt.h"
#include "KxRecordset.h"
#include "KxTabState.h"
#include "KxTransaction.h"
#include "OperatingEnvironment.h"
#include "ToZwLink.h"
#include "ToZwView.h"
#include "VoucherBook.h"
#include "VoucherGenDlg.h"

#include "BenchSupport.h"
#include "LedgerBookGenerator.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>

#include <memory>

namespace {

using namespace KxBench;

// The counts divide evenly on purpose. 100,000 lines over 5,000 items give each item 20 lines of
// amount 1, so a merged detail line carries 20, the value BM_GenerateRaw computes as kSourceLines
// / kDetails. That is an integer division: with counts that leave a remainder the raw lines would
// no longer add up to their credit line.
constexpr int kSourceLines = 100000;
constexpr int kDetails = 5000;
constexpr int kRecords = 50000;
// The SQL in BM_LinkListRaw repeats this number as the literal 901, so the two must change
// together.
constexpr int kKind = 901;
// Must name the same month as the date BM_Generate types into the dialog (2024, 03) and the
// literal in its final count; ClearPeriod deletes by it.
const QString kPeriod = QStringLiteral("202403");

// Nobody answers in a benchmark.
class QuietPrompt final : public IKxPromptService
{
public:
    // The text goes to stderr, so a refused step leaves its reason beside the benchmark's own
    // error, and the run goes on without waiting for a click.
    int MessageBox(const QString& text, const QString&, unsigned) override
    {
        fprintf(stderr, "message: %s\n", qPrintable(text));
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
};

// A side of 1 is a debit and -1 a credit. At most the first auxiliary item is filled; the other
// entries of K keep their defaults.
CVoucherLine BenchLine(const QString& account, int side, double amount, const QString& aux = QString())
{
    CVoucherLine l;
    l.KNO = account;
    l.K[0] = aux;
    l.MRY = QStringLiteral("生成");
    l.F = side;
    l.MY = amount;
    return l;
}

// 100,000 debit lines over 5,000 items of one auxiliary account and the credit that balances them.
QList<CVoucherLine> SourceLines()
{
    QList<CVoucherLine> lines;
    lines.reserve(kSourceLines + 1);
    for (int i = 0; i < kSourceLines; ++i)
        lines.append(BenchLine(LedgerBenchAccount(0), 1, 1, LedgerBenchAuxItem(i % kDetails)));
    lines.append(BenchLine(LedgerBenchAccount(300), -1, kSourceLines));
    return lines;
}

// Replaces only the two ends of the generation: BuildLines hands over prepared lines instead of
// collecting them, and AfterWrite keeps the reported line count for the check in BM_Generate. What
// lies between is the base dialog's own work, which is what gets timed.
class BenchGenDlg final : public CVoucherGenDlg
{
public:
    explicit BenchGenDlg(CKxDatabase* db) : CVoucherGenDlg(798, 1, db, 0, nullptr) {}
    QList<CVoucherLine> source;
    int written = 0;
    bool BuildLines() override
    {
        // Assigned, not moved: source has to be whole again for the next iteration.
        m_lines = source;
        return true;
    }
    bool AfterWrite(int lineCount) override
    {
        written = lineCount;
        return true;
    }
};

// Supplies the one link kind and its description from code, so no link set has to be configured in
// the book. The table parameter 6 has to match the one Prepare uses to create and fill the
// records.
class BenchLinkView final : public CToZwView
{
public:
    using CToZwView::CToZwView;
    void ListLinkKinds(int) override { m_kinds = {kKind}; }
    CToZwLinkSet GetLinkSet(int kind) const override
    {
        CToZwLinkSet set;
        set.LB = kind;
        set.name = QStringLiteral("材料");
        set.elements[0].name = QStringLiteral("部门");
        set.elements[0].hasItems = true;
        set.elements[0].itemClass = std::make_shared<CKxDep>();
        set.elements[0].tableParameter = 6;
        return set;
    }
};

// Indexed by engine kind, so slot 1 stays empty. main empties the slots itself, because globals
// would otherwise be destroyed only after the QApplication on its stack.
std::unique_ptr<CKxDatabase> g_books[3];

// Adds to the generated book what the cases need: voucher tables, the single voucher category 记
// that their numbers use, and the linked records. The records and links go in as one transaction,
// so a failure part way leaves none of them behind.
bool Prepare(CKxDatabase& db)
{
    CLedgerBookContext ctx(&db, 1);
    if (!ctx.CreateTemplateTables() || !ctx.InitCarryOverFlags() || !CAccountingPeriods(&db, 1).CreateTable()
        || !db.Execute(QStringLiteral("Delete From CERCLS"))
        || !db.Execute(QStringLiteral("Insert Into CERCLS(CNO,NA) Values(?,?)"), QString(),
                       {QStringLiteral("记"), QStringLiteral("记账凭证")})
        || !CreateToZwTable(&db) || !CKxDep().CreateTable(&db, 6))
        return false;
    CKxTransaction tx(&db);
    if (!tx.IsActive())
        return false;
    // Codes are padded to six digits, 000001 to 050000, so that text order is also number order.
    // The links cycle through accounts 500 to 599, which gives each of these 100 accounts 500
    // links.
    for (int i = 0; i < kRecords; ++i) {
        const QString code = QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0'));
        CKxDep dep;
        dep.CodeValue() = code;
        dep.NameValue() = QStringLiteral("部门") + code;
        CToZwLink link;
        link.KNO[0] = code;
        link.ZNO = LedgerBenchAccount(500 + i % 100);
        if (!dep.InsertRecord(&db, 6) || !link.Insert(&db, kKind))
            return false;
    }
    return tx.Commit();
}

// Builds the book of a kind on first use and returns null if that failed. The attempt is marked
// before the work starts, so a failed build is not repeated when the library calls a benchmark
// function again; later calls just find the empty slot.
CKxDatabase* BookOn(int kind)
{
    static bool tried[3] = {false, false, false};
    if (!tried[kind]) {
        tried[kind] = true;
        CLedgerBookSpec spec;
        spec.lines = 2000;
        auto db = std::make_unique<CKxDatabase>(kind);
        QString message;
        bool made = false;
        if (kind == 0) {
            const QString path = TempDirPath() + QStringLiteral("/vouchergen.vuz");
            // A file left by an earlier run would otherwise stand in the way of a fresh book.
            QFile::remove(path);
            made = db->CreateDatabase(path);
        } else if (HavePg()) {
            const QString name = QStringLiteral("kxbench_vouchergen");
            CKxConnectInfo info = PgInfo();
            // An existing database is dropped first; if that fails the kind is given up. Without
            // PostgreSQL settings this branch is not entered, made stays false, and the cases are
            // skipped.
            if (db->DatabaseExists(name, info) && !db->DropDatabase(name, info))
                return nullptr;
            made = db->CreateDatabase(name, info);
        }
        if (!made || !GenerateLedgerBook(*db, spec, &message) || !Prepare(*db)) {
            fprintf(stderr, "book of kind %d: %s %s\n", kind, qPrintable(message), qPrintable(db->LastError()));
            return nullptr;
        }
        g_books[kind] = std::move(db);
    }
    return g_books[kind].get();
}

// A macro because it declares db in the calling function and returns from it; it expects a
// variable named state there. The context's database is set each time, since the previous case may
// have run on the other engine.
#define KX_BENCH_BOOK(kind)                                                 \
    CKxDatabase* db = BookOn(kind);                                         \
    if (!db) {                                                              \
        state.SkipWithError("no book of this kind");                        \
        return;                                                             \
    }                                                                       \
    KxContext().SetDatabase(db);

// Removes every row of the period from the three tables, whoever wrote it, so each iteration
// writes into an empty month. The table names are fixed text joined into the statement because a
// table name cannot be a bound parameter.
bool ClearPeriod(CKxDatabase* db)
{
    for (const char* table : {"CWDIR1", "CWBOOK1", "CWBOOKC"}) {
        if (!db->Execute(QStringLiteral("Delete From ") + QLatin1String(table) + QStringLiteral(" Where TT=?"), QString(),
                         {kPeriod}))
            return false;
    }
    return true;
}

void BM_Generate(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    BenchGenDlg dlg(db);
    dlg.source = SourceLines();
    dlg.show();
    for (auto _ : state) {
        // Clearing the month and filling in the dialog are kept out of the measurement.
        // OnMaxNumber comes last, when the old rows are gone and the new date is set.
        state.PauseTiming();
        if (!ClearPeriod(db)) {
            state.SkipWithError("clear");
            return;
        }
        dlg.m_pYear->setText(QStringLiteral("2024"));
        dlg.m_pMonth->setText(QStringLiteral("03"));
        dlg.m_pDay->setText(QStringLiteral("10"));
        dlg.OnMaxNumber();
        state.ResumeTiming();
        // The expected count is 2, the number of different accounts in the source: its 100,001
        // lines name one debit and one credit account. It does not count auxiliary items.
        if (!dlg.Generate() || dlg.written != 2) {
            state.SkipWithError("generate");
            return;
        }
    }
    // Runs after the timed loop and counts what the last iteration left, since the month is
    // cleared at the start of an iteration, not at its end.
    state.counters["details"] = double(db->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where TT='202403'")));
}

// Writes the voucher row by row, with no merging or checking. The nine bound values of a line are,
// in order, date, period, number, row number, account, first auxiliary item, text, side and
// amount.
void BM_GenerateRaw(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    const QString lineSql = QStringLiteral("Insert Into CWBOOK1(T,HDO,TT,CER,RN,KNO,K0,K1,K2,K3,K4,MRY,ye,jc,bz,F,MY,NU,WB) "
                                           "Values(?,'',?,?,?,?,?,'','','','',?,'1','0','0',?,?,0,0)");
    for (auto _ : state) {
        state.PauseTiming();
        if (!ClearPeriod(db)) {
            state.SkipWithError("clear");
            return;
        }
        // Timing resumes before the transaction opens, so its start and its commit are both
        // measured.
        state.ResumeTiming();
        CKxTransaction tx(db);
        bool ok = tx.IsActive()
                  && db->Execute(QStringLiteral("Insert Into CWDIR1(T,HDO,TT,CER,OPP,OPN,OPC,PN,LY,MK,bz) "
                                                "Values('20240310','',?,?,'101','','',0,'0','0','0')"),
                                 QString(), {kPeriod, QStringLiteral("记0001")});
        const QString number = QStringLiteral("记0001");
        ok = ok && db->Execute(lineSql, QString(), {QStringLiteral("20240310"), kPeriod, number, 1, LedgerBenchAccount(300),
                                                    QString(), QStringLiteral("生成"), -1, double(kSourceLines)});
        // Row 1 is the credit, so the details take rows 2 to 5,001. The loop ends at the first
        // failed insert, and the transaction is then left uncommitted.
        for (int i = 0; ok && i < kDetails; ++i)
            ok = db->Execute(lineSql, QString(), {QStringLiteral("20240310"), kPeriod, number, i + 2, LedgerBenchAccount(0),
                                                  LedgerBenchAuxItem(i), QStringLiteral("生成"), 1,
                                                  double(kSourceLines / kDetails)});
        if (!ok || !tx.Commit()) {
            state.SkipWithError("insert");
            return;
        }
    }
}

// The window is shown and its pending events are handled before the loop, so that the iterations
// time the loading of the list and not the window's first appearance.
void BM_LinkList(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    CToZwDoc doc;
    doc.m_pDb = db;
    BenchLinkView view(&doc);
    view.show();
    QApplication::processEvents();
    for (auto _ : state)
        view.m_pLinkList->LoadRows();
    state.counters["rows"] = view.m_pLinkList->GetRowCount();
}

// What the list shows, read as texts: each record's code and name in code order, and the kind's
// links with the names of their accounts.
void BM_LinkListRaw(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    const QString records = QStringLiteral("Select KNO,NA From GzDep Order By KNO");
    // The left join keeps a link whose account is not found, with an empty name. Such a link still
    // counts as a row, which is why named links are counted separately.
    const QString links = QStringLiteral("Select T.HDO,T.KNO0,T.ZNO,T.Z0,T.Z1,T.Z2,T.Z3,T.Z4,P.NA From ToZw T "
                                         "Left Join CwPrg10 P On P.KNO=T.ZNO And P.HDO=T.HDO Where T.LB=901");
    for (auto _ : state) {
        int n = 0;
        int named = 0;
        // The second number is the count of text columns, and 9 also marks the links query below,
        // where column 8 is the account's name.
        for (const auto& [sql, texts] : {std::pair{records, 2}, std::pair{links, 9}}) {
            CKxRecordset rs(0, 0, texts, db);
            if (!rs.Open(sql)) {
                state.SkipWithError("query");
                return;
            }
            for (; !rs.IsEOF(); rs.MoveNext()) {
                benchmark::DoNotOptimize(rs.GetString(0));
                named += texts == 9 && !rs.GetString(8).isEmpty();
                ++n;
            }
        }
        // 50,000 records and 50,000 links make 100,000 rows, and each link must have found its
        // account's name; otherwise the time would stand for less work than the list does.
        if (n != 2 * kRecords || named != kRecords) {
            state.SkipWithError("not every record and named link read");
            return;
        }
    }
}

// --- voucher validation speed ---
// Validation of a hand-sized voucher whose items lie in a group of 100,000 (4 items: counted one
// by one; 12: read with their branch), to see what reading a large branch costs.
constexpr int kLargeGroup = 100000;

// The group's code 4 followed by six digits: index 0 gives 4000001 and index 99,999 gives 4100000,
// so all codes have seven characters.
QString LargeGroupItem(int i)
{
    return QStringLiteral("4%1").arg(i + 1, 6, 10, QLatin1Char('0'));
}

// Adds account 9001 and its group to the book once per kind: 0 means not tried, 1 ready, -1
// failed. The state is kept because several cases share a book and the library may call each
// function more than once; a second pass would insert the same rows again.
bool PrepareLargeGroup(CKxDatabase* db, int kind)
{
    static int prepared[3] = {0, 0, 0};
    if (prepared[kind] == 0) {
        CKxTransaction tx(db);
        bool ok = tx.IsActive();
        CCwPrj account(1);
        account.CodeValue() = QStringLiteral("9001");
        account.NameValue() = QStringLiteral("大组科目");
        account.Text(CCwPrj::kGroups) = QStringLiteral("4");
        account.Direction() = 1;
        ok = ok && account.InsertRecord(db, 1);
        ok = ok && db->Execute(QStringLiteral("Insert Into CWPRG11(KNO,FNO,NA,HDO) Values('4','','大组','')"));
        for (int i = 0; ok && i < kLargeGroup; ++i)
            ok = db->Execute(QStringLiteral("Insert Into CWPRG11(KNO,FNO,NA,HDO) Values(?,'4',?,'')"), QString(),
                             {LargeGroupItem(i), QStringLiteral("大组项%1").arg(i)});
        prepared[kind] = ok && tx.Commit() ? 1 : -1;
    }
    return prepared[kind] == 1;
}

void BM_ValidateLargeGroup(benchmark::State& state, int kind, int items)
{
    KX_BENCH_BOOK(kind)
    if (!PrepareLargeGroup(db, kind)) {
        state.SkipWithError("large group");
        return;
    }
    CLedgerBookContext ctx(db, 1);
    ctx.m_header.Clear();
    ctx.m_header.TT = kPeriod;
    ctx.m_header.CER = QStringLiteral("记0001");
    ctx.m_lines = {BenchLine(QStringLiteral("9001"), 1, 0)};
    // Spreads the items over the whole group. Four items are 25,000 apart (4000001, 4025001,
    // 4050001, 4075001); twelve are 8,333 apart, the last at index 91,663, still inside the group.
    // Each is a debit of 1, and the credit after the loop equals their number, so the voucher
    // balances.
    for (int i = 0; i < items; ++i)
        ctx.m_lines.append(BenchLine(QStringLiteral("9001"), 1, 1, LargeGroupItem(i * (kLargeGroup / items))));
    ctx.m_lines.append(BenchLine(LedgerBenchAccount(300), -1, items));
    for (auto _ : state) {
        QString message;
        if (!ctx.ValidateVoucher(true, &message)) {
            state.SkipWithError(qPrintable(message));
            return;
        }
    }
}

} // namespace

// The last argument is the engine kind, which is also the index into the books. Each dialog or
// list case is followed by its raw counterpart on the same engine, so the pairs stand together in
// the output.
BENCHMARK_CAPTURE(BM_Generate, sqlite, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GenerateRaw, sqlite, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Generate, postgres, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GenerateRaw, postgres, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LinkList, sqlite, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LinkListRaw, sqlite, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LinkList, postgres, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LinkListRaw, postgres, 2)->Unit(benchmark::kMillisecond);
// --- voucher validation speed ---
BENCHMARK_CAPTURE(BM_ValidateLargeGroup, sqlite_4, 0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ValidateLargeGroup, sqlite_12, 0, 12)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ValidateLargeGroup, postgres_4, 2, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ValidateLargeGroup, postgres_12, 2, 12)->Unit(benchmark::kMillisecond);

// Sets up the application state the measured classes expect, then undoes it in an order that
// matters: the context lets go of its database before the books are destroyed, and the previous
// tab state and prompt service return before the local ones go out of scope.
int main(int argc, char** argv)
{
    // Has to be set before QApplication is constructed, which picks the platform then. A value
    // already given by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Points the settings and home folders at the temporary directory, so that the user's own
    // settings neither affect the run nor are changed by it.
    qputenv("XDG_CONFIG_HOME", TempDirPath().toUtf8());
    qputenv("HOME", TempDirPath().toUtf8());
    QApplication app(argc, argv);
    QuietPrompt prompt;
    IKxPromptService* previousPrompt = SetKxPromptService(&prompt);
    CKxTabState state;
    CKxTabState* previous = SetKxTabState(&state);
    state.SetRightsText(QStringLiteral("0112"));
    KxContext().SetOperator(QStringLiteral("101"), QString());
    GetAppEnvironment().m_nPY = 2024;
    InstallVoucherEngine();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    KxContext().SetDatabase(nullptr);
    for (auto& book : g_books)
        book.reset();
    SetKxTabState(previous);
    SetKxPromptService(previousPrompt);
    return 0;
}
