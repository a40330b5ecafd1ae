// Voucher saves from the voucher window's document killed half way: a second program saves new
// vouchers and changes stored ones, often to another number, and is killed at a random moment,
// again and again. After each kill every directory row has its lines and every line its row,
// and the voucher in flight is wholly the old one or wholly the new one.

#include "VoucherDocFixture.h"

#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

namespace {

// The 1131 and 1001 amounts of a voucher.
using PzFaultAmounts = QPair<double, double>;

class VoucherDocFaultTest : public VoucherDocTest
{
protected:
    void TearDown() override
    {
        if (m_helper.state() != QProcess::NotRunning) {
            m_helper.kill();
            m_helper.waitForFinished(10000);
        }
        VoucherDocTest::TearDown();
    }
    QMap<QString, PzFaultAmounts> Stored()
    {
        QMap<QString, PzFaultAmounts> vouchers;
        QStringList lists[3];
        Db()->QueryStringColumns(QStringLiteral("Select rtrim(d.CER),(Select Sum(F*MY) From CWBOOK1 l Where l.CER=d.CER "
                                                "And l.KNO='1131'),(Select Sum(F*MY) From CWBOOK1 l Where l.CER=d.CER And "
                                                "l.KNO='1001') From CWDIR1 d"),
                                 QString(), QVariantList(), lists, 3);
        for (int i = 0; i < lists[0].size(); ++i)
            vouchers.insert(lists[0][i], {lists[1][i].toDouble(), lists[2][i].toDouble()});
        return vouchers;
    }

    QProcess m_helper;
};

TEST_P(VoucherDocFaultTest, AKilledSaveLeavesTheVoucherWhollyOldOrWhollyNew)
{
    // The helper opens the data file itself: this connection lets go of it between rounds.
    QMap<QString, PzFaultAmounts> model;
    int completed = 0;
    int inFlight = 0;
    for (int round = 0; round < 40; ++round) {
        m_helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_helper.start(QStringLiteral(KX_VOUCHER_DOC_HELPER), {Params().database, QString::number(round + 1)});
        ASSERT_TRUE(m_helper.waitForStarted(10000));
        QByteArray output;
        QElapsedTimer waited;
        waited.start();
        while (!output.contains("done") && waited.elapsed() < 30000 && m_helper.state() == QProcess::Running) {
            m_helper.waitForReadyRead(100);
            output += m_helper.readAllStandardOutput();
        }
        ASSERT_TRUE(output.contains("done")) << "round " << round << ": " << output.toStdString();
        QThread::msleep(QRandomGenerator::global()->bounded(0, 150));
        m_helper.kill();
        m_helper.waitForFinished(10000);
        output += m_helper.readAllStandardOutput();
        // A lock row left by the killed program is freed, as the next log-in does.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update KxExcusive Set OP='N'")));

        QString pendingOld;
        QString pendingNew;
        PzFaultAmounts pendingAmounts;
        bool pending = false;
        for (const QString& line : QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split(u' ');
            ASSERT_TRUE(f.first() == QStringLiteral("begin") || f.first() == QStringLiteral("done"))
                << "round " << round << ": " << line.toStdString();
            if (f.first() == QStringLiteral("begin")) {
                pending = true;
                pendingOld = f.value(1);
                pendingNew = f.value(2);
                pendingAmounts = {f.value(3).toDouble(), f.value(4).toDouble()};
                continue;
            }
            model.remove(pendingOld);
            model.insert(pendingNew, pendingAmounts);
            pending = false;
            ++completed;
        }

        EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1 d Where Not Exists (Select * From CWBOOK1 l "
                                                "Where l.TT=d.TT And l.CER=d.CER)")),
                  0)
            << "round " << round << ": a directory row without lines";
        EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 l Where Not Exists (Select * From CWDIR1 d "
                                                "Where l.TT=d.TT And l.CER=d.CER)")),
                  0)
            << "round " << round << ": lines without a directory row";
        const QMap<QString, PzFaultAmounts> stored = Stored();
        if (pending) {
            ++inFlight;
            QMap<QString, PzFaultAmounts> after = model;
            after.remove(pendingOld);
            after.insert(pendingNew, pendingAmounts);
            EXPECT_TRUE(stored == model || stored == after)
                << "round " << round << ": " << pendingOld.toStdString() << " -> " << pendingNew.toStdString();
            model = stored;
        }
        ASSERT_EQ(stored, model) << "round " << round;
    }
    EXPECT_GE(completed, 40);
    EXPECT_GT(inFlight, 3) << "kills that met a save in flight";
}

KX_INSTANTIATE_FILE_BACKEND(VoucherDocFaultTest);

} // namespace
