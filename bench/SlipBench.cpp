// The cashier's document table on SQLite (kind 0) and PostgreSQL (kind 2) with 100,000 cheques
// (KX_BENCH_ROWS) and their journal rows:
//   - NextNumber beside the raw max(DH) of the same kind, way and year;
//   - a year's LoadSlipSummaries beside the raw grouped query;
//   - SetYsMoneyNumberLength (8 to 9 digits and back) beside the four bare UPDATEs;
//   - the lines and links of one voucher from 1,000 cheques beside the raw read of their rows
//     and the bare link updates (each rolled back; the voucher's own write is the generator
//     base's and is measured with it);
//   - reviewing 1,000 selected cheques and undoing it, and deleting them (rolled back), beside
//     the bare statements in one transaction;
//   - saving one transfer cheque with its journal row and deposit slip (median) beside the bare
//     inserts in one transaction, and beside the same inserts under the write lock that every
//     save of the cashier takes and frees outside its transaction;
//   - the register of cheques opened on the whole year (no day, month, way or account), its
//     first screen drawn with the total row, beside the raw grouped query.
// PostgreSQL: KX_TEST_PGHOST, KX_TEST_PGPORT, KX_TEST_PGUSER, as bench/run sets them.

#include "AccountingPeriods.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"
#include "KxTransaction.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"
#include "Bk.h"
#include "CwPrj.h"
#include "SlipVoucher.h"
#include "YsMoneyRecord.h"
#include "YsNoteCommands.h"
#include "YsNoteSave.h"
#include "UnattendedPrompt.h"
#include "XmZpDoc.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>

#include <memory>

namespace {

using namespace KxBench;

// BookOn() makes one database per kind, has Fill() write the cheques and their journal rows, and
// points the global context at it. The benchmarks come in pairs, one through the program's own
// functions and one with bare SQL on the same rows. They share one book, so those that change the
// cheques of Fill() put them back, by a second call that undoes the first or by a transaction that
// is never committed. The saving benchmarks instead commit new cheques under new numbers. main
// sets the operator, rights and year before the first benchmark runs.
std::unique_ptr<CKxDatabase> g_books[3];

// An unset, unreadable, zero or negative setting gives 100,000. The voucher, review and delete
// benchmarks use the even numbers up to 2000, so a smaller book would not hold all of their
// cheques.
int Cheques()
{
    const int n = qEnvironmentVariableIntValue("KX_BENCH_ROWS");
    return n > 0 ? n : 100000;
}

// Creates the tables and two YsBank rows, then writes one YsMoney row and one CWBOOK2 row for each
// cheque. False means that a statement failed; BookOn() then gives the database up. It expects an
// empty database, since SysTab is made with a plain Create Table.
bool Fill(CKxDatabase* db)
{
    CLedgerBookContext book(db, 2);
    CBk funds;
    CCwPrj chart(1);
    if (!db->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)"))
        || !db->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2005,0)")))
        return false;
    // The book's months as every book has them: the save reads the period of its date.
    if (!UpgradeYsMoneyTable(db) || !book.CreateVoucherTables() || !funds.CreateTable(db) || !chart.CreateTable(db, 1)
        || !CAccountingPeriods(db, 2).CreateTable()
        || !db->Execute(QStringLiteral("Insert Into YsBank(HDO,KNO,NA,jb,Fs,HB,KKO,KDO) Values('','0001','基本户','2',"
                                       "'0','01','1002','101')"))
        || !db->Execute(QStringLiteral("Insert Into YsBank(HDO,KNO,NA,jb,Fs,HB) Values('','0002','甲公司','0','0','01')")))
        return false;
    // One transaction for all cheques, 200,000 inserts at the default size, so the engine does not
    // commit each row by itself.
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    // All fields derive from i. For i = 14 the number is 00000014, the month 1 + 14 % 12 = 03, the
    // unit 1 + 14 % 4 = 03, Fs 0 and the amount 14.50. Even numbers always get Fs 0, which
    // VoucherCheques() depends on. The journal row carries the digit 1, Fs and the number joined,
    // here 1000000014, and the raw statements find it by that text.
    for (int i = 1, n = Cheques(); i <= n; ++i) {
        const QString number = QString::number(i).rightJustified(8, u'0');
        const QString month = QString::number(1 + i % 12).rightJustified(2, u'0');
        const QString unit = QStringLiteral("0") + QString::number(1 + i % 4);
        if (!db->Execute(QStringLiteral("Insert Into YsMoney(HDO,LB,Fs,DH,T,TT,RN,Mry,PSD,NT,DSH,typ,KNO,K0,K1,K2,K3,K4,My,"
                                        "MNO0,MNO1,MNA1,OPNO0,OPNO1,KTT,CER,PR) Values(?,'1',?,?,?,?,0,'用途','','','',-1,"
                                        "'','','','','','',?,'0001','0002','乙','101','','','',0)"),
                         QString(),
                         {unit, QString::number(i % 2), number, QStringLiteral("2005") + month + QStringLiteral("10"),
                          QStringLiteral("2005") + month, double(i % 1000) + 0.5})
            || !db->Execute(QStringLiteral("Insert Into CWBOOK2(HDO,T,TT,CER,DZ,DH,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,LY,bz,jc,"
                                           "ye,RN,F,MY,NU,WB) Values(?,?,?,'','3',?,'用途','101','','','','','','101','4',"
                                           "'1','1','1','1',?,-1,?,0,0)"),
                            QString(),
                            {unit, QStringLiteral("2005") + month + QStringLiteral("10"), QStringLiteral("2005") + month,
                             QStringLiteral("1") + QString::number(i % 2) + number, i % 10000, double(i % 1000) + 0.5}))
            return false;
    }
    return tx.Commit();
}

// The kind is marked as tried before any work, so a failed set-up is not repeated for each
// benchmark; later calls return null and the benchmark is skipped.
CKxDatabase* BookOn(int kind)
{
    static bool tried[3] = {false, false, false};
    if (!tried[kind]) {
        tried[kind] = true;
        if (kind != 0 && !HavePg())
            return nullptr;
        auto db = std::make_unique<CKxDatabase>(kind);
        const QString name = QStringLiteral("kxbench_slips");
        bool made = false;
        if (kind == 0) {
            const QString path = TempDirPath() + u'/' + name + QStringLiteral(".vuz");
            QFile::remove(path);
            made = db->CreateDatabase(path);
        } else {
            // The drop may fail because there is nothing to drop, so it counts as a failure just
            // when the database still exists afterwards.
            made = (db->DropDatabase(name, PgInfo()) || !db->DatabaseExists(name, PgInfo()))
                   && db->CreateDatabase(name, PgInfo());
        }
        // Set before Fill(), so the global context already points at the new book while its tables
        // are made.
        KxContext().SetDatabase(db.get());
        if (!made || !Fill(db.get())) {
            fprintf(stderr, "slips of kind %d: %s\n", kind, qPrintable(db->LastError()));
            return nullptr;
        }
        g_books[kind] = std::move(db);
    }
    // Set again at each call, because the benchmarks switch between the two engines and the
    // context holds one database at a time.
    KxContext().SetDatabase(g_books[kind].get());
    return g_books[kind].get();
}

// Declares db in the calling function and returns from that function when there is no book. It
// therefore fits just a function that returns nothing and has a parameter named state, and can
// stand once in a scope.
#define KX_BENCH_BOOK(kind)                                    \
    CKxDatabase* db = BookOn(kind);                            \
    if (!db) {                                                 \
        state.SkipWithError("no benchmark book of this kind"); \
        return;                                                \
    }

// The arguments 1 and 0 and the year of the date correspond to LB='1', Fs='0' and 2005 in
// BM_RawMaxNumber, so both look over the same cheques.
void BM_NextNumber(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind);
    const QString all;
    for (auto _ : state)
        benchmark::DoNotOptimize(CYsMoneyRecord::NextNumber(&all, 1, 0, QStringLiteral("20050601"), db));
}

void BM_RawMaxNumber(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind);
    for (auto _ : state) {
        QStringList c[1];
        db->QueryStringColumns(QStringLiteral("Select Max(DH) From YsMoney Where LB='1' And Fs='0' And Left(TT,4)='2005'"),
                               QString(), QVariantList(), c, 1);
        benchmark::DoNotOptimize(c[0].size());
    }
}

// The condition and its parameters are built inside the loop, so that work is timed too.
// BuildWhere fills params for the question marks of the text it returns, so the two have to be
// passed on together.
void BM_Summaries(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind);
    const QString all;
    for (auto _ : state) {
        QVariantList params;
        const QString where = CYsMoneyRecord::BuildWhere(1, -1, &all, QStringLiteral("2005"), nullptr, QString(),
                                                         QString(), QString(), QString(), 1, params);
        QList<CYsMoneyRecord> rows;
        CYsMoneyRecord r;
        benchmark::DoNotOptimize(r.LoadSlipSummaries(where, params, &rows, db));
    }
}

// The grouping by LB, Fs, year and number gives one row for each cheque. The list must keep 26
// entries in step with the select list, as the count is passed separately.
void BM_RawSummaries(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind);
    for (auto _ : state) {
        // The same 26 columns, read as texts without records.
        QStringList c[26];
        benchmark::DoNotOptimize(db->QueryStringColumns(
            QStringLiteral("Select max(RN),max(PR),max(typ),sum(MY),max(LB),max(Fs),Rtrim(DH),Max(T),Max(TT),Max(Mry),"
                           "max(PSD),max(NT),max(DSH),max(KNO),max(K0),max(K1),max(K2),max(K3),max(K4),Max(MNO0),"
                           "Max(MNO1),Max(MNA1),max(OPNO0),max(OPNO1),max(KTT),max(Cer) From YsMoney Where LB='1' And "
                           "Left(TT,4)='2005' Group By LB,Fs,Left(TT,4),DH Order By Max(TT),Rtrim(DH)"),
            QString(), QVariantList(), c, 26));
    }
}

// Document and window are made anew in each iteration, so building them and taking them down is
// timed along with the query.
void BM_RegisterYear(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind);
    for (auto _ : state) {
        CXmZpDoc doc;
        doc.m_pDb = db;
        doc.m_kind = 1;
        doc.OpenTexts() = {QStringLiteral("2005"), QString(), QString(), QStringLiteral("-1"), QString(),
                           QStringLiteral("1")};
        // The document has its database, kind and opening texts before the view is made on it.
        CXmZpView view(&doc);
        view.resize(1000, 600);
        view.show();
        // show() only queues the painting; handling the events here brings the drawing of the
        // first screen into the measured time.
        QCoreApplication::processEvents();
        const int rows = view.m_pList->GetRowCount();
        if (rows != Cheques() + 1) {
            state.SkipWithError("the register does not list the year");
            return;
        }
        // The last row is the total row.
        benchmark::DoNotOptimize(view.m_pList->GetItemText(rows - 1, 2));
    }
}

// Each iteration lengthens the numbers to 9 digits and shortens them to 8 again, so the next one,
// and the benchmarks after it, find the length that Fill() wrote.
void BM_NumberLength(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind);
    for (auto _ : state) {
        QString message;
        if (!SetYsMoneyNumberLength(db, 1, 9, &message) || !SetYsMoneyNumberLength(db, 1, 8, &message)) {
            state.SkipWithError(qPrintable(message));
            return;
        }
    }
}

// The first two updates add a zero and the last two take it out again. YsMoney goes from 00000014
// to 000000014. In CWBOOK2 the zero goes in behind the two leading digits, so 1000000014 becomes
// 10000000014, and on the way back the third character is dropped. All four run in one
// transaction, so a failure leaves no table with half-changed numbers.
void BM_RawNumberLength(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind);
    for (auto _ : state) {
        CKxTransaction tx(db);
        const bool ok = tx.IsActive() && db->Execute(QStringLiteral("Update YsMoney Set DH='0'+DH Where LB='1' And DH<>''"))
                        && db->Execute(QStringLiteral("Update CWBOOK2 Set DH=Left(DH,2)+'0'+Mid(DH,3,20) Where LY='1' "
                                                      "And MK='4' And DH<>'' And DH Like '1\a*\b'"))
                        && db->Execute(QStringLiteral("Update YsMoney Set DH=Mid(DH,2,20) Where LB='1' And DH<>''"))
                        && db->Execute(QStringLiteral("Update CWBOOK2 Set DH=Left(DH,2)+Mid(DH,4,20) Where LY='1' And "
                                                      "MK='4' And DH<>'' And DH Like '1\a*\b'"))
                        && tx.Commit();
        if (!ok) {
            state.SkipWithError(qPrintable(db->LastError()));
            return;
        }
    }
}

// Every second cheque (way 0), 1,000 of them.
CSlipVoucherList VoucherCheques()
{
    CSlipVoucherList docs;
    docs.kind = 1;
    for (int i = 1; i <= 1000; ++i) {
        docs.numbers.append(QString::number(2 * i).rightJustified(8, u'0'));
        docs.ways.append(0);
        docs.periods.append(QStringLiteral("2005"));
    }
    return docs;
}

// Builds the lines and writes the links inside a transaction that is never committed, so each
// iteration finds the cheques without a voucher again. Exactly 1,000 lines are demanded, one for
// each cheque, so a run that missed some does not count as a fast one.
void BM_VoucherFromCheques(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind);
    for (auto _ : state) {
        CKxTransaction tx(db);
        CSlipVoucherList docs = VoucherCheques();
        QList<CVoucherLine> lines, aux;
        QString message;
        if (!BuildSlipVoucherLines(db, QString(), docs, lines, aux, &message)
            || !LinkSlipVouchers(db, QString(), docs, QStringLiteral("200512"), QStringLiteral("记0001"))
            || lines.size() != 1000) {
            state.SkipWithError(qPrintable(message + db->LastError()));
            return;
        }
        benchmark::DoNotOptimize(lines.size());
    }
}

// Reads the cheques and writes the links in parts, with tx left uncommitted as in
// BM_VoucherFromCheques.
void BM_RawVoucherFromCheques(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind);
    const CSlipVoucherList docs = VoucherCheques();
    for (auto _ : state) {
        CKxTransaction tx(db);
        // Steps of 400 keep the number of bound values in a statement limited: the 1,000 numbers
        // make parts of 400, 400 and 200, as mid() stops at the end of the list.
        for (int at = 0; at < 1000; at += 400) {
            const QStringList part = docs.numbers.mid(at, 400);
            // One question mark for each number of this part, since the last part is shorter than
            // the others.
            const QString marks = QStringList(QList<QString>(part.size(), QStringLiteral("?"))).join(u',');
            QVariantList numbers;
            for (const QString& n : part)
                numbers.append(n);
            QStringList c[6];
            db->QueryStringColumns(QStringLiteral("Select DH,RN,KNO,MNO0,My,Mry From YsMoney Where LB='1' And Fs='0' "
                                                  "And Left(TT,4)='2005' And DH In (") + marks + QStringLiteral(") Order By DH,RN"),
                                   QString(), numbers, c, 6);
            QStringList k[1];
            db->QueryStringColumns(QStringLiteral("Select KKO From YsBank Where HDO=''"), QString(), QVariantList(), k, 1);
            // The two values of the Set clause come first, as their question marks stand before
            // the list of numbers.
            QVariantList params{QStringLiteral("200512"), QStringLiteral("记0001")};
            params += numbers;
            if (!db->Execute(QStringLiteral("Update YsMoney Set KTT=?,Cer=? Where LB='1' And Fs='0' And "
                                            "Left(TT,4)='2005' And DH In (") + marks + u')',
                             QString(), params)) {
                state.SkipWithError(qPrintable(db->LastError()));
                return;
            }
            benchmark::DoNotOptimize(c[0].size());
        }
    }
}

// The operator says yes to every question, installed for its lifetime.
class AnswerYes final : public KxHelperProgram::CUnattendedPrompt
{
public:
    int MessageBox(const QString&, const QString&, unsigned) override { return IDYES; }
    int ChooseItem(const QStringList&, const QString&, const QString&, int) override { return 0; }
    bool AskText(const QString&, const QString&, QString&, bool) override { return true; }
};

// The register's shown numbers of the 1,000 cheques (way 0, "现" in front).
QStringList ShownCheques()
{
    QStringList shown;
    for (const QString& n : VoucherCheques().numbers)
        shown.append(QStringLiteral("现") + n);
    return shown;
}

// The first call reviews and the second, with true, undoes it, so each iteration starts from
// cheques that are not reviewed. The time covers both calls.
void BM_ReviewCheques(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind);
    AnswerYes yes;
    const QStringList shown = ShownCheques();
    for (auto _ : state) {
        QString message;
        if (!ReviewYsNotes(db, 1, QStringLiteral("2005"), shown, false, &message)
            || !ReviewYsNotes(db, 1, QStringLiteral("2005"), shown, true, &message)) {
            state.SkipWithError(qPrintable(message));
            break;
        }
    }
}

// Writes the operator code in the first round and clears it in the second, each in its own
// transaction, to match the review and its undoing. With 1,000 numbers in parts of 400 that makes
// three updates a round.
void BM_RawReviewCheques(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind);
    const QStringList numbers = VoucherCheques().numbers;
    for (auto _ : state) {
        for (const char* reviewer : {"101", ""}) {
            CKxTransaction tx(db);
            for (int at = 0; at < numbers.size(); at += 400) {
                const QStringList part = numbers.mid(at, 400);
                // The reviewer is bound first, for the Set clause, and the numbers follow in the
                // order of their question marks.
                QVariantList params{QString::fromLatin1(reviewer)};
                for (const QString& n : part)
                    params.append(n);
                if (!db->Execute(QStringLiteral("Update YsMoney Set OPNO1=? Where LB='1' And Fs='0' And Left(TT,4)='2005' "
                                                "And DH In (")
                                     + QStringList(QList<QString>(part.size(), QStringLiteral("?"))).join(u',') + u')',
                                 QString(), params)) {
                    state.SkipWithError(qPrintable(db->LastError()));
                    return;
                }
            }
            if (!tx.Commit()) {
                state.SkipWithError(qPrintable(db->LastError()));
                return;
            }
        }
    }
}

// The enclosing transaction is never committed, so the cheques are back for the next iteration and
// for the benchmarks that run later. The rollback happens as undo goes out of scope, inside the
// loop, and is part of the time.
void BM_DeleteCheques(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind);
    AnswerYes yes;
    const QStringList shown = ShownCheques();
    for (auto _ : state) {
        CKxTransaction undo(db); // rolled back
        QString message;
        if (!DeleteYsNotes(db, QString(), 1, QStringLiteral("2005"), shown, &message)) {
            state.SkipWithError(qPrintable(message));
            break;
        }
    }
}

// Deletes the cheques and their journal rows in parts of up to 400, with the same rollback at the
// end of each iteration.
void BM_RawDeleteCheques(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind);
    const QStringList numbers = VoucherCheques().numbers;
    for (auto _ : state) {
        CKxTransaction undo(db); // rolled back
        for (int at = 0; at < numbers.size(); at += 400) {
            const QStringList part = numbers.mid(at, 400);
            QVariantList params, journal;
            for (const QString& n : part) {
                params.append(n);
                // The journal keeps the number with the digits for kind 1 and way 0 in front, as
                // Fill() wrote it: cheque 00000002 is 1000000002 there.
                journal.append(QStringLiteral("10") + n);
            }
            const QString marks = QStringList(QList<QString>(part.size(), QStringLiteral("?"))).join(u',');
            if (!db->Execute(QStringLiteral("Delete From YsMoney Where LB='1' And Fs='0' And Left(TT,4)='2005' And DH In (")
                                 + marks + u')',
                             QString(), params)
                || !db->Execute(QStringLiteral("Delete From CWBOOK2 Where LY='1' And MK='4' And DH In (") + marks + u')',
                                QString(), journal)) {
                state.SkipWithError(qPrintable(db->LastError()));
                return;
            }
        }
    }
}

// The counter is static because the library calls this function again for each repetition;
// starting from 1 each time would repeat numbers that are already saved. Each save stays in the
// book, unlike the deletions and links above.
void BM_SaveTransferCheque(benchmark::State& state, int kind)
{
    KX_BENCH_BOOK(kind);
    AnswerYes yes;
    // Numbers in the length the book configures (its default), none of them taken yet.
    static int next = 0;
    // Read once before the loop, so the look-up is not timed with the saves.
    const int length = CYsMoneyRecord::NumberLength(1, db);
    for (auto _ : state) {
        CYsNoteEdit e;
        e.doc.LB = 1;
        e.doc.Fs = 1;
        e.doc.DH = QString::number(++next).rightJustified(length, u'0');
        e.doc.T = QStringLiteral("20050615");
        e.doc.My = 100;
        e.doc.Mry = QStringLiteral("货款");
        e.doc.MNA1 = QStringLiteral("甲公司");
        // The two texts begin with the codes of the YsBank rows that Fill() inserted, so both
        // parties exist in the book.
        e.accountText = QStringLiteral("0001 基本户");
        e.partyText = QStringLiteral("0002 甲公司");
        CYsNoteResult saved;
        if (!SaveYsNote(db, QString(), e, saved)) {
            state.SkipWithError(qPrintable(QStringLiteral("save: ") + saved.message + db->LastError()));
            return;
        }
    }
}

// The bare inserts of a transfer cheque; `locked` takes and frees the cross-machine write lock
// around them as every save of the cashier does (outside the transaction, so two more commits).
void RawSaveTransferCheque(benchmark::State& state, int kind, bool locked)
{
    KX_BENCH_BOOK(kind);
    // One counter for each variant, picked by locked as 0 or 1, and kept across repetitions so
    // that no number comes twice.
    static int next[2] = {0, 0};
    const QString insert = QStringLiteral("Insert Into YsMoney(HDO,LB,Fs,DH,T,TT,RN,Mry,PSD,NT,DSH,typ,KNO,K0,K1,K2,K3,K4,"
                                          "My,MNO0,MNO1,MNA1,OPNO0,OPNO1,KTT,CER,PR) Values('',?,?,?,'20050615','200506',1,"
                                          "'货款',?,'\n\n','',-1,'','','','','','',100,?,?,'甲公司','101','','','',0)");
    for (auto _ : state) {
        // The first digit separates the variants: the first locked cheque is 80000001 and the
        // first bare one 90000001. Both lie far above the numbers that Fill() uses at the default
        // size.
        const QString number = QLatin1String(locked ? "8" : "9") + QString::number(++next[locked]).rightJustified(7, u'0');
        if (locked && !db->LockExclusiveWrite(QStringLiteral("YsMoney"), QStringLiteral("操作支票"))) {
            state.SkipWithError("lock");
            return;
        }
        CKxTransaction tx(db);
        // The values are LB, Fs, DH, PSD, MNO0 and MNO1 in this order; the rest of the row is
        // fixed in the text of insert.
        if (!db->Execute(insert, QString(), {QStringLiteral("1"), QStringLiteral("1"), number, QString(),
                                             QStringLiteral("0001"), QStringLiteral("0002")})
            || !db->Execute(QStringLiteral("Insert Into CWBOOK2(HDO,T,TT,CER,DZ,DH,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,LY,bz,"
                                           "jc,ye,RN,F,MY,NU,WB) Values('','20050615','200506','','3',?,'货款','101','',"
                                           "'','','','','101','4','1','1','1','1',11001,-1,100,0,0)"),
                            QString(), {QStringLiteral("11") + number})
            || !db->Execute(insert, QString(), {QStringLiteral("4"), QStringLiteral("0"), number,
                                                QStringLiteral("\n转账支票\n1\n") + number + QStringLiteral("\n1"),
                                                QStringLiteral("0002"), QStringLiteral("0001")})
            || !tx.Commit()) {
            state.SkipWithError(qPrintable(db->LastError()));
            return;
        }
        if (locked)
            (void)db->UnlockExclusiveWrite();
    }
}

void BM_RawSaveTransferCheque(benchmark::State& state, int kind)
{
    RawSaveTransferCheque(state, kind, false);
}

void BM_RawLockedSaveTransferCheque(benchmark::State& state, int kind)
{
    RawSaveTransferCheque(state, kind, true);
}

// The number at the end of each capture is the kind handed to the benchmark. Three fixed
// iterations keep the library from adding passes over 1,000 cheques until its minimum time is
// reached.
BENCHMARK_CAPTURE(BM_ReviewCheques, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_RawReviewCheques, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_DeleteCheques, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_RawDeleteCheques, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ReviewCheques, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_RawReviewCheques, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_DeleteCheques, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_RawDeleteCheques, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_VoucherFromCheques, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_RawVoucherFromCheques, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_VoucherFromCheques, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_RawVoucherFromCheques, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(5);
// No fixed count here: the library repeats these short queries until the time is long enough to
// measure.
BENCHMARK_CAPTURE(BM_NextNumber, sqlite, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawMaxNumber, sqlite, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Summaries, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_RawSummaries, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(3);
// Seven repetitions of five saves each, 35 cheques in all. Only the aggregates over the
// repetitions are printed, among them the median, which one slow commit hardly moves.
BENCHMARK_CAPTURE(BM_SaveTransferCheque, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_RawSaveTransferCheque, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_RawLockedSaveTransferCheque, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_RegisterYear, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_NumberLength, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_RawNumberLength, sqlite, 0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_NextNumber, postgres, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawMaxNumber, postgres, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Summaries, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_RawSummaries, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_SaveTransferCheque, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_RawSaveTransferCheque, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_RawLockedSaveTransferCheque, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_RegisterYear, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_NumberLength, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_RawNumberLength, postgres, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // The register is a window: offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The register is a widget, so a QApplication is needed and not just a QCoreApplication. The
    // platform is chosen while it is constructed, which is why the variable is set before it.
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavq"));
    // The operator with the parameter right of the single-entry ledger.
    CKxTabState tabState;
    // tabState is a local of main, so the previous state is kept here and put back before tabState
    // is destroyed.
    CKxTabState* previous = SetKxTabState(&tabState);
    tabState.SetRightsText(QStringLiteral("0205 0250 0251 0252"));
    // The year of the dates that Fill() and the saving benchmarks write.
    GetAppEnvironment().m_nPY = 2005;
    KxContext().SetOperator(QStringLiteral("101"), QString());
    GetAppEnvironment().m_nPY = 2005;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The context lets go of its database first, then the books are closed while app still exists;
    // as globals they would otherwise be destroyed after it.
    KxContext().SetDatabase(nullptr);
    for (auto& book : g_books)
        book.reset();
    SetKxTabState(previous);
    return 0;
}
