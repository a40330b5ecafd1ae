// Two converters on stand-in sources of 200,000 voucher lines (KX_FOREIGN_LINES to change it;
// two lines a voucher, 100 accounts with an auxiliary category on every tenth), each written
// into a scratch year on SQLite in one transaction, beside the voucher engine's save of the
// same vouchers (header and lines in their summary form) in one transaction:
//   - the desktop product with one category per account, its source a data file;
//   - the server product with unit-numbered sets, its source a database of the PostgreSQL
//     server (KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER, as bench/run sets them; skipped
//     without them), whose customers are the category.
// Each runs three times; compare the medians.

#include "AccountingPeriods.h"
#include "CwPrj.h"
#include "ForeignAccountSet.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxOperaters.h"
#include "KxTabState.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"
#include "VoucherRows.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <memory>

namespace {

using namespace KxBench;

// main passes its address to SetKxTabState, so it is a global that lasts as long as the benchmarks
// run.
CKxTabState g_state;

// An unset, unreadable, zero or negative setting falls back to 200,000. Callers halve the result
// to get vouchers, so an odd count loses a line: 7 gives 3 vouchers and 6 lines.
int Lines()
{
    const int n = qEnvironmentVariableIntValue("KX_FOREIGN_LINES");
    return n > 0 ? n : 200000;
}

// Gives codes 1000 to 1099: 7 becomes 1007, and so does 107. The sources and the engine's vouchers
// share it, which keeps their accounts identical.
QString AccountCode(int i)
{
    return QStringLiteral("1%1").arg(i % 100, 3, 10, QLatin1Char('0'));
}

// The source file, made once.
QString Source()
{
    // A non-empty path means the file has been made, so repetitions reuse it. A failure clears the
    // path again, and callers take the empty string as the sign of it.
    static QString path;
    if (!path.isEmpty())
        return path;
    path = QDir(TempDirPath()).filePath(QStringLiteral("kis.ais"));
    CKxDatabase db(0);
    // The chain stops at the first statement that fails. BeginTrans stands last so that the
    // inserts below share one transaction instead of committing one by one.
    bool ok = db.CreateDatabase(path)
              && db.Execute(QStringLiteral("Create Table GLPref(FCompany Text(80),FCurrYear Long)"))
              && db.Execute(QStringLiteral("Insert Into GLPref Values('甲',2024)"))
              && db.Execute(QStringLiteral("Create Table SysUsers(FUser Text(40))"))
              && db.Execute(QStringLiteral("Insert Into SysUsers Values('张三')"))
              && db.Execute(QStringLiteral("Create Table GLCls(FClsID Long,FClsName Text(40))"))
              && db.Execute(QStringLiteral("Insert Into GLCls Values(1,'客户')"))
              && db.Execute(QStringLiteral("Create Table GLObj(FClsID Long,FObjID Text(20),FObjName Text(40),FLevel Long)"))
              && db.Execute(QStringLiteral("Create Table GLAcct(FQtyAux Long,FClsID Long,FAcctID Text(20),"
                                           "FAcctName Text(40),FDC Text(1),FUnit Text(10))"))
              && db.Execute(QStringLiteral("Create Table GLVchGroup(FGroup Text(10))"))
              && db.Execute(QStringLiteral("Insert Into GLVchGroup Values('记')"))
              && db.Execute(QStringLiteral("Create Table GlVch(FPeriod Long,FNum Long,FAttachment Long,FDate Double,"
                                           "FGroup Text(10),FPreparer Text(40),FPoster Text(40),FExp Text(80),"
                                           "FClsID Long,FQty Double,FFcyAmt Double,FDebit Double,FCredit Double,"
                                           "FAcctID Text(20),FObjID Text(20),FEntryID Long)"))
              && db.BeginTrans();
    // Twenty customers with codes 00 to 19; the vouchers pick theirs with v % 20, so each code
    // they use exists.
    for (int i = 0; ok && i < 20; ++i)
        ok = db.Execute(QStringLiteral("Insert Into GLObj Values(1,?,?,1)"), QString(),
                        {QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("客户%1").arg(i)});
    // Accounts 1000, 1010, 1020 and so on get category 1; the others get a null there.
    for (int i = 0; ok && i < 100; ++i)
        ok = db.Execute(QStringLiteral("Insert Into GLAcct Values(0,?,?,?,'D','')"), QString(),
                        {i % 10 == 0 ? QVariant(1) : QVariant(), AccountCode(i), QStringLiteral("科目%1").arg(i)});
    const int vouchers = Lines() / 2;
    // Vouchers are dealt out to the twelve periods in turn and the number rises after each round.
    // v=13 gives period 2, number 2; BM_EngineSave and ServerSource repeat this arithmetic, so a
    // change belongs in all three.
    for (int v = 0; ok && v < vouchers; ++v) {
        const int period = 1 + v % 12;
        const int number = 1 + v / 12;
        const double day = 45292 + (period - 1) * 30;
        for (int side = 0; ok && side < 2; ++side) {
            // The offset of 13 keeps the two sides on different accounts: v=13 gives 91 for the
            // debit and 4 for the credit.
            const int account = (v * 7 + side * 13) % 100;
            // Side 0 carries 100 as debit and side 1 carries 100 as credit, so the voucher
            // balances. The object code is written on every line; the category number, 1 or 0,
            // tells which lines belong to an account with a category.
            ok = db.Execute(QStringLiteral("Insert Into GlVch Values(?,?,0,?,'记','张三','张三',?,?,0,0,?,?,?,?,?)"),
                            QString(),
                            {period, number, day, QStringLiteral("摘要%1").arg(v % 50), account % 10 == 0 ? 1 : 0,
                             side == 0 ? 100.0 : 0.0, side == 1 ? 100.0 : 0.0, AccountCode(account),
                             QStringLiteral("%1").arg(v % 20, 2, 10, QLatin1Char('0')), side});
        }
    }
    // Commits only when all the inserts succeeded.
    ok = ok && db.CommitTrans();
    if (!ok) {
        fprintf(stderr, "source: %s\n", qPrintable(db.LastError()));
        path.clear();
    }
    return path;
}

// The server source, made once on the server: the same accounts and vouchers, customer
// accounting on every tenth account.
CKxDatabase* ServerSource()
{
    static std::unique_ptr<CKxDatabase> db;
    // Allows a single attempt. After a failure db stays null and later calls return that at once,
    // instead of trying the server again for each repetition.
    static bool tried = false;
    if (tried)
        return db.get();
    tried = true;
    db = MakeBook(2, QString(), QStringLiteral("kxbench_u8source"), [](CKxDatabase* s) {
        bool ok = s->Execute(QStringLiteral("Create Table Code(bdept Int,bcus Int,bperson Int,bsup Int,bitem Int,bproperty Int,"
                                            "Ccode Varchar(20),ccode_name Varchar(40),cclass Varchar(10),"
                                            "cass_item Varchar(10),cmeasure Varchar(10))"))
                  && s->Execute(QStringLiteral("Create Table Customer(cCusCode Varchar(12),cCusName Varchar(40))"))
                  && s->Execute(QStringLiteral("Create Table dsign(Csign Varchar(4),Ctext Varchar(20))"))
                  && s->Execute(QStringLiteral("Insert Into dsign Values('记','记账凭证')"))
                  && s->Execute(QStringLiteral(
                      "Create Table gl_accvouch(iperiod Int,ino_id Int,idoc Int,dbill_date Timestamp,csign Varchar(4),"
                      "cbill Varchar(20),ccheck Varchar(20),iflag Varchar(2),nd_s Numeric(18,4),nc_s Numeric(18,4),"
                      "md_f Numeric(18,2),mc_f Numeric(18,2),md Numeric(18,4),mc Numeric(18,4),ccode Varchar(20),"
                      "cdept_id Varchar(12),ccus_id Varchar(12),cperson_id Varchar(12),csup_id Varchar(12),"
                      "citem_id Varchar(12),citem_class Varchar(4),cdigest Varchar(60))"))
                  && s->BeginTrans();
        for (int i = 0; ok && i < 20; ++i)
            ok = s->Execute(QStringLiteral("Insert Into Customer Values(?,?)"), QString(),
                            {QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("客户%1").arg(i)});
        // The second value is the bcus flag, 1 on every tenth account. Those are the same accounts
        // that the line loop below gives a customer code.
        for (int i = 0; ok && i < 100; ++i)
            ok = s->Execute(QStringLiteral("Insert Into Code Values(0,?,0,0,0,1,?,?,'资产','','')"), QString(),
                            {i % 10 == 0 ? 1 : 0, AccountCode(i), QStringLiteral("科目%1").arg(i)});
        // A hundred lines a statement.
        const int vouchers = Lines() / 2;
        // Placeholder groups and their values grow together and must stay in step: one line adds
        // one group with eight question marks and eight parameters.
        QString values;
        QVariantList params;
        auto flush = [&] {
            // With a line count that fills the last batch exactly, as 200,000 does, the final call
            // finds nothing left. Returning true avoids sending an Insert without values and
            // counts as success.
            if (params.isEmpty())
                return true;
            // Each group ends in a comma, so the last one has to go before the text is valid SQL.
            values.chop(1);
            const bool done = s->Execute(QStringLiteral("Insert Into gl_accvouch Values") + values, QString(), params);
            values.clear();
            params.clear();
            return done;
        };
        for (int v = 0; ok && v < vouchers; ++v) {
            const int period = 1 + v % 12;
            for (int side = 0; side < 2; ++side) {
                const int account = (v * 7 + side * 13) % 100;
                values += QStringLiteral("(?,?,0,?,'记','张三','张三',NULL,0,0,0,0,?,?,?,'',?,'','','','',?),");
                // The order must follow the question marks: period, number, date, debit, credit,
                // account, customer, summary text.
                params << period << 1 + v / 12 << QStringLiteral("2024-%1-01").arg(period, 2, 10, QLatin1Char('0'))
                       << (side == 0 ? 100.0 : 0.0) << (side == 1 ? 100.0 : 0.0) << AccountCode(account)
                       << (account % 10 == 0 ? QStringLiteral("%1").arg(v % 20, 2, 10, QLatin1Char('0')) : QString())
                       << QStringLiteral("摘要%1").arg(v % 50);
            }
            // Tested after both sides are added, so a voucher is not split between statements. A
            // voucher brings 16 parameters, so the limit is met exactly at 50 vouchers, or 100
            // lines.
            if (params.size() >= 800)
                ok = flush();
        }
        // The remaining lines must go out before the commit, and a failed flush prevents it.
        return ok && flush() && s->CommitTrans();
    });
    return db.get();
}

// Builds an empty SQLite year with the tables the converters and the engine write to, or returns
// null if any step fails.
std::unique_ptr<CKxDatabase> Scratch()
{
    auto db = std::make_unique<CKxDatabase>(0);
    const QString path = QDir(TempDirPath()).filePath(QStringLiteral("target.db"));
    // The path is the same for each target, so the previous run's file has to go before a new one
    // is created. The previous target must be released by then; the benchmarks see to that by
    // holding it inside the loop body.
    QFile::remove(path);
    CLedgerBookContext context(db.get(), 1);
    const bool ok = db->CreateDatabase(path) && CCwPrj(1).CreateTable(db.get(), 1)
                    && CCwPrj(-1).CreateTable(db.get(), -1) && CKxOperaters().CreateTable(db.get(), 0)
                    && CAccountingPeriods(db.get(), 1).CreateTable() && context.CreateVoucherTables()
                    && db->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long,NA Char(60))"))
                    && db->Execute(QStringLiteral("Insert Into SysTab(PY,MM,NA) Values(2024,0,'')"));
    if (!ok)
        db.reset();
    return db;
}

// A fresh target in an open transaction, made outside the timing; null after a skip.
std::unique_ptr<CKxDatabase> OpenTarget(benchmark::State& state)
{
    // Building the tables is left out of the measurement. The clock starts again only on success;
    // after a skip the caller must return at once.
    state.PauseTiming();
    std::unique_ptr<CKxDatabase> t = Scratch();
    if (!t || !t->BeginTrans()) {
        state.SkipWithError("no target");
        return nullptr;
    }
    // The context gets a plain pointer while the caller owns the database, so the caller has to
    // keep the returned target alive while it works.
    KxContext().SetDatabase(t.get());
    state.ResumeTiming();
    return t;
}

void BM_Convert(benchmark::State& state)
{
    // Made before the loop, so generating the source is not timed. It is opened read-only, and
    // each repetition converts the same unchanged file.
    const QString source = Source();
    CKxDatabase s(0);
    if (source.isEmpty() || !s.OpenReadOnly(source)) {
        state.SkipWithError("no source");
        return;
    }
    CForeignAccountSet set;
    set.kind = CForeignAccountSet::KindKis;
    for (auto _ : state) {
        std::unique_ptr<CKxDatabase> t = OpenTarget(state);
        if (!t)
            return;
        QString message;
        // The commit belongs to the measured work, as it does in the other two benchmarks.
        if (!set.ConvertKis(&s, t.get(), 2024, &message) || !t->CommitTrans()) {
            state.SkipWithError(qPrintable(message));
            return;
        }
    }
}

void BM_ConvertServerSet(benchmark::State& state)
{
    CKxDatabase* s = ServerSource();
    if (!s) {
        state.SkipWithError("no server source");
        return;
    }
    CForeignAccountSet set;
    set.kind = CForeignAccountSet::KindU8;
    for (auto _ : state) {
        std::unique_ptr<CKxDatabase> t = OpenTarget(state);
        if (!t)
            return;
        QString message;
        if (!set.ConvertU8(s, t.get(), 2024, &message) || !t->CommitTrans()) {
            state.SkipWithError(qPrintable(message));
            return;
        }
        // Counting is not part of the conversion, so the clock is stopped for it. The counter
        // shows how many lines arrived, to compare with the number asked for.
        state.PauseTiming();
        state.counters["lines"] = t->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1"));
        state.ResumeTiming();
    }
}

// The same vouchers as the converters make them, saved by the engine.
void BM_EngineSave(benchmark::State& state)
{
    // Vouchers are prepared in memory before the loop, so the timing covers merging and saving but
    // not building them.
    struct Voucher
    {
        CVoucherHeader header;
        QList<CVoucherLine> lines;
    };
    QList<Voucher> vouchers;
    const int count = Lines() / 2;
    for (int v = 0; v < count; ++v) {
        Voucher voucher;
        voucher.header.HDO.clear();
        // v=13 gives TT 202402, T 20240201 and number 2, the same period and number as in the
        // sources.
        voucher.header.TT = QString::number(202400 + 1 + v % 12);
        voucher.header.T = voucher.header.TT + QStringLiteral("01");
        voucher.header.SetNumber(QStringLiteral("记"), QString::number(1 + v / 12));
        voucher.header.OPP = QStringLiteral("101");
        voucher.header.OPN = QStringLiteral("101");
        voucher.header.MK = 4;
        for (int side = 0; side < 2; ++side) {
            CVoucherLine l;
            const int account = (v * 7 + side * 13) % 100;
            l.KNO = AccountCode(account);
            // The side is held in the sign F while MY stays positive: 1 for the line that is a
            // debit in the sources and -1 for the credit.
            l.F = side == 0 ? 1 : -1;
            l.MY = 100;
            l.MRY = QStringLiteral("摘要%1").arg(v % 50);
            if (account % 10 == 0)
                l.K[0] = QStringLiteral("1%1").arg(v % 20, 2, 10, QLatin1Char('0'));
            voucher.lines.append(l);
        }
        vouchers.append(voucher);
    }
    for (auto _ : state) {
        std::unique_ptr<CKxDatabase> t = OpenTarget(state);
        if (!t)
            return;
        CLedgerBookContext book(t.get(), 1);
        for (const Voucher& v : vouchers) {
            // A working copy, so that whatever the merge or the save does to the lines, the
            // prepared vouchers stay as they were.
            QList<CVoucherLine> lines = v.lines;
            QList<CVoucherLine> summary;
            MergeVoucherLinesByAccount(summary, lines);
            // InsertHeader is given no header, so m_header has to be set before the call.
            book.m_header = v.header;
            // The header goes in first; if that fails, the lines are not attempted.
            if (!book.InsertHeader(128, false) || !book.SaveVoucherLines(v.header, summary, lines)) {
                state.SkipWithError("save failed");
                return;
            }
        }
        if (!t->CommitTrans()) {
            state.SkipWithError("commit failed");
            return;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SetKxTabState(&g_state);
    KxContext().SetOperator(QStringLiteral("101"), QString());
    // The same year as the vouchers and the SysTab row in Scratch; a change here has to be made
    // there as well.
    GetAppEnvironment().m_nPY = 2024;
    for (auto [name, fn] : {std::pair{"ConvertDesktopSet/SQLite", &BM_Convert},
                            std::pair{"ConvertServerSet/PostgreSQL-SQLite", &BM_ConvertServerSet},
                            std::pair{"EngineSaveSameVouchers/SQLite", &BM_EngineSave}}) {
        // Registration happens at run time so that the server case can be left out entirely when
        // no PostgreSQL is configured.
        if (fn == &BM_ConvertServerSet && !HavePg())
            continue;
        // One iteration converts the whole source into one fresh target. Fixing the count keeps
        // the library from repeating such a long run to find a count of its own, and three
        // repetitions make it report a median.
        benchmark::RegisterBenchmark(name, fn)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
