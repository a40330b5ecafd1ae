// The common dialogs: folder choice, font and colour choice, the export file choice, and
// the printer of the application.

#include "AskExportFile.h"
#include "ColorPickDlg.h"
#include "FolderDlg.h"
#include "FontDlg.h"
#include "KxApp.h"
#include "KxPrinterPage.h"
#include "KxUiSettings.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include "KxTestEnv.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>

// Drives the folder, font and colour dialogs by their control ids and the export choice by
// prepared answers, then checks what comes back and what is left on disk. Expected prompts are
// queued before the action that raises them, in the order in which they appear. An accepted export
// file leaves its folder and type as the proposal for the next call, while a target that cannot be
// replaced leaves the stored folder alone. The printer test passes a page description that is both
// input and output.
TEST(FolderDlg, RefusesAnEmptyPathAndOffersToCreateAMissingFolder)
{
    CScriptedPrompt prompt;
    const QString existing = KxTest::TempDir();
    CFolderDlg dlg(existing, QString::fromUtf8("备份文件夹"));
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("备份文件夹"));
    EXPECT_FALSE(dlg.GetDlgItem(2001)->isVisible()) << "the base has no unit row";
    auto* path = dlg.Item<QLineEdit>(1013);
    // The edit shows the path with the platform's separators, so it is converted back before it is
    // compared with a Qt path.
    EXPECT_EQ(QDir::fromNativeSeparators(path->text()), existing);

    // Blanks alone count as no name, so the text has to be trimmed before the check for emptiness.
    path->setText(QStringLiteral("   "));
    prompt.ExpectMessage(QString::fromUtf8("没有指定文件夹名！"), IDOK, MB_ICONHAND);
    KxTest::ClickControl(&dlg, IDOK);
    prompt.Verify();
    EXPECT_TRUE(dlg.isVisible());

    // Cancel at the question keeps the dialog; Yes creates the folder and closes it.
    const QString missing = KxTest::TempPath(QStringLiteral("备份/2024"));
    path->setText(missing);
    prompt.ExpectMessage(QString::fromUtf8("不存在，要创建它吗？"), IDCANCEL, MB_ICONQUESTION);
    KxTest::ClickControl(&dlg, IDOK);
    prompt.Verify();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(QDir(missing).exists());
    prompt.ExpectMessage(QString::fromUtf8("不存在，要创建它吗？"), IDYES);
    KxTest::ClickControl(&dlg, IDOK);
    prompt.Verify();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(QDir(missing).exists());
    EXPECT_EQ(QDir::fromNativeSeparators(dlg.GetPathName()), missing);
}

TEST(FolderDlg, AFolderThatCannotBeMadeIsReportedNotAccepted)
{
    CScriptedPrompt prompt;
    // A plain file takes the place of the parent folder. No folder can be made below it, whatever
    // rights the user has, so the failure does not depend on permissions.
    QFile blocker(KxTest::TempPath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CFolderDlg dlg(KxTest::TempDir());
    dlg.show();
    dlg.Item<QLineEdit>(1013)->setText(KxTest::TempPath(QStringLiteral("blocker/sub")));
    // Both prompts come from the single click below: first the question, then, after Yes, the
    // report of the failure.
    prompt.ExpectMessage(QString::fromUtf8("不存在，要创建它吗？"), IDYES);
    prompt.ExpectMessage(QString::fromUtf8("创建文件夹"));
    KxTest::ClickControl(&dlg, IDOK);
    prompt.Verify();
    EXPECT_TRUE(dlg.isVisible());
}

TEST(FontDlg, KeptAttributesStayAndChosenOnesGiveTheirCodes)
{
    KxLogFont font;
    font.lfFaceName = QString::fromUtf8("宋体");
    font.lfHeight = 14;
    font.lfWeight = 400;
    font.lfItalic = 1;
    const QString esc(QChar(0x1B));
    // The selection differs in colour and italics: those open as 保持原状.
    CFontDlg dlg(font, 0x0000FF, esc + QLatin1Char('Q') + esc + QLatin1Char('A'));
    dlg.show();
    EXPECT_EQ(dlg.Item<QComboBox>(1003)->currentText(), QString::fromUtf8("保持原状"));
    EXPECT_EQ(dlg.Item<QComboBox>(1002)->currentText(), QString::fromUtf8("不需要"));
    EXPECT_EQ(dlg.Item<QPushButton>(1006)->text(), QString::fromUtf8("保持原状"));

    // Index 1 becomes weight 700 in the result.
    dlg.Item<QComboBox>(1002)->setCurrentIndex(1); // bold
    dlg.Item<QComboBox>(1001)->setEditText(QStringLiteral("20"));
    KxTest::ClickControl(&dlg, IDOK);
    ASSERT_EQ(dlg.result(), IDOK);
    KxColorRef color = 0x0000FF;
    // Only chosen attributes are written into the caller's font and colour: the weight goes from
    // 400 to 700 and the height from 14 to 20. Italics and colour keep the values passed in.
    const QString codes = dlg.ApplyToLogFont(font, color);
    // The codes Q and A given to the constructor do not come back, because the two attributes that
    // opened as 保持原状 were left that way.
    EXPECT_EQ(codes, esc + QLatin1Char('P') + esc + QLatin1Char('O') + esc + QLatin1Char('D') + esc + QLatin1Char('F') +
                         esc + QLatin1Char('G'));
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfHeight, 20);
    EXPECT_EQ(font.lfItalic, 1) << "kept";
    EXPECT_EQ(color, 0x0000FFu) << "kept";
    KxTest::SaveScreenshot(&dlg, QStringLiteral("FontDlg"));
}

TEST(ColorPickDlg, AnswersAColourOrKeep)
{
    // The colour -1 opens the dialog with the keep button 1016 checked. The last three arguments
    // are the left edge, the top and the height to clear, so the dialog lands at y = 20 + 22 = 42.
    CColorPickDlg keep(-1, 10, 20, 22);
    keep.show();
    EXPECT_EQ(keep.pos(), QPoint(10, 42)) << "just below the button";
    EXPECT_TRUE(keep.Item<QPushButton>(1016)->isChecked());
    KxTest::ClickControl(&keep, 1009); // red
    KxTest::SaveScreenshot(&keep, QStringLiteral("ColorPickDlg"));
    KxTest::ClickControl(&keep, IDOK);
    EXPECT_TRUE(keep.HasColor());
    // The colour holds red in its lowest byte, so pure red is 0x0000FF and not 0xFF0000.
    EXPECT_EQ(keep.GetColor(), 0x0000FFu);

    CColorPickDlg red(0x0000FF, 0, 0, 0);
    red.show();
    EXPECT_TRUE(red.Item<QPushButton>(1009)->isChecked());
    KxTest::ClickControl(&red, 1016);
    KxTest::ClickControl(&red, IDOK);
    // Keep is also a valid answer under OK, so callers tell it from a colour through HasColor and
    // not through the dialog's result.
    EXPECT_FALSE(red.HasColor());
}

TEST(AskExportFile, ChecksTheNameAndRemembersFolderAndType)
{
    CScriptedPrompt prompt;
    // The path carries the proposed name in and the chosen file out. The type comes out as the
    // index of the file's extension: 1 for .xlsx here, 2 for .db in the next test.
    QString path = QString::fromUtf8("余额表");
    int type = -1;

    // An empty answer from the save dialog means that it was cancelled, which needs no message.
    prompt.ExpectSaveFile(QString());
    EXPECT_FALSE(AskExportFile(path, type)) << "cancelled";
    prompt.ExpectSaveFile(KxTest::TempPath(QStringLiteral("a.doc")));
    prompt.ExpectMessage(QString::fromUtf8("没有带正确的扩展（类型）名！"), IDOK, MB_ICONHAND);
    EXPECT_FALSE(AskExportFile(path, type));
    prompt.ExpectSaveFile(KxTest::TempDir());
    EXPECT_FALSE(AskExportFile(path, type)) << "a folder is no file, silently";
    prompt.Verify();

    // An existing file is kept: the export replaces it only when it succeeds.
    const QString target = KxTest::TempPath(QStringLiteral("余额表.xlsx"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    prompt.ExpectSaveFile(target);
    ASSERT_TRUE(AskExportFile(path, type));
    EXPECT_EQ(type, 1);
    EXPECT_EQ(path, target);
    EXPECT_TRUE(QFile::exists(target));

    // Only offered types count.
    prompt.ExpectSaveFile(KxTest::TempPath(QStringLiteral("b.xlsx")));
    prompt.ExpectMessage(QString::fromUtf8("没有带正确的扩展（类型）名！"));
    // The list {0} leaves only type 0 on offer. An .xlsx file is type 1, so the extension accepted
    // a moment ago is now refused.
    EXPECT_FALSE(AskExportFile(path, type, {0}));
    prompt.Verify();
}

TEST(AskExportFile, ProposesTheNameInTheFolderAndTypeUsedLast)
{
    // Records what the save dialog is asked to propose.
    class CProposalPrompt final : public IKxPromptService
    {
    public:
        // The object puts itself in place as the prompt service and remembers the one before. Its
        // destructor puts that one back even when an ASSERT leaves the test early, so later tests
        // do not call into a destroyed object.
        CProposalPrompt() { m_previous = SetKxPromptService(this); }
        ~CProposalPrompt() override { SetKxPromptService(m_previous); }
        QString m_proposed, m_filter, m_answer;
        // The questions this test does not ask get neutral answers: -1, false or an empty text for
        // nothing chosen, and true from SetProgress.
        int MessageBox(const QString&, const QString&, unsigned) override { return IDOK; }
        int ChooseItem(const QStringList&, const QString&, const QString&, int) override { return -1; }
        bool AskText(const QString&, const QString&, QString&, bool) override { return false; }
        QString AskOpenFile(const QString&, const QString&, const QString&) override { return {}; }
        // Keeps the proposal before answering, so the test can read it even when the answer is
        // empty and the choice counts as cancelled.
        QString AskSaveFile(const QString&, const QString& path, const QString& filter) override
        {
            m_proposed = path;
            m_filter = filter;
            return m_answer;
        }
        QString AskFolder(const QString&, const QString&) override { return {}; }
        void BeginBusy() override {}
        void EndBusy() override {}
        void BeginProgress(const QString&, int) override {}
        bool SetProgress(int, const QString&) override { return true; }
        void EndProgress() override {}

    private:
        IKxPromptService* m_previous;
    } prompt;
    const QString folder = KxTest::TempPath(QStringLiteral("exports"));
    QDir().mkpath(folder);
    QString path = QString::fromUtf8("余额表");
    int type = -1;
    // This accepted choice sets up the rest of the test: it makes exports the last folder and .db
    // the last type.
    prompt.m_answer = folder + QStringLiteral("/x.db");
    ASSERT_TRUE(AskExportFile(path, type));
    EXPECT_EQ(type, 2);

    // The bare name is completed from the last choice to exports/明细账.db, and the database filter
    // moves to the front of the list.
    path = QString::fromUtf8("明细账");
    prompt.m_answer.clear();
    EXPECT_FALSE(AskExportFile(path, type));
    EXPECT_EQ(prompt.m_proposed, folder + QString::fromUtf8("/明细账.db"));
    EXPECT_TRUE(prompt.m_filter.startsWith(QString::fromUtf8("数据库文件 (*.db)"))) << prompt.m_filter.toStdString();
}

TEST(AskExportFile, AFileThatCannotBeReplacedIsRefused)
{
    // The export writes "<name>.XXXXXX" beside the old file before it takes its place: beside
    // a name that already fills the file system's limit that cannot be done, by any user.
    const QString longName = QString(251, QLatin1Char('a')) + QStringLiteral(".txt");
    // 251 letters and .txt make 255 characters, the usual limit for a file name. The file itself
    // can still be created, but seven more characters for .XXXXXX would need 262.
    QStringList unreplaceable{KxTest::TempPath(longName)};
    // A folder its owner may not write to holds only for users who are not the administrator.
    const QString locked = KxTest::TempPath(QStringLiteral("locked"));
    QDir().mkpath(locked);
    // The administrator may write to the root folder and is not held back by permission bits
    // either, so for such a user the locked folder would prove nothing and is left out.
    const bool lockingWorks = QFileInfo(QStringLiteral("/")).isWritable() == false;
    if (lockingWorks)
        unreplaceable << locked + QStringLiteral("/t.txt");
    // The files must exist before the folder is locked, since nothing can be created in it
    // afterwards.
    for (const QString& name : unreplaceable) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.size();
        file.close();
    }
    // Read and execute rights stay, so that QFile::exists can still look inside the folder.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);

    CScriptedPrompt prompt;
    for (const QString& name : unreplaceable) {
        // A known value is stored before each round, so the check at the end of the round shows
        // whether the refused choice touched it.
        ASSERT_TRUE(KxWriteUiSetting(QString(), QStringLiteral("SaveAsDir"), QStringLiteral("/before")));
        QString path;
        int type = 0;
        prompt.ExpectSaveFile(name);
        prompt.ExpectMessage(QString::fromUtf8("删除文件"));
        EXPECT_FALSE(AskExportFile(path, type)) << name.size();
        // The caller's path stays empty, so a refused name cannot be taken for an accepted one.
        EXPECT_TRUE(path.isEmpty());
        EXPECT_TRUE(QFile::exists(name));
        EXPECT_EQ(KxReadUiSetting(QString(), QStringLiteral("SaveAsDir")), QStringLiteral("/before"));
    }
    // Nothing was left beside the old file.
    EXPECT_EQ(QDir(KxTest::TempDir()).entryList({QStringLiteral("aaaa*")}, QDir::Files).size(), 1);
    // Write permission is given back, because the file in the folder could not be deleted without
    // it.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(KxApp, PrinterTakesTheExactPaperAndReportsItsResolution)
{
    CKxApp app;
    KxPrinterPage page;
    page.nPaperWidth = 2410; // a 241 x 140 mm form, printed across
    page.nPaperLength = 1400;
    page.bLandscape = true;
    // The call also fills in the resolution of the same page object, so nDpiX and nDpiY are read
    // only after it succeeded.
    ASSERT_TRUE(app.CreatePrinterDC(page));
    ASSERT_TRUE(app.GetPrinter());
    EXPECT_GT(page.nDpiX, 0);
    EXPECT_EQ(page.nDpiX, page.nDpiY);
    // A QPageSize knows no orientation: 241 stays the width although the layout is landscape. The
    // tolerance of 0.5 mm leaves room for rounding to whole points of about 0.35 mm.
    const QSizeF mm = app.GetPrinter()->pageLayout().pageSize().size(QPageSize::Millimeter);
    EXPECT_NEAR(mm.width(), 241.0, 0.5);
    EXPECT_NEAR(mm.height(), 140.0, 0.5);
    EXPECT_EQ(app.GetPrinter()->pageLayout().orientation(), QPageLayout::Landscape);

    CScriptedPrompt prompt;
    KxPrinterPage bad;
    // A width of zero is refused with a message before anything is printed, and the caller learns
    // it from the result.
    bad.nPaperWidth = 0;
    prompt.ExpectMessage(QString::fromUtf8("打印机不支持这种规格的纸张！"));
    EXPECT_FALSE(app.CreatePrinterDC(bad));
}
