// A class change of a catalogue group killed in the middle: the group's item and every stock
// line, directory row, price and planned stock level below it keep one class, the old one or
// the new one, never a mixture.

#include "InventoryFixture.h"

#include <QProcess>

class ChClassChangeFaultTest : public InventoryTest
{
protected:
    // The tables a class change reaches, each with the rows of the items below "01".
    static QStringList Tables()
    {
        return {QStringLiteral("PCH0"), QStringLiteral("DCH0"), QStringLiteral("PCH1"), QStringLiteral("DCH1"),
                QStringLiteral("PCH2"), QStringLiteral("DCH2"), QStringLiteral("Chxj"), QStringLiteral("Chnum")};
    }
};

TEST_P(ChClassChangeFaultTest, AKilledClassChangeLeavesTheGroupInOneClass)
{
    CreateModuleTables();
    ASSERT_TRUE(CChTaxRate::InsertZeroRate(Db()));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CH(KNO,NA,DW,CHZ,CHD,Ben,HS) Values('01','水果','件','0','','0','0')")));
    // 4,000 rows below "01" in each table (and rows of another group, which stay in class 5).
    const QString rows = QStringLiteral("With Recursive g(s) As (Select 0 Union All Select s+1 From g Where s+1<4000) ");
    for (const QString& table : Tables()) {
        const bool prices = table.startsWith(QLatin1String("Ch"));
        const QString columns = prices ? QStringLiteral("(KNO,CHZ,CHD,T)") : QStringLiteral("(KNO,CHZ,CHD,T,DH,DOCASE)");
        const QString values = prices ? QStringLiteral("'20050101'") : QStringLiteral("'20050101',printf('%04d',s),'0'");
        ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("Insert Into ") + table + columns + u' ' + rows
                                        + QStringLiteral("Select '01'||printf('%04d',s),'0','',") + values
                                        + QStringLiteral(" From g")));
        ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("Insert Into ") + table + columns + QStringLiteral(" Select '02','5','',")
                                        + (prices ? QStringLiteral("'20050101'") : QStringLiteral("'20050101','9999','0'"))));
    }
    const auto classes = [&](const QString& table) {
        return Column(QStringLiteral("Select Distinct rtrim(CHZ) From ") + table + QStringLiteral(" Where KNO Like '01%'"));
    };
    for (int round = 0; round < 4; ++round) {
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QStringLiteral(KX_ITEM_CLASS_HELPER), {Params().database});
        ASSERT_TRUE(helper.waitForStarted(10000));
        // Killed after a few changes, within one of the changes that follow.
        for (int changes = 0; changes <= round; ++changes) {
            while (!helper.canReadLine())
                ASSERT_TRUE(helper.waitForReadyRead(30000)) << "round " << round;
            const QByteArray line = helper.readLine();
            ASSERT_TRUE(line.startsWith("changed")) << line.constData();
        }
        helper.kill(); // no clean-up of any kind
        helper.waitForFinished(10000);
        const QString itemClass = classes(QStringLiteral("CH"));
        ASSERT_TRUE(itemClass == QLatin1String("0") || itemClass == QLatin1String("1")) << itemClass.toStdString();
        for (const QString& table : Tables()) {
            EXPECT_EQ(classes(table), itemClass) << table.toStdString() << ", round " << round;
            EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From ") + table + QStringLiteral(" Where KNO Like '01%'")),
                      4000)
                << table.toStdString();
            EXPECT_EQ(Column(QStringLiteral("Select rtrim(CHZ) From ") + table + QStringLiteral(" Where KNO='02'")),
                      QStringLiteral("5"))
                << "another group is left alone";
        }
    }
}

KX_INSTANTIATE_FILE_BACKEND(ChClassChangeFaultTest);
