// Voucher saves killed half way: a second program saves, changes and deletes whole vouchers
// (directory row and stored lines in one transaction) and is killed at a random moment, again
// and again. After each kill the data file is sound, every directory row has its lines and
// every line its row, each voucher balances, and the sums by account are those of the
// vouchers the program reported done (the one in flight whole or absent).

#include "VoucherRowsFixture.h"

#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

#include <cmath>

namespace {

// The 1131 and 1001 amounts of a voucher.
using VoucherAmounts = QPair<double, double>;

// Opens the SQLite file by path on a connection of its own, apart from the fixture's. A file that
// cannot be opened or checked gives an empty string, which fails the caller's comparison with "ok"
// just as a reported fault does.
QString IntegrityOf(const QString& path)
{
    QString result;
    {
        QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("voucher-integrity"));
        check.setDatabaseName(path);
        if (check.open()) {
            QSqlQuery q(check);
            if (q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next())
                result = q.value(0).toString();
        }
        check.close();
    }
    // Qt wants no query or connection object alive when the name is removed, hence the inner block
    // above. Removing the name lets the next round add it again.
    QSqlDatabase::removeDatabase(QStringLiteral("voucher-integrity"));
    return result;
}

class VoucherFaultTest : public VoucherRowsTest
{
protected:
    // A failed ASSERT leaves the test body at once, perhaps with the helper still writing, so the
    // process is ended before the base class clears up.
    void TearDown() override
    {
        if (m_helper.state() != QProcess::NotRunning) {
            m_helper.kill();
            m_helper.waitForFinished(10000);
        }
        VoucherRowsTest::TearDown();
    }
    // The vouchers as stored: number -> amounts.
    QMap<QString, VoucherAmounts> Stored()
    {
        // Amounts are signed by F, so debits and credits net out. An account without lines sums to
        // null and reads as 0. The 5101 side is not collected here: the balance check and the sum
        // by account cover it.
        QMap<QString, VoucherAmounts> vouchers;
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

TEST_P(VoucherFaultTest, KilledSavesLeaveWholeVouchers)
{
    // Carried through all rounds, as the helper goes on with the same data file each time: the
    // vouchers expected after every operation reported so far.
    QMap<QString, VoucherAmounts> model;
    int completed = 0;
    int inFlight = 0;
    for (int round = 0; round < 100; ++round) {
        // Keeps the helper's error text out of the output parsed below, where a line that starts
        // with neither "begin" nor "done" fails the test.
        m_helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_helper.start(QStringLiteral(KX_VOUCHER_SAVE_HELPER),
                       {QString::number(Kind()), Params().database, Params().server, Params().user,
                        QString::number(round + 1)});
        ASSERT_TRUE(m_helper.waitForStarted(10000));
        // Killed at a random moment once its first operation is done, however slow the
        // machine is to start it.
        QByteArray output;
        QElapsedTimer waited;
        waited.start();
        // Ends on the first "done", after 20 seconds, or when the helper exits by itself; the
        // assertion below tells the first case from the others.
        while (!output.contains("done") && waited.elapsed() < 20000 && m_helper.state() == QProcess::Running) {
            m_helper.waitForReadyRead(100);
            output += m_helper.readAllStandardOutput();
        }
        ASSERT_TRUE(output.contains("done")) << "round " << round << ": the helper finished no operation";
        QThread::msleep(QRandomGenerator::global()->bounded(0, 200));
        m_helper.kill();
        // The process must be gone before its last output is read and the file examined, or it
        // could still report or store something after the look.
        m_helper.waitForFinished(10000);
        output += m_helper.readAllStandardOutput();
        const QStringList lines = QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts);
        QString pendingOp;
        QString pendingNumber;
        VoucherAmounts pendingAmounts;
        // Replays the helper's report. "begin" announces operation, number and both amounts, and
        // the model changes only at "done". So "begin D 7", "done" drops voucher 7, while a last
        // "begin" without its "done" leaves pendingOp set: that is the voucher in flight.
        for (const QString& line : lines) {
            const QStringList f = line.split(u' ');
            ASSERT_TRUE(f.first() == QStringLiteral("begin") || f.first() == QStringLiteral("done"))
                << "round " << round << ": " << line.toStdString();
            if (f.first() == QStringLiteral("begin")) {
                pendingOp = f.value(1);
                pendingNumber = f.value(2);
                pendingAmounts = {f.value(3).toDouble(), f.value(4).toDouble()};
                continue;
            }
            if (pendingOp == QStringLiteral("D"))
                model.remove(pendingNumber);
            else
                model.insert(pendingNumber, pendingAmounts);
            pendingOp.clear();
            ++completed;
        }

        // Stops the test here, since queries on a damaged file would prove nothing.
        ASSERT_EQ(IntegrityOf(Params().database), QStringLiteral("ok")) << "round " << round;
        EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1 d Where Not Exists (Select * From CWBOOK1 l "
                                                "Where l.TT=d.TT And l.CER=d.CER)")),
                  0)
            << "round " << round;
        EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 l Where Not Exists (Select * From CWDIR1 d "
                                                "Where l.TT=d.TT And l.CER=d.CER)")),
                  0)
            << "round " << round;
        EXPECT_EQ(Column(QStringLiteral("Select rtrim(CER) From CWBOOK1 Group By TT,CER Having abs(Sum(F*MY))>0.001")),
                  QString())
            << "round " << round;

        const QMap<QString, VoucherAmounts> stored = Stored();
        if (!pendingOp.isEmpty()) {
            // The kill may fall after the commit but before "done" is printed, so both outcomes
            // are right. A change from 5 to 8 may be found as 5 or 8, not as a mixture.
            ++inFlight;
            // The voucher in flight is as before or as after, never in between.
            const bool before = model.contains(pendingNumber) ? stored.value(pendingNumber) == model.value(pendingNumber)
                                                              : !stored.contains(pendingNumber);
            const bool after = pendingOp == QStringLiteral("D") ? !stored.contains(pendingNumber)
                                                                : stored.value(pendingNumber) == pendingAmounts;
            EXPECT_TRUE(before || after) << "round " << round << ": " << pendingOp.toStdString() << " "
                                         << pendingNumber.toStdString();
            // Takes over whichever outcome was found, so that the comparison below and the next
            // round start from what is really stored.
            if (stored.contains(pendingNumber))
                model.insert(pendingNumber, stored.value(pendingNumber));
            else
                model.remove(pendingNumber);
        }
        // Beyond the voucher in flight, this shows that the kill touched no other voucher and left
        // no unknown one.
        ASSERT_EQ(stored, model) << "round " << round;
        double a = 0;
        double b = 0;
        for (const VoucherAmounts& v : std::as_const(model)) {
            a += v.first;
            b += v.second;
        }
        EXPECT_NEAR(Db()->QueryDoubleAndCount(QStringLiteral("Sum(F*MY) From CWBOOK1 Where KNO='1131'")), a, 1e-6);
        // 5101 carries the other side of each voucher: with a = 5 and b = 3 its sum must be -8.
        EXPECT_NEAR(Db()->QueryDoubleAndCount(QStringLiteral("Sum(F*MY) From CWBOOK1 Where KNO='5101'")), -(a + b), 1e-6);
        EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where KNO='1131' And K0<>''")),
                  2 * model.size())
            << "the detail lines of each voucher";
    }
    EXPECT_GE(completed, 100);
    // Without enough kills inside an operation the test could pass having tried only quiet
    // moments.
    EXPECT_GT(inFlight, 10) << "kills that met a voucher in flight";
}

// The integrity check opens the database parameter as a SQLite file, so the test is run on the
// file back end.
KX_INSTANTIATE_FILE_BACKEND(VoucherFaultTest);

} // namespace
