// A report-file save stopped while its files were being replaced: the next opening finishes
// the replacing from the save's list, so master and sub-reports are all of the new save; new
// files written before the list was complete are not used.

#include "ReportFixture.h"

#include <QFile>

namespace {

class ReportSaveRecoveryTest : public ReportDbTest
{
protected:
    // Writes the old report (6 rows) and, beside it, the ".part~" files of a save of 7 rows.
    void WriteOldAndNew(const QString& master)
    {
        CKxbbData old = MakeSheet(6, 2);
        ASSERT_TRUE(old.SaveToFile(master));
        CKxbbData fresh = MakeSheet(7, 2);
        QFile part(master + QStringLiteral(".part~"));
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
        ASSERT_EQ(part.write(fresh.WriteReportBytes()), fresh.WriteReportBytes().size());
        part.close();
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("M")));
        for (int sub = 1; sub <= 2; ++sub) {
            for (int rows : {6, 7}) {
                CKxbbData values;
                values.nRowNum = rows;
                values.nColNum = 2;
                values.ResizeArrays();
                const QString file = Sub(sub) + (rows == 7 ? QStringLiteral(".part~") : QString());
                QFile out(file);
                ASSERT_TRUE(out.open(QIODevice::WriteOnly));
                out.write(values.WriteValuesBytes());
            }
        }
    }
    QString Sub(int n) const { return m_dir.filePath(QStringLiteral("M/%1.BSJ").arg(n)); }
    int RowsOf(const QString& file)
    {
        CKxbbData data;
        return data.LoadFromFile(file, false) ? data.nRowNum : -1;
    }
    int OpenedRows(const QString& master)
    {
        CKxbbDoc* doc = OpenReportDocument(master, false, -1, QString(), false);
        if (!doc)
            return -1;
        const int rows = doc->sheet.nRowNum;
        EXPECT_TRUE(CloseReportDocument(doc, false));
        return rows;
    }
    QTemporaryDir m_dir;
};

TEST_P(ReportSaveRecoveryTest, ListedSaveIsFinishedAtTheNextOpening)
{
    const QString master = m_dir.filePath(QStringLiteral("M.VRK"));
    WriteOldAndNew(master);
    // The first sub-report was already moved in when the save stopped.
    ASSERT_TRUE(QFile::remove(Sub(1)));
    ASSERT_TRUE(QFile::rename(Sub(1) + QStringLiteral(".part~"), Sub(1)));
    QFile journal(master + QStringLiteral(".save~"));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.write((Sub(1) + QLatin1Char('\n') + Sub(2) + QLatin1Char('\n') + master + QLatin1Char('\n')).toUtf8());
    journal.close();

    EXPECT_EQ(OpenedRows(master), 7);
    EXPECT_EQ(RowsOf(Sub(1)), 7);
    EXPECT_EQ(RowsOf(Sub(2)), 7);
    EXPECT_FALSE(QFile::exists(master + QStringLiteral(".save~")));
    EXPECT_FALSE(QFile::exists(Sub(2) + QStringLiteral(".part~")));
}

TEST_P(ReportSaveRecoveryTest, UnlistedNewFilesLeaveTheOldReport)
{
    const QString master = m_dir.filePath(QStringLiteral("M.VRK"));
    WriteOldAndNew(master);
    EXPECT_EQ(OpenedRows(master), 6);
    EXPECT_EQ(RowsOf(Sub(1)), 6);
    EXPECT_EQ(RowsOf(Sub(2)), 6);
}

} // namespace

// The files are the same on every back end.
KX_INSTANTIATE_FILE_BACKEND(ReportSaveRecoveryTest);
