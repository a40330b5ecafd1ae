// An item's save with its opening balance and picture killed in the middle: every item in the
// catalogue has its opening row and its picture, and no opening row or picture is left without
// its item.

#include "AccountingPeriods.h"
#include "ImageStore.h"
#include "InventoryFixture.h"

#include <QProcess>

class ChItemSaveFaultTest : public InventoryTest
{
};

TEST_P(ChItemSaveFaultTest, AKilledSaveLeavesItemBalanceAndPictureTogether)
{
    CreateModuleTables();
    ASSERT_TRUE(CChTaxRate::InsertZeroRate(Db()));
    ASSERT_TRUE(CImageStore::CreateTable(Db(), 7));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into ChLb(HDO,KNO,NA) Values('','01','总库')")));
    const QString picturesTable = CImageStore::GetTableName(7);
    for (int round = 0; round < 4; ++round) {
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QStringLiteral(KX_ITEM_SAVE_HELPER),
                     {Params().database, QString::number(GetAppEnvironment().m_nPY)});
        ASSERT_TRUE(helper.waitForStarted(10000));
        // Killed after a few saves, within one of the saves that follow.
        for (int saves = 0; saves <= 2 * round; ++saves) {
            while (!helper.canReadLine())
                ASSERT_TRUE(helper.waitForReadyRead(30000)) << "round " << round;
            const QByteArray line = helper.readLine();
            ASSERT_TRUE(line.startsWith("saved")) << line.constData();
        }
        helper.kill(); // no clean-up of any kind
        helper.waitForFinished(10000);
        const QString items = Column(QStringLiteral("Select rtrim(KNO) From CH Order By KNO"));
        EXPECT_FALSE(items.isEmpty()) << "round " << round;
        EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO) From PCH0 Where YW='' Order By KNO")), items)
            << "round " << round;
        EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From ") + picturesTable),
                  Db()->CountRecords(QStringLiteral("CH")))
            << "round " << round;
        // The next round starts a fresh run of codes.
        for (const QString& table : {QStringLiteral("CH"), QStringLiteral("PCH0"), picturesTable})
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From ") + table));
    }
}

KX_INSTANTIATE_FILE_BACKEND(ChItemSaveFaultTest);
