// A batch calculation killed half way: another program calculates the twelve sub-reports of a
// report over and over, each round with new values, and is killed at a random moment. Every
// sub-report must then hold the values of one round, all of its cells.

#include "ReportFixture.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

namespace {

constexpr int kRows = 30;
constexpr int kCols = 10;

class ReportBatchFaultTest : public ReportDbTest
{
protected:
    void TearDown() override
    {
        if (m_helper.state() != QProcess::NotRunning) {
            m_helper.kill();
            m_helper.waitForFinished(10000);
        }
        ReportDbTest::TearDown();
    }
    // Starts the calculating program, waits for its first round, lets it run a random while
    // and kills it. FALSE when it never finished a round.
    bool RunAndKill()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KX_HELPER_PASSWORD"), Params().password);
        m_helper.setProcessEnvironment(env);
        m_helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_helper.start(QStringLiteral(KX_REPORT_BATCH_HELPER),
                       {QString::number(Kind()), Params().database, Params().server, Params().user});
        if (!m_helper.waitForStarted(10000))
            return false;
        while (!m_helper.canReadLine())
            if (!m_helper.waitForReadyRead(60000))
                return false;
        const QByteArray first = m_helper.readLine();
        if (!first.startsWith("calculated")) {
            ADD_FAILURE() << first.constData();
            return false;
        }
        QThread::msleep(QRandomGenerator::global()->bounded(20, 300));
        m_helper.kill(); // SIGKILL: no clean-up of any kind
        m_helper.waitForFinished(10000);
        m_rounds += QString::fromLatin1(m_helper.readAllStandardOutput()).count(QStringLiteral("calculated")) + 1;
        return true;
    }

    QProcess m_helper;
    int m_rounds = 0;
};

TEST_P(ReportBatchFaultTest, KilledBatchLeavesEachSubReportOfOneRound)
{
    CKxbbData master = MakeSheet(kRows, kCols);
    Store(master, 1);
    for (int sub = 1; sub <= 12; ++sub)
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(1,?,?,'')"),
                                  QString(), {QString::number(sub), QString::fromUtf8("月")}));
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(RunAndKill()) << "round " << round;
        for (int sub = 1; sub <= 12; ++sub) {
            QStringList c[1];
            Db()->QueryStringColumns(QStringLiteral("Select rtrim(sValue) From bbInfo6 Where nNo=1 And sSubNo=? And HDO=''"),
                                     QString(), {QString::number(sub)}, c, 1);
            if (c[0].isEmpty())
                continue; // not reached yet
            EXPECT_EQ(c[0].size(), kRows * kCols) << "round " << round << ", sub-report " << sub;
            EXPECT_EQ(c[0].count(c[0].first()), c[0].size()) << "round " << round << ", sub-report " << sub;
        }
    }
    EXPECT_GE(m_rounds, 3);
}

} // namespace

KX_INSTANTIATE_BACKENDS(ReportBatchFaultTest);
