// The month run against a program killed in the middle of it and against a second program
// running the same month: the month is written whole or not at all, and once.

#include "AssetsFixture.h"

#include <QProcess>

namespace {

// Checks that a month's depreciation and a carry into a new year stay whole when the program is
// killed, an insert fails or a second program competes. FillAssets builds its rows inside the
// database from the number series given here. The helper program, driven through HelperArgs and
// WaitFor, works in a process of its own, and the test then reads the outcome over its own
// connection, mostly with MonthState. Series returns the text that goes before the Select and
// fills in the asset code expression and the From part, so the three pieces have to be used
// together.
QString Series(CKxDatabase* db, int n, QString* code, QString* from)
{
    if (db->IsServer()) {
        *code = QStringLiteral("lpad(n::text,6,'0')");
        *from = QStringLiteral(" From generate_series(1,") + QString::number(n) + QStringLiteral(") n");
        return QString();
    }
    *code = QStringLiteral("printf('%06d',n)");
    *from = QStringLiteral(" From a");
    return QStringLiteral("With Recursive a(n) As (Select 1 Union All Select n+1 From a Where n<") + QString::number(n) +
           QStringLiteral(") ");
}

} // namespace

class GdMonthRunFaultTest : public AssetsTest
{
protected:
    // `n` straight-line assets of unit 01 with two department lines each, opened in 2004.
    void FillAssets(int n)
    {
        QString code, from;
        const QString series = Series(Db(), n, &code, &from);
        const QString cols = QStringLiteral("(HDO,T,DH,yw,MRY,OPR0,OPR1,TT,CER,KNO,LB,GB,REMV,NU,UY0,UY1,UY2,CZ,BULD,"
                                            "MY0,MY1,DEP,FUN,US,USEP) ");
        // This supplies the first 19 of the 25 columns, up to BULD; each insert below adds the
        // last six: MY0, MY1, DEP, FUN, US and USEP. A column added to cols needs its value at the
        // same place here or in all three tails.
        const QString head = QStringLiteral("Select '01','20040101','','0','    年初余额','101','101','','',") + code +
                             QStringLiteral(",'01','','',1,120,0,0,0,'01',");
        // The cards start in December 2003, so January 2004 is already a month to depreciate; an
        // asset starting in January would first get an amount in February.
        ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("Insert Into Gd(HDO,KNO,LB,BT) ") + series +
                                        QStringLiteral("Select '01',") + code + QStringLiteral(",'01','20031215'") + from));
        ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("Insert Into GdBk0") + cols + series + head +
                                        QStringLiteral("12000,0,'D1','1','01',100") + from));
        // The two share inserts split the cost into 6000 and 6000 at 50 percent each, so the
        // shares of an asset add up to its 12000 in GdBk0.
        ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("Insert Into GdBk1") + cols + series + head +
                                        QStringLiteral("6000,0,'D1','1','01',50") + from));
        ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("Insert Into GdBk1") + cols + series + head +
                                        QStringLiteral("6000,0,'D2','1','01',50") + from));
    }
    QStringList HelperArgs(const char* date) const
    {
        // The last place holds either the date of the month to run or the word carry, for which
        // the caller appends the target database as a sixth argument.
        return {QString::number(Params().kind), Params().database, Params().server, Params().user,
                QString::fromLatin1(date)};
    }
    // Reads the helper's lines up to one that starts with `prefix`.
    static QByteArray WaitFor(QProcess& helper, const char* prefix)
    {
        for (;;) {
            // Output may arrive in pieces, so a successful wait does not yet mean a full line. Ten
            // minutes without output, or a helper that has ended, gives an empty array, which
            // equals none of the expected texts.
            while (!helper.canReadLine())
                if (!helper.waitForReadyRead(600000))
                    return QByteArray();
            const QByteArray line = helper.readLine().trimmed();
            // A refusal ends the wait whatever the prefix, so a caller waiting for "ran" gets the
            // refusal as its result.
            if (line.startsWith(prefix) || line.startsWith("refused"))
                return line;
        }
    }
    // January's depreciation rows: GdBk0 rows, GdBk1 rows and their amounts.
    void MonthState(int* rows0, int* rows1, double* sum0, double* sum1)
    {
        const QString where = QStringLiteral(" From %1 Where YW='3' And T Like '200401\a*\b'");
        *rows0 = Db()->QueryInt(QStringLiteral("Select Count(*)") + where.arg(QLatin1String("GdBk0")));
        *rows1 = Db()->QueryInt(QStringLiteral("Select Count(*)") + where.arg(QLatin1String("GdBk1")));
        *sum0 = Db()->QueryDoubleAndCount(QStringLiteral("Sum(MY1)") + where.arg(QLatin1String("GdBk0")));
        *sum1 = Db()->QueryDoubleAndCount(QStringLiteral("Sum(MY1)") + where.arg(QLatin1String("GdBk1")));
    }
};

TEST_P(GdMonthRunFaultTest, KilledRunLeavesTheMonthWholeOrAbsent)
{
    const int assets = 50000;
    FillAssets(assets);
    QProcess helper;
    // Only the error channel is passed through to the test's own; standard output has to stay
    // readable for WaitFor.
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QStringLiteral(KX_GD_RUN_HELPER), HelperArgs("20040131"));
    ASSERT_TRUE(helper.waitForStarted(10000));
    ASSERT_EQ(WaitFor(helper, "started"), QByteArray("started"));
    helper.kill(); // in the middle of the run, no clean-up of any kind
    // The counts below mean something only once the process is gone; until then it could still
    // write.
    helper.waitForFinished(10000);

    int rows0 = 0, rows1 = 0;
    double sum0 = 0, sum1 = 0;
    MonthState(&rows0, &rows1, &sum0, &sum1);
    // Nothing ties the kill to a particular insert, so both ends are accepted: 0 and 0, or 50000
    // business rows with 100000 share rows. Any mixture means that part of a month was stored.
    EXPECT_TRUE((rows0 == 0 && rows1 == 0) || (rows0 == assets && rows1 == 2 * assets)) << rows0 << " " << rows1;
    EXPECT_NEAR(sum0, sum1, 1e-3);
    // A month already written would refuse a second run, so the rerun is made only when nothing
    // was stored. It also shows that the dead program left nothing behind that blocks the next
    // one.
    if (rows0 == 0) {
        // The next run writes the month, each asset's share rows summing to its row.
        CGdBusinessRecord run = Business("01", "", gdDepreciation, "20040131", "", 0);
        QString message;
        EXPECT_EQ(run.RunMonthDepreciation(Db(), &message), assets) << message.toStdString();
        MonthState(&rows0, &rows1, &sum0, &sum1);
        EXPECT_EQ(rows0, assets);
        EXPECT_EQ(rows1, 2 * assets);
        // 12000 over 120 months is 100 for each asset, 5000000 in all, of which each department
        // carries half.
        EXPECT_NEAR(sum0, assets * 100.0, 1e-3);
        EXPECT_NEAR(sum1, sum0, 1e-3);
    }
}

TEST_P(GdMonthRunFaultTest, KilledCarryLeavesTheOldYearWholeAndNoHalfNewYear)
{
    const int assets = 20000;
    FillAssets(assets);
    // Without the history an asset arrives as one opening row and two share rows, hence the 20000
    // and 40000 accepted below.
    Param(2, "0");
    const KxBackendParams next = MakeExtraDatabase();
    CKxDatabase* target = OpenDatabase(next);
    ASSERT_TRUE(target);
    // The new file has to name its year and own its tables before the helper is pointed at it.
    ASSERT_TRUE(target->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)")));
    ASSERT_TRUE(target->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2005,0)")));
    ASSERT_TRUE(CreateGdBkTable(target, 0));
    ASSERT_TRUE(CreateGdBkTable(target, 1));
    ASSERT_TRUE(target->Execute(QStringLiteral(
        "Create Table Gd(HDO Char(14),KNO Char(20),NA Char(100),LB Char(20),GB Char(20),BT Char(8))")));
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args = HelperArgs("carry");
    args.append(next.database);
    helper.start(QStringLiteral(KX_GD_RUN_HELPER), args);
    ASSERT_TRUE(helper.waitForStarted(10000));
    ASSERT_EQ(WaitFor(helper, "started"), QByteArray("started"));
    helper.kill(); // in the middle of the carry
    helper.waitForFinished(10000);
    // The new file holds the whole year or nothing; the old one keeps every row.
    const int rows0 = target->QueryInt(QStringLiteral("Select Count(*) From GdBk0"));
    const int rows1 = target->QueryInt(QStringLiteral("Select Count(*) From GdBk1"));
    EXPECT_TRUE((rows0 == 0 && rows1 == 0) || (rows0 == assets && rows1 == 2 * assets)) << rows0 << " " << rows1;
    EXPECT_EQ(Count("GdBk0"), assets);
    EXPECT_EQ(Count("GdBk1"), 2 * assets);
}

TEST_P(GdMonthRunFaultTest, FailedThousandthInsertLeavesNoRow)
{
    FillAssets(2000);
    // The fault is set in this process, so the run is made here and not through the helper. A
    // whole month needs 2000 business rows and 4000 share rows, so rows are already in place when
    // the thousandth insert fails.
    SetGdInsertFaultAt(1000);
    CGdBusinessRecord run = Business("01", "", gdDepreciation, "20040131", "", 0);
    QString message;
    EXPECT_EQ(run.RunMonthDepreciation(Db(), &message), -1);
    // Switched off here because the last run below has to succeed.
    SetGdInsertFaultAt(0);
    int rows0 = 0, rows1 = 0;
    double sum0 = 0, sum1 = 0;
    MonthState(&rows0, &rows1, &sum0, &sum1);
    EXPECT_EQ(rows0, 0);
    EXPECT_EQ(rows1, 0);
    EXPECT_FALSE(Db()->HoldsWriteLock());
    EXPECT_EQ(run.RunMonthDepreciation(Db(), &message), 2000) << message.toStdString();
}

TEST_P(GdMonthRunFaultTest, TwoProgramsRunOneMonthOnce)
{
    FillAssets(200);
    QProcess first, second;
    // Both are started before either is read, so that their runs can overlap.
    for (QProcess* p : {&first, &second}) {
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(KX_GD_RUN_HELPER), HelperArgs("20040131"));
        ASSERT_TRUE(p->waitForStarted(10000));
    }
    QStringList results;
    for (QProcess* p : {&first, &second}) {
        WaitFor(*p, "started");
        results.append(QString::fromUtf8(WaitFor(*p, "ran")));
        p->waitForFinished(60000);
    }
    // Either program may win, so sorting fixes the order: "ran" comes before "refused".
    results.sort();
    EXPECT_EQ(results, (QStringList{QStringLiteral("ran 200"),
                                    QStringLiteral("refused 01：2004年01月已经计提折旧，不能再操作此月或之前的折旧类业务")}));
    int rows0 = 0, rows1 = 0;
    double sum0 = 0, sum1 = 0;
    MonthState(&rows0, &rows1, &sum0, &sum1);
    // A month written twice would show 400 and 800 here.
    EXPECT_EQ(rows0, 200);
    EXPECT_EQ(rows1, 400);
}

KX_INSTANTIATE_BACKENDS(GdMonthRunFaultTest);
