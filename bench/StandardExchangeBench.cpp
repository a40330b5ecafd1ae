// The standard-interface sets on the ledger's benchmark book (bench/LedgerBookGenerator:
// KX_BENCH_ROWS lines, 1,000,000 by default), SQLite (kind 0) and PostgreSQL (kind 2):
//   - the electronic-book and the account-set export of the year, beside a plain read of the
//     unit's rows of CWBOOK1 (16 columns, no sort) written as tab-separated GBK text, once
//     through Qt's driver and once through the layer's row reader;
//   - the import of each exported set into a scratch book as the program runs it (read and
//     checked whole, then the year written in one transaction: a data file's in a copy that
//     takes its place), beside a bulk load of the same voucher rows.
// Each runs three times; compare the medians.
//
// PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER (and KX_TEST_PGPASSWORD), as
// bench/run sets them; without them the PostgreSQL cases are skipped.

#include "AccountingPeriods.h"
#include "CwPrj.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxTabArray.h"
#include "KxUnitServices.h"
#include "KxGbk.h"
#include "KxOperaters.h"
#include "KxTabState.h"
#include "LedgerExchange.h"
#include "LedgerExchangeFiles.h"
#include "OperatingEnvironment.h"
#include "TextFile.h"
#include "VoucherBook.h"
#include "Wbt.h"

#include "BenchSupport.h"
#include "LedgerBookGenerator.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QVariant>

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

CKxDatabase* BookOn(int kind)
{
    static bool tried[3] = {false, false, false};
    if (!tried[kind]) {
        tried[kind] = true;
        g_books[kind] = std::make_unique<CKxDatabase>(kind);
        QString message;
        if (!OpenLedgerBenchBook(*g_books[kind], kind, Spec(), &message)) {
            fprintf(stderr, "benchmark book of kind %d: %s\n", kind, qPrintable(message));
            g_books[kind].reset();
        }
    }
    return g_books[kind].get();
}

// The sets are written for one accounting unit: the first of the book's four.
void ChooseUnit(CKxDatabase* db)
{
    static CKxTabArray units;
    units.RemoveAll();
    CKxDw().SelectRecords(db, 0, QString(), QString(), &units);
    SetCurrentUnit(QStringLiteral("01"), false, &units);
}

#define KX_BENCH_DB(kind)                                                   \
    CKxDatabase* db = BookOn(kind);                                         \
    if (!db) {                                                              \
        state.SkipWithError("no database of this kind");                    \
        return;                                                             \
    }                                                                       \
    KxContext().SetDatabase(db);                                            \
    g_env.AttachDatabase(db);                                               \
    GetAppEnvironment().m_nPY = Spec().year;                                \
    ChooseUnit(db);

QString Folder(int kind, const char* set)
{
    const QString path = QDir(TempDirPath()).filePath(QStringLiteral("%1-%2").arg(kind).arg(QString::fromLatin1(set)));
    QDir().mkpath(path);
    return path;
}

void BM_ExportElectronicBook(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    for (auto _ : state) {
        if (!g_exchange.ExportElectronicBook(db, 1, Folder(kind, "book") + QStringLiteral("\n1"))) {
            state.SkipWithError("export failed");
            return;
        }
    }
}

void BM_ExportAccountSet(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    for (auto _ : state) {
        if (!g_exchange.ExportAccountSetText(db, 1, Folder(kind, "set") + QStringLiteral("\n1"))) {
            state.SkipWithError("export failed");
            return;
        }
    }
}

// Every row of the unit's lines as tab-separated GBK text: what any export at least costs.
void BM_PlainReadAsText(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    for (auto _ : state) {
        QFile file(QDir(Folder(kind, "plain")).filePath(QStringLiteral("rows.txt")));
        QSqlQuery q;
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || !db->OpenQuery(q, db->TranslateSql(QStringLiteral("Select T,TT,CER,MRY,KNO,K0,K1,K2,K3,K4,F,MY,NU,WB,OPNO,MK "
                                                                 "From CWBOOK1 Where HDO In ('','01')")),
                              {}, true)) {
            state.SkipWithError("read failed");
            return;
        }
        // Encoded a block at a time, as the exports write.
        QString block;
        while (q.next()) {
            for (int c = 0; c < 16; ++c) {
                block += q.value(c).toString();
                block += c < 15 ? u'\t' : u'\n';
            }
            if (block.size() > (1 << 19)) {
                file.write(ToGbk(block));
                block.truncate(0);
            }
        }
        file.write(ToGbk(block));
    }
}

// The same rows and columns read through the database layer's row reader (the engines' own
// APIs, no QVariant) and written alike: the fastest plain read the layer offers.
void BM_PlainReadAsTextRaw(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    for (auto _ : state) {
        QFile file(QDir(Folder(kind, "plain")).filePath(QStringLiteral("rows-raw.txt")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            state.SkipWithError("cannot write");
            return;
        }
        QString block;
        bool written = true;
        const bool read = db->ReadRows(
            db->TranslateSql(QStringLiteral("Select T,TT,CER,MRY,KNO,K0,K1,K2,K3,K4,F,MY,NU,WB,OPNO,MK "
                                            "From CWBOOK1 Where HDO In ('','01')")),
            {}, [&](const CKxRowValues& v) {
                for (int c = 0; c < 16; ++c) {
                    if (c == 10)
                        block += QString::number(v.Int(c));
                    else if (c >= 11 && c <= 13)
                        block += QString::number(v.Double(c));
                    else
                        block += v.Text(c).trimmed();
                    block += c < 15 ? u'\t' : u'\n';
                }
                if (block.size() > (1 << 19)) {
                    written = file.write(ToGbk(block)) >= 0 && written;
                    block.truncate(0);
                }
                return true;
            }, false);
        if (!read || !written || file.write(ToGbk(block)) < 0) {
            state.SkipWithError("read failed");
            return;
        }
    }
}

// A scratch book of the kind with the tables an import writes.
std::unique_ptr<CKxDatabase> Scratch(int kind)
{
    auto db = std::make_unique<CKxDatabase>(kind);
    const QString name = QStringLiteral("kxbench_exchange");
    bool ok = false;
    if (kind == 0) {
        const QString path = QDir(TempDirPath()).filePath(name + QStringLiteral(".db"));
        QFile::remove(path);
        ok = db->CreateDatabase(path);
    } else {
        CKxConnectInfo info = PgInfo();
        CKxDatabase admin(kind);
        if (admin.DatabaseExists(name, info))
            (void)admin.DropDatabase(name, info);
        ok = db->CreateDatabase(name, info);
    }
    CLedgerBookContext context(db.get(), 1);
    ok = ok && CCwPrj(1).CreateTable(db.get(), 1) && CCwPrj(-1).CreateTable(db.get(), -1)
         && CWbt().CreateTable(db.get(), 0) && CKxOperaters().CreateTable(db.get(), 0)
         && CAccountingPeriods(db.get(), 1).CreateTable() && context.CreateVoucherTables()
         && db->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long,NA Char(60))"),
                        QStringLiteral("Create Table SysTab(PY INT,MM INT,NA Char(60))"))
         && db->Execute(QStringLiteral("Insert Into SysTab(PY,MM,NA) Values(2024,0,'')"));
    if (!ok)
        db.reset();
    return db;
}

void BM_Import(benchmark::State& state, int kind, int standard)
{
    KX_BENCH_DB(kind)
    const QString folder = Folder(kind, standard == 10 ? "book" : "set");
    if (!(standard == 10 ? g_exchange.ExportElectronicBook(db, 1, folder + QStringLiteral("\n1"))
                         : g_exchange.ExportAccountSetText(db, 1, folder + QStringLiteral("\n1")))) {
        state.SkipWithError("export failed");
        return;
    }
    QFile description(QDir(folder).filePath(standard == 10 ? QStringLiteral("GSSM.TXT") : QStringLiteral("Format.ini")));
    if (!description.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no description");
        return;
    }
    const QString text = KxDecodeText(description.readAll());
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CKxDatabase> scratch = Scratch(kind);
        state.ResumeTiming();
        CStandardSet set;
        QString message;
        if (!scratch || !ReadStandardSet(folder, standard, text, Spec().year, &set, &message)
            || !ReplaceYearBySet(scratch.get(), set, &message)) {
            state.SkipWithError(qPrintable(message));
            return;
        }
        state.counters["lines"] = double(set.lines.size());
    }
}

// The voucher rows of the book loaded into a scratch book in one transaction, bound.
void BM_BulkLoad(benchmark::State& state, int kind)
{
    KX_BENCH_DB(kind)
    QList<QVariantList> rows;
    {
        QSqlQuery q;
        if (!db->OpenQuery(q, db->TranslateSql(QStringLiteral("Select T,TT,CER,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,RN,F,MY,NU,WB "
                                                              "From CWBOOK1 Where YE='1' And jc='0' And HDO In ('','01')")),
                           {}, true)) {
            state.SkipWithError("read failed");
            return;
        }
        while (q.next()) {
            QVariantList r;
            for (int c = 0; c < 17; ++c)
                r.append(c < 12 ? QVariant(q.value(c).toString().trimmed()) : q.value(c));
            rows.append(r);
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CKxDatabase> scratch = Scratch(kind);
        state.ResumeTiming();
        bool ok = scratch && scratch->BeginTrans();
        for (qsizetype i = 0; ok && i < rows.size(); ++i)
            ok = scratch->Execute(QStringLiteral("Insert Into CWBOOK1(HDO,T,TT,CER,DZ,DH,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,LY,bz,"
                                                 "jc,ye,RN,F,MY,NU,WB) Values('',?,?,?,'3','',?,?,?,?,?,?,?,?,?,'0','0','0',"
                                                 "'1',?,?,?,?,?)"),
                                  QString(), rows[i]);
        if (!ok || !scratch->CommitTrans()) {
            state.SkipWithError("load failed");
            return;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SetKxTabState(&g_state);
    g_state.SetRightsText(QStringLiteral("0137"));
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
        reg("ExportElectronicBook", [kind](benchmark::State& s) { BM_ExportElectronicBook(s, kind); });
        reg("ExportAccountSet", [kind](benchmark::State& s) { BM_ExportAccountSet(s, kind); });
        reg("PlainReadAsText", [kind](benchmark::State& s) { BM_PlainReadAsText(s, kind); });
        reg("PlainReadAsTextRaw", [kind](benchmark::State& s) { BM_PlainReadAsTextRaw(s, kind); });
        reg("ImportElectronicBook", [kind](benchmark::State& s) { BM_Import(s, kind, 10); });
        reg("ImportAccountSet", [kind](benchmark::State& s) { BM_Import(s, kind, 11); });
        reg("BulkLoad", [kind](benchmark::State& s) { BM_BulkLoad(s, kind); });
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The books close while the application still exists.
    for (auto& book : g_books)
        book.reset();
    return 0;
}
