// The period sums of a book on every back end: kept by the triggers through every kind of
// write, equal to a scan of the lines and to a rebuild; and the figures read from them.

#include "LedgerFixture.h"
#include "AccountingPeriods.h"
#include "KxRecordset.h"
#include "LedgerSums.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"

#include <QRandomGenerator>

#include <cmath>

namespace {

struct CLineSpec
{
    const char* unit;
    const char* tt;
    const char* t;
    const char* cer;
    const char* kno;
    int f;
    double my;
    int ye = 1;
    int mk = 4;
    const char* k0 = "";
    double nu = 0;
    double wb = 0;
};

} // namespace

class LedgerSumsTest : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        InstallLedgerSums();
        for (const char* t : {"CWBOOK1", "CWDIR1", "CWBOOKC", "CWBOOK2", "CWDIR2", "CERCLS"}) {
            if (Db()->TableExists(QString::fromLatin1(t))) {
                ASSERT_TRUE(Db()->DropTables(QString::fromLatin1(t)));
            }
        }
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2005,0)")));
        ASSERT_TRUE(CAccountingPeriods(Db(), 1).CreateTable());
        COperatingEnvironment& env = GetAppEnvironment();
        m_savedYear = env.m_nPY;
        env.m_nPY = 2005;
        m_restoreYear = true;
        for (int book : {1, 2}) {
            CLedgerBookContext ctx(Db(), book);
            ASSERT_TRUE(ctx.CreateVoucherTables());
        }
        Store(Account(1, "1002", "银行存款"));
        Store(Account(1, "100201", "工行"), "1002");
        Store(Account(1, "100202", "建行"), "1002");
        Store(Account(1, "1131", "应收账款", "", "3"));
        Store(Account(1, "113101", "本地", "", "3"), "1131");
        Store(Account(-1, "3", "客户"));
        Store(Account(-1, "301", "甲"), "3");
        Store(Account(-1, "302", "乙"), "3");
    }
    void TearDown() override
    {
        if (m_restoreYear)
            GetAppEnvironment().m_nPY = m_savedYear;
        LedgerTest::TearDown();
    }

    void Put(const CLineSpec& s, int book = 1, int jc = 0)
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
        ASSERT_TRUE(ctx.InsertLine(++m_rn, s.ye, jc, false));
    }

    // Every key's sums and count as the lines give them, and as the sums table holds them.
    using KeySums = QMap<QString, QList<double>>;
    KeySums Read(const QString& sql)
    {
        KeySums out;
        CKxRecordset rs(0, 7, 13, Db());
        EXPECT_TRUE(rs.Open(sql)) << sql.toStdString();
        for (; !rs.IsEOF(); rs.MoveNext()) {
            QStringList key;
            for (int i = 0; i < 13; ++i)
                key.append(rs.GetString(i).trimmed());
            QList<double> v;
            for (int i = 0; i < 7; ++i)
                v.append(rs.GetDouble(i));
            out.insert(key.join(u'|'), v);
        }
        return out;
    }
    void ExpectSumsEqualScan(int book, const char* when)
    {
        const QString keys = QStringLiteral("rtrim(KNO),rtrim(TT),rtrim(HDO),rtrim(K0),rtrim(K1),rtrim(K2),rtrim(K3),rtrim(K4),"
                                            "rtrim(ye),rtrim(jc),rtrim(MK),rtrim(bz),rtrim(DZ)");
        const KeySums scan = Read(
            QStringLiteral("Select sum(case when F>0 then MY else 0 end),sum(case when F<0 then MY else 0 end),"
                           "sum(case when F>0 then NU else 0 end),sum(case when F<0 then NU else 0 end),"
                           "sum(case when F>0 then WB else 0 end),sum(case when F<0 then WB else 0 end),count(*),")
            + keys + QStringLiteral(" From CWBOOK%1 Group By KNO,TT,HDO,K0,K1,K2,K3,K4,ye,jc,MK,bz,DZ").arg(book));
        const KeySums sums = Read(QStringLiteral("Select DMY,CMY,DNU,CNU,DWB,CWB,N,") + keys
                                  + QStringLiteral(" From CwBookSum%1").arg(book));
        ASSERT_EQ(sums.keys(), scan.keys()) << when;
        for (auto it = scan.begin(); it != scan.end(); ++it) {
            const QList<double>& s = sums.value(it.key());
            for (int i = 0; i < 7; ++i)
                EXPECT_NEAR(s.at(i), it.value().at(i), 1e-6) << when << " " << it.key().toStdString() << " column " << i;
        }
    }

    int m_rn = 0;
    int m_savedYear = 0;
    bool m_restoreYear = false;
};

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
    for (const QString* d : {noDays, days}) {
        QList<CBalanceSumRow> rows;
        ASSERT_EQ(ctx.SumBalanceAndTurnover(0, 0, 1, 0, 0, -1, QStringLiteral("2005"), months, d, QStringLiteral("1002"),
                                            QString(), aux, rows),
                  2)
            << (d == days ? "days" : "months");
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
    EXPECT_DOUBLE_EQ(balance[0].values[CBalanceSumRow::Debit][CBalanceSumRow::Amount], 0);
    EXPECT_DOUBLE_EQ(balance[0].values[CBalanceSumRow::Opening][CBalanceSumRow::Amount], 127);

    // The report designer's figures agree, by months and by days.
    CLedgerFigure f;
    ASSERT_TRUE(ctx.SumLedgerFigure(QStringLiteral("1002"), {}, QString(), -1, QStringLiteral("200501"),
                                    QStringLiteral("200503"), false, &f));
    EXPECT_DOUBLE_EQ(f.opening, 100);
    EXPECT_DOUBLE_EQ(f.debit, 57);
    EXPECT_DOUBLE_EQ(f.credit, 30);
    EXPECT_DOUBLE_EQ(f.closing, 127);
    ASSERT_TRUE(ctx.SumLedgerFigure(QStringLiteral("100201"), {}, QString(), -1, QStringLiteral("20050201"),
                                    QStringLiteral("20050430"), false, &f));
    EXPECT_DOUBLE_EQ(f.opening, 150);
    EXPECT_DOUBLE_EQ(f.debit, 999);
    EXPECT_DOUBLE_EQ(f.credit, 30);
    EXPECT_DOUBLE_EQ(f.closing, 1119);
}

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
    EXPECT_EQ(rows[0].auxSlot, 0);
    EXPECT_DOUBLE_EQ(rows[0].values[CBalanceSumRow::Closing][CBalanceSumRow::Amount], 80);
    EXPECT_EQ(rows[1].key.K[0], QStringLiteral("302"));
    EXPECT_DOUBLE_EQ(rows[1].values[CBalanceSumRow::Debit][CBalanceSumRow::Amount], 20);
    EXPECT_DOUBLE_EQ(rows[1].values[CBalanceSumRow::Closing][CBalanceSumRow::Amount], 0);
}

TEST_P(LedgerSumsTest, RandomWritesKeepTheSumsEqualToTheLines)
{
    QRandomGenerator random(27);
    const char* accounts[] = {"100201", "100202", "113101"};
    const char* units[] = {"", "01", "0101"};
    const char* items[] = {"", "301", "302"};
    for (int step = 0; step < 60; ++step) {
        const int action = int(random.bounded(10));
        if (action < 6) {
            const QByteArray tt = QByteArray("20050") + QByteArray::number(1 + random.bounded(9));
            Put({units[random.bounded(3)], tt.constData(), (tt + "15").constData(), "记0001", accounts[random.bounded(3)],
                 random.bounded(2) ? 1 : -1, double(random.bounded(100000)) / 100, random.bounded(8) ? 1 : 0,
                 random.bounded(2) ? 4 : 0, items[random.bounded(3)], double(random.bounded(50)), 1.5},
                1, random.bounded(6) ? 0 : 1);
        } else if (action == 6) {
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWBOOK1 Set MK='4' Where RN=?"), QString(),
                                      QVariantList{int(random.bounded(m_rn + 1))}));
        } else if (action == 7) {
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CWBOOK1 Where RN=?"), QString(),
                                      QVariantList{int(random.bounded(m_rn + 1))}));
        } else if (action == 8) {
            // A code change of the chart moves every line of the account at once.
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWBOOK1 Set KNO=? Where KNO=?"), QString(),
                                      QVariantList{QString::fromLatin1(accounts[random.bounded(3)]),
                                       QString::fromLatin1(accounts[random.bounded(3)])}));
        } else {
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWBOOK1 Set MY=MY+1,TT='200512' Where RN<?"), QString(),
                                      QVariantList{int(random.bounded(m_rn + 1))}));
        }
        if (step % 15 == 14)
            ExpectSumsEqualScan(1, "after random writes");
    }
    // A rolled-back writer leaves no trace in the sums.
    ASSERT_TRUE(Db()->BeginTrans());
    Put({"01", "200506", "20050601", "记0009", "100201", 1, 12345});
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CWBOOK1 Where KNO='113101'")));
    Db()->Rollback();
    ExpectSumsEqualScan(1, "after a rollback");
    // A rebuild gives the same rows.
    const int before = Db()->QueryInt(QStringLiteral("Select Count(*) From CwBookSum1"));
    ASSERT_TRUE(RebuildBookSums(Db(), 1));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CwBookSum1")), before);
    ExpectSumsEqualScan(1, "after the rebuild");
}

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
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CwBookSum1")), 0);
    Put({"", "200501", "20050110", "记0001", "100201", 1, 50});
    ExpectSumsEqualScan(1, "after the line table was made again");
    // Book 2 has its own.
    Put({"", "200501", "20050110", "0001", "101", 1, 10}, 2);
    ExpectSumsEqualScan(2, "book 2");
}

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
    ASSERT_EQ(ctx.LoadMonthLines(QStringLiteral("200501"), QStringLiteral("1001"), dts, numbers, summaries, directions,
                                 amounts),
              1);
    EXPECT_EQ(directions[0], -1);
    EXPECT_DOUBLE_EQ(amounts[0], 400);
    EXPECT_DOUBLE_EQ(ctx.SumBalanceToPeriod(0, QStringLiteral("200501"), QStringLiteral("1001")), 1000);
    EXPECT_DOUBLE_EQ(ctx.SumBalanceToPeriod(1, QStringLiteral("200501"), QStringLiteral("1001")), 600);
}

TEST_P(LedgerSumsTest, OpenItemsAreTheNewestThatMakeUpTheBalance)
{
    Put({"01", "200501", "20050105", "记0001", "113101", 1, 100});
    Put({"01", "200502", "20050210", "记0001", "113101", 1, 200});
    Put({"01", "200503", "20050301", "记0001", "113101", 1, 150});
    Put({"01", "200503", "20050320", "记0002", "113101", -1, 150});
    Put({"02", "200503", "20050320", "记0003", "113101", 1, 999}); // another unit
    CLedgerBookContext ctx(Db(), 1);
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
    Put({"01", "200504", "20050401", "记0001", "113101", -1, 300});
    ASSERT_EQ(ctx.LoadOpenItems(QStringLiteral("200504"), 1, 0), 0);

    // Aging at the end of March: the 150 of 20050210 is 49 days old, the other 30 days.
    QStringList conditions{QStringLiteral("天数<=30"), QStringLiteral("天数>30且天数<=60"), QStringLiteral("天数>60")};
    QStringList dates, summaries, ages, accounts;
    QList<double> amounts;
    ASSERT_EQ(ctx.BuildAgingTable(QStringLiteral("01"), QStringLiteral("200503"), QStringLiteral("1131"), QString(), 0,
                                  conditions, dates, summaries, ages, accounts, amounts),
              2);
    EXPECT_EQ(conditions[1], QStringLiteral("天数>30 && 天数<=60"));
    EXPECT_EQ(dates, QStringList({QStringLiteral("20050210"), QStringLiteral("20050301")}));
    EXPECT_EQ(accounts, QStringList({QStringLiteral("113101"), QStringLiteral("113101")}));
    EXPECT_EQ(amounts, QList<double>({0, 150, 0, 150, 0, 0}));
    EXPECT_EQ(ages[0], QStringLiteral("1月21天"));

    // The current-account balances up to March, each account with its sub-accounts.
    QStringList codes, names;
    QList<double> balances;
    ASSERT_EQ(ctx.SumCurrentAccounts(QStringLiteral("200503"), QStringLiteral("1131"), QString(), 0, 1, codes, names,
                                     balances),
              1);
    EXPECT_EQ(codes.first(), QStringLiteral("113101"));
    EXPECT_DOUBLE_EQ(balances.first(), 1299);
}

TEST_P(LedgerSumsTest, AgingByAMonthCodeTakesItsLastDay)
{
    Put({"", "200401", "20040115", "记0001", "113101", 1, 80});
    CLedgerBookContext ctx(Db(), 1);
    QStringList conditions{QStringLiteral("天数==45")};
    QStringList dates, summaries, ages, accounts;
    QList<double> amounts;
    // 20040115 to 20040229 (a leap year's February) is 45 days.
    ASSERT_EQ(ctx.BuildAgingTable(QString(), QStringLiteral("200402"), QStringLiteral("1131"), QString(), 0, conditions,
                                  dates, summaries, ages, accounts, amounts),
              1);
    EXPECT_EQ(amounts, QList<double>({80}));
}

TEST_P(LedgerSumsTest, ReconciliationStatement)
{
    CLedgerBookContext ctx(Db(), 1);
    const QString dates[2] = {QStringLiteral("20050101"), QStringLiteral("20050131")};
    Put({"", "", "", "", "100201", 1, 500, 0});
    QList<CReconciliationStatementLine> lines;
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
    item("20050301", 1, 99, 2); // after the range
    lines.clear();
    ctx.BuildBankReconciliation(dates, QStringLiteral("100201"), 480, lines);
    ASSERT_EQ(lines.size(), 7);
    EXPECT_DOUBLE_EQ(lines[0].ownAmount, 535) << "own items of the other party stay out";
    EXPECT_DOUBLE_EQ(lines[1].ownAmount, 60);
    EXPECT_DOUBLE_EQ(lines[1].otherAmount, 40);
    EXPECT_EQ(lines[2].ownDate, QStringLiteral("2005.01.05"));
    EXPECT_EQ(lines[3].otherText, QStringLiteral("减：未达支出"));
    EXPECT_DOUBLE_EQ(lines[3].otherAmount, 5) << "the external payment is left out of the sum as of the list";
    EXPECT_EQ(lines[5].ownText, QStringLiteral("减：未达支出"));
    EXPECT_DOUBLE_EQ(lines[6].ownAmount, 595);
    EXPECT_DOUBLE_EQ(lines[6].otherAmount, 515);
}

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
    q.codes[0] = QStringLiteral("01");
    for (const char* d : {"200502", "20050228"}) {
        q.dates[0] = QString::fromLatin1(d).size() == 6 ? QStringLiteral("200502") : QStringLiteral("20050201");
        q.dates[1] = QString::fromLatin1(d);
        QList<CAuxLedgerSum> sums;
        ASSERT_TRUE(ctx.SumAuxLedger(q, sums)) << d;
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
    QString year, period;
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

KX_INSTANTIATE_BACKENDS(LedgerSumsTest);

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
        std::copy(std::begin(c.in), std::end(c.in), levels);
        SortLevelIndexes(levels);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(levels[k], c.out[k]) << "position " << k;
    }
    CUnitAmountRow row(5);
    row.code = QStringLiteral("01");
    row.amounts[4] = 3;
    row.Reset(3);
    EXPECT_EQ(row.amounts, QList<double>({0, 0, 0}));
    EXPECT_TRUE(row.code.isEmpty());
    CUnitAmountRow wide(8);
    wide = CUnitAmountRow(0);
    EXPECT_TRUE(wide.amounts.isEmpty());
}

class LedgerChecksTest : public LedgerSumsTest
{
protected:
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
    EXPECT_EQ(ctx.CheckNumberContinuity(nullptr, 1, QStringLiteral("200501"), &status, &detail), 1);
    EXPECT_EQ(status, QStringLiteral("无凭证"));

    for (const char* n : {"记0001", "记0002", "记0003"})
        Directory("01", "200501", n);
    EXPECT_EQ(ctx.CheckNumberContinuity(nullptr, 1, QStringLiteral("200501"), &status, &detail), 1);
    EXPECT_EQ(status, QStringLiteral("连续"));

    // A gap, and a repeated number that hides one, in a sub-unit.
    Directory("0101", "200502", "记0001");
    Directory("0101", "200502", "记0001", "");
    Directory("0101", "200502", "记0003");
    Directory("01", "200502", "记0001");
    Directory("01", "200502", "记0002");
    Directory("01", "200502", "记0004");
    CKxDw units;
    units.CodeValue() = QStringLiteral("01");
    EXPECT_EQ(ctx.CheckNumberContinuity(&units, 1, QStringLiteral("200502"), &status, &detail), 0);
    EXPECT_EQ(status, QStringLiteral("不连续"));
    EXPECT_EQ(detail, QStringLiteral("凭证号不连续：\n2005年02月 记字\n0101 分部 2005年02月 记字"));

    EXPECT_EQ(ctx.ReportUnreviewed(&units, 1, QStringLiteral("200502"), QString(), &status, &detail), 0);
    EXPECT_EQ(status, QStringLiteral("有"));
    EXPECT_EQ(detail, QStringLiteral("截止本月末未复核凭证(复式账)：\n0101 分部  1张"));
    EXPECT_EQ(ctx.ReportUnreviewed(&units, 1, QStringLiteral("200501"), QString(), &status, &detail), 1);
    EXPECT_EQ(status, QStringLiteral("无"));

    // 0.0005 off balances, 0.002 does not (the servers keep amounts at two places: 0.01 there).
    Put({"0101", "200501", "20050101", "记0001", "100201", 1, 10});
    Put({"0101", "200501", "20050101", "记0001", "100202", -1, 10});
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWBOOK1 Set MY=10.0005 Where KNO='100201'")));
    EXPECT_EQ(ctx.FindUnbalancedUnits(&units, QStringLiteral("200501"), QString(), 0, &status, &detail), 1);
    EXPECT_EQ(status, QStringLiteral("平"));
    ASSERT_TRUE(Db()->Execute(IsServer() ? QStringLiteral("Update CWBOOK1 Set MY=10.01 Where KNO='100201'")
                                         : QStringLiteral("Update CWBOOK1 Set MY=10.002 Where KNO='100201'")));
    EXPECT_EQ(ctx.FindUnbalancedUnits(&units, QStringLiteral("200501"), QString(), 0, &status, &detail), 0);
    EXPECT_EQ(status, QStringLiteral("不平"));
    EXPECT_EQ(detail, QStringLiteral("2005年01月复式账期末余额不平\n0101 分部"));
}

KX_INSTANTIATE_BACKENDS(LedgerChecksTest);
