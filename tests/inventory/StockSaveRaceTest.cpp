// Two programs saving purchases into one number series at the same time: the number check
// inside the save, under the book's save lock, lets each number through once.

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

KX_INSTANTIATE_BACKENDS(StockSaveRaceTest);
