/*
 * Drives the setup window from the first wizard page to the end of the installation, against a
 * medium generated in the test's temporary folder. SetupRun holds the application object and the
 * window. Its Start shows the window and hands the modal sheet to a lambda that clicks through the
 * pages; after that the test calls OnTimer itself, directly or through Tick, to work the queue.
 * The free space the wizard sees comes from g_facts once a StorageGuard is in place. Message boxes
 * are answered by a CScriptedPrompt, so an expectation has to be set before the step that shows
 * the message.
 */
#include "FileNameCheck.h"
#include "InstallQueue.h"
#include "InstallRunDlg.h"
#include "KxLayout.h"
#include "KxTestEnv.h"
#include "ScriptedPrompt.h"
#include "SetupApp.h"
#include "SetupListCtrl.h"
#include "SetupSheet.h"
#include "TestMedium.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

namespace {

// Shared by the tests of this file and not reset by StorageGuard: a freeBytes set in one test is
// still there in the next, so a test that depends on it sets it first.
CFileNameCheck::StorageFacts g_facts{true, QStringLiteral("ext4"), false, 0};
// The path is ignored, so the program folder and the data folder get the same answer.
CFileNameCheck::StorageFacts FakeStorage(const QString&)
{
    return g_facts;
}

// Declared ahead of SetupRun, so that the fake probe is in place before the window is built and is
// taken away only after the window is destroyed.
struct StorageGuard
{
    StorageGuard() { CFileNameCheck::SetStorageProbe(&FakeStorage); }
    ~StorageGuard() { CFileNameCheck::SetStorageProbe(nullptr); }
};

// Clicks the check box of a list row, as a user does.
void ClickCheck(CKxListCtrl* list, int row)
{
    // Null for a row that does not exist. The ASSERT then leaves just this helper; the calling
    // test runs on with the failure recorded.
    QTreeWidgetItem* item = list->topLevelItem(row);
    ASSERT_NE(item, nullptr);
    // The check box is not a widget of its own, so the style is asked where it draws the
    // indicator. Without HasCheckIndicator it would reserve no place for one. The item's rectangle
    // is in viewport coordinates, which is why the click goes to the viewport and not to the list.
    QStyleOptionViewItem opt;
    opt.initFrom(list);
    opt.rect = list->visualItemRect(item);
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect check = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, check.center());
    KxTest::Pump();
}

// False also for a control that is hidden, absent or not a push button, so a false result does not
// prove that the button is there and greyed.
bool Enabled(QWidget* sheet, int id)
{
    auto* b = qobject_cast<QPushButton*>(KxFindControl(sheet, id));
    return b && b->isVisible() && b->isEnabled();
}

QString EditText(QWidget* parent, int id)
{
    auto* e = qobject_cast<QLineEdit*>(KxFindControl(parent, id));
    return e ? e->text() : QString();
}

// The member order matters: `app` comes before `dlg`, which is built on it, so the window is
// destroyed first.
struct SetupRun
{
    QString medium;
    QString program = KxTest::TempPath(QStringLiteral("home/.local/opt/ZUZEdad"));
    QString data = KxTest::TempPath(QStringLiteral("home/岚衡泰数据"));
    std::unique_ptr<CSetupApp> app;
    std::unique_ptr<CInstallRunDlg> dlg;

    // A constructor cannot hold an ASSERT, so a catalogue that fails to load is recorded and the
    // set-up goes on.
    explicit SetupRun(const QList<KxSetupTest::Program>& programs)
        : medium(KxSetupTest::MakeMedium(KxTest::TempPath(QStringLiteral("medium")), programs))
    {
        app = std::make_unique<CSetupApp>(medium);
        EXPECT_TRUE(app->LoadCatalogue());
        dlg = std::make_unique<CInstallRunDlg>(*app);
        // The test works the queue tick by tick itself.
        dlg->SetTickInterval(3600 * 1000);
        dlg->SetUninstallerSource(medium + QStringLiteral("/Setup"));
        // The sample book on the medium is of 2004. With the year fixed here the installed copy is
        // expected as 2024.vuz, whatever the date of the test run.
        dlg->SetYear(2024);
    }

    // Shows the window; `wizard` drives the sheet and closes it.
    void Start(std::function<void(QWidget*)> wizard)
    {
        // Registered before show(), because a modal sheet holds up its opener until it is closed;
        // registered later, nothing would click it.
        KxTest::WhenModalShown(std::move(wizard), 20000);
        dlg->show();
        // Ends when the finished wizard has left a queue or the cancelled window has closed. The
        // bound of 50 keeps a wizard that does neither from hanging the test.
        for (int i = 0; i < 50 && !dlg->GetQueue() && dlg->isVisible(); ++i)
            KxTest::Pump();
    }

    // Ticks until the run ends; the number of ticks.
    int Tick(int limit = 1000)
    {
        // A result equal to `limit` can mean that the run never ended, since the loop gives up
        // there.
        int ticks = 0;
        while (dlg->isVisible() && ticks < limit) {
            dlg->OnTimer();
            ++ticks;
        }
        return ticks;
    }
};

} // namespace

TEST(SetupWizard, PagesChoicesFoldersAndInstallation)
{
    StorageGuard storage;
    KxSetupTest::Program a;
    // 2048 KB of program file takes the need above 1000 KB, so that the text on page 3 has a
    // thousands group to check. The default 4096 bytes would add just 4 KB.
    a.exeBytes = 2 * 1024 * 1024;
    KxSetupTest::Program b;
    b.name = QStringLiteral("报表");
    b.title = QStringLiteral("Bbiao");
    SetupRun run({a, b});
    CScriptedPrompt prompt;
    // An ASSERT inside the lambda leaves the lambda alone. The flag, set just before the last
    // click, tells the test whether the driver got that far.
    bool drove = false;
    run.Start([&](QWidget* modal) {
        auto* sheet = qobject_cast<CSetupSheet*>(modal);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->windowTitle(), QStringLiteral("岚衡泰软件安装程序"));
        EXPECT_EQ(run.dlg->GetShownPicture(), 0);
        EXPECT_FALSE(Enabled(sheet, ID_WIZBACK));
        KxTest::SaveScreenshot(sheet, QStringLiteral("setup_page1"));
        KxTest::ClickControl(sheet, ID_WIZNEXT);

        // Page 2: Next only once the agreement is accepted.
        EXPECT_EQ(sheet->GetActiveIndex(), 1);
        EXPECT_FALSE(Enabled(sheet, ID_WIZNEXT));
        KxTest::ClickControl(sheet, 1002);
        EXPECT_TRUE(Enabled(sheet, ID_WIZNEXT));
        KxTest::SaveScreenshot(sheet, QStringLiteral("setup_page2"));
        KxTest::ClickControl(sheet, ID_WIZNEXT);

        // Page 3: nothing ticked offers only Back.
        auto* page3 = static_cast<CSetupPage3*>(sheet->GetPage(2));
        EXPECT_EQ(EditText(page3, 1008), QStringLiteral("目前未选安装项目"));
        EXPECT_TRUE(Enabled(sheet, ID_WIZBACK));
        EXPECT_FALSE(Enabled(sheet, ID_WIZNEXT));
        CProgramListCtrl* programs = page3->Programs();
        ASSERT_EQ(programs->GetRowCount(), 2);
        EXPECT_EQ(programs->GetItemText(0, 0), QStringLiteral("财务(6.5.3S版)"));
        // Ticking a program ticks its samples; unticking unticks them.
        ClickCheck(programs, 0);
        EXPECT_EQ(run.app->m_catalogue.Entries().at(0).Selected, 1);
        ASSERT_EQ(page3->Samples()->GetRowCount(), 1);
        EXPECT_TRUE(page3->Samples()->IsChecked(0));
        EXPECT_EQ(run.app->m_catalogue.Entries().at(0).DataFiles.at(0).Selected, 1);
        const qint64 kb = run.app->m_catalogue.GetNeededKB();
        ASSERT_GT(kb, 1000);
        // With kb = 2050 this gives "2,050"; without the padding to three digits it would be
        // "2,50".
        const QString grouped = QString::number(kb / 1000) + QLatin1Char(',')
                                + QStringLiteral("%1").arg(kb % 1000, 3, 10, QLatin1Char('0'));
        EXPECT_EQ(EditText(page3, 1008), QStringLiteral("所选安装项目大约需要 %1 千字的磁盘空间。").arg(grouped));
        EXPECT_TRUE(Enabled(sheet, ID_WIZNEXT));
        // Several programs selected: no sample list.
        programs->selectAll();
        KxTest::Pump();
        EXPECT_EQ(page3->Samples()->GetRowCount(), 0);
        programs->SelectRow(0);
        KxTest::Pump();
        KxTest::SaveScreenshot(sheet, QStringLiteral("setup_page3"));
        KxTest::ClickControl(sheet, ID_WIZNEXT);

        // Page 4: free space equal to the need is refused and the page stays.
        EXPECT_EQ(sheet->GetActiveIndex(), 3);
        EXPECT_TRUE(Enabled(sheet, ID_WIZFINISH));
        KxTest::TypeInto(sheet->GetPage(3), 1006, run.program);
        KxTest::TypeInto(sheet->GetPage(3), 1008, run.data);
        // The need rounded down to whole megabytes: 2100 KB gives 2 MB, that is 2097152 bytes.
        g_facts.freeBytes = (kb / 1024) * 1024 * 1024;
        prompt.ExpectMessage(QStringLiteral("磁盘空间不够！"), IDOK, MB_ICONHAND);
        KxTest::ClickControl(sheet, ID_WIZFINISH);
        EXPECT_EQ(sheet->GetActiveIndex(), 3);
        EXPECT_TRUE(sheet->isVisible());
        // The folder was typed without a slash at its end; the attempt to finish has added one.
        EXPECT_EQ(EditText(sheet->GetPage(3), 1006), run.program + QLatin1Char('/'));
        KxTest::SaveScreenshot(sheet, QStringLiteral("setup_page4"));
        // LL makes the product 64 bits wide; 107374182400 does not fit an int.
        g_facts.freeBytes = 100LL * 1024 * 1024 * 1024;
        drove = true;
        KxTest::ClickControl(sheet, ID_WIZFINISH);
    });
    ASSERT_TRUE(drove);
    ASSERT_NE(run.dlg->GetQueue(), nullptr);
    EXPECT_EQ(run.dlg->GetShownPicture(), 4);
    // One tick, then a picture of the progress window.
    run.dlg->OnTimer();
    EXPECT_TRUE(run.dlg->GetProgressDlg()->isVisible());
    KxTest::SaveScreenshot(run.dlg->GetProgressDlg(), QStringLiteral("setup_progress"));
    // The closing message comes up inside Tick, so it is expected beforehand.
    prompt.ExpectMessage(QStringLiteral("软件安装完毕！"));
    run.Tick();
    prompt.Verify();
    EXPECT_TRUE(run.dlg->IsInstalled());
    EXPECT_EQ(run.dlg->GetProgressDlg()->GetPercent(), 100);
    // The folder name leaves out the minor number: 6.5S here, where the program list shows 6.5.3S.
    EXPECT_TRUE(QFileInfo::exists(run.program + QStringLiteral("/财务(6.5S版)/Tavq")));
    EXPECT_FALSE(QFileInfo::exists(run.program + QStringLiteral("/报表(6.5S版)")));
    // The whole list is compared, so a stray file in the data folder fails the test as well.
    EXPECT_EQ(KxSetupTest::ListFiles(run.data), QStringList{QStringLiteral("范例/示例公司/2024.vuz")});
}

// The cancel comes on the first page, before any folder is entered, so this test works without a
// StorageGuard.
TEST(SetupWizard, CancellingTheWizardInstallsNothing)
{
    SetupRun run({KxSetupTest::Program()});
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QStringLiteral("软件没有被安装在您的计算机上！"));
    run.Start([](QWidget* modal) { KxTest::ClickControl(modal, 2); });
    KxTest::Pump();
    prompt.Verify();
    EXPECT_FALSE(run.dlg->IsInstalled());
    EXPECT_FALSE(run.dlg->isVisible());
    EXPECT_FALSE(QFileInfo::exists(run.program));
}

TEST(SetupWizard, CancelDuringTheCopiesUndoesThem)
{
    StorageGuard storage;
    g_facts.freeBytes = 100LL * 1024 * 1024 * 1024;
    SetupRun run({KxSetupTest::Program()});
    CScriptedPrompt prompt;
    run.Start([&](QWidget* modal) {
        auto* sheet = qobject_cast<CSetupSheet*>(modal);
        KxTest::ClickControl(sheet, ID_WIZNEXT);
        KxTest::ClickControl(sheet, 1002);
        KxTest::ClickControl(sheet, ID_WIZNEXT);
        ClickCheck(static_cast<CSetupPage3*>(sheet->GetPage(2))->Programs(), 0);
        KxTest::ClickControl(sheet, ID_WIZNEXT);
        KxTest::TypeInto(sheet->GetPage(3), 1006, run.program);
        KxTest::TypeInto(sheet->GetPage(3), 1008, run.data);
        KxTest::ClickControl(sheet, ID_WIZFINISH);
    });
    ASSERT_NE(run.dlg->GetQueue(), nullptr);
    // One tick works one job. After as many ticks as there are jobs the copies are done but the
    // run is not yet closed, so there is the most to undo.
    const int jobs = int(run.dlg->GetQueue()->Jobs().size());
    for (int i = 0; i < jobs; ++i)
        run.dlg->OnTimer();
    ASSERT_EQ(run.dlg->GetQueue()->Current(), jobs);
    // Cancelled right after the last copy: everything is undone.
    KxTest::ClickControl(run.dlg->GetProgressDlg(), 2);
    // The button is greyed at once, while the undoing itself still needs the ticks below.
    EXPECT_FALSE(KxFindControl(run.dlg->GetProgressDlg(), 2)->isEnabled());
    prompt.ExpectMessage(QStringLiteral("软件没有被安装在您的计算机上！"));
    run.Tick();
    prompt.Verify();
    EXPECT_FALSE(run.dlg->IsInstalled());
    // The folders themselves have to be gone too, not just the files in them.
    EXPECT_FALSE(QFileInfo::exists(run.program));
    EXPECT_FALSE(QFileInfo::exists(run.data));
}
