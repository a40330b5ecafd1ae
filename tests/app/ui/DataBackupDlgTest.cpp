// Backup and restore of the open data file through their dialog, as the administrator does it.

#include "AppFixture.h"
#include "DataBackupDlg.h"
#include "KxLogTask.h"
#include "KxOperaters.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

namespace {

QString BkU(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

class DataBackupDlgTest : public AppDbTest
{
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeNewBook(2005);
        KxContext().SetOperator(QStringLiteral("101"), QString());
        ASSERT_TRUE(BeginWorkSession(Db()));
    }
    void TearDown() override
    {
        if (!IsSkipped() && !EndWorkSession())
            ADD_FAILURE() << "the work session did not end";
        AppDbTest::TearDown();
    }
    int LogRows(int operation)
    {
        return Db()->CountRecords(QStringLiteral("KxLog"), QString(), QStringLiteral("Where nTaskID=%1").arg(operation));
    }
};

TEST_P(DataBackupDlgTest, ABackupIsWrittenWhereChosenAndItsHeaderShownBeforeARestore)
{
    const QString path = KxTest::TempPath(QStringLiteral("bak/book.bak"));
    CScriptedPrompt prompt;

    // Without right 06 nothing is written.
    KxTabState().SetRightsText(QStringLiteral("0004"));
    {
        CDataBackupDlg dlg(CDataBackupDlg::ModeBackup, Db());
        dlg.show();
        EXPECT_TRUE(dlg.Item<QLineEdit>(1097)->text().endsWith(QStringLiteral("_2005_vuz.bak")))
            << "a new name in the backup folder";
        dlg.Item<QLineEdit>(1097)->setText(path);
        prompt.ExpectMessage(BkU("当前操作员没有此项功能的操作权限！"), IDOK, MB_ICONHAND);
        KxTest::ClickControl(&dlg, IDOK);
        prompt.Verify();
        EXPECT_FALSE(QFile::exists(path));
    }

    KxTabState().SetRightsText(QStringLiteral("0006 0004"));
    CDataBackupDlg dlg(CDataBackupDlg::ModeBackup, Db());
    dlg.show();
    dlg.Item<QLineEdit>(1097)->setText(path);
    prompt.ExpectMessage(BkU("数据备份成功！"));
    KxTest::ClickControl(&dlg, IDOK);
    prompt.Verify();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(LogRows(22), 1);

    // A second backup over it asks first; No keeps the file as it was.
    const qint64 size = QFileInfo(path).size();
    CDataBackupDlg again(CDataBackupDlg::ModeBackup, Db());
    again.show();
    again.Item<QLineEdit>(1097)->setText(path);
    prompt.ExpectMessage(BkU("已存在，要替换它吗？"), IDNO);
    KxTest::ClickControl(&again, IDOK);
    prompt.Verify();
    EXPECT_EQ(QFileInfo(path).size(), size);

    // What changed since the backup goes with the restore.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set NA=?"), QString(), QVariantList{BkU("改过的名称")}));

    // The restore shows the archive's header; the administrator without a password is not
    // asked for one; the present data are kept aside first.
    CDataBackupDlg restore(CDataBackupDlg::ModeRestore, Db());
    restore.m_strPath = path;
    restore.show();
    EXPECT_TRUE(restore.Item<QLabel>(1147)->text().contains(QStringLiteral("2005")));
    KxTest::SaveScreenshot(&restore, QStringLiteral("data_restore"));
    prompt.ExpectMessage(BkU("执行操作前系统已将数据文件原样拷贝成")).ExpectMessage(BkU("执行此操作前，已为你作了一次数据备份"));
    KxTest::ClickControl(&restore, IDOK);
    prompt.Verify();
    EXPECT_EQ(restore.result(), IDOK);
    ASSERT_TRUE(Db()->IsOpen());
    QStringList names;
    bool read = false;
    Db()->QueryStringColumns(QStringLiteral("Select NA From SysTab"), QString(), QVariantList(), &names, 1, &read);
    EXPECT_TRUE(read);
    EXPECT_EQ(names.size(), 1);
    EXPECT_FALSE(names.contains(BkU("改过的名称")));
    EXPECT_EQ(LogRows(23), 1);
}

KX_INSTANTIATE_BACKENDS(DataBackupDlgTest);
