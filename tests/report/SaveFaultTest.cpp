// A report save killed half way: another program saves a report with rows inserted over and
// over and is killed at a random moment; the master and every stored sub-report must then be
// all of one save, in the data file's tables and in report files.

#include "ReportTestText.h"
#include "ReportFixture.h"

#include <QProcess>
#include <QRandomGenerator>

namespace {

constexpr int kRows = 6;
constexpr int kCols = 3;

class ReportSaveFaultTest : public ReportDbTest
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
    // Starts the saving program, waits for a random number (2 to 4) of its saves, so that the
    // kill lands at a random point of a later one, and kills it. FALSE when it stopped saving.
    bool RunAndKill(const QString& file = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KX_HELPER_PASSWORD"), Params().password);
        m_helper.setProcessEnvironment(env);
        m_helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args{QString::number(Kind()), Params().database, Params().server, Params().user};
        if (!file.isEmpty())
            args << file;
        m_helper.start(QStringLiteral(KX_REPORT_SAVE_HELPER), args);
        if (!m_helper.waitForStarted(-1))
            return false;
        const int wanted = QRandomGenerator::global()->bounded(2, 5);
        for (int seen = 0; seen < wanted;) {
            while (!m_helper.canReadLine()) {
                if (m_helper.state() == QProcess::NotRunning || !m_helper.waitForReadyRead(-1)) {
                    ADD_FAILURE() << "the saving program stopped after " << seen << " saves";
                    return false;
                }
            }
            const QByteArray line = m_helper.readLine();
            if (!line.startsWith("saved")) {
                ADD_FAILURE() << line.constData();
                return false;
            }
            ++seen;
            ++m_saves;
        }
        m_helper.kill(); // SIGKILL: no clean-up of any kind
        m_helper.waitForFinished(-1);
        return true;
    }

    QProcess m_helper;
    int m_saves = 0;
};

// The row of the marker value "v<n>" in every stored sub-report must match the master's row
// count: one inserted row each save moves it down by one.
TEST_P(ReportSaveFaultTest, KilledSaveLeavesMasterAndSubReportsOfOneSaveInTheTables)
{
    CKxbbData master = MakeSheet(kRows, kCols);
    Store(master, 1);
    const QStringList units{QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")};
    for (int sub = 1; sub <= 12; ++sub)
        for (const QString& unit : units)
            StoreValues(1, QString::number(sub), unit, {{{1, 0}, QStringLiteral("v") + QString::number(sub)}});
    for (int round = 0; round < 4; ++round) {
        ASSERT_TRUE(RunAndKill()) << "round " << round;
        bool ok = false;
        const int rows = -Db()->QueryInt(QStringLiteral("Select nRowNum From bbInfo Where nNo=1"), QString(), {}, &ok);
        ASSERT_TRUE(ok);
        ASSERT_GT(rows, kRows);
        for (int sub = 1; sub <= 12; ++sub)
            for (const QString& unit : units) {
                const int row = Db()->QueryInt(
                    QStringLiteral("Select ny From bbInfo6 Where nNo=1 And sSubNo=? And HDO=? And rtrim(sValue)=?"),
                    QString(), {QString::number(sub), unit, QStringLiteral("v") + QString::number(sub)}, &ok);
                ASSERT_TRUE(ok);
                EXPECT_EQ(row, rows - kRows + 1) << "round " << round << ", sub-report " << sub << ", unit " << unit.toStdString();
            }
    }
    EXPECT_GT(m_saves, 4);
}

class ReportFileSaveFaultTest : public ReportSaveFaultTest
{
};

TEST_P(ReportFileSaveFaultTest, KilledSaveLeavesTheReportFilesOfOneSave)
{
    QTemporaryDir dir;
    const QString masterPath = dir.filePath(QStringLiteral("M.VRK"));
    CKxbbData master = MakeSheet(kRows, kCols);
    ASSERT_TRUE(master.SaveToFile(masterPath));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("M")));
    for (int sub = 1; sub <= 12; ++sub) {
        CKxbbData values;
        values.nRowNum = kRows;
        values.nColNum = kCols;
        values.ResizeArrays();
        values.arrCellText[1] = QStringLiteral("v") + QString::number(sub);
        ASSERT_TRUE(values.SaveToFile(dir.filePath(QStringLiteral("M/%1.BSJ").arg(sub))));
    }
    for (int round = 0; round < 4; ++round) {
        ASSERT_TRUE(RunAndKill(masterPath)) << "round " << round;
        // What the next opening finds: a replacing left half done is finished first.
        CKxbbDoc* doc = OpenReportDocument(masterPath, false, -1, QString(), false);
        ASSERT_TRUE(doc);
        const int rows = doc->sheet.nRowNum;
        ASSERT_TRUE(CloseReportDocument(doc, false));
        ASSERT_GT(rows, kRows);
        EXPECT_FALSE(QFile::exists(masterPath + QStringLiteral(".save~")));
        for (int sub = 1; sub <= 12; ++sub) {
            CKxbbData values;
            QString error;
            ASSERT_TRUE(values.LoadFromFile(dir.filePath(QStringLiteral("M/%1.BSJ").arg(sub)), false, &error))
                << error.toStdString();
            EXPECT_EQ(values.nRowNum, rows) << "round " << round << ", sub-report " << sub;
            EXPECT_EQ(values.arrCellText.indexOf(QStringLiteral("v") + QString::number(sub)), (rows - kRows) * kCols + 1)
                << "round " << round << ", sub-report " << sub;
        }
    }
    EXPECT_GT(m_saves, 4);
}

KX_INSTANTIATE_BACKENDS(ReportSaveFaultTest);
// The files are the same on every back end.
KX_INSTANTIATE_FILE_BACKEND(ReportFileSaveFaultTest);

} // namespace
