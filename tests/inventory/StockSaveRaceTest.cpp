// Two programs saving purchases into one number series at the same time: the number check
// inside the save, under the book's save lock, lets each number through once. A saver killed
// mid-save leaves a transfer and its transfer-in as before or as after, together.

#include "SettlementFixture.h"
#include "StockDocFixture.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace {

// Starts the saving program on the test's database with `args` after the connection's.
bool StartSaver(QProcess& saver, int kind, const KxBackendParams& params, const QStringList& args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KX_HELPER_PASSWORD"), params.password);
    saver.setProcessEnvironment(env);
    saver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    saver.start(QStringLiteral(KX_STOCK_SAVE_HELPER),
                QStringList{QString::number(kind), params.database, params.server, params.user} + args);
    return saver.waitForStarted(-1);
}

} // namespace

class StockSaveRaceTest : public StockDocTest
{
};

TEST_P(StockSaveRaceTest, TwoSaversGetEveryNumberOnce)
{
    const int each = 500;
    QProcess savers[2];
    for (QProcess& p : savers) {
        ASSERT_TRUE(StartSaver(p, Kind(), Params(), {QString::number(each)}));
    }
    for (QProcess& p : savers) {
        ASSERT_TRUE(p.waitForFinished(-1));
        EXPECT_EQ(p.readAllStandardOutput().trimmed(), QByteArray("saved ") + QByteArray::number(each));
    }
    EXPECT_EQ(Column(QStringLiteral("Select Count(distinct DH) || ':' || Count(*) || ':' || min(DH) || ':' || max(DH) "
                                    "From DCH0")),
              QStringLiteral("1000:1000:0001:1000"));
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("PCH0")), 1000);
}

// A saver killed in the middle of changing a transfer-out leaves it and its transfer-in both
// as before or both as after: header and lines of the two agree after every kill.
TEST_P(StockSaveRaceTest, AKilledSaveLeavesTheTransferAndItsTransferInTogether)
{
    CStockDocEngine out = Doc(3, -1, "0001");
    out.FNO = QStringLiteral("02");
    out = Stored(0, out, {Line("I0", 1, 0)});
    Stored(0, Doc(3, 1, "0001", "20050306"), {Line("I0", 1, 0)}, KeyOf(out));
    for (int round = 0; round < 3; ++round) {
        QProcess saver;
        ASSERT_TRUE(StartSaver(saver, Kind(), Params(), {QStringLiteral("transfer")}));
        // Killed within the save that follows its (round+1)th.
        for (int saves = 0; saves <= round; ++saves) {
            while (!saver.canReadLine())
                ASSERT_TRUE(saver.waitForReadyRead(60000)) << "round " << round;
            const QByteArray line = saver.readLine();
            ASSERT_TRUE(line.startsWith("saved")) << line.constData();
        }
        saver.kill(); // no clean-up of any kind
        saver.waitForFinished(10000);
        // Per side: lines, the directory's line count, and the amounts' distinct values.
        const QString sides = Column(QStringLiteral("Select F || ':' || Count(*) || ':' || Count(Distinct MY) From PCH0 "
                                                    "Where YW='3' Group By F Order By F"));
        const QString heads = Column(QStringLiteral("Select F || ':' || RN From DCH0 Where YW='3' Order By F"));
        const QStringList parts = sides.split(u',');
        ASSERT_EQ(parts.size(), 2) << qPrintable(sides);
        EXPECT_EQ(parts[0].section(u':', 1, 2), parts[1].section(u':', 1, 2)) << "round " << round << ": " << qPrintable(sides);
        EXPECT_EQ(parts[0].section(u':', 2, 2), QStringLiteral("1")) << qPrintable(sides);
        EXPECT_EQ(heads, QStringLiteral("-1:") + parts[0].section(u':', 1, 1) + QStringLiteral(",1:")
                             + parts[1].section(u':', 1, 1))
            << "round " << round;
        EXPECT_EQ(Column(QStringLiteral("Select Count(Distinct MY) From PCH0 Where YW='3'")), QStringLiteral("1"))
            << "round " << round << ": the transfer-in carries the transfer-out's amounts";
    }
}

// A saver of long documents killed again and again, each time inside a different save: every
// document is there whole, with its directory row counting its lines, or not at all.
TEST_P(StockSaveRaceTest, AKilledSaveLeavesEachDocumentWholeOrAbsent)
{
    for (int round = 0; round < 12; ++round) {
        QProcess saver;
        ASSERT_TRUE(StartSaver(saver, Kind(), Params(), {QStringLiteral("lines")}));
        // Killed within the save after its (round % 3 + 1)th: at another point of it each round.
        for (int saves = 0; saves <= round % 3; ++saves) {
            while (!saver.canReadLine())
                ASSERT_TRUE(saver.waitForReadyRead(60000)) << "round " << round;
            const QByteArray line = saver.readLine();
            ASSERT_TRUE(line.startsWith("saved")) << line.constData();
        }
        saver.kill(); // no clean-up of any kind
        saver.waitForFinished(10000);
        EXPECT_EQ(Column(QStringLiteral("Select Count(*) From DCH0 D Where D.RN<>(Select Count(*) From PCH0 P "
                                        "Where P.DH=D.DH And P.TT=D.TT)")),
                  QStringLiteral("0"))
            << "round " << round << ": a directory row without all its lines";
        EXPECT_EQ(Column(QStringLiteral("Select Count(*) From PCH0 P Where Not Exists(Select 1 From DCH0 D "
                                        "Where D.DH=P.DH And D.TT=P.TT)")),
                  QStringLiteral("0"))
            << "round " << round << ": lines without their directory row";
    }
    EXPECT_GE(Db()->CountRecords(QStringLiteral("DCH0")), 12);
}

KX_INSTANTIATE_BACKENDS(StockSaveRaceTest);

class StockRenumberRaceTest : public StockDocTest
{
};

// One program saves purchases while this one renumbers their series again and again: the
// renumbering reads and writes under the book's save lock, so the series ends up 1..n with
// every document, none lost and none doubled.
TEST_P(StockRenumberRaceTest, RenumberingWhileAnotherSavesLosesNothing)
{
    // A data file serialises its writers by its own transactions; the servers by the lock.
    if (Kind() == 0)
        GTEST_SKIP() << "server kinds";
    const int stored = 200, each = 200;
    CStockDocEngineArray heads, lines;
    for (int i = 0; i < stored; ++i) {
        // Dated after the other program's documents: each renumbering moves them up.
        CStockDocEngine d = Doc(0, 1, "", "20050310");
        d.DH = QStringLiteral("%1").arg(2 * (i + 1), 4, 10, QLatin1Char('0'));
        d.RD = i + 1;
        d.RN = 1;
        heads.append(d);
        d.KNO = QStringLiteral("A");
        lines.append(d);
    }
    ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, true, heads));
    ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, lines));
    QProcess saver;
    ASSERT_TRUE(StartSaver(saver, Kind(), Params(), {QString::number(each)}));
    const int layouts[2] = {-1, -1};
    int rounds = 0;
    QString message;
    while (!saver.waitForFinished(0)) {
        // The other program may hold the save lock for longer than a wait: then try again.
        if (CStockDocEngine::RenumberSides(Db(), layouts, 1, &message))
            ++rounds;
        else
            ASSERT_EQ(message, CKxDatabase::SaveLockBusyMessage());
    }
    EXPECT_EQ(saver.readAllStandardOutput().trimmed(), QByteArray("saved ") + QByteArray::number(each));
    EXPECT_GE(rounds, 1);
    ASSERT_TRUE(CStockDocEngine::RenumberSides(Db(), layouts, 1, &message)) << qPrintable(message);
    const QString total = QString::number(stored + each);
    EXPECT_EQ(Column(QStringLiteral("Select Count(distinct DH) || ':' || Count(*) || ':' || min(DH) || ':' || max(DH) "
                                    "From DCH0")),
              total + u':' + total + QStringLiteral(":0001:0") + total);
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From PCH0 P Where Exists(Select 1 From DCH0 D Where D.DH=P.DH "
                                    "And D.T=P.T And D.RD=P.RD)")),
              total);
    EXPECT_EQ(Column(QStringLiteral("Select max(DH) From DCH0 Where T='20050305'")), QString::number(each).rightJustified(4, u'0'));
}

KX_INSTANTIATE_BACKENDS(StockRenumberRaceTest);

class StockSeriesRaceTest : public SettlementTest
{
};

// Two programs each save 200 purchases and 200 receipts, each under the next free number of
// its series; a number the other took meanwhile is refused with "单号重复！" and the next one
// taken. Each series ends up 0001..0400, every number once, none lost.
TEST_P(StockSeriesRaceTest, TwoProgramsSavingPurchasesAndReceiptsLoseNoNumber)
{
    if (Kind() == 0)
        GTEST_SKIP() << "server kinds: a data file serialises its writers by its own transactions";
    const int each = 200;
    QProcess savers[2];
    for (QProcess& p : savers) {
        ASSERT_TRUE(StartSaver(p, Kind(), Params(), {QString::number(each), QStringLiteral("receipts")}));
    }
    for (QProcess& p : savers) {
        ASSERT_TRUE(p.waitForFinished(-1));
        EXPECT_EQ(p.readAllStandardOutput().trimmed(), QByteArray("saved ") + QByteArray::number(each));
    }
    const QString series = QStringLiteral("400:400:0001:0400");
    EXPECT_EQ(Column(QStringLiteral("Select Count(distinct DH) || ':' || Count(*) || ':' || min(DH) || ':' || max(DH) "
                                    "From DCH0 Where YW='0' And F>0")),
              series);
    EXPECT_EQ(Column(QStringLiteral("Select Count(distinct DH) || ':' || Count(*) || ':' || min(DH) || ':' || max(DH) "
                                    "From PCH0 Where YW='7' And F<0")),
              series);
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From PCH0 Where YW='7' And (FNO<>'C1' Or "
                                    "Cast(WLK*100 As Integer)<>1000)")),
              QStringLiteral("0"));
}

KX_INSTANTIATE_BACKENDS(StockSeriesRaceTest);
