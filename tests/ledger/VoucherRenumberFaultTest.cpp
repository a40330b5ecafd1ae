// Renumbering killed half way: a second program shifts and renumbers the vouchers of a month
// over and over and is killed at a random moment, again and again. After each kill every
// number is the old one or every number the new one, with each voucher's lines beside its
// directory row and no number left parked.

#include "VoucherRowsFixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

namespace {

class VoucherRenumberFaultTest : public VoucherRowsTest
{
protected:
    void TearDown() override
    {
        if (m_helper.state() != QProcess::NotRunning) {
            m_helper.kill();
            m_helper.waitForFinished(10000);
        }
        VoucherRowsTest::TearDown();
    }
    // The numbers of a table, sorted.
    QStringList Numbers(const char* table)
    {
        QStringList lists[1];
        Db()->QueryStringColumns(QStringLiteral("Select rtrim(CER) From ") + QString::fromLatin1(table), QString(),
                                 QVariantList(), lists, 1);
        lists[0].sort();
        return lists[0];
    }

    QProcess m_helper;
};

TEST_P(VoucherRenumberFaultTest, AKilledRenumberingLeavesAllNumbersOldOrAllNew)
{
    const int count = 20;
    QStringList low;
    QStringList high;
    for (int i = 1; i <= count; ++i) {
        const QByteArray number = QStringLiteral("记%1").arg(i, 4, 10, QLatin1Char('0')).toUtf8();
        Voucher("200803", "20080315", number.constData(), "1001", i);
        low << QString::fromUtf8(number);
        high << QStringLiteral("记%1").arg(i + 1, 4, 10, QLatin1Char('0'));
    }
    int inFlight = 0;
    for (int round = 0; round < 40; ++round) {
        m_helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_helper.start(QStringLiteral(KX_VOUCHER_RENUMBER_HELPER),
                       {QString::number(Kind()), Params().database, Params().server, Params().user});
        ASSERT_TRUE(m_helper.waitForStarted(10000));
        QByteArray output;
        QElapsedTimer waited;
        waited.start();
        while (!output.contains("done") && waited.elapsed() < 20000 && m_helper.state() == QProcess::Running) {
            m_helper.waitForReadyRead(100);
            output += m_helper.readAllStandardOutput();
        }
        ASSERT_TRUE(output.contains("done")) << "round " << round << ": " << output.toStdString();
        QThread::msleep(QRandomGenerator::global()->bounded(0, 150));
        m_helper.kill();
        m_helper.waitForFinished(10000);
        output += m_helper.readAllStandardOutput();
        const QStringList lines = QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        if (lines.last().startsWith(QStringLiteral("begin")))
            ++inFlight;

        const QStringList directory = Numbers("CWDIR1");
        EXPECT_TRUE(directory == low || directory == high)
            << "round " << round << ": " << directory.join(u',').toStdString();
        // Each voucher keeps its two lines under its own number.
        QStringList expectedLines;
        for (const QString& n : directory)
            expectedLines << n << n;
        expectedLines.sort();
        EXPECT_EQ(Numbers("CWBOOK1"), expectedLines) << "round " << round;
        // Voucher i still carries amount i.
        EXPECT_NEAR(Db()->QueryDoubleAndCount(QStringLiteral("Sum(MY) From CWBOOK1 Where KNO='1001'")),
                    count * (count + 1) / 2.0, 1e-6);
    }
    EXPECT_GT(inFlight, 5) << "kills that met a renumbering in flight";
}

KX_INSTANTIATE_FILE_BACKEND(VoucherRenumberFaultTest);

} // namespace
