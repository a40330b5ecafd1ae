// A price table's save killed in the middle: the table of the date is the one before or the
// one after the save, never a mixture or a part.

#include "AccountingPeriods.h"
#include "ChxjRecord.h"
#include "InventoryFixture.h"

#include <QProcess>

class ChxjFaultTest : public InventoryTest
{
};

TEST_P(ChxjFaultTest, AKilledSaveLeavesTheTableWholeAtOneOfItsPrices)
{
    ASSERT_TRUE(CChxjRecord::CreateTable(Db(), 0));
    ASSERT_TRUE(CAccountingPeriods(Db(), 7).CreateTable());
    const int items = 400;
    for (int round = 0; round < 3; ++round) {
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QStringLiteral(KX_CHXJ_SAVE_HELPER), {Params().database, QString::number(items)});
        ASSERT_TRUE(helper.waitForStarted(10000));
        // Killed right after its (round+1)th save, within the save that follows.
        for (int saves = 0; saves <= round; ++saves) {
            while (!helper.canReadLine())
                ASSERT_TRUE(helper.waitForReadyRead(30000)) << "round " << round;
            const QByteArray line = helper.readLine();
            ASSERT_TRUE(line.startsWith("saved")) << line.constData();
        }
        helper.kill(); // no clean-up of any kind
        helper.waitForFinished(10000);
        const int rows = Db()->CountRecords(QStringLiteral("Chxj"), QString(), QStringLiteral("Where T='20050301'"));
        const int tens = Db()->CountRecords(QStringLiteral("Chxj"), QString(), QStringLiteral("Where T='20050301' And PR<15"));
        EXPECT_EQ(rows, items) << "round " << round;
        EXPECT_TRUE(tens == 0 || tens == items) << "round " << round << ": " << tens;
    }
}

KX_INSTANTIATE_FILE_BACKEND(ChxjFaultTest);
