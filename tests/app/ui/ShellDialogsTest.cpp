// The shell's own dialogs and start-up steps: the data-file information, the dialog places,
// the upgrader's start and the driver check.

#include "AppFixture.h"
#include "DataFileInfoDlg.h"
#include "DialogPosStore.h"
#include "KxApp.h"
#include "KxAppDlg.h"
#include "KxLogTask.h"
#include "OperatingEnvironment.h"
#include "RegistryKey.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"
#include "Upgrader.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QThread>

namespace {

QString SdU(const char* text)
{
    return QString::fromUtf8(text);
}

// Types as a user would: keys for plain text, an input method's commit for Chinese.
void Type(QWidget* dialog, int id, const QString& text)
{
    // A missing control and one that is no line edit both give null. The assertion then leaves
    // this helper only; the calling test goes on.
    auto* edit = qobject_cast<QLineEdit*>(KxFindControl(dialog, id));
    ASSERT_NE(edit, nullptr) << id;
    edit->setFocus();
    // Old text is removed first, so the field ends up with exactly the new text, and an empty text
    // simply clears it.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // One character beyond ASCII sends the whole text through the input method, since key clicks
    // can't produce Chinese characters.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; })) {
        QTest::keyClicks(edit, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(edit, &commit);
}

} // namespace

class DataFileInfoTest : public AppDbTest
{
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function only, so it has to
        // be asked for here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeNewBook(2005);
        KxContext().SetOperator(QStringLiteral("101"), QString());
        ASSERT_TRUE(BeginWorkSession(Db()));
    }
    void TearDown() override
    {
        // TearDown also runs after a skip, when no session was begun; the first condition then
        // keeps EndWorkSession from being called. The session ends before the base class takes
        // down its part.
        if (!IsSkipped() && !EndWorkSession())
            ADD_FAILURE() << "the work session did not end";
        AppDbTest::TearDown();
    }
    int LogRows() { return Db()->CountRecords(QStringLiteral("KxLog"), QString(), QStringLiteral("Where nTaskID=2")); }
};

TEST_P(DataFileInfoTest, RefusesEmptyNamesAndADelayOfNothingThenStoresAndLogs)
{
    // The dialog isn't handed this object, yet its results are read from it below, so it has to
    // exist before the dialog does. The values 6 and 2000 differ from those entered later, which
    // shows that the dialog changed them.
    CKxApp app;
    app.m_nRecentMenuCount = 6;
    app.m_nToolTipWaitTime = 2000;
    CDataFileInfoDlg dlg(Db());
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), SdU("数据文件信息"));
    Type(&dlg, 1105, SdU("示范单位"));
    Type(&dlg, 1152, SdU("张三"));
    // Blanks alone count as empty. The other two names are filled in, so only this field can raise
    // the message, and the focus must land on it.
    Type(&dlg, 1150, QStringLiteral("   "));

    CScriptedPrompt prompt;
    prompt.ExpectMessage(SdU("业务主管名不能为空！"), IDOK, MB_ICONSTOP);
    KxTest::ClickControl(&dlg, IDOK);
    prompt.Verify();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(1150));

    Type(&dlg, 1150, SdU("李四"));
    // Zero is a number but not a positive one. The value 1 entered further down is the smallest
    // that passes.
    Type(&dlg, 1153, QStringLiteral("0"));
    prompt.ExpectMessage(SdU("显示提示等待时间(毫秒)应为一个正数！"), IDOK, MB_ICONSTOP);
    KxTest::ClickControl(&dlg, IDOK);
    prompt.Verify();
    EXPECT_EQ(LogRows(), 0) << "nothing is written before every check passed";

    // Manual backups lock the schedule's controls; the values stay.
    KxTest::ClickControl(&dlg, 1070);
    EXPECT_FALSE(dlg.GetDlgItem(1113)->isEnabled());
    EXPECT_FALSE(dlg.GetDlgItem(1097)->isEnabled());
    EXPECT_FALSE(dlg.GetDlgItem(1099)->isEnabled());
    // Choosing the other button gives the controls back, so the lock isn't one-way while the
    // dialog is open.
    KxTest::ClickControl(&dlg, 1069);
    EXPECT_TRUE(dlg.GetDlgItem(1099)->isEnabled());

    Type(&dlg, 1153, QStringLiteral("1"));
    // The index equals the count it stands for: entry 9 is stored as 9.
    dlg.Item<QComboBox>(1114)->setCurrentIndex(9);
    KxTest::SaveScreenshot(&dlg, QStringLiteral("data_file_info"));
    KxTest::ClickControl(&dlg, IDOK);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), IDOK);

    // The data-file row and the count row.
    EXPECT_EQ(LogRows(), 2);
    EXPECT_EQ(app.m_nRecentMenuCount, 9);
    EXPECT_EQ(app.m_nToolTipWaitTime, 1);
    QString stored;
    EXPECT_TRUE(CRegistryKey::GetString(HKEY_CURRENT_USER, GetAppRegistryKey(), QStringLiteral("RecentMenuItemNum"), stored));
    EXPECT_EQ(stored, QStringLiteral("9"));
    // A fresh environment loaded from the database can't repeat what the dialog holds in memory,
    // so these names prove that the rows were written. They come from fields 1105, 1152 and 1150
    // in that order.
    COperatingEnvironment reread;
    reread.AttachDatabase(Db());
    reread.m_nPY = 2005;
    ASSERT_TRUE(reread.LoadSystemTable(Db(), false, false));
    EXPECT_EQ(reread.m_strNA, SdU("示范单位"));
    EXPECT_EQ(reread.m_strT1, SdU("张三"));
    EXPECT_EQ(reread.m_strKJ, SdU("李四"));
}

KX_INSTANTIATE_BACKENDS(DataFileInfoTest);

TEST(DialogPosStore, RestoresTheCornerAndWritesOnlyAMovedCorner)
{
    const QString key = GetAppRegistryKey() + QStringLiteral("\\DlgPos");
    // The four numbers are left, top, right and bottom, not a width and height.
    ASSERT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("301"), QStringLiteral("10 20 400 300")));
    ASSERT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("302"), QStringLiteral("10 20")));
    CDialogPosStore store;
    EXPECT_EQ(store.Load(), 2);
    QRect r;
    // Find fills the rectangle only for a number it knows, so the result is asserted before the
    // rectangle is read.
    ASSERT_GE(store.Find(301, &r), 0);
    EXPECT_EQ(r.topLeft(), QPoint(10, 20));
    ASSERT_GE(store.Find(302, &r), 0);
    EXPECT_EQ(r.topLeft(), QPoint(10, 20)) << "two numbers still give the corner";
    EXPECT_EQ(store.Find(303), -1);

    // A new size alone writes nothing; a moved corner is written.
    store.Set(301, QRect(10, 20, 500, 500));
    ASSERT_TRUE(store.Save());
    QString value;
    ASSERT_TRUE(CRegistryKey::GetString(HKEY_CURRENT_USER, key, QStringLiteral("301"), value));
    EXPECT_EQ(value, QStringLiteral("10 20 400 300"));
    // The corner moves from 10 to 15, so the whole entry is written. Right and bottom are corner
    // plus size, 15 + 390 = 405 and 20 + 280 = 300, not QRect's own right(), which would be 404.
    store.Set(301, QRect(15, 20, 390, 280));
    // A number not loaded before is added and counts as moved: 1 + 3 = 4 and 2 + 4 = 6.
    store.Set(304, QRect(1, 2, 3, 4));
    ASSERT_TRUE(store.Save());
    ASSERT_TRUE(CRegistryKey::GetString(HKEY_CURRENT_USER, key, QStringLiteral("301"), value));
    EXPECT_EQ(value, QStringLiteral("15 20 405 300"));
    ASSERT_TRUE(CRegistryKey::GetString(HKEY_CURRENT_USER, key, QStringLiteral("304"), value));
    EXPECT_EQ(value, QStringLiteral("1 2 4 6"));
}

TEST(DialogPosStore, PlacementKindsAgainstTheReferenceWindow)
{
    // Dialog frames 3 pixels wide, captions 23 high, a screen 768 rows high.
    const struct
    {
        // Kind 10 traced: 900 - 3 - 200 = 697 and 650 - 3 - 100 = 547. Kind 11: 100 + (800 - 200)
        // / 2 = 400 across and 450 + 3 + 3 + 23 = 479 down. Under the maximised window 797 would
        // leave the screen, so it becomes 768 - 100 = 668. For the wide dialog (100 - 201) / 2
        // gives -50, and 10 - 50 = -40. Kind 3 stays where it was.
        int kind;
        QRect dialog, reference, placed;
    } cases[] = {
        // The bottom-right corner, inside the reference's frame.
        {10, QRect(0, 0, 200, 100), QRect(100, 50, 800, 600), QRect(697, 547, 200, 100)},
        // Centred below the reference, past a frame on either side and a caption.
        {11, QRect(5, 5, 200, 100), QRect(100, 50, 800, 400), QRect(400, 479, 200, 100)},
        // Below a maximised main window: lifted to the screen's bottom, still centred.
        {11, QRect(0, 0, 200, 100), QRect(0, 0, 1024, 768), QRect(412, 668, 200, 100)},
        // Wider than the reference: the half is taken toward zero.
        {11, QRect(0, 0, 201, 100), QRect(10, 0, 100, 100), QRect(-40, 129, 201, 100)},
        {3, QRect(7, 8, 200, 100), QRect(0, 0, 1024, 768), QRect(7, 8, 200, 100)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDialogPosStore::PlaceDialogRect(c.kind, c.dialog, c.reference, 3, 3, 23, 768), c.placed) << c.kind;
}

TEST(Upgrader, TheArgumentTextAndAStandInThatReceivesIt)
{
    EXPECT_EQ(GetUpgradeSetting(), 3) << "no SoftUp";
    // The program's folder lies one level below the upgrader's; creating this path also creates
    // install, where the script is put.
    const QString folder = KxTest::TempPath(QStringLiteral("install/bin"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The text begins with a newline, so its first field is empty. The last field is the setting
    // passed in as 3.
    const QString expected = QStringLiteral("\n") + folder + SdU("\nTavq\n岚衡泰财务软件\nA\n6.5\nA6.5\n11\n3");
    EXPECT_EQ(GetUpgradeArguments(folder, 3), expected);

    // Without an upgrader nothing starts.
    EXPECT_FALSE(LaunchUpgrader(folder));

    // A stand-in writes its one argument and its working folder where the test reads them.
    const QString upgrader = KxTest::TempPath(QStringLiteral("install/VrkUp"));
    const QString received = KxTest::TempPath(QStringLiteral("received.txt"));
    QFile script(upgrader);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The argument goes to a .tmp file that is renamed last, so once the awaited file exists, both
    // it and the .pwd file are complete. printf adds no newline, which would break the exact
    // comparison.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1.tmp'\npwd > '%1.pwd'\nmv '%1.tmp' '%1'\n")
                     .arg(received)
                     .toUtf8());
    script.close();
    // Writable by others: not started.
    ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther));
    EXPECT_FALSE(LaunchUpgrader(folder));
    // Only the write bit for others is gone compared with the refused start, so that bit alone
    // made the difference.
    ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                      | QFile::ExeOther));
    ASSERT_TRUE(LaunchUpgrader(folder));
    // The script runs on its own after the launch returns, so the test looks for its file for up
    // to 100 * 50 ms = 5 seconds. If it never comes, the open below fails.
    for (int i = 0; i < 100 && !QFile::exists(received); ++i)
        QThread::msleep(50);
    QFile got(received);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(got.readAll()), expected) << "one argument, newlines and all";
    QFile pwd(received + QStringLiteral(".pwd"));
    ASSERT_TRUE(pwd.open(QIODevice::ReadOnly));
    // pwd ends its line with a newline, hence the trimming. Both sides are made canonical because
    // the temporary folder may be reached through a symbolic link.
    EXPECT_EQ(QDir(QString::fromUtf8(pwd.readAll()).trimmed()).canonicalPath(),
              QDir(KxTest::TempPath(QStringLiteral("install"))).canonicalPath());
}

TEST(Upgrader, TheFileDriverIsTestedAndNoted)
{
    QString message;
    EXPECT_TRUE(CheckDatabaseEngine(&message));
    EXPECT_TRUE(message.isEmpty());
    QString value;
    ASSERT_TRUE(CRegistryKey::GetString(HKEY_CURRENT_USER, GetAppRegistryKey(), QStringLiteral("DaoJet"), value));
    EXPECT_EQ(value, QStringLiteral("1"));
}
