// A change of the number length ("单号长度") killed in the middle: the parameter row, the width
// of every document number of the six stock tables and the operation log agree, the change
// wholly made or not at all.

#include "StockDocFixture.h"

#include <QProcess>

class InventoryParamFaultTest : public StockDocTest
{
protected:
    static QStringList Tables()
    {
        return {QStringLiteral("PCH0"), QStringLiteral("DCH0"), QStringLiteral("PCH1"),
                QStringLiteral("DCH1"), QStringLiteral("PCH2"), QStringLiteral("DCH2")};
    }
    // The widths in use among the document numbers and source numbers of the six tables.
    QString Widths()
    {
        QStringList parts;
        for (const QString& t : Tables())
            parts << QStringLiteral("Select length(rtrim(DH)) W From ") + t
                         + QStringLiteral(" Union Select length(rtrim(fDH)) From ") + t
                         + QStringLiteral(" Where rtrim(fDH)<>''");
        return Column(QStringLiteral("Select W From (") + parts.join(QStringLiteral(" Union "))
                      + QStringLiteral(") A Order By W"));
    }
    int Rows()
    {
        int rows = 0;
        for (const QString& t : Tables())
            rows += Db()->QueryInt(QStringLiteral("Select Count(*) From ") + t);
        return rows;
    }
    int LoggedChanges()
    {
        return Db()->QueryInt(QStringLiteral("Select Count(*) From KxLog Where sNote Like '设置核算参数(单号长度)%'"));
    }
    QString LastNote()
    {
        return Column(QStringLiteral("Select sNote From KxLog Where rowid=(Select Max(rowid) From KxLog Where sNote "
                                     "Like '设置核算参数(单号长度)%')"));
    }
};

TEST_P(InventoryParamFaultTest, AKilledNumberLengthChangeIsWhollyMadeOrNotAtAll)
{
    // 4,000 rows in each table with 4-digit numbers, every other one with a source number.
    for (const QString& t : Tables()) {
        ASSERT_TRUE(Db()->ExecuteNative(
            QStringLiteral("Insert Into ") + t
            + QStringLiteral("(KNO,T,DH,fDH,RD,F) With Recursive g(s) As (Select 1 Union All Select s+1 From g Where "
                             "s<4000) Select 'A','20050301',printf('%04d',s),Case When s%2=1 Then printf('%04d',s) "
                             "Else '' End,s,1 From g")));
    }
    const int rows = Rows();
    ASSERT_EQ(Widths(), QStringLiteral("4"));
    // Rounds: the changes reported in full before the kill, and whether the helper then stops
    // inside the next one (its numbers rewritten, its row and log row not yet written) or is
    // killed running, somewhere in the next one.
    struct Round
    {
        int fullChanges;
        bool stopInside;
    } rounds[] = {{0, true}, {1, true}, {2, false}, {0, false}, {3, true}, {1, false}};
    int committed = 0;
    for (const Round& round : rounds) {
        const QString name = QStringLiteral("after %1 changes, %2")
                                 .arg(round.fullChanges)
                                 .arg(round.stopInside ? QStringLiteral("inside") : QStringLiteral("running"));
        SCOPED_TRACE(name.toStdString());
        // The change needs the data file for itself alone.
        Db()->Close();
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args{Params().database};
        if (round.stopInside)
            args << QString::number(round.fullChanges + 1);
        helper.start(QStringLiteral(KX_INVENTORY_PARAM_HELPER), args);
        ASSERT_TRUE(helper.waitForStarted(10000));
        const int lines = round.fullChanges + 1;
        for (int i = 0; i < lines; ++i) {
            while (!helper.canReadLine())
                ASSERT_TRUE(helper.waitForReadyRead(60000));
            const QByteArray line = helper.readLine().trimmed();
            const bool last = i == lines - 1;
            ASSERT_TRUE(line.startsWith(last && round.stopInside ? "inside" : "changed")) << line.constData();
        }
        helper.kill(); // no clean-up of any kind
        helper.waitForFinished(10000);
        ASSERT_TRUE(Db()->Open(Params().database));

        const int changes = LoggedChanges();
        if (round.stopInside)
            EXPECT_EQ(changes, committed + round.fullChanges) << "the change stopped inside is not there";
        else
            EXPECT_TRUE(changes == committed + round.fullChanges + 1 || changes == committed + round.fullChanges + 2)
                << changes;
        EXPECT_LE(Db()->QueryInt(QStringLiteral("Select Count(*) From SYSCSTAB Where Cs=4070 And CsN=10 And CsNa='8'")),
                  1);
        const int value = GetInventoryParamInt(8, Db());
        // Each change toggles 4 and 6 digits: the row, the numbers and the log count agree.
        EXPECT_EQ(value, changes % 2 ? 2 : 0) << changes << " changes logged";
        EXPECT_EQ(Widths().toStdString(), std::to_string(4 + value));
        if (changes > 0) {
            EXPECT_EQ(LastNote().toStdString(),
                      changes % 2 ? "设置核算参数(单号长度)：4位->6位" : "设置核算参数(单号长度)：6位->4位");
        }
        EXPECT_EQ(Rows(), rows);
        committed = changes;
    }
}

KX_INSTANTIATE_FILE_BACKEND(InventoryParamFaultTest);
