// The application base: what a program gets from InitInstance, the default font, the menus'
// separators, a dialog hearing of clipboard changes, and a list written to a text file.

#include "KxApp.h"
#include "KxCommandEvent.h"
#include "KxContext.h"
#include "KxDlg.h"
#include "KxFonts.h"
#include "KxListCtrl.h"
#include "KxMenus.h"
#include "QtPromptService.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include "KxGbk.h"
#include "KxTestEnv.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include <memory>

// Each test builds its own application object, menu, dialog or list and drives it through its
// public calls, with CScriptedPrompt answering where a file dialog would open. Some of the state
// touched belongs to the whole process: the prompt service, the application font, the clipboard
// and the default caption. This test therefore saves the prompt and font first and lets the
// application object die in an inner block before it compares the prompt and puts the font back.
// The long list test feeds a CKxListCtrl from CCountingRows, whose counter reveals how many texts
// the list really asked for.
TEST(KxApp, InitInstanceInstallsTheWindowPromptAndAChineseFont)
{
    IKxPromptService* before = &KxPrompt();
    const QFont font = QApplication::font();
    {
        CKxApp app;
        EXPECT_EQ(&KxApp(), &app);
        ASSERT_TRUE(app.InitInstance());
        EXPECT_NE(dynamic_cast<CQtPromptService*>(&KxPrompt()), nullptr);
        EXPECT_EQ(app.GetAppRegistryKey(), QStringLiteral("Software\\zuzedad\\") + KxContext().GetProductKey());
        EXPECT_EQ(app.m_nRecentMenuCount, 6);
        EXPECT_EQ(app.m_nToolTipWaitTime, 2000);
        EXPECT_EQ(app.m_nImeAutoChange, 0);
        EXPECT_TRUE(app.HasExportRight());
        EXPECT_TRUE(app.HasMenuRight(ID_KX_DELETE));
        // Forms ask for 宋体; where it is missing they get the installed Chinese family.
        const QString family = KxDefaultFontFamily();
        EXPECT_EQ(QApplication::font().family(), family);
        EXPECT_TRUE(QFontMetrics(QFont(QString::fromUtf8("宋体"))).inFont(QChar(0x4F59)));
        if (!QFontDatabase::families().contains(QString::fromUtf8("宋体"))) {
            EXPECT_EQ(QFontInfo(QFont(QString::fromUtf8("宋体"))).family(), family);
        }
    }
    EXPECT_EQ(&KxPrompt(), before) << "the program's prompt goes with it";
    QApplication::setFont(font);
}

// The menu starts as separator, a, two separators, b, separator, and must end as a, separator, b.
TEST(KxMenus, CleanMenuSeparatorsDropsLeadingTrailingAndDoubledOnes)
{
    QMenu menu;
    menu.addSeparator();
    menu.addAction(QStringLiteral("a"))->setData(1);
    menu.addSeparator();
    menu.addSeparator();
    menu.addAction(QStringLiteral("b"))->setData(2);
    menu.addSeparator();
    CleanMenuSeparators(&menu);
    QStringList shape;
    for (QAction* a : menu.actions())
        shape << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(shape, (QStringList{QStringLiteral("a"), QStringLiteral("-"), QStringLiteral("b")}));

    // The menu is loaded without a parent, so the test owns it and the unique_ptr frees it.
    std::unique_ptr<QMenu> list(KxLoadMenu(300, nullptr));
    RemoveViewModeItems(list.get());
    // The loop relies on the view mode ids being consecutive from large icons to details.
    for (int id = ID_KX_VIEW_LARGEICON; id <= ID_KX_VIEW_DETAILS; ++id)
        EXPECT_FALSE(KxFindMenuItem(list.get(), id));
    // An unknown menu number gives a null pointer, not an empty menu.
    EXPECT_EQ(KxLoadMenu(999, nullptr), nullptr);
}

TEST(KxDlg, HearsOfClipboardChanges)
{
    class CPasteDlg : public CKxDlg
    {
    public:
        CPasteDlg() : CKxDlg(690) {}
        int m_changes = 0;

    protected:
        void OnClipboardChanged() override { ++m_changes; }
    } dlg;
    dlg.show();
    QApplication::clipboard()->setText(QStringLiteral("x"));
    // Events are processed here so that a notice delivered through the event loop arrives before
    // the count is read.
    KxTest::Pump();
    // At least one is asked for, not exactly one, because a platform may signal a single setText
    // more than once.
    EXPECT_GE(dlg.m_changes, 1);
}

TEST(KxListCtrl, SaveAsWritesTheRowsAsGbkText)
{
    CScriptedPrompt prompt;
    CKxListCtrl list;
    list.setWindowTitle(QString::fromUtf8("科目"));
    list.SetColumns({QString::fromUtf8("编码"), QString::fromUtf8("名称")}, {60, 100});
    list.AddRow({QStringLiteral("1001"), QString::fromUtf8("现金")});
    const QString path = KxTest::TempPath(QStringLiteral("科目.txt"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The file exists beforehand, so the exact comparison at the end also proves that saving
    // replaces the contents and does not append.
    old.write("old contents");
    old.close();
    // The path has to be scripted before the command runs, since the command asks for it.
    prompt.ExpectSaveFile(path);
    ASSERT_TRUE(list.RunCommand(ID_FILE_SAVE_AS));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The column titles form the first line; cells are parted by tabs and every line, the last
    // included, ends in CR LF.
    EXPECT_EQ(FromGbk(written.readAll()), QString::fromUtf8("编码\t名称\r\n1001\t现金\r\n"));
}

namespace {

// Rows "r<row>" / "<row*10>", every third one green; counts the texts asked for.
class CCountingRows final : public IKxListRows
{
public:
    explicit CCountingRows(int n) : m_n(n) {}
    int RowCount() const override { return m_n; }
    QString RowText(int row, int column) const override
    {
        ++asked;
        return column == 0 ? QStringLiteral("r%1").arg(row) : QString::number(row * 10);
    }
    // An invalid QColor stands for a row without a colour of its own. Rows 0, 3, 6 and so on are
    // green.
    QColor RowBackground(int row) const override { return row % 3 == 0 ? QColor(Qt::green) : QColor(); }
    // Mutable because RowText is const, yet has to count its calls.
    mutable int asked = 0;

private:
    int m_n;
};

// Overrides the format of column 1 so that the test can see whether rows from a source take their
// alignment from the list.
class CRightAmountList final : public CKxListCtrl
{
public:
    int GetColumnFormat(int column) const override { return column == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT; }
};

} // namespace

// A long list shows its rows without making every row's texts; what it shows and hands back
// is what the rows give, and a row written to keeps its own texts.
TEST(KxListCtrl, RowsFromASourceAreMadeWhenShownOrRead)
{
    CRightAmountList list;
    list.SetColumns({QString::fromUtf8("编码"), QString::fromUtf8("金额")}, {60, 100});
    auto rows = std::make_shared<CCountingRows>(100000);
    list.SetRows(rows, -1);
    list.resize(300, 200);
    list.show();
    // Without the wait the list might not have been painted yet, and a low count would prove
    // nothing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    KxTest::Pump();
    ASSERT_EQ(list.GetRowCount(), 100000);
    // Making everything would ask for 100000 * 2 = 200000 texts, so 5000 leaves ample room for the
    // visible rows on any screen.
    EXPECT_LT(rows->asked, 5000) << "only the shown rows are made";

    // The last row is far outside the window, so reading it has to fetch its text on demand.
    EXPECT_EQ(list.GetItemText(99999, 0), QStringLiteral("r99999"));
    EXPECT_EQ(list.GetItemText(7, 1), QStringLiteral("70"));
    EXPECT_EQ(list.GetRowColor(3), QColor(Qt::green));
    EXPECT_FALSE(list.GetRowColor(4).isValid());
    // The mask drops the vertical alignment bits, which may be set as well.
    EXPECT_EQ(list.topLevelItem(5)->data(1, Qt::TextAlignmentRole).toInt() & int(Qt::AlignHorizontal_Mask),
              int(Qt::AlignRight));

    // Writing one cell must not lose the rest of the row: column 0 still reads r3 and the green
    // background stays.
    list.SetItemText(3, 1, QStringLiteral("x"));
    EXPECT_EQ(list.GetItemText(3, 1), QStringLiteral("x"));
    EXPECT_EQ(list.GetItemText(3, 0), QStringLiteral("r3"));
    EXPECT_EQ(list.GetRowColor(3), QColor(Qt::green));
    // Row 6 is green in the source (6 % 3 == 0), so an invalid colour set here has to win over the
    // source's, not count as unset.
    list.SetRowColor(6, QColor());
    EXPECT_FALSE(list.GetRowColor(6).isValid());
    EXPECT_EQ(list.GetItemText(6, 0), QStringLiteral("r6"));

    // Keys reach the rows as they reach any row.
    list.setFocus();
    // From row 0 two presses of Down reach row 2, whose first column is r2.
    list.SelectRow(0);
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.GetSelectedTexts(), QStringList{QStringLiteral("r2")});
    // The search must find a row that has not been on screen, and it returns the row's index.
    EXPECT_EQ(list.FindAndSelect(QStringLiteral("r50000")), 50000);

    // New rows replace the old ones, which the list no longer needs.
    std::weak_ptr<CCountingRows> old = rows;
    // The test gives up its own reference first, so that the list holds the last one; the weak
    // pointer then expires only if SetRows lets go of the old source.
    rows.reset();
    list.SetRows(std::make_shared<CCountingRows>(2), -1);
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(list.GetRowCount(), 2);
    EXPECT_EQ(list.GetItemText(1, 0), QStringLiteral("r1"));
}

TEST(KxApp, QtDialogsAndMenusSpeakChineseAndBoxesCarryTheProductName)
{
    // An ASSERT, because without the translations loaded the checks on the Chinese texts below
    // mean nothing.
    ASSERT_TRUE(KxLoadQtTranslations()) << "qtbase_zh_CN (scripts/deps.sh installs it)";
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Undo"), QStringLiteral("撤消(&U)"));
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));

    CQtPromptService::SetDefaultCaption(QStringLiteral("岚衡泰财务软件"));
    // The box is created but not shown, so its title can be read without anybody answering it. It
    // has no parent, so the unique_ptr must delete it.
    std::unique_ptr<QMessageBox> box(CQtPromptService::CreateMessageBox(QStringLiteral("x"), QString(), MB_OK, nullptr));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("岚衡泰财务软件"));
    // The default caption is static and outlives this test, so the product name is not left behind
    // for later ones.
    CQtPromptService::SetDefaultCaption(QString());
}
