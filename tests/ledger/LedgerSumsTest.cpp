// The period sums of a book on every back end: kept by the triggers through every kind of
// write, equal to a scan of the lines and to a rebuild; and the figures read from them.

#include "LedgerFixture.h"
#include "AccountingPeriods.h"
#include "BookCardField.h"
#include "KxMDBBak.h"
#include "KxRecordset.h"
#include "KxSqlTranslator.h"
#include "KxTabArray.h"
#include "KxUnitServices.h"
#include "LedgerSums.h"
#include "SysCsParam.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <cmath>

namespace {

// Tests fill this by position, so a new field belongs at the end with a default, or existing
// initialisers shift. For example {"", "200501", "20050110", "记0001", "100201", 1, 50} is a debit
// of 50 dated 10 January 2005, and the five fields after the amount take their defaults. The
// pointers are borrowed: the texts must live until Put has copied them.
struct CLineSpec
{
    const char* unit;
    const char* tt;
    const char* t;
    const char* cer;
    const char* kno;
    int f;
    double my;
    // The opening rows in these tests pass 0 here together with an empty period, date and number.
    // The default of 1 is an ordinary line of a period.
    int ye = 1;
    // The default counts as reviewed. Tests pass 0 or 1 to get a line that the reviewed-only
    // figures leave out.
    int mk = 4;
    const char* k0 = "";
    double nu = 0;
    double wb = 0;
};

} // namespace

// Fixture with a small chart for a 2005 book. Put writes lines through the production insert, the
// triggers of the book keep the sums, and ExpectSumsEqualScan compares the two. A test that
// changes lines by plain SQL can use the same check, since it reads nothing but the two tables.
class LedgerSumsTest : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        // A failed ASSERT or a skip in the base SetUp returns from that function alone. Without
        // this check the rest would run against a database that is not there.
        if (IsSkipped() || HasFatalFailure())
            return;
        StartSummedBook(2005);
        // The same holds for the helper that starts the book: its fatal failure has to be looked
        // up here, as it does not end SetUp by itself.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(CAccountingPeriods(Db(), 1).CreateTable());
        // The chart the tests count on: 1002 with two plain leaves, and 1131 with the leaf 113101.
        // Both receivable accounts carry auxiliary group 3.
        Store(Account(1, "1002", "银行存款"));
        Store(Account(1, "100201", "工行"), "1002");
        Store(Account(1, "100202", "建行"), "1002");
        Store(Account(1, "1131", "应收账款", "", "3"));
        Store(Account(1, "113101", "本地", "", "3"), "1131");
        // Book -1 holds the auxiliary items. The first digit is the group, so 301 and 302 are the
        // items 01 and 02 of group 3, and these are the codes that lines carry in K0.
        Store(Account(-1, "3", "客户"));
        Store(Account(-1, "301", "甲"), "3");
        Store(Account(-1, "302", "乙"), "3");
    }

    // Writes one line through InsertLine, so it passes the same code and triggers as the program's
    // own lines. A fresh context for each call keeps fields of an earlier line from leaking in.
    // The ASSERT at the end leaves Put alone; a caller that loops must look at HasFatalFailure
    // itself.
    void Put(const CLineSpec& s, int book = 1, int jc = 0, bool cashFlow = false)
    {
        CLedgerBookContext ctx(Db(), book);
        ctx.m_header.Clear();
        ctx.m_header.HDO = QString::fromUtf8(s.unit);
        ctx.m_header.TT = QString::fromUtf8(s.tt);
        ctx.m_header.T = QString::fromUtf8(s.t);
        ctx.m_header.CER = QString::fromUtf8(s.cer);
        ctx.m_header.MK = s.mk;
        ctx.m_line.Clear();
        ctx.m_line.KNO = QString::fromUtf8(s.kno);
        ctx.m_line.K[0] = QString::fromUtf8(s.k0);
        ctx.m_line.F = s.f;
        ctx.m_line.MY = s.my;
        ctx.m_line.NU = s.nu;
        ctx.m_line.WB = s.wb;
        ctx.m_line.DZ = 3;
        // The counter moves on before the insert, so each line of a test has its own RN, counted
        // from 1, also across books. The random test relies on this when it picks lines by RN.
        ASSERT_TRUE(ctx.InsertLine(++m_rn, s.ye, jc, cashFlow));
    }

    // Every key's sums and count as the lines give them, and as the sums table holds them.
    using KeySums = QMap<QString, QList<double>>;
    // Reads one row per key. The query must select the seven figures first and the thirteen key
    // texts after them, because the recordset is opened with those counts and numbers each kind
    // from 0 by itself.
    KeySums Read(const QString& sql)
    {
        KeySums out;
        CKxRecordset rs(0, 7, 13, Db());
        EXPECT_TRUE(rs.Open(sql)) << sql.toStdString();
        for (; !rs.IsEOF(); rs.MoveNext()) {
            QStringList key;
            // Key parts are trimmed and joined with a bar, so a padded column and an unpadded one
            // give the same key. Empty parts stay as empty places, which keeps K0 and K1 from
            // being mixed up.
            for (int i = 0; i < 13; ++i)
                key.append(rs.GetString(i).trimmed());
            QList<double> v;
            for (int i = 0; i < 7; ++i)
                v.append(rs.GetDouble(i));
            out.insert(key.join(u'|'), v);
        }
        return out;
    }
    // The main check of this class. It groups the lines of the book by the thirteen key columns,
    // reads the sums table, and wants the same keys and the same figures. Comparing whole key sets
    // also catches a sums row that stayed behind after its last line was deleted, even if its
    // figures are all zero.
    void ExpectSumsEqualScan(int book, const char* when)
    {
        // The one list serves both queries, which keeps the key columns in the same order on both
        // sides. rtrim evens out fixed-width columns that come back padded on some back ends.
        const QString keys = QStringLiteral("rtrim(KNO),rtrim(TT),rtrim(HDO),rtrim(K0),rtrim(K1),rtrim(K2),rtrim(K3),rtrim(K4),"
                                            "rtrim(ye),rtrim(jc),rtrim(MK),rtrim(bz),rtrim(DZ)");
        // Debits and credits are summed apart, each as the amount stands in the line. Two lines of
        // one key, 50 debit and 30 credit, give 50 and 30 with a count of 2, not a net 20.
        const KeySums scan = Read(
            QStringLiteral("Select sum(case when F>0 then MY else 0 end),sum(case when F<0 then MY else 0 end),"
                           "sum(case when F>0 then NU else 0 end),sum(case when F<0 then NU else 0 end),"
                           "sum(case when F>0 then WB else 0 end),sum(case when F<0 then WB else 0 end),count(*),")
            + keys + QStringLiteral(" From CWBOOK%1 Group By KNO,TT,HDO,K0,K1,K2,K3,K4,ye,jc,MK,bz,DZ").arg(book));
        const KeySums sums = Read(QStringLiteral("Select DMY,CMY,DNU,CNU,DWB,CWB,N,") + keys
                                  + QStringLiteral(" From CwBookSum%1").arg(book));
        // This has to stop the check when it fails: for a key that one side lacks, value() gives
        // an empty list and the at() calls below would run past its end.
        ASSERT_EQ(sums.keys(), scan.keys()) << when;
        for (auto it = scan.begin(); it != scan.end(); ++it) {
            const QList<double>& s = sums.value(it.key());
            // Index 6 is the number of lines; the six before it are the debit and credit figures.
            // The tolerance absorbs the different order in which triggers and the scan add
            // floating-point amounts.
            for (int i = 0; i < 7; ++i)
                EXPECT_NEAR(s.at(i), it.value().at(i), 1e-6) << when << " " << it.key().toStdString() << " column " << i;
        }
    }

    // An external unit's data file: one year (2004), a chart with an auxiliary leaf, lines with
    // and without auxiliary codes.
    CKxDatabase* MakeUnitFile(const KxBackendParams& params)
    {
        // Returns null when the database cannot be opened, so callers check the pointer before
        // they use it. Every later step uses EXPECT and runs on, which lets one run show all that
        // went wrong in building the file.
        CKxDatabase* unit = OpenDatabase(params);
        if (!unit)
            return nullptr;
        EXPECT_TRUE(CSysCsParam::EnsureTables(unit));
        EXPECT_TRUE(unit->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)")));
        // The year 2004 differs from the fixture's 2005 on purpose: the import has to refuse the
        // file until a test sets PY to 2005.
        EXPECT_TRUE(unit->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2004,0)")));
        EXPECT_TRUE(CCwPrj(1).CreateTable(unit, 1));
        EXPECT_TRUE(CCwPrj(-1).CreateTable(unit, -1));
        EXPECT_TRUE(CKxDw().CreateTable(unit, 0));
        {
            CLedgerBookContext book(unit, 1);
            EXPECT_TRUE(book.CreateVoucherTables());
            CCwPrj parent = Account(1, "1131", "应收账款");
            EXPECT_TRUE(parent.InsertRecord(unit, 1));
            CCwPrj leaf = Account(1, "113101", "本地", "", "3");
            // InsertRecord is called directly here, so the parent code is set by hand before it;
            // the fixture's Store takes it as an argument.
            leaf.ParentValue() = QStringLiteral("1131");
            EXPECT_TRUE(leaf.InsertRecord(unit, 1));
            CCwPrj bank = Account(1, "1002", "银行存款");
            EXPECT_TRUE(bank.InsertRecord(unit, 1));
            auto put = [&](const char* tt, const char* kno, int f, double my, int ye, const char* k0) {
                return PutLine(book, 1, tt, kno, f, my, ye, k0);
            };
            // Three balanced pairs: 7 at year begin, 50 in January and 9 in March. In each pair
            // one side carries an auxiliary item and the bank side none, so an import through
            // March should bring three lines, not six.
            EXPECT_TRUE(put("", "113101", 1, 7, 0, "301"));
            EXPECT_TRUE(put("", "1002", -1, 7, 0, ""));
            EXPECT_TRUE(put("200501", "113101", 1, 50, 1, "301"));
            EXPECT_TRUE(put("200501", "1002", -1, 50, 1, ""));
            EXPECT_TRUE(put("200503", "113101", 1, 9, 1, "302"));
            EXPECT_TRUE(put("200503", "1002", -1, 9, 1, ""));
        }
        return unit;
    }

    // The RN last handed out. It starts at 0, a number no line has.
    int m_rn = 0;
};

// Checks one set of lines through each way of asking: by months, by days, over leaves, from the
// top of the chart, as a pure balance, and through the report figure. The April line and the
// unreviewed March line are there to be left out where the question excludes them.
TEST_P(LedgerSumsTest, BalancesAndTurnoversOfWholeMonthsAndOfDays)
{
    Put({"", "", "", "", "100201", 1, 100, 0});
    Put({"", "200501", "20050110", "记0001", "100201", 1, 50});
    Put({"", "200502", "20050203", "记0001", "100201", -1, 30});
    Put({"", "200504", "20050401", "记0001", "100201", 1, 999});
    Put({"", "200502", "20050209", "记0002", "100202", 1, 7});
    Put({"", "200503", "20050301", "记0001", "100201", 1, 5000, 1, 0}); // not reviewed

    CLedgerBookContext ctx(Db(), 1);
    const QString months[2] = {QStringLiteral("01"), QStringLiteral("03")};
    const QString noDays[2];
    const QString days[2] = {QStringLiteral("01"), QStringLiteral("31")};
    const QString aux[5];
    // Empty day bounds ask for whole months; 01 to 31 around January to March covers the same span
    // by dates. Both ways must therefore give the same rows, although one can be read from period
    // sums and the other cannot.
    for (const QString* d : {noDays, days}) {
        QList<CBalanceSumRow> rows;
        ASSERT_EQ(ctx.SumBalanceAndTurnover(0, 0, 1, 0, 0, -1, QStringLiteral("2005"), months, d, QStringLiteral("1002"),
                                            QString(), aux, rows),
                  2)
            << (d == days ? "days" : "months");
        // For 100201 the opening 100 plus January's 50 less February's 30 closes at 120. The 999
        // of April lies past the range and the 5000 of March is not reviewed, so neither shows.
        const CBalanceSumRow& a = rows[0];
        EXPECT_EQ(a.key.KNO, QStringLiteral("100201"));
        EXPECT_EQ(a.name, QStringLiteral("工行"));
        EXPECT_DOUBLE_EQ(a.values[CBalanceSumRow::Opening][CBalanceSumRow::Amount], 100);
        EXPECT_DOUBLE_EQ(a.values[CBalanceSumRow::Debit][CBalanceSumRow::Amount], 50);
        EXPECT_DOUBLE_EQ(a.values[CBalanceSumRow::Credit][CBalanceSumRow::Amount], 30);
        EXPECT_DOUBLE_EQ(a.values[CBalanceSumRow::Closing][CBalanceSumRow::Amount], 120);
        EXPECT_DOUBLE_EQ(rows[1].values[CBalanceSumRow::Closing][CBalanceSumRow::Amount], 7);
    }
    // The parent over its children, from the chart's top; unreviewed lines on request.
    QList<CBalanceSumRow> top;
    // Without a parent code the answer starts at the top, one row for 1002. With unreviewed lines
    // let in, the debit is 50 + 7 + 5000 = 5057 and the closing 100 + 5057 - 30 = 5127.
    ASSERT_EQ(ctx.SumBalanceAndTurnover(0, 0, 0, 0, 1, -1, QStringLiteral("2005"), months, noDays, QString(), QString(),
                                        aux, top),
              1);
    EXPECT_EQ(top[0].key.KNO, QStringLiteral("1002"));
    EXPECT_DOUBLE_EQ(top[0].values[CBalanceSumRow::Debit][CBalanceSumRow::Amount], 5057);
    EXPECT_DOUBLE_EQ(top[0].values[CBalanceSumRow::Closing][CBalanceSumRow::Amount], 5127);
    // A pure balance table: no turnover, opening equal to closing.
    QList<CBalanceSumRow> balance;
    ASSERT_EQ(ctx.SumBalanceAndTurnover(1, 0, 0, 0, 0, -1, QStringLiteral("2005"), months, noDays, QString(), QString(),
                                        aux, balance),
              1);
    // Turnover is left at zero and the opening takes the closing figure: 100 + 57 - 30 = 127,
    // again without the unreviewed 5000.
    EXPECT_DOUBLE_EQ(balance[0].values[CBalanceSumRow::Debit][CBalanceSumRow::Amount], 0);
    EXPECT_DOUBLE_EQ(balance[0].values[CBalanceSumRow::Opening][CBalanceSumRow::Amount], 127);

    // The report designer's figures agree, by months and by days.
    CLedgerFigure f;
    // Six-digit bounds mean months. The parent code gathers both leaves, so the debit is 50 + 7 =
    // 57.
    ASSERT_TRUE(ctx.SumLedgerFigure(QStringLiteral("1002"), {}, QString(), -1, QStringLiteral("200501"),
                                    QStringLiteral("200503"), false, &f));
    EXPECT_DOUBLE_EQ(f.opening, 100);
    EXPECT_DOUBLE_EQ(f.debit, 57);
    EXPECT_DOUBLE_EQ(f.credit, 30);
    EXPECT_DOUBLE_EQ(f.closing, 127);
    // Eight-digit bounds mean days. January now lies before the range, so the opening is 100 + 50
    // = 150; April is inside it, and 150 + 999 - 30 = 1119.
    ASSERT_TRUE(ctx.SumLedgerFigure(QStringLiteral("100201"), {}, QString(), -1, QStringLiteral("20050201"),
                                    QStringLiteral("20050430"), false, &f));
    EXPECT_DOUBLE_EQ(f.opening, 150);
    EXPECT_DOUBLE_EQ(f.debit, 999);
    EXPECT_DOUBLE_EQ(f.credit, 30);
    EXPECT_DOUBLE_EQ(f.closing, 1119);
}

// The fourth argument, 1 here and 0 in the test above, splits a leaf into a row for each auxiliary
// item. An item with a zero closing balance still gets a row when it had turnover in the period.
TEST_P(LedgerSumsTest, LeavesBreakIntoAuxiliaryRows)
{
    Put({"", "200501", "20050105", "记0001", "113101", 1, 80, 1, 4, "301"});
    Put({"", "200501", "20050106", "记0002", "113101", 1, 20, 1, 4, "302"});
    Put({"", "200501", "20050107", "记0003", "113101", -1, 20, 1, 4, "302"});
    CLedgerBookContext ctx(Db(), 1);
    const QString months[2] = {QStringLiteral("01"), QStringLiteral("01")};
    const QString days[2];
    const QString aux[5];
    QList<CBalanceSumRow> rows;
    ASSERT_GT(ctx.SumBalanceAndTurnover(0, 0, 1, 1, 0, -1, QStringLiteral("2005"), months, days, QStringLiteral("1131"),
                                        QString(), aux, rows),
              0);
    // The item 302 nets to nothing but moved; 301 keeps 80.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].key.K[0], QStringLiteral("301"));
    // The slot tells which of the K columns the row was split by; 0 stands for K0.
    EXPECT_EQ(rows[0].auxSlot, 0);
    EXPECT_DOUBLE_EQ(rows[0].values[CBalanceSumRow::Closing][CBalanceSumRow::Amount], 80);
    EXPECT_EQ(rows[1].key.K[0], QStringLiteral("302"));
    EXPECT_DOUBLE_EQ(rows[1].values[CBalanceSumRow::Debit][CBalanceSumRow::Amount], 20);
    EXPECT_DOUBLE_EQ(rows[1].values[CBalanceSumRow::Closing][CBalanceSumRow::Amount], 0);
}

TEST_P(LedgerSumsTest, RandomWritesKeepTheSumsEqualToTheLines)
{
    // A fixed seed repeats the same kind of run each time, so a failing step can be reached again
    // in the debugger.
    QRandomGenerator random(27);
    const char* accounts[] = {"100201", "100202", "113101"};
    const char* units[] = {"", "01", "0101"};
    const char* items[] = {"", "301", "302"};
    for (int step = 0; step < 60; ++step) {
        // Six in ten steps insert, which lets the book grow; the rest share review, delete, change
        // of code and change of amount and period. Each of these drives the triggers differently:
        // some add to a row, some empty one, and some move figures from one row to another.
        const int action = int(random.bounded(10));
        if (action < 6) {
            // Periods run from 200501 to 200509 and the date is the 15th of the month. About one
            // line in eight is a year-begin row, half are unreviewed, and about one in six gets jc
            // 1, so these key columns vary as well. The temporary texts live until Put returns,
            // which is as long as they are needed.
            const QByteArray tt = QByteArray("20050") + QByteArray::number(1 + random.bounded(9));
            Put({units[random.bounded(3)], tt.constData(), (tt + "15").constData(), "记0001", accounts[random.bounded(3)],
                 random.bounded(2) ? 1 : -1, double(random.bounded(100000)) / 100, random.bounded(8) ? 1 : 0,
                 random.bounded(2) ? 4 : 0, items[random.bounded(3)], double(random.bounded(50)), 1.5},
                1, random.bounded(6) ? 0 : 1);
        } else if (action == 6) {
            // MK is part of the sums' key, so this moves the line from one sums row to another
            // instead of changing a figure. The random number may be 0 or belong to a deleted
            // line; then the statement touches nothing and the sums must stay as they are.
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWBOOK1 Set MK='4' Where RN=?"), QString(),
                                      QVariantList{int(random.bounded(m_rn + 1))}));
        } else if (action == 7) {
            // Deleting the last line of a key has to take its sums row with it, or the comparison
            // of keys fails.
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CWBOOK1 Where RN=?"), QString(),
                                      QVariantList{int(random.bounded(m_rn + 1))}));
        } else if (action == 8) {
            // A code change of the chart moves every line of the account at once.
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWBOOK1 Set KNO=? Where KNO=?"), QString(),
                                      QVariantList{QString::fromLatin1(accounts[random.bounded(3)]),
                                       QString::fromLatin1(accounts[random.bounded(3)])}));
        } else {
            // Figure and key change in the same statement for many lines, so the trigger must take
            // the old amount from the old row and add the new amount to the new one.
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWBOOK1 Set MY=MY+1,TT='200512' Where RN<?"), QString(),
                                      QVariantList{int(random.bounded(m_rn + 1))}));
        }
        // Compares after steps 15, 30, 45 and 60, which narrows down where the sums went wrong
        // without scanning after each write.
        if (step % 15 == 14)
            ExpectSumsEqualScan(1, "after random writes");
    }
    // A rolled-back writer leaves no trace in the sums.
    ASSERT_TRUE(Db()->BeginTrans());
    // Inside the open transaction the triggers change the sums at once; the rollback has to undo
    // both tables together.
    Put({"01", "200506", "20050601", "记0009", "100201", 1, 12345});
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CWBOOK1 Where KNO='113101'")));
    Db()->Rollback();
    ExpectSumsEqualScan(1, "after a rollback");
    // A rebuild gives the same rows.
    const int before = Db()->QueryInt(QStringLiteral("Select Count(*) From CwBookSum1"));
    // The row count is compared as well as the contents, before and after. A rebuild that left old
    // rows beside the new ones would change it.
    ASSERT_TRUE(RebuildBookSums(Db(), 1));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CwBookSum1")), before);
    ExpectSumsEqualScan(1, "after the rebuild");
}

// Follows the sums through the ways they can get lost: their table dropped, the line table
// dropped, and a backup that does not hold them. Each time the next CreateVoucherTables has to
// bring them back in step with the lines.
TEST_P(LedgerSumsTest, MissingSumsAreBuiltOnOpeningAndTheVoucherSaveKeepsThem)
{
    Put({"", "200501", "20050110", "记0001", "100201", 1, 50});
    Put({"", "200501", "20050110", "记0001", "100202", -1, 50});
    // Sums lost (a restore without them): the next opening builds them from the lines.
    ASSERT_TRUE(Db()->DropTables(QStringLiteral("CwBookSum1")));
    CLedgerBookContext ctx(Db(), 1);
    ASSERT_TRUE(ctx.CreateVoucherTables());
    ExpectSumsEqualScan(1, "built on opening");
    // The line table made again without its triggers: they come back with the sums.
    ASSERT_TRUE(Db()->DropTables(QStringLiteral("CWBOOK1")));
    ASSERT_TRUE(ctx.CreateVoucherTables());
    // The new line table is empty, so the sums of the two former lines must be gone too. The Put
    // that follows then proves that the triggers are in place again.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CwBookSum1")), 0);
    Put({"", "200501", "20050110", "记0001", "100201", 1, 50});
    ExpectSumsEqualScan(1, "after the line table was made again");
    // Backups leave the sums out; they are built again from the restored lines.
    QStringList tables;
    // The line table is looked for first, so an empty list cannot pass the loop below as a list
    // without sums tables.
    CKxMDBBak(Db()).GetTableList(tables);
    EXPECT_TRUE(tables.contains(QStringLiteral("CWBOOK1"), Qt::CaseInsensitive));
    for (const QString& t : tables)
        EXPECT_FALSE(t.startsWith(QStringLiteral("CwBookSum"), Qt::CaseInsensitive)) << t.toStdString();
    // Book 2 has its own.
    Put({"", "200501", "20050110", "0001", "101", 1, 10}, 2);
    ExpectSumsEqualScan(2, "book 2");
}

// A book whose triggers are of an older program gets the current ones at its next opening,
// stamped in the same step; they follow every change of the lines as before.
TEST_P(LedgerSumsTest, OldTriggersAreReplacedAtTheNextOpening)
{
    Put({"", "200501", "20050110", "记0001", "100201", 1, 50});
    Put({"", "200501", "20050110", "记0001", "100202", -1, 50});
    // An older program's update trigger that keeps nothing, and no version stamp.
    if (Db()->IsServer()) {
        // On the server the trigger calls a function, so replacing the function body is enough to
        // make it do nothing while the trigger stays attached to the table.
        ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("CREATE OR REPLACE FUNCTION cwbooksum1_fu() RETURNS trigger "
                                                       "LANGUAGE plpgsql AS $f$ BEGIN RETURN NULL; END $f$")));
        ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("DROP INDEX cwbooksum1_z")));
    } else {
        // Here the body belongs to the trigger itself, so it is dropped and made again. SELECT 1
        // is there because SQLite wants at least one statement in a trigger body.
        ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("DROP TRIGGER CwBookSum1_U")));
        ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("CREATE TRIGGER CwBookSum1_U AFTER UPDATE ON CWBOOK1 BEGIN SELECT 1; END")));
    }
    CSysCsParam mark(Db());
    // Without this stamp the next opening has to treat the triggers as outdated. The check after
    // the opening wants to read 1 again, from a fresh object and so from the table.
    ASSERT_TRUE(mark.Delete(2712, 1));
    CLedgerBookContext ctx(Db(), 1);
    ASSERT_TRUE(ctx.CreateVoucherTables());
    EXPECT_EQ(CSysCsParam(Db()).Load(2712, 1), 1);
    // Amount and key change together. With the do-nothing trigger still in place the sums would
    // keep 50 under 100201, while the lines hold 55 under 100203.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWBOOK1 Set MY=MY+5,KNO='100203' Where KNO='100201'")));
    ExpectSumsEqualScan(1, "after the upgrade");
    // A change of columns the sums do not hold leaves their rows as they are.
    const int rows = Db()->QueryInt(QStringLiteral("Select Count(*) From CwBookSum1"));
    // The number and the text are neither key nor figure of the sums, so the update touches each
    // line and yet no row may appear or vanish.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWBOOK1 Set CER='记0002',MRY='改'")));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CwBookSum1")), rows);
    ExpectSumsEqualScan(1, "after a renumbering");
    // Emptied rows go.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CWBOOK1 Where KNO='100203'")));
    // Looks for the row itself, since a row left with zeros would already be wrong here, not just
    // a wrong total.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CwBookSum1 Where KNO='100203'")), 0);
    ExpectSumsEqualScan(1, "after a delete");
}

TEST_P(LedgerSumsTest, AnOldChartGetsItsCodeOnlyIndexesAtTheNextOpening)
{
    // Gives the number of indexes with this name, or -1 when the catalogue cannot be read, so a
    // failed query is not taken for an index that is absent.
    const auto indexCount = [&](const QString& name) {
        const QString sql = Db()->IsServer()
                                ? QStringLiteral("Select Count(*) From pg_indexes Where schemaname=current_schema() "
                                                 "And lower(indexname)=lower(?)")
                                : QStringLiteral("Select Count(*) From sqlite_master Where type='index' And lower(name)=lower(?)");
        bool ok = false;
        // The name in the catalogue is built from the index and its table by the same translator
        // the program uses. The table is the index name without its last letter, for example
        // CWPRG10 for CWPRG10C.
        const int n = Db()->QueryInt(sql, QString(), {CKxSqlTranslator::IndexName(name, name.chopped(1))}, &ok);
        return ok ? n : -1;
    };
    const QStringList indexes = {QStringLiteral("CWPRG10C"), QStringLiteral("CWPRG10P"), QStringLiteral("CWPRG11C"),
                                 QStringLiteral("CWPRG11P")};
    // A new chart has them from the start.
    for (const QString& ix : indexes)
        EXPECT_EQ(indexCount(ix), 1) << qPrintable(ix);
    // A book made before them: no indexes and no stamp.
    for (const QString& ix : indexes)
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Index ") + ix + QStringLiteral(" On ") + ix.chopped(1)));
    // The stamp goes with the indexes. If it stayed, the next opening could take the chart as up
    // to date and leave them out.
    ASSERT_TRUE(CSysCsParam(Db()).Delete(2713, 1));
    {
        // The block ends this context before the book is opened a second time below, so the second
        // opening starts from what the database holds.
        CLedgerBookContext ctx(Db(), 1);
        ASSERT_TRUE(ctx.CreateVoucherTables());
    }
    EXPECT_EQ(CSysCsParam(Db()).Load(2713, 1), 1);
    for (const QString& ix : indexes)
        EXPECT_EQ(indexCount(ix), 1) << qPrintable(ix);
    // Opened again: stamped, nothing made twice.
    CLedgerBookContext again(Db(), 1);
    ASSERT_TRUE(again.CreateVoucherTables());
    EXPECT_EQ(CSysCsParam(Db()).Load(2713, 1), 1);
}

// The product is balance times days. From 1 to 11 January 1000 stands for 10 days, giving 10000;
// from then to 1 February 600 stands for 21 days, giving 12600; together 22600. At the first rate,
// taken per thousand, that is 22600 * 0.2 / 1000 = 4.52. The balance stays on the debit side, so
// the second product is 0.
TEST_P(LedgerSumsTest, InterestProductsOverDays)
{
    Store(Account(1, "1001", "现金"));
    Put({"", "", "", "", "1001", 1, 1000, 0});
    Put({"", "200501", "20050111", "记0001", "1001", -1, 400});
    Put({"", "200502", "20050201", "记0002", "1001", -1, 10000}); // on the end date: not counted
    CLedgerBookContext ctx(Db(), 1);
    const QString dates[2] = {QStringLiteral("20050101"), QStringLiteral("20050201")};
    const double rates[2] = {0.2, 0.3};
    QList<CInterestRow> rows;
    ASSERT_EQ(ctx.LoadOrderedLines(QStringLiteral("1001"), dates, rates, 0, 1, 0, rows), 1);
    EXPECT_EQ(rows[0].code, QStringLiteral("1001"));
    EXPECT_DOUBLE_EQ(rows[0].products[0], 22600);
    EXPECT_DOUBLE_EQ(rows[0].products[1], 0);
    EXPECT_NEAR(rows[0].interest[0], 4.52, 1e-9);

    // Months and balances of one account.
    QStringList dts, numbers, summaries;
    QList<int> directions;
    QList<double> amounts;
    // The year-begin row of 1000 is no line of January, so the payment of 400 is the one result.
    ASSERT_EQ(ctx.LoadMonthLines(QStringLiteral("200501"), QStringLiteral("1001"), dts, numbers, summaries, directions,
                                 amounts),
              1);
    EXPECT_EQ(directions[0], -1);
    EXPECT_DOUBLE_EQ(amounts[0], 400);
    // With 0 the balance is taken before the period, 1000; with 1 the period itself is included,
    // 1000 - 400 = 600.
    EXPECT_DOUBLE_EQ(ctx.SumBalanceToPeriod(0, QStringLiteral("200501"), QStringLiteral("1001")), 1000);
    EXPECT_DOUBLE_EQ(ctx.SumBalanceToPeriod(1, QStringLiteral("200501"), QStringLiteral("1001")), 600);
}

// Payments are taken to settle the oldest items first, so what is still open is found by walking
// back from the newest debit until the balance is used up. Unit 01 stands at 100 + 200 + 150 - 150
// = 300 in March: the 150 of 1 March is open in full, then 150 of the 200, and the first 100 is
// settled.
TEST_P(LedgerSumsTest, OpenItemsAreTheNewestThatMakeUpTheBalance)
{
    Put({"01", "200501", "20050105", "记0001", "113101", 1, 100});
    Put({"01", "200502", "20050210", "记0001", "113101", 1, 200});
    Put({"01", "200503", "20050301", "记0001", "113101", 1, 150});
    Put({"01", "200503", "20050320", "记0002", "113101", -1, 150});
    Put({"02", "200503", "20050320", "记0003", "113101", 1, 999}); // another unit
    CLedgerBookContext ctx(Db(), 1);
    // LoadOpenItems takes its filter from the context's own header and line: the unit from HDO and
    // the account from KNO. The found items go to m_headers and m_lines, side by side and oldest
    // first.
    ctx.m_header.Clear();
    ctx.m_header.HDO = QStringLiteral("01");
    ctx.m_line.Clear();
    ctx.m_line.KNO = QStringLiteral("113101");
    ASSERT_EQ(ctx.LoadOpenItems(QStringLiteral("200503"), 1, 0), 2);
    EXPECT_EQ(ctx.m_headers[0].T, QStringLiteral("20050210"));
    EXPECT_DOUBLE_EQ(ctx.m_lines[0].MY, 150) << "the rest of the 200 item";
    EXPECT_EQ(ctx.m_headers[1].T, QStringLiteral("20050301"));
    EXPECT_DOUBLE_EQ(ctx.m_lines[1].MY, 150);
    // Up to January only the first debit is open; a balance of nothing leaves no item.
    ctx.m_line.KNO = QStringLiteral("113101");
    ASSERT_EQ(ctx.LoadOpenItems(QStringLiteral("20050131"), 1, 0), 1);
    // A credit of 300 in April brings the balance to nothing. It lies after the aging date used
    // below, so the March figures stay as they were.
    Put({"01", "200504", "20050401", "记0001", "113101", -1, 300});
    ASSERT_EQ(ctx.LoadOpenItems(QStringLiteral("200504"), 1, 0), 0);

    // Aging at the end of March: the 150 of 20050210 is 49 days old, the other 30 days.
    QStringList conditions{QStringLiteral("天数<=30"), QStringLiteral("天数>30且天数<=60"), QStringLiteral("天数>60")};
    QStringList dates, summaries, ages, accounts;
    QList<double> amounts;
    // Amounts come back flat, one row per item and one column per condition. The 150 aged 49 days
    // falls in the second column and the 150 aged 30 days in the first, giving 0, 150, 0 and then
    // 150, 0, 0.
    ASSERT_EQ(ctx.BuildAgingTable(QStringLiteral("01"), QStringLiteral("200503"), QStringLiteral("1131"), QString(), 0,
                                  conditions, dates, summaries, ages, accounts, amounts),
              2);
    // The list of conditions is changed in place into the form that is evaluated, so a caller that
    // shows the texts to the user must keep its own copy.
    EXPECT_EQ(conditions[1], QStringLiteral("天数>30 && 天数<=60"));
    EXPECT_EQ(dates, QStringList({QStringLiteral("20050210"), QStringLiteral("20050301")}));
    EXPECT_EQ(accounts, QStringList({QStringLiteral("113101"), QStringLiteral("113101")}));
    EXPECT_EQ(amounts, QList<double>({0, 150, 0, 150, 0, 0}));
    // From 10 February a full month reaches 10 March, and 21 days more reach the 31st.
    EXPECT_EQ(ages[0], QStringLiteral("1月21天"));

    // The current-account balances up to March, each account with its sub-accounts.
    QStringList codes, names;
    QList<double> balances;
    // No unit is given, so the 300 of unit 01 and the 999 of unit 02 add up to 1299.
    ASSERT_EQ(ctx.SumCurrentAccounts(QStringLiteral("200503"), QStringLiteral("1131"), QString(), 0, 1, codes, names,
                                     balances),
              1);
    EXPECT_EQ(codes.first(), QStringLiteral("113101"));
    EXPECT_DOUBLE_EQ(balances.first(), 1299);

    // With card fields: each account's own cells, the flagged number added up into the parent.
    ASSERT_TRUE(CBookCardValue::CreateTables(Db(), 1));
    // From here on 113101 has a sub-account, so it appears both with its own card and as the
    // parent that collects the flagged number.
    Store(Account(1, "11310101", "本地一", "", "3"), "113101");
    Put({"01", "200503", "20050301", "记0003", "11310101", 1, 1});
    QList<CBookCardField> fields(2);
    fields[0].rn = 1;
    fields[0].lb = CBookCardField::Text;
    fields[1].rn = 2;
    fields[1].lb = CBookCardField::Amount;
    // This flag makes the amounts of sub-accounts add up into the parent: 100.5 + 20.25 = 120.75.
    // The text field has no flag, so the parent shows its own text and the sub-account's cell
    // stays empty.
    fields[1].nSumUp = 1;
    const struct
    {
        const char* kno;
        int rn;
        const char* sv;
        double dv;
    } cards[] = {{"113101", 1, "王", 0}, {"113101", 2, "", 100.5}, {"11310101", 2, "", 20.25}};
    for (const auto& c : cards) {
        CBookCardValue v;
        v.HDO.clear();
        v.KNO = QString::fromLatin1(c.kno);
        v.rn = c.rn;
        v.lb = c.rn == 1 ? CBookCardField::Text : CBookCardField::Amount;
        v.sv = QString::fromUtf8(c.sv);
        v.dv = c.dv;
        ASSERT_TRUE(v.Insert(Db(), 1));
    }
    QList<QStringList> cells;
    ASSERT_EQ(ctx.SumCurrentAccounts(QStringLiteral("200503"), QStringLiteral("1131"), QString(), 0, 1, codes, names,
                                     balances, &fields, &cells),
              2);
    EXPECT_EQ(cells[0], QStringList({QStringLiteral("王"), QStringLiteral("120.75")}));
    EXPECT_EQ(cells[1], QStringList({QString(), QStringLiteral("20.25")}));
    // The parent's balance takes in the line of 1 just put on its sub-account: 1299 + 1.
    EXPECT_DOUBLE_EQ(balances[0], 1300);
}

TEST_P(LedgerSumsTest, AgingByAMonthCodeTakesItsLastDay)
{
    Put({"", "200401", "20040115", "记0001", "113101", 1, 80});
    CLedgerBookContext ctx(Db(), 1);
    // Conditions are tested one by one and need not exclude each other. At 45 days the item meets
    // the first and the second, so its 80 stands in both columns; it is not yet two months old, so
    // the third is 0.
    QStringList conditions{QStringLiteral("天数==45"), QStringLiteral("天数>30且天数<=60"), QStringLiteral("月数>2")};
    QStringList dates, summaries, ages, accounts;
    QList<double> amounts;
    // 20040115 to 20040229 (a leap year's February) is 45 days.
    ASSERT_EQ(ctx.BuildAgingTable(QString(), QStringLiteral("200402"), QStringLiteral("1131"), QString(), 0, conditions,
                                  dates, summaries, ages, accounts, amounts),
              1);
    EXPECT_EQ(amounts, QList<double>({80, 80, 0}));

    // A parent among the accounts takes the items of its whole branch.
    Store(Account(1, "11310101", "本地一", "", "3"), "113101");
    Put({"", "200402", "20040210", "记0002", "11310101", 1, 20});
    QStringList none;
    dates.clear();
    accounts.clear();
    amounts.clear();
    // The line of 20 appears twice, once under 113101 as part of its branch and once under
    // 11310101 itself, which gives three rows from two lines. Rows of such a table must not be
    // added up over parent and child.
    ASSERT_EQ(ctx.BuildAgingTable(QString(), QStringLiteral("200402"), QStringLiteral("1131"), QString(), 0, none, dates,
                                  summaries, ages, accounts, amounts),
              3);
    EXPECT_EQ(accounts, QStringList({QStringLiteral("113101"), QStringLiteral("113101"), QStringLiteral("11310101")}));
    EXPECT_EQ(dates, QStringList({QStringLiteral("20040115"), QStringLiteral("20040210"), QStringLiteral("20040210")}));
}

// The aging table reads only the newest months' lines; each account's items must still be
// those of the walk over all its lines: random lines of three customers in two units, with
// year-begin rows, negative amounts, days holding several lines, unreviewed vouchers.
TEST_P(LedgerSumsTest, AgingGivesEachAccountsOpenItemsAsItsWholeWalk)
{
    Store(Account(1, "113102", "外地"), "1131");
    Store(Account(1, "113103", "境外"), "1131");
    const char* customers[] = {"113101", "113102", "113103"};
    QRandomGenerator random(46);
    // Keeps the generated texts alive for the specs. When the list grows it moves the QByteArray
    // objects but not their characters on the heap, so pointers handed out before stay valid.
    QList<QByteArray> texts; // the specs point into these
    auto text = [&](const QString& t) {
        texts.append(t.toUtf8());
        return texts.last().constData();
    };
    for (const char* kno : customers) {
        // Unit 01 opens each customer with a debit and unit 02 with a credit, so the balance over
        // all units starts at 260 and differs from that of unit 01.
        Put({"01", "", "", "", kno, 1, 300, 0});
        Put({"02", "", "", "", kno, -1, 40, 0});
    }
    for (int i = 0; i < 240; ++i) {
        const int month = 1 + int(random.bounded(12));
        // The day is 1, 8, 15 or 22, which puts several lines of a customer on the same day and
        // tests the order among them.
        const int day = 1 + int(random.bounded(4)) * 7;
        const QString tt = QStringLiteral("2005%1").arg(month, 2, 10, QLatin1Char('0'));
        // Two lines in three belong to unit 01. About 55 in a hundred are debits, and amounts run
        // from -50.00 to 449.99, so negative debits and credits occur as well.
        CLineSpec line{i % 3 ? "01" : "02",
                       text(tt),
                       text(tt + QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0'))),
                       text(QStringLiteral("记%1").arg(i % 40, 4, 10, QLatin1Char('0'))),
                       customers[random.bounded(3)],
                       random.bounded(100) < 55 ? 1 : -1,
                       double(int(random.bounded(50000)) - 5000) / 100};
        line.mk = random.bounded(10) == 0 ? 0 : 4;
        Put(line);
        // Put's ASSERT does not leave this loop, so without the check a broken insert would be
        // reported again for the lines that follow.
        if (HasFatalFailure())
            return;
    }
    CLedgerBookContext ctx(Db(), 1);
    // Counts the compared items over all rounds. Two empty lists are equal too, and the check at
    // the end keeps the test from passing on nothing.
    int items = 0;
    for (const char* unit : {"", "01"}) {
        // The aging date as given and the last day it stands for.
        const std::pair<const char*, const char*> agings[] = {
            {"200503", "20050331"}, {"200506", "20050630"}, {"200512", "20051231"}, {"20050615", "20050615"}};
        for (const auto& [when, last] : agings) {
            SCOPED_TRACE(std::string(unit) + " at " + when);
            // This condition holds for each item, so the table has one amount column and amounts
            // runs side by side with dates and accounts.
            QStringList conditions{QStringLiteral("天数>=0")};
            QStringList dates, summaries, ages, accounts;
            QList<double> amounts;
            const int n = ctx.BuildAgingTable(QString::fromLatin1(unit), QString::fromLatin1(when), QStringLiteral("1131"),
                                              QString(), 0, conditions, dates, summaries, ages, accounts, amounts);
            ASSERT_EQ(n, dates.size());
            const QString date = QString::fromLatin1(last);
            QStringList wantAccounts, wantDates;
            QList<double> wantAmounts;
            // The expected rows come from LoadOpenItems, one account after the other in code
            // order, with a fresh context so that nothing of the last account remains. The table
            // must match in order too, as the lists are compared position by position.
            for (const char* kno : customers) {
                CLedgerBookContext walk(Db(), 1);
                walk.m_header.Clear();
                walk.m_header.HDO = QString::fromLatin1(unit);
                walk.m_line.Clear();
                walk.m_line.KNO = QString::fromLatin1(kno);
                const int open = walk.LoadOpenItems(date, 0, 0);
                for (int i = 0; i < open; ++i) {
                    // A walk can leave an item with practically nothing open. The table has no row
                    // for it, so it is passed over here.
                    if (std::fabs(walk.m_lines.at(i).MY) < 1e-7)
                        continue;
                    wantAccounts.append(QString::fromLatin1(kno));
                    wantDates.append(walk.m_headers.at(i).T);
                    wantAmounts.append(walk.m_lines.at(i).MY);
                }
            }
            EXPECT_EQ(accounts, wantAccounts);
            EXPECT_EQ(dates, wantDates);
            // Equal sizes must be certain before the loop reads both lists by the same index.
            ASSERT_EQ(amounts.size(), wantAmounts.size());
            for (int i = 0; i < amounts.size(); ++i)
                EXPECT_NEAR(amounts.at(i), wantAmounts.at(i), 1e-6) << i;
            items += n;
        }
    }
    EXPECT_GT(items, 40) << "the lines leave open items to compare";
}

// A line whose date lies after the aging date while its period is the aging month counts in the
// month's sums but not among the items: the older items must not be cut off by it.
TEST_P(LedgerSumsTest, AgingKeepsOldItemsWhenALineOfTheMonthIsDatedAfterIt)
{
    // By period, March closes at 100 - 250 + 300 = 150, but the 300 is dated 5 April and is no
    // item at 31 March. Walking back from 150, the one debit found is the 100 of 10 January, 80
    // days old, and it is shown whole.
    Put({"01", "200501", "20050110", "记0001", "113101", 1, 100});
    Put({"01", "200503", "20050320", "记0001", "113101", -1, 250});
    Put({"01", "200503", "20050405", "记0002", "113101", 1, 300});
    CLedgerBookContext ctx(Db(), 1);
    QStringList conditions{QStringLiteral("天数>60")};
    QStringList dates, summaries, ages, accounts;
    QList<double> amounts;
    ASSERT_EQ(ctx.BuildAgingTable(QStringLiteral("01"), QStringLiteral("200503"), QStringLiteral("1131"), QString(), 0,
                                  conditions, dates, summaries, ages, accounts, amounts),
              1);
    EXPECT_EQ(dates, QStringList({QStringLiteral("20050110")}));
    EXPECT_EQ(amounts, QList<double>({100}));
}

TEST_P(LedgerSumsTest, ReconciliationStatement)
{
    CLedgerBookContext ctx(Db(), 1);
    const QString dates[2] = {QStringLiteral("20050101"), QStringLiteral("20050131")};
    Put({"", "", "", "", "100201", 1, 500, 0});
    QList<CReconciliationStatementLine> lines;
    // The opening balance of the account is 500 and the other party's statement says 480. With
    // nothing outstanding each side closes as it opened; the difference of 20 is shown, not
    // explained away.
    ctx.BuildBankReconciliation(dates, QStringLiteral("100201"), 480, lines);
    ASSERT_EQ(lines.size(), 4) << "no open items: two opening lines, the two headings, the closing line";
    EXPECT_EQ(lines[0].ownText, QStringLiteral("调节前本账户余额"));
    EXPECT_DOUBLE_EQ(lines[0].ownAmount, 500);
    EXPECT_EQ(lines[2].ownText, QStringLiteral("减：未达支出"));
    EXPECT_EQ(lines[2].otherText, QStringLiteral("减：未达支出"));
    EXPECT_DOUBLE_EQ(lines[3].ownAmount, 500);
    EXPECT_DOUBLE_EQ(lines[3].otherAmount, 480);

    // Items on both sides; an external line (jc 1) counts nowhere, so the lists add up.
    auto item = [&](const char* t, int f, double my, int dz, int jc = 0) {
        CLedgerBookContext w(Db(), 1);
        w.m_header.Clear();
        w.m_header.T = QString::fromUtf8(t);
        w.m_header.TT = w.m_header.T.left(6);
        w.m_header.MK = 4;
        w.m_line.Clear();
        w.m_line.KNO = QStringLiteral("100201");
        w.m_line.F = f;
        w.m_line.MY = my;
        w.m_line.MRY = QStringLiteral("项");
        w.m_line.DZ = dz;
        ASSERT_TRUE(w.InsertLine(++m_rn, 1, jc, false));
    };
    item("20050105", 1, 10, 2);
    item("20050106", 1, 20, 2);
    item("20050107", 1, 30, 2);
    item("20050108", 1, 40, 1);
    item("20050109", -1, 5, 1);
    item("20050110", -1, 7, 1, 1);
    // Dated after 31 January, so it must show neither in the balance nor among the items.
    item("20050301", 1, 99, 2); // after the range
    lines.clear();
    ctx.BuildBankReconciliation(dates, QStringLiteral("100201"), 480, lines);
    // One opening line, the heading for additions, three rows of items, the heading for deductions
    // and the closing line. The own side has the longer list, so it sets the number of rows.
    ASSERT_EQ(lines.size(), 7);
    // The own balance is 500 + 40 - 5 = 535. The three receipts of 10, 20 and 30 are not in it;
    // they are the 60 added below.
    EXPECT_DOUBLE_EQ(lines[0].ownAmount, 535) << "own items of the other party stay out";
    EXPECT_DOUBLE_EQ(lines[1].ownAmount, 60);
    EXPECT_DOUBLE_EQ(lines[1].otherAmount, 40);
    EXPECT_EQ(lines[2].ownDate, QStringLiteral("2005.01.05"));
    // The two sides run down independently. The other side has one addition, so its deductions
    // heading already stands in row 3, while the own side reaches its heading in row 5.
    EXPECT_EQ(lines[3].otherText, QStringLiteral("减：未达支出"));
    EXPECT_DOUBLE_EQ(lines[3].otherAmount, 5) << "the external payment is left out of the sum as of the list";
    EXPECT_EQ(lines[5].ownText, QStringLiteral("减：未达支出"));
    // Both sides close at their opening plus additions less deductions: 535 + 60 = 595, and 480 +
    // 40 - 5 = 515. The line of 7 with jc 1 is in neither.
    EXPECT_DOUBLE_EQ(lines[6].ownAmount, 595);
    EXPECT_DOUBLE_EQ(lines[6].otherAmount, 515);
}

// ListAuxUsage answers through m_line. KNO tells which book has items: 0 for the double-entry
// book, 1 for the single-entry book, = for both. Each K slot holds the digit of the group used
// there, = where the use differs, or nothing where it is empty. With no items at all the call
// returns 0 and the marks are empty.
TEST_P(LedgerSumsTest, AuxUsageMarksWhatTheLinesOfBothBooksCarry)
{
    CLedgerBookContext ctx(Db(), 1);
    Put({"", "200501", "20050105", "记0001", "100201", 1, 80});
    EXPECT_EQ(ctx.ListAuxUsage(), 0) << "no line with an item";
    EXPECT_EQ(ctx.m_line.KNO, QString());
    EXPECT_EQ(ctx.m_line.K[0], QString());

    Put({"", "200501", "20050106", "0001", "101", 1, 5, 1, 4, "301"}, 2);
    EXPECT_EQ(ctx.ListAuxUsage(), 1);
    EXPECT_EQ(ctx.m_line.KNO, QStringLiteral("1")) << "items in the single-entry book alone";
    EXPECT_EQ(ctx.m_line.K[0], QStringLiteral("=")) << "group 3 differs from the double-entry book's nothing";

    // The double-entry book: groups 3 and 4 at the first position, 5 at the third on one line only.
    Put({"", "200501", "20050107", "记0002", "113101", 1, 10, 1, 4, "302"});
    // K2 is set by SQL because Put fills the first slot alone.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWBOOK1 Set K2='501' Where CER='记0002'")));
    Put({"", "200501", "20050108", "记0003", "113101", 1, 10, 1, 4, "401"});
    // The steps build on each other: what one removes stays removed for the next. In the first, K0
    // holds the groups 3 and 4 in book 1 and reads =. Once the line with 401 is gone both books
    // use group 3 there, and it reads 3.
    const struct
    {
        const char* removed;
        const char* marks[4]; // KNO, K0, K1, K2
    } steps[] = {
        {"", {"=", "=", "", "="}},
        // Group 3 in both books; 5 in one book, nothing in the other.
        {"记0003", {"=", "3", "", "="}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.removed);
        if (*step.removed) {
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CWBOOK1 Where CER=?"), QString(),
                                      {QString::fromUtf8(step.removed)}));
        }
        EXPECT_EQ(ctx.ListAuxUsage(), 1);
        EXPECT_EQ(ctx.m_line.KNO, QString::fromUtf8(step.marks[0]));
        // A line that leaves a slot empty does not count as a difference within a book: 记0001 has
        // no item and K0 still comes to 3. A whole book without the slot does count, which is why
        // K2 stays =.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(ctx.m_line.K[k], QString::fromUtf8(step.marks[k + 1])) << k;
        EXPECT_EQ(ctx.m_line.K[4], QString());
    }
}

// For item 301 the balance is 10 + 80 - 30 = 60. February has no debit and a credit of 30, and the
// year's debit is 80, without the 10 of the year-begin row. The line's quantity of 2 gives the
// second row.
TEST_P(LedgerSumsTest, AuxiliaryLedgerSumsByMonthsAndDays)
{
    Put({"", "", "", "", "113101", 1, 10, 0, 4, "301"});
    Put({"", "200501", "20050105", "记0001", "113101", 1, 80, 1, 4, "301", 2});
    Put({"", "200502", "20050205", "记0001", "113101", -1, 30, 1, 4, "301"});
    Put({"", "200502", "20050206", "记0002", "113101", 1, 5, 1, 4, "302"});
    Put({"", "200502", "20050206", "记0003", "100201", 1, 5});
    CLedgerBookContext ctx(Db(), 1);
    CAuxLedgerQuery q;
    q.groups[0] = 3;
    // The code is given without its group digit: group 3 and code 01 together mean 301.
    q.codes[0] = QStringLiteral("01");
    for (const char* d : {"200502", "20050228"}) {
        // Both bounds must have the same form, so the start follows the length of the end. Whole
        // months and the days 1 to 28 February cover the same lines and must give the same sums.
        q.dates[0] = QString::fromLatin1(d).size() == 6 ? QStringLiteral("200502") : QStringLiteral("20050201");
        q.dates[1] = QString::fromLatin1(d);
        QList<CAuxLedgerSum> sums;
        ASSERT_TRUE(ctx.SumAuxLedger(q, sums)) << d;
        // Amount and quantity are separate rows told apart by kind. No line carries a third
        // figure, so there is no row for it, and the lines of 302 and 100201 are left out by the
        // filter.
        ASSERT_EQ(sums.size(), 2) << d << ": the amount and the quantity of 301";
        EXPECT_EQ(sums[0].K[0], QStringLiteral("301"));
        EXPECT_EQ(sums[0].kind, 0);
        EXPECT_DOUBLE_EQ(sums[0].balance, 60);
        EXPECT_DOUBLE_EQ(sums[0].periodDebit, 0);
        EXPECT_DOUBLE_EQ(sums[0].periodCredit, 30);
        EXPECT_DOUBLE_EQ(sums[0].yearDebit, 80);
        EXPECT_EQ(sums[1].kind, 1);
        EXPECT_DOUBLE_EQ(sums[1].balance, 2);
    }
    // Combinations of the items in the range; the usage marks of the books.
    const int levels[6] = {0, 1, 0, 0, 0, 0};
    const int fixed[5] = {-1, -1, -1, -1, -1};
    QStringList lists[6];
    // With no code set, the first position takes in each item of group 3 that occurs in the range.
    q.codes[0].clear();
    q.dates[0] = QStringLiteral("200501");
    q.dates[1] = QStringLiteral("200502");
    EXPECT_EQ(ctx.ListAuxCombinations(levels, q, fixed, lists), 1);
    // Sorted before the comparison, so the test does not depend on the order in which the
    // combinations come back.
    lists[1].sort();
    EXPECT_EQ(lists[1], QStringList({QStringLiteral("01"), QStringLiteral("02")}));
    EXPECT_EQ(ctx.ListAuxUsage(), 1);
    EXPECT_EQ(ctx.m_line.KNO, QStringLiteral("0"));
    EXPECT_EQ(ctx.m_line.K[0], QStringLiteral("3"));
    EXPECT_EQ(ctx.m_line.K[1], QString()) << "a slot left empty by every line";
    Put({"", "200502", "20050206", "0001", "101", 1, 5, 1, 4, "301"}, 2);
    EXPECT_EQ(ctx.ListAuxUsage(), 1);
    EXPECT_EQ(ctx.m_line.KNO, QStringLiteral("="));
    EXPECT_EQ(ctx.m_line.K[0], QStringLiteral("3"));
    q.codes[0] = QStringLiteral("01");

    QString year, period;
    // Equal bounds become a plain equality, and their length picks the column: six digits test the
    // period TT, eight digits the date T.
    q.dates[0] = q.dates[1] = QStringLiteral("200502");
    ctx.BuildAuxLedgerWhere(q, &year, &period);
    EXPECT_EQ(period, QStringLiteral("TT='200502'"));
    q.dates[0] = q.dates[1] = QStringLiteral("20050206");
    ctx.BuildAuxLedgerWhere(q, &year, &period);
    EXPECT_EQ(period, QStringLiteral("T='20050206'"));
    // A code with a wildcard matches only itself.
    q.codes[0] = QStringLiteral("0%");
    q.dates[0] = QStringLiteral("200501");
    q.dates[1] = QStringLiteral("200502");
    QList<CAuxLedgerSum> none;
    ASSERT_TRUE(ctx.SumAuxLedger(q, none));
    EXPECT_TRUE(none.isEmpty());
}

TEST_P(LedgerSumsTest, BalanceSummaryAcrossUnits)
{
    AddUnits({{"01", "总部"}, {"0101", "分部"}, {"02", "二部"}});
    Put({"0101", "200501", "20050101", "记0001", "100201", 1, 100});
    Put({"02", "200501", "20050101", "记0001", "100202", 1, 40});
    Put({"02", "200502", "20050201", "记0001", "113101", -1, 140});
    Put({"01", "200502", "20050202", "记0002", "100201", 1, 5, 1, 0}); // not reviewed
    CLedgerBookContext ctx(Db(), 1);
    for (const char* bound : {"200502", "20050228"}) {
        QList<CUnitAmountRow> rows;
        // Each requested unit is one column and takes in its sub-units, so 01 holds the 100 booked
        // in 0101. The empty code is the total over all units. The unreviewed 5 is left out, and
        // both forms of the date bound must agree.
        ASSERT_EQ(ctx.SumReviewedByUnit(0, 1, 1, QString::fromLatin1(bound),
                                        {QStringLiteral("01"), QStringLiteral("02"), QString()}, rows),
                  5)
            << bound;
        // 1002, 100201, 100202, 1131, 113101: each with its subtree, by unit columns.
        EXPECT_EQ(rows[0].code, QStringLiteral("1002"));
        EXPECT_EQ(rows[0].amounts, QList<double>({100, 40, 140}));
        EXPECT_EQ(rows[3].code, QStringLiteral("1131"));
        EXPECT_EQ(rows[3].amounts, QList<double>({0, -140, -140}));
    }
    QList<CUnitAmountRow> units;
    // Clears the current unit, so that the call that follows is not tied to a unit the context may
    // hold.
    KxContext().SetUnitCode(QString());
    // A column may be a single code, a code with a side, or several codes joined by semicolons.
    // With 贷 a credit balance is shown as positive, so the -140 of 1131 in unit 02 reads 140.
    // Unreviewed lines count in this call, which makes unit 01 come to 100 + 5 = 105.
    ASSERT_EQ(ctx.SumByUnitRows(1, 0, 0, QStringLiteral("200502"),
                                {QStringLiteral("1002"), QStringLiteral("1131贷"), QStringLiteral("100201;100202借")},
                                units),
              2);
    EXPECT_EQ(units[0].code, QStringLiteral("01"));
    EXPECT_EQ(units[0].amounts, QList<double>({105, 0, 105}));
    EXPECT_EQ(units[1].amounts, QList<double>({40, 140, 40}));
}

// A writer killed in the middle of a transaction: the sums still equal the lines and a
// rebuild, whatever moment the kill hit.
TEST_P(LedgerSumsTest, AWriterKilledMidwayLeavesTheSumsRight)
{
    int saves = 0;
    for (int round = 0; round < 3; ++round) {
        QProcess helper;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The helper gets the password through its environment and the rest of the connection data
        // as arguments.
        env.insert(QStringLiteral("KX_HELPER_PASSWORD"), Params().password);
        helper.setProcessEnvironment(env);
        // Errors of the helper go straight to the test's own error output. Its standard output
        // stays separate and carries the progress lines read below.
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QStringLiteral(KX_LEDGER_SAVE_HELPER),
                     {QString::number(Kind()), Params().database, Params().server, Params().user});
        ASSERT_TRUE(helper.waitForStarted(-1));
        // A random number of saves, then the kill lands somewhere in the next one.
        const int wanted = QRandomGenerator::global()->bounded(2, 5);
        for (int seen = 0; seen < wanted; ++seen, ++saves) {
            // Waits without a time limit for a whole line. If the helper ends early the wait fails
            // and the test stops with the round, instead of hanging.
            while (!helper.canReadLine())
                ASSERT_TRUE(helper.state() != QProcess::NotRunning && helper.waitForReadyRead(-1)) << "round " << round;
            const QByteArray line = helper.readLine();
            ASSERT_TRUE(line.startsWith("saved")) << line.constData();
        }
        helper.kill(); // no clean-up of any kind
        // The process must be gone before the scan, otherwise its last transaction might still be
        // open while the tables are read.
        helper.waitForFinished(-1);
        ExpectSumsEqualScan(1, "after a killed writer");
    }
    // Each of the three rounds waits for at least two saves, so a lower count would mean that the
    // rounds did not do their work.
    EXPECT_GT(saves, 3);
    ASSERT_TRUE(RebuildBookSums(Db(), 1));
    ExpectSumsEqualScan(1, "after the rebuild");
}

// Takes a card through saving, reading back and the ways a save can fail. In each failing case the
// rows in BookCard1 are checked afterwards, since the user's earlier values must outlive a refused
// or broken save.
TEST_P(LedgerSumsTest, CardValuesOfOneCodeSavedInOneTransaction)
{
    ASSERT_TRUE(CBookCardValue::CreateTables(Db(), 1));
    ASSERT_TRUE(CBookCardValue::CreateTables(Db(), -1));
    EXPECT_TRUE(Db()->TableExists(QStringLiteral("BookCard1_")));
    const struct
    {
        int rn;
        const char* na;
        int lb;
        int dot;
    } defs[] = {{1, "联系人", CBookCardField::Text, 20}, {2, "信用额度", CBookCardField::Amount, 2},
                {3, "折扣", CBookCardField::Numeric, 2}};
    for (const auto& d : defs) {
        CBookCardField f;
        f.KNO = QStringLiteral("1131");
        f.rn = d.rn;
        f.NA = QString::fromUtf8(d.na);
        f.lb = d.lb;
        f.dot = d.dot;
        ASSERT_TRUE(f.Insert(Db(), 1));
    }
    QList<CBookCardField> fields;
    ASSERT_EQ(CBookCardField::LoadCard(Db(), 1, QStringLiteral("1131"), &fields), 3);
    QList<CBookCardValue> values;
    // Nothing is stored yet, but the call gives one value for each defined field, so the list can
    // be filled in by position.
    ASSERT_EQ(CBookCardValue::LoadCardValues(Db(), 1, QStringLiteral("1131"), QString(), &values), 3);
    // The quote in the name checks that the text reaches the database as data, and the Chinese
    // character that it comes back unchanged.
    values[0].sv = QStringLiteral("O'Neil 张");
    values[1].sv = QStringLiteral("5000.456");
    values[2].sv = QStringLiteral("0.000000001"); // nothing after rounding: not stored
    ASSERT_TRUE(CBookCardValue::SaveCardValues(Db(), 1, QStringLiteral("1131"), fields, QString(), values));
    // Three values were given, but the third rounds to zero at two decimals and gets no row. On
    // reading it comes back as 0 all the same.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From BookCard1")), 2);
    // A sub-code's value does not show on the parent's card.
    CBookCardValue sub;
    sub.KNO = QStringLiteral("113101");
    sub.rn = 1;
    sub.lb = CBookCardField::Text;
    sub.sv = QStringLiteral("子目");
    ASSERT_TRUE(sub.Insert(Db(), 1));
    ASSERT_EQ(CBookCardValue::LoadCardValues(Db(), 1, QStringLiteral("1131"), QString(), &values), 3);
    EXPECT_EQ(values[0].sv, QStringLiteral("O'Neil 张"));
    // Rounded to the field's two decimals, and text and number agree.
    EXPECT_EQ(values[1].sv, QStringLiteral("5000.46"));
    EXPECT_DOUBLE_EQ(values[1].dv, 5000.46);
    EXPECT_EQ(values[2].sv, QStringLiteral("0"));

    // The definitions changed since they were read: refused, nothing changed.
    CBookCardField extra;
    extra.KNO = QStringLiteral("1131");
    extra.rn = 4;
    extra.NA = QStringLiteral("开户日期");
    extra.lb = CBookCardField::Date;
    // The fields list read earlier still has three entries while the table now has four, and this
    // difference is what the save must notice.
    ASSERT_TRUE(extra.Insert(Db(), 1));
    values[0].sv = QStringLiteral("李");
    QString message;
    EXPECT_FALSE(CBookCardValue::SaveCardValues(Db(), 1, QStringLiteral("1131"), fields, QString(), values, &message));
    EXPECT_EQ(message, QStringLiteral("主题定义发生了变化，不能保存客户信息！"));
    // Two values of the card and the one of the sub-code; the refused save neither deleted nor
    // added any.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From BookCard1")), 3);
    // Definitions that cannot be read are no card without fields: the values stay.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("ALTER TABLE BookCardTop1 RENAME TO BookCardTop1_away")));
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错！"));
    // The empty field list is the critical case: if a failed read were taken as no fields, it
    // would match what is passed here, and the save would go ahead and wipe the values.
    EXPECT_FALSE(CBookCardValue::SaveCardValues(Db(), 1, QStringLiteral("1131"), {}, QString(), values, &message));
    Prompt().Verify();
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From BookCard1")), 3);
    ASSERT_TRUE(Db()->Execute(QStringLiteral("ALTER TABLE BookCardTop1_away RENAME TO BookCardTop1")));
    // Values that cannot be read are no empty card: nothing comes back to be saved over them.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("ALTER TABLE BookCard1 RENAME TO BookCard1_away")));
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错！"));
    // Starts as true, so the check for false below proves that the call itself reported the
    // failure.
    bool read = true;
    EXPECT_EQ(CBookCardValue::LoadCardValues(Db(), 1, QStringLiteral("1131"), QString(), &values, &read), 0);
    Prompt().Verify();
    EXPECT_FALSE(read);
    EXPECT_TRUE(values.isEmpty());
    ASSERT_TRUE(Db()->Execute(QStringLiteral("ALTER TABLE BookCard1_away RENAME TO BookCard1")));
    ASSERT_EQ(CBookCardValue::LoadCardValues(Db(), 1, QStringLiteral("1131"), QString(), &values, &read), 4);
    EXPECT_TRUE(read);
    // The name 李 was set in memory and its save was refused, so the stored name must still be the
    // first one.
    EXPECT_EQ(values[0].sv, QStringLiteral("O'Neil 张"));
    // A failed write keeps the old values: the transaction rolls the delete back.
    ASSERT_EQ(CBookCardField::LoadCard(Db(), 1, QStringLiteral("1131"), &fields), 4);
    ASSERT_TRUE(Db()->DropTables(QStringLiteral("BookCard1")));
    // The text column is made two characters wide, so that a longer name makes the insert fail
    // after the old values were deleted.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table BookCard1(HDO Char(14),KNO Char(30),rn Long,lb Char(1),sv Char(2),dv Double)")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into BookCard1(HDO,KNO,rn,lb,sv,dv) Values('','1131',1,'2','王',0)")));
    // Run on the servers alone, since SQLite does not enforce the declared length and would store
    // the long name.
    if (IsServer()) {
        // One value for each of the four fields now defined, so the save gets as far as writing
        // instead of being refused for a mismatch.
        values.resize(4);
        values[0].sv = QStringLiteral("太长的名字");
        EXPECT_FALSE(CBookCardValue::SaveCardValues(Db(), 1, QStringLiteral("1131"), fields, QString(), values, &message));
        EXPECT_EQ(Column(QStringLiteral("Select rtrim(sv) From BookCard1")), QStringLiteral("王"));
    }

    // Topic numbers.
    CSysCsParam topic(Db());
    // For book 1 this gives the parameter group 4011. The second number, 3, is the topic's own
    // number, and that is what the lookup by name has to return; 0 stands for a name that is not
    // found.
    topic.Set(1 * 10 + 4001, 3, QStringLiteral("客户"), QStringLiteral("客户信息"));
    ASSERT_TRUE(topic.Insert());
    EXPECT_EQ(FindParamNumber(Db(), 1, QStringLiteral("客户信息")), 3);
    EXPECT_EQ(FindParamNumber(Db(), 1, QStringLiteral("无")), 0);
    EXPECT_EQ(GetLastParamNumber(Db(), 1), 3);
}

TEST_P(LedgerSumsTest, ExternalUnitLinesAreTakenOverWhole)
{
    CKxDatabase* unit = MakeUnitFile(MakeExtraDatabase());
    ASSERT_NE(unit, nullptr);
    CLedgerBookContext ctx(Db(), 1);
    QString message;
    // The file says 2004 and the book is in 2005, so the import is refused before any line is
    // written.
    EXPECT_FALSE(ctx.CheckUnitDataFile(QStringLiteral("200502"), QStringLiteral("0901"), QStringLiteral("外部"), unit,
                                       &message));
    EXPECT_TRUE(message.endsWith(QStringLiteral("与当前账套文件的年度不一致！"))) << message.toStdString();
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where jc='1'")), 0);

    ASSERT_TRUE(unit->Execute(QStringLiteral("Update SysTab Set PY=2005")));
    ASSERT_TRUE(ctx.CheckUnitDataFile(QStringLiteral("200502"), QStringLiteral("0901"), QStringLiteral("外部"), unit,
                                      &message))
        << message.toStdString();
    // The year-begin row and January's line of the auxiliary leaf, marked as the unit's.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(ye)||rtrim(K4)||rtrim(K0) From CWBOOK1 Where jc='1' Order By ye")),
              QStringLiteral("00901301,10901301"));
    // Again, through March: the old lines are replaced, not doubled.
    ASSERT_TRUE(ctx.CheckUnitDataFile(QStringLiteral("200503"), QStringLiteral("0901"), QStringLiteral("外部"), unit,
                                      &message));
    // Year begin, January and March. Had the earlier two been kept beside the new ones, there
    // would be five.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where jc='1'")), 3);
    QList<int> counts;
    // The unit is found under its own code and under the shorter 09 above it. Three lines carry it
    // and still the figure is 1; for 08 there is nothing.
    ctx.CountExternalAuxCodes({QStringLiteral("09"), QStringLiteral("0901"), QStringLiteral("08")}, QStringLiteral("09"),
                              QStringLiteral("200503"), QString(), counts);
    EXPECT_EQ(counts, QList<int>({1, 1, 0}));
    ExpectSumsEqualScan(1, "after the import");

    // The unit's chart against the book's: an auxiliary account the book lacks is asked about
    // (no: nothing changes, a January import would have left two lines; yes: imported), one kept
    // with other auxiliary groups refuses.
    CCwPrj extra = Account(1, "113102", "外地", "", "3");
    extra.ParentValue() = QStringLiteral("1131");
    ASSERT_TRUE(extra.InsertRecord(unit, 1));
    Prompt().ExpectMessage(QStringLiteral("继续吗？"), IDNO);
    EXPECT_FALSE(ctx.CheckUnitDataFile(QStringLiteral("200501"), QStringLiteral("0901"), QStringLiteral("外部"), unit,
                                       &message));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where jc='1'")), 3);
    Prompt().ExpectMessage(QStringLiteral("在汇总账中未被定义辅助核算的科目"), IDYES);
    EXPECT_TRUE(ctx.CheckUnitDataFile(QStringLiteral("200501"), QStringLiteral("0901"), QStringLiteral("外部"), unit,
                                      &message));
    // A January import replaces all three lines with two, so this count tells an import that ran
    // from one that was turned down.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where jc='1'")), 2);
    ASSERT_TRUE(unit->Execute(QStringLiteral("Delete From CWPRG10 Where KNO='113102'")));
    // Group 4 in the file stands against group 3 in the book. Here the user gets no choice: the
    // message has just an OK, and the lines of the last import stay.
    ASSERT_TRUE(unit->Execute(QStringLiteral("Update CWPRG10 Set CK='4' Where KNO='113101'")));
    Prompt().ExpectMessage(QStringLiteral("与汇总账中辅助核算模式不相容的科目"), IDOK);
    EXPECT_FALSE(ctx.CheckUnitDataFile(QStringLiteral("200503"), QStringLiteral("0901"), QStringLiteral("外部"), unit,
                                       &message));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where jc='1'")), 2);
    ASSERT_TRUE(unit->Execute(QStringLiteral("Update CWPRG10 Set CK='3' Where KNO='113101'")));
    ASSERT_TRUE(ctx.CheckUnitDataFile(QStringLiteral("200503"), QStringLiteral("0901"), QStringLiteral("外部"), unit,
                                      &message));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where jc='1'")), 3);

    // An unreviewed voucher in the unit's file refuses the next import; the lines stay.
    ASSERT_TRUE(unit->Execute(QStringLiteral("Insert Into CWDIR1(HDO,T,TT,CER,OPP,OPN) Values('','20050105','200501','记0009','101','')")));
    EXPECT_FALSE(ctx.CheckUnitDataFile(QStringLiteral("200503"), QStringLiteral("0901"), QStringLiteral("外部"), unit,
                                       &message));
    EXPECT_TRUE(message.endsWith(QStringLiteral("前还有未复核的凭证或单据！"))) << message.toStdString();
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where jc='1'")), 3);
    // An import that fails half way keeps the earlier lines: a row the server cannot take
    // (a code longer than its column, which the unit's file kept) rolls the whole import back.
    if (IsServer()) {
        // This unit file is of the kind that keeps overlong text, so the bad code is found when
        // the server's table is written and not before.
        CKxDatabase* file = MakeUnitFile(MakeDatabaseOfKind(0));
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(file->Execute(QStringLiteral("Update SysTab Set PY=2005")));
        // A 3 followed by 40 nines. The year-begin and January lines are still good, so the
        // failure comes in an import that has rows to lose.
        ASSERT_TRUE(file->Execute(QStringLiteral("Update CWBOOK1 Set K0=? Where TT='200503' And KNO='113101'"), QString(),
                                  QVariantList{QStringLiteral("3") + QString(40, u'9')}));
        Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"), IDOK);
        EXPECT_FALSE(ctx.CheckUnitDataFile(QStringLiteral("200503"), QStringLiteral("0901"), QStringLiteral("外部"), file,
                                           &message));
        EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where jc='1'")), 3);
        ExpectSumsEqualScan(1, "after a failed import");
    }
    const QString current = GetCurrentUnitCode();
    // Removes the imported lines whose period lies in 2005 for the unit 09 and those below it. The
    // year-begin row has an empty period, so it does not match and remains.
    ASSERT_TRUE(ctx.DeleteExternalAuxRows(QStringLiteral("2005"), QStringLiteral("09"), &current));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where jc='1'")), 1) << "the year-begin row has no month";
}


// Checks the tree below a parent account: the order of the records, their levels counted from the
// first accounts shown, and what a filter or an unknown parent does to the outputs.
TEST_P(LedgerSumsTest, CurrentAccountRecordsCarryTheirLevels)
{
    Store(Account(1, "11310101", "本地一", "", "3"), "113101");
    Store(Account(1, "113102", "外地", "", "3"), "1131");
    CLedgerBookContext ctx(Db(), 1);
    const QList<CBookCardField> noFields;
    CKxTabArray records;
    QList<QStringList> rows;
    QList<int> levels;
    ASSERT_EQ(ctx.LoadCurrentAccountRows(3, QStringLiteral("1131"), QString(), noFields, records, rows, &levels), 3);
    QStringList codes;
    for (int i = 0; i < records.size(); ++i)
        codes.append(records[i].CodeValue());
    EXPECT_EQ(codes, QStringList({QStringLiteral("113101"), QStringLiteral("11310101"), QStringLiteral("113102")}));
    EXPECT_EQ(records[1].NameValue(), QStringLiteral("本地一"));
    EXPECT_EQ(records[1].IntValue(CCwPrj::kDirection), 1);
    EXPECT_EQ(levels, QList<int>({0, 1, 0}));
    // There is a row of cells for each record even when no card fields are asked for, so records
    // and rows can be walked with one index.
    EXPECT_EQ(rows.size(), 3);

    // A filtered sub-account keeps the level it has in the tree.
    ASSERT_EQ(ctx.LoadCurrentAccountRows(3, QStringLiteral("1131"), QStringLiteral("11310101;"), noFields, records,
                                         rows, &levels),
              1);
    EXPECT_EQ(records[0].CodeValue(), QStringLiteral("11310101"));
    EXPECT_EQ(levels, QList<int>({1}));

    // A leaf parent stands for itself; an unknown one leaves the outputs as they were.
    ASSERT_EQ(ctx.LoadCurrentAccountRows(3, QStringLiteral("113102"), QString(), noFields, records, rows, &levels), 1);
    EXPECT_EQ(levels, QList<int>({0}));
    EXPECT_EQ(ctx.LoadCurrentAccountRows(3, QStringLiteral("9999"), QString(), noFields, records, rows, &levels), 0);
    // The two sizes are those of the previous call; a caller must go by the returned 0 and not by
    // the lists.
    EXPECT_EQ(records.size(), 1);
    EXPECT_EQ(rows.size(), 1);
}

namespace {

// A cash-flow item as the item table gives it: code, parent, name.
class CCashItemRecord : public CKxTab
{
    KX_DECLARE_TAB(CCashItemRecord)

public:
    // The value arrays must exist before a code or name can be written into them. The constructor
    // with texts therefore delegates to this one first.
    CCashItemRecord() { InitValueArrays(); }
    CCashItemRecord(const char* code, const char* name) : CCashItemRecord()
    {
        CodeValue() = QString::fromUtf8(code);
        NameValue() = QString::fromUtf8(name);
    }
    QString GetTableName(int) const override { return QStringLiteral("CashFlow"); }
    QString GetParentColumn() const override { return QStringLiteral("FNO"); }
    QString GetNameColumn() const override { return QStringLiteral("NA"); }
    // Called with null to ask for the number of columns and with a list to fill it. The 3 has to
    // match the number of appended definitions, so a new column needs both places changed.
    int DeclareTextColumns(QStringList* defs) const override
    {
        if (!defs)
            return 3;
        defs->append(QStringLiteral("KNO 代码 0 10 0 0 80 0 LEFT"));
        defs->append(QStringLiteral("FNO 上级 0 10 0 0 0 0 LEFT"));
        defs->append(QStringLiteral("NA 名称 0 60 0 0 120 1 LEFT"));
        return int(defs->size());
    }
};

// The cash-flow items with fixed items and links to the cash accounts; `links` -1 fails the read.
class CFakeCashFlowItems final : public ICashFlowItems
{
public:
    bool CreateTable(CKxDatabase*) override { return true; }
    bool InsertDefaultItems(CKxDatabase*) override { return true; }
    QString ChooseItem(const QString& current) override { return current; }
    // --- cash-flow sums ---
    int LoadAllItems(CKxDatabase*, CKxTabArray& items) override
    {
        items.RemoveAll();
        items.Add(CCashItemRecord("0", "现金和现金等价物"));
        items.Add(CCashItemRecord("1101", "销售商品收到的现金"));
        items.Add(CCashItemRecord("1201", "购买商品支付的现金"));
        return items.size();
    }
    int LoadItemLinksFor(CKxDatabase*, const QString& item, QList<CVoucherLine>& out) override
    {
        asked.append(item);
        out = links;
        return failLinks ? -1 : int(links.size());
    }
    // --- end cash-flow sums ---
    QList<CVoucherLine> links;
    bool failLinks = false;
    QStringList asked;
};

} // namespace

TEST_P(LedgerSumsTest, CashFlowSumsByItemAndTheCashAccounts)
{
    // The vouchers' cash-flow rows: items of two units, a year-begin row, an unreviewed row and
    // one after the period.
    const CLineSpec cashRows[] = {
        {"01", "200501", "20050110", "记0001", "1101", 1, 100},
        {"01", "200502", "20050203", "记0002", "1101", 1, 50},
        {"01", "200502", "20050204", "记0003", "1201", -1, 30},
        {"0101", "200502", "20050205", "记0004", "1201", -1, 4},
        {"02", "200502", "20050206", "记0005", "1101", 1, 7},
        {"01", "", "", "", "1101", 1, 1000, 0},
        {"01", "200502", "20050207", "记0006", "1201", -1, 5, 1, 1},
        {"01", "200504", "20050401", "记0007", "1101", 1, 999},
    };
    for (const CLineSpec& r : cashRows)
        Put(r, 1, 0, true);
    // The cash accounts' own lines; 1131 is not linked.
    const CLineSpec lines[] = {
        {"01", "", "", "", "100201", 1, 500, 0},
        {"01", "200501", "20050110", "记0001", "100201", 1, 100},
        {"01", "200502", "20050203", "记0002", "100202", 1, 50},
        {"01", "200502", "20050204", "记0003", "100201", -1, 34},
        {"02", "200502", "20050206", "记0005", "100201", 1, 7},
        {"01", "200502", "20050206", "记0008", "1131", 1, 66},
        {"01", "200502", "20050207", "记0006", "100201", -1, 5, 1, 1},
        {"01", "200502", "20050208", "记0009", "1131", 1, 9, 1, 4, "301"},
    };
    for (const CLineSpec& r : lines)
        Put(r);

    CFakeCashFlowItems fake;
    CVoucherLine bank;
    bank.KNO = QStringLiteral("1002");
    fake.links.append(bank);
    // The setter hands back the object in use before, which is kept to be put back at the end.
    ICashFlowItems* previous = SetCashFlowItems(&fake);
    // Puts the former items back however the test is left, also by a failed ASSERT. It is declared
    // after the fake, so it is destroyed first and no one is left pointing at a dead object.
    struct CRestore
    {
        ICashFlowItems* items;
        ~CRestore() { SetCashFlowItems(items); }
    } restore{previous};

    // The result lines all have direction 1 and carry the sign in the amount, which is checked
    // here for each line; the map then needs just the amount.
    auto sums = [&](const CLedgerBookContext& ctx) {
        QMap<QString, double> out;
        for (const CVoucherLine& l : ctx.m_lines) {
            EXPECT_EQ(l.F, 1);
            out.insert(l.KNO, l.MY);
        }
        return out;
    };
    const struct
    {
        const char* what;
        const char* unit;
        const char* months[2];
        const char* days[2];
        int includeUnreviewed;
        QMap<QString, double> expected;
    } cases[] = {
        {"unit 01 with its sub-unit, whole months", "01", {"01", "03"}, {"", ""}, 0,
         {{"0", 116}, {"1101", 150}, {"1201", -34}}},
        {"every unit", "", {"01", "03"}, {"", ""}, 0, {{"0", 123}, {"1101", 157}, {"1201", -34}}},
        {"unreviewed included", "01", {"01", "03"}, {"", ""}, 1, {{"0", 111}, {"1101", 150}, {"1201", -39}}},
        {"days of the lines", "01", {"01", "02"}, {"15", "03"}, 0, {{"0", 50}, {"1101", 50}}},
        {"an empty period", "01", {"03", "03"}, {"", ""}, 0, {{"0", 0}}},
    };
    for (const auto& c : cases) {
        CLedgerBookContext ctx(Db(), 1);
        CKxTabArray items;
        ASSERT_EQ(ctx.SumCashFlow(QString::fromLatin1(c.unit), QStringLiteral("2005"), QString::fromLatin1(c.months[0]),
                                  QString::fromLatin1(c.months[1]), QString::fromLatin1(c.days[0]),
                                  QString::fromLatin1(c.days[1]), c.includeUnreviewed, items),
                  1)
            << c.what;
        EXPECT_EQ(items.size(), 3) << c.what;
        EXPECT_EQ(sums(ctx), c.expected) << c.what;
        // The cash line is appended after the items even when no item has moved, so callers may
        // rely on the last line.
        EXPECT_EQ(ctx.m_lines.last().KNO, QStringLiteral("0")) << c.what << ": the cash line comes last";
    }
    EXPECT_EQ(fake.asked.first(), QStringLiteral("0"));

    // A link on an auxiliary item takes that item's lines only; a wildcard in a code is a character.
    CLedgerBookContext ctx(Db(), 1);
    CKxTabArray items;
    const struct
    {
        const char* k0;
        // 301 takes its own 9. As a pattern 3% would find it as well, but taken literally it finds
        // nothing. With no item the whole account counts: 66 + 9 = 75.
        double cash;
    } auxLinks[] = {{"301", 9}, {"3%", 0}, {"", 75}};
    for (const auto& a : auxLinks) {
        fake.links.clear();
        CVoucherLine customer;
        customer.KNO = QStringLiteral("1131");
        customer.K[0] = QString::fromLatin1(a.k0);
        fake.links.append(customer);
        ASSERT_EQ(ctx.SumCashFlow(QStringLiteral("01"), QStringLiteral("2005"), QStringLiteral("01"),
                                  QStringLiteral("03"), QString(), QString(), 0, items),
                  1);
        EXPECT_DOUBLE_EQ(ctx.m_lines.last().MY, a.cash) << a.k0;
    }

    // Links that cannot be read fail the sum and leave the line list as it was.
    fake.failLinks = true;
    ctx.m_lines.clear();
    // A marker line: if the failing call cleared or filled the list, this would be gone.
    CVoucherLine kept;
    kept.KNO = QStringLiteral("kept");
    ctx.m_lines.append(kept);
    EXPECT_EQ(ctx.SumCashFlow(QStringLiteral("01"), QStringLiteral("2005"), QStringLiteral("01"),
                              QStringLiteral("03"), QString(), QString(), 0, items),
              0);
    ASSERT_EQ(ctx.m_lines.size(), 1);
    EXPECT_EQ(ctx.m_lines.first().KNO, QStringLiteral("kept"));

    // Without cash-flow items: no items, the rows still summed, cash 0.
    SetCashFlowItems(nullptr);
    // With no unit and the months 01 to 12 the April row counts too: 100 + 50 + 7 + 999 = 1156.
    // Nothing tells which accounts are cash, so that line is 0.
    CLedgerBookContext bare(Db(), 1);
    ASSERT_EQ(bare.SumCashFlow(QString(), QStringLiteral("2005"), QStringLiteral("01"), QStringLiteral("12"), QString(),
                               QString(), 0, items),
              1);
    EXPECT_EQ(items.size(), 0);
    EXPECT_EQ(sums(bare), (QMap<QString, double>{{"0", 0}, {"1101", 1156}, {"1201", -34}}));
}

KX_INSTANTIATE_BACKENDS(LedgerSumsTest);

// Plain tests of two helpers that need no database. SortLevelIndexes turns a list of levels by
// position into a list of positions by level: in the first case level 0 stands at position 2,
// level 1 at 3 and level 2 at 0, giving 2, 3, 0. Unused places are -1 and move to the end.
TEST(LedgerSumsRecordTest, LevelOrderAndUnitRows)
{
    const struct
    {
        int in[6];
        int out[6];
    } cases[] = {{{2, -1, 0, 1, -1, -1}, {2, 3, 0, -1, -1, -1}},
                 {{-1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1}},
                 {{5, 4, 3, 2, 1, 0}, {5, 4, 3, 2, 1, 0}},
                 {{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}}};
    for (const auto& c : cases) {
        int levels[6];
        // The call works in place, so it gets a copy and the table of cases stays unchanged.
        std::copy(std::begin(c.in), std::end(c.in), levels);
        SortLevelIndexes(levels);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(levels[k], c.out[k]) << "position " << k;
    }
    CUnitAmountRow row(5);
    row.code = QStringLiteral("01");
    row.amounts[4] = 3;
    // Reset sets the new length as well as the values: five amounts become three zeros, and the
    // code is emptied so a row can be used again.
    row.Reset(3);
    EXPECT_EQ(row.amounts, QList<double>({0, 0, 0}));
    EXPECT_TRUE(row.code.isEmpty());
    CUnitAmountRow wide(8);
    // Assignment takes over the length of the right-hand side; none of the eight old amounts may
    // remain.
    wide = CUnitAmountRow(0);
    EXPECT_TRUE(wide.amounts.isEmpty());
}

// Adds voucher directories to the fixture, for checks that look at numbers and reviews rather than
// at lines. The tests of the base class are not run again for it, since they are registered under
// the base's name.
class LedgerChecksTest : public LedgerSumsTest
{
protected:
    // Writes the directory entry of a voucher without any lines, dated the first of its month. An
    // empty reviewer makes it an unreviewed voucher.
    void Directory(const char* unit, const char* tt, const char* cer, const char* reviewer = "102")
    {
        CLedgerBookContext ctx(Db(), 1);
        ctx.m_header.Clear();
        ctx.m_header.HDO = QString::fromUtf8(unit);
        ctx.m_header.TT = QString::fromUtf8(tt);
        ctx.m_header.T = ctx.m_header.TT + QStringLiteral("01");
        ctx.m_header.CER = QString::fromUtf8(cer);
        ctx.m_header.OPP = QStringLiteral("101");
        ctx.m_header.OPN = QString::fromUtf8(reviewer);
        ASSERT_TRUE(ctx.InsertHeader());
    }
};

TEST_P(LedgerChecksTest, NumbersReviewsAndBalances)
{
    AddUnits({{"01", "总部"}, {"0101", "分部"}});
    CLedgerBookContext ctx(Db(), 1);
    QString status, detail;
    // The checks return 1 when there is nothing to complain about, and a month without vouchers is
    // such a case, told apart by its status text.
    EXPECT_EQ(ctx.CheckNumberContinuity(nullptr, 1, QStringLiteral("200501"), &status, &detail), 1);
    EXPECT_EQ(status, QStringLiteral("无凭证"));

    for (const char* n : {"记0001", "记0002", "记0003"})
        Directory("01", "200501", n);
    EXPECT_EQ(ctx.CheckNumberContinuity(nullptr, 1, QStringLiteral("200501"), &status, &detail), 1);
    EXPECT_EQ(status, QStringLiteral("连续"));

    // A gap, and a repeated number that hides one, in a sub-unit (as a directory without the
    // unique index, of an older program, may hold it).
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Index CWDIR1_U On CWDIR1")));
    Directory("0101", "200502", "记0001");
    // With 1, 1 and 3 the number of vouchers equals the highest number, so a check that compares
    // just those two would miss that 2 is not there. This second entry has no reviewer and serves
    // the review check below.
    Directory("0101", "200502", "记0001", "");
    Directory("0101", "200502", "记0003");
    Directory("01", "200502", "记0001");
    Directory("01", "200502", "记0002");
    Directory("01", "200502", "记0004");
    CKxDw units;
    units.CodeValue() = QStringLiteral("01");
    EXPECT_EQ(ctx.CheckNumberContinuity(&units, 1, QStringLiteral("200502"), &status, &detail), 0);
    EXPECT_EQ(status, QStringLiteral("不连续"));
    // The unit that was asked for is listed without its name, as the caller knows it; a sub-unit
    // is named. Both have a gap in February, one by a missing 3 and the other by a missing 2.
    EXPECT_EQ(detail, QStringLiteral("凭证号不连续：\n2005年02月 记字\n0101 分部 2005年02月 记字"));

    EXPECT_EQ(ctx.ReportUnreviewed(&units, 1, QStringLiteral("200502"), QString(), &status, &detail), 0);
    EXPECT_EQ(status, QStringLiteral("有"));
    EXPECT_EQ(detail, QStringLiteral("截止本月末未复核凭证(复式账)：\n0101 分部  1张"));
    // The unreviewed voucher belongs to February, so a check up to January does not see it.
    EXPECT_EQ(ctx.ReportUnreviewed(&units, 1, QStringLiteral("200501"), QString(), &status, &detail), 1);
    EXPECT_EQ(status, QStringLiteral("无"));

    // 0.0005 off balances, 0.002 does not (the servers keep amounts at two places: 0.01 there).
    Put({"0101", "200501", "20050101", "记0001", "100201", 1, 10});
    Put({"0101", "200501", "20050101", "记0001", "100202", -1, 10});
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWBOOK1 Set MY=10.0005 Where KNO='100201'")));
    // The debit of 10.0005 against the credit of 10 is within the tolerance and counts as
    // balanced.
    EXPECT_EQ(ctx.FindUnbalancedUnits(&units, QStringLiteral("200501"), QString(), 0, &status, &detail), 1);
    EXPECT_EQ(status, QStringLiteral("平"));
    ASSERT_TRUE(Db()->Execute(IsServer() ? QStringLiteral("Update CWBOOK1 Set MY=10.01 Where KNO='100201'")
                                         : QStringLiteral("Update CWBOOK1 Set MY=10.002 Where KNO='100201'")));
    EXPECT_EQ(ctx.FindUnbalancedUnits(&units, QStringLiteral("200501"), QString(), 0, &status, &detail), 0);
    EXPECT_EQ(status, QStringLiteral("不平"));
    EXPECT_EQ(detail, QStringLiteral("2005年01月复式账期末余额不平\n0101 分部"));
}

KX_INSTANTIATE_BACKENDS(LedgerChecksTest);
