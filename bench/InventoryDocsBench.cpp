// The inventory document windows on a book of KX_BENCH_STOCK_MOVES sale lines (default 200,000)
// over 10,000 catalogue items and 20,000 documents, SQLite (kind 0) and PostgreSQL (kind 2):
// the detail list's query and rows (FetchRecords, LoadData) beside the raw select of the same
// lines; a column switch laying one month's rows out again; the document list of the 20,000
// documents beside the raw select of their directory rows.
//
// PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER, as bench/run sets them.

#include "AccountingPeriods.h"
#include "ChDataType.h"
#include "ChDocList.h"
#include "ChMxbDoc.h"
#include "FormDefinition.h"
#include "InventoryParams.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxLogTask.h"
#include "KxRecordset.h"
#include "KxTabState.h"
#include "KxTransaction.h"
#include "OperatingEnvironment.h"
#include "StockDocEngine.h"
#include "SysCsParam.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

using namespace KxBench;

// Unset, non-numeric, zero or negative values give 200,000, which makes 10 lines per document and
// 20 per item.
int Moves()
{
    const int n = qEnvironmentVariableIntValue("KX_BENCH_STOCK_MOVES");
    return n > 0 ? n : 200000;
}
constexpr int kItems = 10000, kDocuments = 20000;

BookSet g_books;

// SQL text that pads a number with leading zeros, in the dialect of the database: 42 at width 5
// becomes '00042'. The parentheses in the PostgreSQL form are needed because :: binds tighter than
// arithmetic, so 1+x::text would cast x alone. Values must fit the width: lpad cuts longer ones,
// printf does not.
QString Pad(bool pg, const QString& expr, int width)
{
    return pg ? QStringLiteral("lpad((") + expr + QStringLiteral(")::text,") + QString::number(width) + QStringLiteral(",'0')")
              : QStringLiteral("printf('%0") + QString::number(width) + QStringLiteral("d',") + expr + u')';
}

// Line s: document s % 20,000 (its month by the document), item s % 10,000.
bool Fill(CKxDatabase* db)
{
    // The tables are created before the transaction that fills them; the first failure ends the
    // fill with false.
    if (!CSysCsParam::EnsureTables(db) || !CAccountingPeriods(db, 7).CreateTable() || !CChDataType().CreateTables(db)
        || !CreateFormTables(db) || !db->CreateLockTable() || !CreateLogTables(db)
        || !db->Execute(QStringLiteral("CREATE TABLE TABOPR(HDO Char(14),TNA Char(20),KNO Char(30),OPR Char(3))")))
        return false;
    for (int c = 0; c < 3; ++c)
        for (bool d : {false, true})
            if (!CreateStockDocTable(db, c, d))
                return false;
    const bool pg = db->IsServer();
    // series and with form a pair that yields s = 0 to count - 1. PostgreSQL needs only
    // generate_series in the From clause; SQLite selects from g, which exists only if the
    // statement begins with the recursive query from with(count).
    const auto series = [pg](int count) {
        return pg ? QStringLiteral(" From generate_series(0,") + QString::number(count) + QStringLiteral("-1) s")
                  : QStringLiteral(" From g");
    };
    const auto with = [pg](int count) {
        return pg ? QString()
                  : QStringLiteral("With Recursive g(s) As (Select 0 Union All Select s+1 From g Where s+1<")
                        + QString::number(count) + QStringLiteral(") ");
    };
    const QString doc = QStringLiteral("(s%") + QString::number(kDocuments) + u')';
    // % binds before +, so document 14 gets 1 + 14 % 12 = 3, month '03'. Taking the month from the
    // document, not from s, keeps the lines of one document on one date.
    const QString month = Pad(pg, QStringLiteral("1+") + doc + QStringLiteral("%12"), 2);
    const QString header = QStringLiteral("'0',-1,'2024'||") + month + QStringLiteral("||'15','2024'||") + month
                           + QStringLiteral(",'01','C'||") + Pad(pg, doc + QStringLiteral("%2000"), 4) + u','
                           + Pad(pg, doc, 5) + u',' + doc + QStringLiteral("+1,");
    // Catalogue, lines and directory rows are committed together, and the statistics are refreshed
    // by Analyze after the commit. The directory insert makes one row per document, so it replaces
    // the document expression by plain s, in a copy because replace changes its string in place.
    CKxTransaction tx(db);
    return tx.IsActive()
           && db->ExecuteNative(with(kItems) + QStringLiteral("Insert Into CH(KNO,NA,GG,DW,DWN,NUDOT,DJDOT,CHZ) Select 'I'||")
                                + Pad(pg, QStringLiteral("s"), 5) + QStringLiteral(",'品'||s,'规格','个',1,2,2,'1'")
                                + series(kItems))
           && db->ExecuteNative(with(Moves()) + QStringLiteral("Insert Into PCH0(YW,F,T,TT,LNO,FNO,DH,RD,RN,KNO,NU,MY,TAX,MYS,"
                                                               "TAXS,MYM,HDO,DOCASE,OPR0) Select ")
                                + header + QStringLiteral("1+s/") + QString::number(kDocuments) + QStringLiteral(",'I'||")
                                + Pad(pg, QStringLiteral("s%") + QString::number(kItems), 5)
                                + QStringLiteral(",1+s%7,(1+s%7)*2,(1+s%7)*0.17,(1+s%7)*3,(1+s%7)*0.3,(1+s%7)*3,'','0','101'")
                                + series(Moves()))
           && db->ExecuteNative(with(kDocuments) + QStringLiteral("Insert Into DCH0(YW,F,T,TT,LNO,FNO,DH,RD,RN,HDO,DOCASE,"
                                                                  "OPR0) Select ")
                                + QString(header).replace(doc, QStringLiteral("s")) + QStringLiteral("10,'','0','101'")
                                + series(kDocuments))
           && tx.Commit() && db->ExecuteNative(QStringLiteral("Analyze"));
}

// The book is asked for by kind, with a file name, a database name and Fill as the function that
// populates it, so the benchmarks here work on the same data.
CKxDatabase* BookOn(int kind)
{
    return g_books.On(kind, QStringLiteral("invdocs.vuz"), QStringLiteral("kxbench_invdocs"), Fill);
}

// The sale list of the whole year (or of one month) opened as its window opens it.
void OpenList(CChMxbDoc& doc, CKxDatabase* db, const QString& from)
{
    doc.m_pDb = db;
    doc.m_nTemplate = 166;
    // The same -1 and 0 that the filled rows carry in F and YW, so the list covers the generated
    // sale lines.
    doc.m_entry.nForm = CStockDocEngine::EncodeDocType(-1, 0, 0);
    doc.InitDocument();
    doc.m_nFlowStep = -1;
    doc.m_condRecord.LNO.clear();
    doc.m_condRecord.FDO.clear();
    // Both ends get the same prefix: "2024" covers the year, "202403" just March.
    doc.m_dateRange[0] = from;
    doc.m_dateRange[1] = from;
    // Comes last, after the document type and the conditions are set.
    doc.LoadFormat();
}

// Walks the result and returns the number of rows. The select must list its columns as integers,
// then decimals, then texts, in the counts given. A query that cannot be opened gives 0.
int ReadRaw(CKxDatabase* db, const QString& sql, int ints, int decimals, int texts)
{
    CKxRecordset rs(ints, decimals, texts, db);
    int n = 0;
    if (rs.Open(sql))
        for (; !rs.IsEOF(); rs.MoveNext())
            ++n;
    return n;
}

// Columns in the order ReadRaw expects. Replacing each comma by "),rtrim(" wraps every text field:
// A,B becomes rtrim(A),rtrim(B).
QString RawColumns(bool directory)
{
    return GetStockDocFieldList(directory, 0) + u',' + GetStockDocFieldList(directory, 1) + QStringLiteral(",rtrim(")
           + GetStockDocFieldList(directory, 2).replace(u',', QStringLiteral("),rtrim(")) + u')';
}

void BM_DetailList(benchmark::State& state)
{
    // The macro provides db, the book of the kind given as the benchmark's argument.
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    CChMxbDoc doc;
    // Opening the list is left out of the timing; the loop repeats the query and then the building
    // of rows from its result.
    OpenList(doc, db, QStringLiteral("2024"));
    for (auto _ : state) {
        if (!doc.FetchRecords()) {
            state.SkipWithError("query failed");
            return;
        }
        doc.LoadData();
    }
    state.counters["rows"] = double(doc.m_rows.size());
}

void BM_RawDetailList(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadRaw(db, QStringLiteral("Select ") + RawColumns(false)
                                                 + QStringLiteral(" From PCH0 Where YW='0' And F=-1 And Left(TT,4)>='2024' "
                                                                  "And Left(TT,4)<='2024' And DOCASE<>'4' And KNO<>'' "
                                                                  "Order By T,RD,DH,RN"),
                                         3, 10, 42));
}

void BM_SwitchOneMonth(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    CChMxbDoc doc;
    // March holds the documents whose number leaves 2 when divided by 12: 1,667 of the 20,000,
    // which is 16,670 lines at the default size.
    OpenList(doc, db, QStringLiteral("202403"));
    if (!doc.FetchRecords()) {
        state.SkipWithError("query failed");
        return;
    }
    doc.LoadData();
    for (auto _ : state) {
        CKxTabArray items;
        CStockDocEngineArray lines;
        QList<unsigned> flags;
        // The rows are put aside before the format changes and laid out again after it, so the
        // records are not fetched anew. The order of save, switch, LoadFormat and restore must
        // stay.
        doc.SaveRows(items, lines, flags);
        // Flips on each iteration, so the timing averages the layout with the column and the one
        // without it.
        doc.m_bSwitches[CChMxbDoc::ShowDiscount] = doc.m_bSwitches[CChMxbDoc::ShowDiscount] ? 0 : 1;
        doc.LoadFormat();
        doc.RestoreRows(items, lines, flags);
    }
    state.counters["rows"] = double(doc.m_rows.size());
}

void BM_DocumentList(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    // The list is given the addresses of these strings and of the filter, so they are declared
    // before it and outlive it.
    QString year, month, day;
    CStockDocEngine filter;
    CChDocList list;
    list.m_pDatabase = db;
    list.m_nSign = -1;
    list.m_pYear = &year;
    list.m_pMonth = &month;
    list.m_pDay = &day;
    list.m_pFilter = &filter;
    for (auto _ : state)
        list.LoadRows();
    state.counters["rows"] = double(list.GetRowCount());
}

void BM_RawDocumentList(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadRaw(db, QStringLiteral("Select ") + RawColumns(true)
                                                 + QStringLiteral(" From DCH0 Where YW='0' And F=-1 Order By T,RD,DH"),
                                         3, 10, 47));
}

// Times the first step of BM_SwitchOneMonth by itself. The containers are new in each iteration,
// so filling and freeing them both count.
void BM_SaveRowsOneMonth(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    CChMxbDoc doc;
    OpenList(doc, db, QStringLiteral("202403"));
    doc.FetchRecords();
    doc.LoadData();
    for (auto _ : state) {
        CKxTabArray items;
        CStockDocEngineArray lines;
        QList<unsigned> flags;
        doc.SaveRows(items, lines, flags);
    }
}
// The browser's review of 1,000 selected documents (documents 00000-00999) as one action in a
// work session, beside the raw select of their directory rows under the review's guards, the
// update of their directory and line rows and the insert of their log rows in one transaction.
// Each round reviews, then (untimed) takes the review back.
constexpr int kReviewed = 1000;

// Installs a tab state with the rights for the review and puts the previous one back on leaving
// the scope. The destructor body runs before m_rights is destroyed, so the global pointer does not
// outlive its target.
struct ReviewRights
{
    ReviewRights()
    {
        m_rights.SetRightsText(QStringLiteral("0710 0751 0740 0741 0742 0743 0744 0745 0746"));
        m_previous = SetKxTabState(&m_rights);
    }
    ~ReviewRights() { SetKxTabState(m_previous); }
    CKxTabState m_rights;
    CKxTabState* m_previous;
};

// DH is zero-padded text, so comparing it as text agrees with the numbers: '00000' to '00999'
// match, which is exactly kReviewed documents.
const QString kReviewRange = QStringLiteral(" Where YW='0' And F=-1 And DH<'01000'");

// The steps a review needs done first, marked on the reviewed documents once.
bool PrepareReview(CKxDatabase* db, QStringList* keys)
{
    QList<int> steps;
    CStockDocEngine::ListFlowSteps(2, 0, 0, -1, &steps);
    // The filled rows leave the second counterpart, part of a sale's key, NULL; a saved one is empty.
    QString set = QStringLiteral(" Set FNO2=''");
    // Steps numbered below 5 are marked as done by operator 101; a step 1, for example, adds
    // ,OPR1='101' to the statement.
    for (int s : std::as_const(steps))
        if (s < 5)
            set += QStringLiteral(",OPR%1='101'").arg(s);
    for (const char* table : {"DCH0", "PCH0"})
            if (!db->ExecuteNative(QStringLiteral("Update ") + QLatin1String(table) + set + kReviewRange))
                return false;
    // The documents are read back through the engine so that the keys have the form its own
    // GetDocKeyText gives. mid(1) drops the leading space of the shared Where clause.
    CStockDocEngine loader;
    CStockDocEngineArray docs;
    bool ok = true;
    loader.LoadRecords(db, 0, true, kReviewRange.mid(1), QString(), &docs, QVariantList(), &ok);
    keys->clear();
    for (const CStockDocEngine& doc : std::as_const(docs))
        keys->append(doc.GetDocKeyText(0));
    // Fewer or more documents than kReviewed would make the reported count wrong, so preparation
    // fails.
    return ok && keys->size() == kReviewed;
}

void BM_ReviewDocuments(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    ReviewRights rights;
    QStringList keys;
    if (!PrepareReview(db, &keys)) {
        state.SkipWithError("the reviewed documents could not be prepared");
        return;
    }
    // The operator's work session: each reviewed document leaves its row in the log.
    if (!BeginWorkSession(db)) {
        state.SkipWithError("no work session");
        return;
    }
    for (auto _ : state) {
        QStringList done;
        QString message;
        // The flag before &done chooses the direction: true carries out step 6, false takes it
        // back. A review that covers just some of the documents counts as refused.
        if (!CStockDocEngine::ExecuteFlowStepOnDocuments(db, 0, true, 0, -1, keys, 6, QString(), 0, true, &done,
                                                         &message)
            || done.size() != kReviewed) {
            state.SkipWithError(qPrintable(QStringLiteral("review refused: ") + message));
            break;
        }
        // Taken back outside the timing, so the next iteration finds the documents unreviewed
        // again.
        state.PauseTiming();
        const bool undone = CStockDocEngine::ExecuteFlowStepOnDocuments(db, 0, true, 0, -1, keys, 6, QString(), 0,
                                                                        false, &done, &message);
        state.ResumeTiming();
        if (!undone || done.size() != kReviewed) {
            state.SkipWithError("the review could not be taken back");
            break;
        }
    }
    if (!EndWorkSession())
        state.SkipWithError("the work session could not be ended");
    state.counters["documents"] = kReviewed;
}

// The stored row's guards of a review, as the engine checks them in its read and its update:
// not voided, a month after the closed ones, not yet reviewed, the earlier steps done.
QString RawReviewGuard()
{
    // TT is compared as text: '20240115' is greater than '202400' because its sixth character is
    // 1, while '20231215' is smaller. OPR6 is tested for both empty and NULL because Fill does not
    // set it and the undo writes an empty text.
    QString guard = QStringLiteral(" And DOCASE<>'4' And TT>'202400' And (OPR6='' Or OPR6 is NULL)");
    QList<int> steps;
    CStockDocEngine::ListFlowSteps(2, 0, 0, -1, &steps);
    // The same steps below 5 that PrepareReview marks; a row without those marks is not selected.
    for (int s : std::as_const(steps))
        if (s < 5)
            guard += QStringLiteral(" And OPR%1<>'' And OPR%1 is not NULL").arg(s);
    return guard;
}

void BM_RawReviewDocuments(benchmark::State& state)
{
    KX_BENCH_ON_BOOK(BookOn(int(state.range(0))));
    const QString guard = RawReviewGuard();
    for (auto _ : state) {
        CKxTransaction tx(db);
        // Reads under the guard first; a count other than kReviewed ends the benchmark, because
        // the documents are then not in the expected state.
        const int read = ReadRaw(db, QStringLiteral("Select ") + RawColumns(true) + QStringLiteral(" From DCH0")
                                         + kReviewRange + guard,
                                 3, 10, 47);
        // The guard is used in the directory update but cannot be repeated in the statements after
        // it: once OPR6 is '101' the directory rows no longer match. The log insert therefore
        // selects by the range alone, adding one row per document.
        if (read != kReviewed || !db->ExecuteNative(QStringLiteral("Update DCH0 Set OPR6='101'") + kReviewRange + guard)
            || !db->ExecuteNative(QStringLiteral("Insert Into KxLog(nTask,sOp,sT,nTaskID,sNote) Select 1,'101',"
                                                 "'20240101120000',736,'执行“复核”流程操作：'||DH From DCH0")
                                  + kReviewRange)
            || !db->ExecuteNative(QStringLiteral("Update PCH0 Set OPR6='101'") + kReviewRange) || !tx.Commit()) {
            state.SkipWithError("raw review failed");
            return;
        }
        state.PauseTiming();
        // Runs after the commit and outside the timing. It clears the review in both tables, while
        // the log rows stay, so KxLog grows by 1,000 rows per round.
        const bool undone = db->ExecuteNative(QStringLiteral("Update DCH0 Set OPR6=''") + kReviewRange)
                            && db->ExecuteNative(QStringLiteral("Update PCH0 Set OPR6=''") + kReviewRange);
        state.ResumeTiming();
        if (!undone) {
            state.SkipWithError("raw undo failed");
            return;
        }
    }
    state.counters["documents"] = kReviewed;
}

// Registered for SQLite alone; the benchmarks below take both kinds, 0 for SQLite and 2 for
// PostgreSQL.
BENCHMARK(BM_SaveRowsOneMonth)->Arg(0)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_DetailList)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawDetailList)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchOneMonth)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentList)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawDocumentList)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
// Must stay ahead of BM_RawReviewDocuments: that guard looks for the step marks which
// PrepareReview writes to the book here.
BENCHMARK(BM_ReviewDocuments)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawReviewDocuments)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavq"));
    // A stack object installed as the global tab state, so the previous state is restored before
    // main returns.
    CKxTabState rights;
    CKxTabState* previous = SetKxTabState(&rights);
    // The same operator number that the filled rows and the raw log rows carry.
    KxContext().SetOperator(QStringLiteral("101"), QString());
    // Matches the year of the generated dates.
    GetAppEnvironment().m_nPY = 2024;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The context lets go of its database before Reset gives up the books, so it is not left
    // pointing at a closed one.
    KxContext().SetDatabase(nullptr);
    g_books.Reset();
    SetKxTabState(previous);
    return 0;
}
