// Two programs saving purchases into one number series at the same time: the number check
// inside the save, under the book's save lock, lets each number through once. A saver killed
// mid-save leaves a transfer and its transfer-in as before or as after, together.

#include "StockDocFixture.h"

#include <QProcess>
#include <QProcessEnvironment>

class StockSaveRaceTest : public StockDocTest
{
};

TEST_P(StockSaveRaceTest, TwoSaversGetEveryNumberOnce)
{
    const int each = 500;
    QProcess savers[2];
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KX_HELPER_PASSWORD"), Params().password);
    for (QProcess& p : savers) {
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(KX_STOCK_SAVE_HELPER), {QString::number(Kind()), Params().database, Params().server,
                                                       Params().user, QString::number(each)});
        ASSERT_TRUE(p.waitForStarted(-1));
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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KX_HELPER_PASSWORD"), Params().password);
    for (int round = 0; round < 3; ++round) {
        QProcess saver;
        saver.setProcessEnvironment(env);
        saver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        saver.start(QStringLiteral(KX_STOCK_SAVE_HELPER), {QString::number(Kind()), Params().database, Params().server,
                                                           Params().user, QStringLiteral("transfer")});
        ASSERT_TRUE(saver.waitForStarted(-1));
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

KX_INSTANTIATE_BACKENDS(StockSaveRaceTest);
