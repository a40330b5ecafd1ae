// The voucher directory on the benchmark book (LedgerBookGenerator.h), SQLite (kind 0) and
// PostgreSQL (kind 2), each beside the raw statements that do the same reading or writing:
//   - the directory list of one month refilled offscreen, beside the bare select of the
//     month's directory rows in the list's order and the grouped select of its unbalanced
//     vouchers, which the list marks;
//   - the same for the whole year, and the year's list filled and its first screen drawn,
//     beside the select and the first screen's texts drawn by QPainter alone (every baseline
//     reads out each text the list shows);
//   - 1,000 unreviewed vouchers reviewed as the directory does (one batch, each validated),
//     beside the bare selects of their directory rows and lines and the updates of both, set
//     by set in one transaction;
//   - the same 1,000 vouchers deleted as the directory does (one batch), beside the bare select
//     of their directory rows and the deletes of the rows and lines, set by set.
//
// KX_BENCH_ROWS sets the book's lines (default 1,000,000). PostgreSQL: KX_TEST_PGHOST,
// KX_TEST_PGPORT, KX_TEST_PGUSER, as bench/run sets them; without them those cases are skipped.

#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxOperaters.h"
#include "KxRecordset.h"
#include "KxTabState.h"
#include "KxTransaction.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"
#include "VoucherDirDlg.h"

#include "BenchSupport.h"
#include "LedgerBookGenerator.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMap>
#include <QSet>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QTemporaryDir>

#include <functional>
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
        // The reviewer is an operator of the book, and may use every unit.
        if ((!db->TableExists(QStringLiteral("OPR")) && !CKxOperaters().CreateTable(db.get(), 0))
            || (db->QueryInt(QStringLiteral("Select Count(*) From OPR Where OPNO='102'")) == 0
                && !db->Execute(QStringLiteral("Insert Into OPR(OPNO,NA) Values('102','复核员')")))) {
            fprintf(stderr, "operator of kind %d: %s\n", kind, qPrintable(db->LastError()));
            return nullptr;
        }
        g_books[kind] = std::move(db);
    }
    KxContext().SetDatabase(g_books[kind].get());
    CKxDw().SelectRecords(g_books[kind].get(), 0, QString(), QString(), &KxTabState().Units());
    return g_books[kind].get();
}

#define KX_BENCH_BOOK(kind)                                    \
    CKxDatabase* db = BookOn(kind);                            \
    if (!db) {                                                 \
        state.SkipWithError("no benchmark book of this kind"); \
        return;                                                \
    }                                                          \
    KxContext().SetDatabase(db);

QString Period(bool year)
{
    const QString y = QString::number(Spec().year);
    return year ? y : y + QStringLiteral("06");
}

void BM_Directory(benchmark::State& state, int kind, bool year)
{
    KX_BENCH_BOOK(kind)
    QStringList params;
    for (int i = 0; i < VOP_KEYS; ++i)
        params.append(QString());
    params[VOP_PERIOD] = Period(year);
    CVoucherDirList list(1, params, 0, true);
    list.m_pDatabase = db;
    list.SetupColumns();
    for (auto _ : state) {
        list.FillRows();
        state.counters["rows"] = list.GetRowCount();
    }
}

// The list filled and its first screen drawn, as the user first sees it.
void BM_DirectoryShown(benchmark::State& state, int kind, bool year)
{
    KX_BENCH_BOOK(kind)
    QStringList params;
    for (int i = 0; i < VOP_KEYS; ++i)
        params.append(QString());
    params[VOP_PERIOD] = Period(year);
    CVoucherDirList list(1, params, 0, true);
    list.m_pDatabase = db;
    list.SetupColumns();
    list.resize(640, 480);
    list.show();
    QApplication::processEvents();
    for (auto _ : state) {
        list.FillRows();
        benchmark::DoNotOptimize(list.grab());
    }
    state.counters["rows"] = list.GetRowCount();
}

// The select of the directory rows with every text the list shows read out.
int ReadDirectoryRaw(CKxDatabase* db, bool year, QStringList* firstTexts, int firstRows)
{
    const QString where = year ? QStringLiteral("Left(TT,4)=?") : QStringLiteral("TT=?");
    const QString period = year ? Period(true) : Period(false);
    CKxRecordset rs(3, 0, 7, db);
    int rows = 0;
    if (!rs.Open(QStringLiteral("Select PN,MK,bz,rtrim(HDO),rtrim(T),rtrim(TT),rtrim(CER),rtrim(OPP),rtrim(OPN),"
                                "rtrim(OPC) From CWDIR1 Where ")
                     + where + QStringLiteral(" Order By HDO,TT,CER"),
                 QString(), {period}))
        return 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        QString texts[7];
        for (int c = 0; c < 7; ++c)
            texts[c] = rs.GetString(c);
        const int pn = rs.GetInt(0);
        const int bz = rs.GetInt(2);
        if (firstTexts && rows < firstRows) {
            *firstTexts << texts[2] + u'_' + texts[3] << texts[1] << texts[4] << texts[5] << texts[6]
                        << QString::number(pn) << QString::number(bz);
        }
        benchmark::DoNotOptimize(texts);
        ++rows;
    }
    // The list marks unbalanced drafts: the same grouped select of the period's lines, the
    // year as a range of periods.
    const QVariantList range = year ? QVariantList{Period(true), QString::number(Spec().year + 1)} : QVariantList{period};
    CKxRecordset unbalanced(0, 0, 3, db);
    if (!unbalanced.Open(QStringLiteral("Select rtrim(HDO),rtrim(TT),rtrim(CER) From CWBOOK1 Where ")
                             + (year ? QStringLiteral("TT>=? And TT<?") : QStringLiteral("TT=?"))
                             + QStringLiteral(" And CER<>'' And jc='0' Group By TT,CER,HDO Having Abs(Sum(F*MY))>0.001"),
                         QString(), range))
        return 0;
    QSet<QString> keys;
    for (; !unbalanced.IsEOF(); unbalanced.MoveNext())
        keys.insert(unbalanced.GetString(0) + u'\t' + unbalanced.GetString(1) + u'\t' + unbalanced.GetString(2));
    benchmark::DoNotOptimize(keys);
    return rows;
}

void BM_DirectoryRaw(benchmark::State& state, int kind, bool year)
{
    KX_BENCH_BOOK(kind)
    for (auto _ : state)
        state.counters["rows"] = ReadDirectoryRaw(db, year, nullptr, 0);
}

// The same select, and the texts of a first screen drawn by QPainter alone.
void BM_DirectoryShownRaw(benchmark::State& state, int kind, bool year)
{
    KX_BENCH_BOOK(kind)
    QImage image(640, 480, QImage::Format_RGB32);
    const int rowsShown = 24;
    for (auto _ : state) {
        QStringList texts;
        state.counters["rows"] = ReadDirectoryRaw(db, year, &texts, rowsShown);
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        for (int i = 0; i < texts.size(); ++i)
            painter.drawText(QRect((i % 7) * 90, (i / 7) * 20, 90, 20), Qt::AlignLeft | Qt::AlignVCenter, texts[i]);
    }
}

// The first 1,000 unreviewed vouchers of the year.
QList<CVoucherHeader> Unreviewed(CKxDatabase* db)
{
    CVoucherBook book(db, 1);
    book.LoadVouchers(QStringLiteral("Where Left(TT,4)=? And OPN=''"), QStringLiteral("Order By TT,HDO,CER"),
                      {Period(true)});
    return book.m_headers.mid(0, 1000);
}

void UndoReviews(CKxDatabase* db, const QList<CVoucherHeader>& vouchers)
{
    CKxTransaction tx(db);
    for (const CVoucherHeader& h : vouchers) {
        static_cast<void>(db->Execute(QStringLiteral("Update CWDIR1 Set OPN='',MK='0' Where HDO=? And TT=? And CER=?"),
                                      QString(), {h.HDO, h.TT, h.CER}));
        static_cast<void>(db->Execute(QStringLiteral("Update CWBOOK1 Set MK='0' Where HDO=? And TT=? And CER=?"),
                                      QString(), {h.HDO, h.TT, h.CER}));
    }
    static_cast<void>(tx.Commit());
}

void BM_Review1000(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    const QList<CVoucherHeader> vouchers = Unreviewed(db);
    int reviewed = 0;
    for (auto _ : state) {
        reviewed = 0;
        CLedgerBookContext context(db, 1);
        QStringList refusals;
        QString message;
        if (context.ReviewVouchers(vouchers, false, &refusals, &message)) {
            for (const QString& refusal : std::as_const(refusals))
                reviewed += refusal.isEmpty() ? 1 : 0;
        }
        state.PauseTiming();
        UndoReviews(db, vouchers);
        state.ResumeTiming();
    }
    state.counters["vouchers"] = int(vouchers.size());
    state.counters["reviewed"] = reviewed;
}

// "?,?,..." for `n` values.
QString Marks(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks.append(QStringLiteral("?"));
    return marks.join(u',');
}

// The raw baselines' walk: for each unit and month of `groups` and 400 numbers at a time, the
// condition " Where HDO=? And TT=? And CER In (...)" with its values, after the directory rows
// it names are read out.
void ForEachRawPart(CKxDatabase* db, const QMap<QPair<QString, QString>, QStringList>& groups,
                    const std::function<void(const QString& where, const QVariantList& keys)>& step)
{
    for (auto g = groups.cbegin(); g != groups.cend(); ++g) {
        for (qsizetype from = 0; from < g.value().size(); from += 400) {
            const QStringList part = g.value().mid(from, 400);
            QVariantList keys{g.key().first, g.key().second};
            for (const QString& cer : part)
                keys.append(cer);
            const QString where = QStringLiteral(" Where HDO=? And TT=? And CER In (") + Marks(part.size()) + u')';
            CKxRecordset dir(1, 0, 4, db);
            if (dir.Open(QStringLiteral("Select PN,rtrim(CER),rtrim(OPP),rtrim(OPN),rtrim(T) From CWDIR1") + where,
                         QString(), keys)) {
                for (; !dir.IsEOF(); dir.MoveNext())
                    benchmark::DoNotOptimize(dir.GetString(2));
            }
            step(where, keys);
        }
    }
}

// The same reads and writes by hand in one transaction: the vouchers' directory rows and
// lines selected, then both marked, a statement per unit, month and 400 numbers.
void BM_Review1000Raw(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    const QList<CVoucherHeader> vouchers = Unreviewed(db);
    QMap<QPair<QString, QString>, QStringList> groups;
    for (const CVoucherHeader& h : vouchers)
        groups[{h.HDO, h.TT}].append(h.CER);
    int lines = 0;
    for (auto _ : state) {
        lines = 0;
        QSet<QString> codes;
        CKxTransaction tx(db);
        ForEachRawPart(db, groups, [&](const QString& where, const QVariantList& keys) {
            CKxRecordset rs(1, 3, 8, db);
            if (rs.Open(QStringLiteral("Select F,MY,NU,WB,rtrim(CER),rtrim(MRY),rtrim(KNO),rtrim(K0),rtrim(K1),"
                                       "rtrim(K2),rtrim(K3),rtrim(K4) From CWBOOK1")
                            + where + QStringLiteral(" And jc='0' Order By CER,RN"),
                        QString(), keys)) {
                for (; !rs.IsEOF(); rs.MoveNext()) {
                    benchmark::DoNotOptimize(rs.GetDouble(0));
                    codes.insert(rs.GetString(2));
                    ++lines;
                }
            }
            QVariantList marked{QStringLiteral("102")};
            marked.append(keys);
            static_cast<void>(db->Execute(QStringLiteral("Update CWDIR1 Set OPN=?,MK='4'") + where
                                              + QStringLiteral(" And OPN=''"),
                                          QString(), marked));
            static_cast<void>(db->Execute(QStringLiteral("Update CWBOOK1 Set MK='4'") + where, QString(), keys));
            static_cast<void>(db->Execute(QStringLiteral("Update CWBOOKC Set MK='4'") + where, QString(), keys));
        });
        // The lines' accounts, as the validation reads them.
        const QStringList accounts(codes.cbegin(), codes.cend());
        for (qsizetype from = 0; from < accounts.size(); from += 400) {
            const QStringList part = accounts.mid(from, 400);
            CKxRecordset chart(0, 0, 4, db);
            if (chart.Open(QStringLiteral("Select rtrim(KNO),rtrim(NA),rtrim(LB),rtrim(CK) From CWPRG10 Where KNO In (")
                               + Marks(part.size()) + u')',
                           QString(), QVariantList(part.cbegin(), part.cend()))) {
                for (; !chart.IsEOF(); chart.MoveNext())
                    benchmark::DoNotOptimize(chart.GetString(1));
            }
        }
        static_cast<void>(tx.Commit());
        state.PauseTiming();
        UndoReviews(db, vouchers);
        state.ResumeTiming();
    }
    state.counters["vouchers"] = int(vouchers.size());
    state.counters["lines"] = lines;
}

// The 1,000 vouchers' directory rows and lines kept aside once, and put back after each
// deletion.
bool KeepAside(CKxDatabase* db, const QList<CVoucherHeader>& vouchers)
{
    static bool kept[3] = {false, false, false};
    const int kind = db->IsServer() ? 2 : 0;
    if (kept[kind])
        return true;
    if (!db->TableExists(QStringLiteral("BenchDelDir"))
        && (!db->ExecuteNative(QStringLiteral("Create Table BenchDelDir As Select * From CWDIR1 Where 1=0"))
            || !db->ExecuteNative(QStringLiteral("Create Table BenchDelBook As Select * From CWBOOK1 Where 1=0"))))
        return false;
    CKxTransaction tx(db);
    for (const CVoucherHeader& h : vouchers) {
        if (!db->Execute(QStringLiteral("Insert Into BenchDelDir Select * From CWDIR1 Where HDO=? And TT=? And CER=?"),
                         QString(), {h.HDO, h.TT, h.CER})
            || !db->Execute(QStringLiteral("Insert Into BenchDelBook Select * From CWBOOK1 Where HDO=? And TT=? And CER=?"),
                            QString(), {h.HDO, h.TT, h.CER}))
            return false;
    }
    kept[kind] = tx.Commit();
    return kept[kind];
}

void PutBack(CKxDatabase* db)
{
    CKxTransaction tx(db);
    static_cast<void>(db->Execute(QStringLiteral("Insert Into CWDIR1 Select * From BenchDelDir")));
    static_cast<void>(db->Execute(QStringLiteral("Insert Into CWBOOK1 Select * From BenchDelBook")));
    static_cast<void>(tx.Commit());
}

// Deletion runs as the vouchers' maker.
struct CMakerSession {
    CMakerSession() { KxContext().SetOperator(QStringLiteral("101"), QString()); }
    ~CMakerSession() { KxContext().SetOperator(QStringLiteral("102"), QString()); }
};

void BM_Delete1000(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    const QList<CVoucherHeader> vouchers = Unreviewed(db);
    if (!KeepAside(db, vouchers)) {
        state.SkipWithError("could not keep the vouchers aside");
        return;
    }
    CMakerSession maker;
    int deleted = 0;
    for (auto _ : state) {
        deleted = 0;
        CLedgerBookContext context(db, 1);
        QStringList refusals;
        QString message;
        if (context.DeleteVouchers(vouchers, true, &refusals, &message)) {
            for (const QString& refusal : std::as_const(refusals))
                deleted += refusal.isEmpty() ? 1 : 0;
        }
        state.PauseTiming();
        PutBack(db);
        state.ResumeTiming();
    }
    state.counters["vouchers"] = int(vouchers.size());
    state.counters["deleted"] = deleted;
}

// The same deletion by hand in one transaction: the directory rows read, then the rows and the
// lines of both line tables deleted, a statement per unit, month and 400 numbers.
void BM_Delete1000Raw(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind)
    const QList<CVoucherHeader> vouchers = Unreviewed(db);
    if (!KeepAside(db, vouchers)) {
        state.SkipWithError("could not keep the vouchers aside");
        return;
    }
    QMap<QPair<QString, QString>, QStringList> groups;
    for (const CVoucherHeader& h : vouchers)
        groups[{h.HDO, h.TT}].append(h.CER);
    for (auto _ : state) {
        CKxTransaction tx(db);
        ForEachRawPart(db, groups, [&](const QString& where, const QVariantList& keys) {
            static_cast<void>(db->Execute(QStringLiteral("Delete From CWDIR1") + where + QStringLiteral(" And OPN=''"),
                                          QString(), keys));
            static_cast<void>(db->Execute(QStringLiteral("Delete From CWBOOK1") + where, QString(), keys));
            static_cast<void>(db->Execute(QStringLiteral("Delete From CWBOOKC") + where, QString(), keys));
        });
        static_cast<void>(tx.Commit());
        state.PauseTiming();
        PutBack(db);
        state.ResumeTiming();
    }
    state.counters["vouchers"] = int(vouchers.size());
}

BENCHMARK_CAPTURE(BM_Directory, sqlite_month, 0, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DirectoryRaw, sqlite_month, 0, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Directory, sqlite_year, 0, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DirectoryRaw, sqlite_year, 0, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DirectoryShown, sqlite_year, 0, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DirectoryShownRaw, sqlite_year, 0, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Review1000, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Review1000Raw, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Delete1000, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Delete1000Raw, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Directory, postgres_month, 2, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DirectoryRaw, postgres_month, 2, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Directory, postgres_year, 2, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DirectoryRaw, postgres_year, 2, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DirectoryShown, postgres_year, 2, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DirectoryShownRaw, postgres_year, 2, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Review1000, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Review1000Raw, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Delete1000, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Delete1000Raw, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // The list is a window: offscreen, with settings in a scratch folder.
    QTemporaryDir settings;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    CKxTabState state;
    CKxTabState* previous = SetKxTabState(&state);
    // The reviewer is not the maker ("101") of the book's vouchers.
    KxContext().SetOperator(QStringLiteral("102"), QString());
    state.SetRightsText(QStringLiteral("0112 0113"));
    GetAppEnvironment().m_nPY = Spec().year;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    KxContext().SetDatabase(nullptr);
    for (auto& book : g_books)
        book.reset();
    SetKxTabState(previous);
    return 0;
}
