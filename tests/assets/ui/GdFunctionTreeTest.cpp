// The fixed-asset module's branch of the main window's function box, driven offscreen by keys
// as a user works it: every item opens its window once (a dialog, or a document window after
// the question it asks first), with screenshots; an item without its right opens nothing; the
// branch follows the parameters when the box is refreshed.

#include "GdReportsFixture.h"

#include "FormTreeCtrl.h"
#include "FunctionBoxBar.h"
#include "GdDataType.h"
#include "GdDirDlg.h"
#include "GdWindow.h"
#include "KxApp.h"
#include "KxClock.h"
#include "KxLayout.h"
#include "KxMainFrm.h"
#include "KxTemplateMakers.h"
#include "ScriptedPrompt.h"
#include "SystemModule.h"
#include "ToZwLink.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QTimer>

namespace {

// Records the application commands the module sends instead of running them.
class CRecordingShell : public IKxSystemShell
{
public:
    QString UnitCaption() const override { return QString(); }
    bool HasOpenDocument() const override { return false; }
    // Keeps the ids in order of arrival, so a test can compare the whole list.
    void SendCommand(int id) override { commands.append(id); }
    void RunEntryWindow(int) override {}
    QList<int> commands;
};

// The modal windows shown while an item opens: each is noted as "class 'title'" and given to
// `answer`, which must close it (by default a screenshot and Esc).
class CModalWatcher
{
public:
    using Answer = std::function<void(QWidget*)>;
    // A modal dialog runs its own event loop inside the call that opened it, so the test's next
    // statement waits until it closes. A timer still fires in that loop, which is how the watcher
    // gets to answer. It must therefore exist before the item is opened.
    CModalWatcher()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || m_busy)
                return;
            // The answer and the pump below process events, so the timer can fire again inside
            // this handler. The flag keeps the same window from being noted and answered twice.
            m_busy = true;
            seen.append(QStringLiteral("%1 '%2'").arg(QLatin1String(modal->metaObject()->className()),
                                                      modal->windowTitle()));
            if (answer)
                answer(modal);
            else
                QTest::keyClick(modal, Qt::Key_Escape);
            // A window the answer left open is closed, so that the test never hangs on it.
            KxTest::Pump();
            // The pointer is only compared here, as the answer may already have destroyed the
            // window. One that is still active adds "left open" to the list, which then no longer
            // matches the expected windows.
            if (QApplication::activeModalWidget() == modal) {
                seen.append(QStringLiteral("left open"));
                modal->close();
            }
            m_busy = false;
        });
        m_timer.start();
    }
    QStringList seen;
    Answer answer;

private:
    // Declared after the list and the answer, so it is destroyed before them and no tick can reach
    // a member that is gone.
    QTimer m_timer;
    bool m_busy = false;
};

QString Caption(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

// Runs the real main window with the module's branch in its function box. SetUp builds data,
// parameters and rights first, then the shell, windows, module and frame, and rebuilds the tree
// last; TearDown takes them apart while the objects they point to still exist.
class GdFunctionTreeTest : public GdReportsTest
{
protected:
    void SetUp() override
    {
        GdReportsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(CreateToZwTable(Db()));
        Param(0, "1");
        Param(1, "1");
        Param(3, "1");
        KxContext().SetUnitCode(QStringLiteral("01"));
        // One card with a reviewed acquisition of 1000 gives the directory a row, which the detail
        // ledger's item needs to open anything.
        Card("1", "车床", "C6140");
        CGdBusinessRecord bought = Business("01", "1", gdAcquisition, "20040110", "0001", 1000);
        Reviewed(bought, {Line("01", 1000)}, {Dep("D1", 100)});
        if (HasFatalFailure())
            return;
        KxTabState().SetRightsText(QStringLiteral(
            "2101 2102 2103 2104 2105 2106 2107 2108 2109 2110 2112 2113 2120 2121 2122 2123 2124 2180"));
        // The previous shell is kept so that TearDown can put it back; the recording one dies with
        // the fixture.
        m_previousShell = SetKxSystemShell(&m_shell);
        m_bridge = InitFormWindows();
        InitAssetsWindows();
        m_module = std::make_unique<CGdDataType>();
        m_module->Register();
        m_frame = std::make_unique<CKxMainFrm>();
        m_previousMain = KxApp().GetMainWnd();
        KxApp().SetMainWnd(m_frame.get());
        // Tree() goes through the frame, so the bridge can be given the tree only once the frame
        // exists.
        m_bridge->SetFunctionTree(Tree());
        m_frame->resize(1100, 700);
        m_frame->show();
        Tree()->Prepare();
        Tree()->Rebuild();
        // Set last: after any early return above it stays false, and TearDown then skips members
        // that may still be null.
        m_ready = true;
    }
    void TearDown() override
    {
        if (m_ready) {
            // Documents are closed while their templates can still be looked up by number;
            // clearing the templates comes after. The range covers the numbers 300 to 307 that the
            // items open.
            for (int number = 300; number <= 309; ++number) {
                if (CKxDocTemplate* t = CFormDataType::FindDocTemplate(number))
                    t->CloseAllDocuments();
            }
            KxClearDocTemplates();
            // The tree belongs to the frame, so the references to it are dropped before the frame
            // is destroyed.
            m_bridge->SetFunctionTree(nullptr);
            SetKxFormTree(nullptr);
            // Restored before the frame is reset, or the application would keep a pointer to a
            // deleted main window.
            KxApp().SetMainWnd(m_previousMain);
            m_frame.reset();
            m_module.reset();
            SetKxSystemShell(m_previousShell);
            for (int number = 300; number <= 309; ++number)
                SetKxTemplateMakers(number, nullptr, nullptr);
        }
        GdReportsTest::TearDown();
    }
    CFunctionBoxTree* Tree() const { return m_frame->FunctionTree(); }
    // The item at `path` below the module's top item, or null.
    QTreeWidgetItem* Item(const QStringList& path) const
    {
        // Goes down one level for each text, taking the first child whose text matches exactly. A
        // missing step makes the item null, and it stays null through the remaining texts; an
        // empty path gives the module's top item.
        QTreeWidgetItem* item = Tree()->FindModuleItem(CGdDataType::kModule);
        for (const QString& text : path) {
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; item && i < item->childCount() && !next; ++i)
                if (item->child(i)->text(0) == text)
                    next = item->child(i);
            item = next;
        }
        return item;
    }
    // The module's branch, one line an item, indented by level.
    QStringList Branch() const
    {
        QStringList lines;
        // A std::function because the lambda calls itself. Direct children of the top item are
        // level 0 and get no indent; those below get two spaces a level, so 国标分类 under 设置 becomes
        // "  国标分类".
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int level) {
            for (int i = 0; i < item->childCount(); ++i) {
                lines << QString(level * 2, u' ') + item->child(i)->text(0);
                walk(item->child(i), level + 1);
            }
        };
        if (QTreeWidgetItem* top = Tree()->FindModuleItem(CGdDataType::kModule))
            walk(top, 0);
        return lines;
    }
    // Selects the item and presses Enter in the box.
    void Enter(QTreeWidgetItem* item)
    {
        // The key acts on the selected item, so selection comes first. If the item opens a dialog,
        // this call returns only after that dialog is closed, so a watcher has to be running
        // already.
        Tree()->SelectItem(item);
        Tree()->setFocus();
        QTest::keyClick(Tree(), Qt::Key_Return);
        KxTest::Pump();
    }
    static QList<CVrkDoc*> Documents(int number)
    {
        CKxDocTemplate* t = CFormDataType::FindDocTemplate(number);
        // An unknown template number counts as no open documents.
        return t ? t->GetDocuments() : QList<CVrkDoc*>();
    }

    CRecordingShell m_shell;
    IKxSystemShell* m_previousShell = nullptr;
    CFormTreeCtrl* m_bridge = nullptr;
    std::unique_ptr<CGdDataType> m_module;
    std::unique_ptr<CKxMainFrm> m_frame;
    QWidget* m_previousMain = nullptr;
    bool m_ready = false;
};

TEST_P(GdFunctionTreeTest, EveryItemOpensItsWindowOnce)
{
    // 845 offers the years from today's.
    const KxClock::Scoped clock(QDateTime(QDate(2004, 6, 30), QTime(12, 0)));
    CScriptedPrompt prompt;
    const auto shot = [](const char* name) {
        // The returned lambda outlives this call but keeps only the pointer, so the name must be a
        // string literal.
        return [name](QWidget* modal) {
            KxTest::SaveScreenshot(modal, QString::fromLatin1(name));
            QTest::keyClick(modal, Qt::Key_Escape);
        };
    };
    const auto ok = [](QWidget* modal) { KxTest::ClickControl(modal, IDOK); };
    // The summary's columns by another classification than its rows.
    const auto otherColumns = [](QWidget* modal) {
        auto* rows = qobject_cast<QComboBox*>(KxFindControl(modal, 1215));
        auto* columns = qobject_cast<QComboBox*>(KxFindControl(modal, 1147));
        ASSERT_TRUE(rows && columns);
        // Takes the first column entry that differs from the current row classification; the loop
        // stops there, so later entries are not tried.
        for (int i = 0; i < columns->count(); ++i) {
            if (columns->itemText(i) != rows->currentText()) {
                KxTest::ChooseByKeys(modal, 1147, columns->itemText(i));
                break;
            }
        }
        KxTest::ClickControl(modal, IDOK);
    };
    // The directory kept from the tree: its button modifies the selected card.
    const auto keep = [](QWidget* modal) {
        auto* button = qobject_cast<QAbstractButton*>(KxFindControl(modal, 1411));
        // The caption tells this use of the directory from the picking one, where the same button
        // reads 打开.
        EXPECT_TRUE(button && button->text() == QStringLiteral("&M.修改"));
        KxTest::SaveScreenshot(modal, QStringLiteral("GdTree-844"));
        QTest::keyClick(modal, Qt::Key_Escape);
    };
    // The detail ledger's directory: the first card opened.
    const auto pickFirst = [](QWidget* modal) {
        auto* dlg = qobject_cast<CGdDirDlg*>(modal);
        ASSERT_TRUE(dlg && dlg->GetList() && dlg->GetList()->GetRowCount() > 0);
        dlg->GetList()->SelectRow(0);
        KxTest::ClickControl(modal, 1411);
    };
    const auto year2004 = [](QWidget* modal) {
        // The first 2004 is the control's id, the text is the year. The fixed clock above keeps
        // that year on offer.
        KxTest::ChooseByKeys(modal, 2004, QStringLiteral("2004年"));
        KxTest::ClickControl(modal, IDOK);
    };
    const struct
    {
        QStringList path;
        // Null where no modal window is expected; should one appear, the watcher presses Esc and
        // the list comparison fails.
        CModalWatcher::Answer answer;
        QStringList modals;   // the modal windows shown, in order
        int templateNumber;   // the document window opened, 0 for none
        const char* screenshot;
    } items[] = {
        {{"设置", "核算模式"}, shot("GdTree-822"), {"CGdParamDlg '核算参数(固定资产)'"}, 0, nullptr},
        {{"设置", "内部分类"}, shot("GdTree-lb"), {"CGdLbDlg '固定资产内部类别'"}, 0, nullptr},
        {{"设置", "国标分类"}, shot("GdTree-gb"), {"CGdGbDlg '固定资产国标类别'"}, 0, nullptr},
        {{"设置", "取得方式"}, shot("GdTree-bis"), {"CGdBisDlg '固定资产取得方式'"}, 0, nullptr},
        {{"设置", "使用或管理部门"}, shot("GdTree-dep"), {"CKxDepDlg '固定资产使用和管理部门'"}, 0, nullptr},
        {{"设置", "用途"}, shot("GdTree-fun"), {"CGdFunDlg '固定资产用途'"}, 0, nullptr},
        {{"设置", "使用状态"}, shot("GdTree-us"), {"CGdUsDlg '固定资产使用状态'"}, 0, nullptr},
        {{"设置", "退役原因"}, shot("GdTree-out"), {"CGdBisDlg '固定资产退役方式'"}, 0, nullptr},
        {{"设置", "会计连接"}, nullptr, {}, 305, "GdTree-305"},
        {{"设置", "年初余额"}, nullptr, {}, 306, "GdTree-306"},
        {{"设置", "固定资产目录"}, keep, {"CGdDirDlg '固定资产目录'"}, 0, nullptr},
        {{"固定资产业务"}, year2004, {"CGdPeriodDlg '打开固定资产业务目录'"}, 307, "GdTree-307"},
        {{"明细账"}, pickFirst, {"CGdDirDlg '固定资产目录'"}, 301, "GdTree-301"},
        {{"明细表"}, ok, {"CGdQueryDlg '打开固定资产明细表'"}, 300, "GdTree-300"},
        {{"业务明细表"}, ok, {"CGdQueryDlg '打开固定资产业务明细表'"}, 302, "GdTree-302"},
        {{"变动情况表"}, ok, {"CGdQueryDlg '打开固定资产变动情况表'"}, 303, "GdTree-303"},
        {{"二重分类汇总表"}, otherColumns, {"CGdQueryDlg '打开固定资产分类汇总表'"}, 304, "GdTree-304"},
    };
    for (const auto& item : items) {
        const QString name = item.path.join(u'/');
        SCOPED_TRACE(name.toStdString());
        QTreeWidgetItem* found = Item(item.path);
        ASSERT_NE(found, nullptr);
        // A new watcher for each item, so its list starts empty and holds only what this item
        // showed.
        CModalWatcher watcher;
        watcher.answer = item.answer;
        Enter(found);
        // Joined in order, so a missing window, an extra one or a second opening of the same one
        // all change the text.
        EXPECT_EQ(watcher.seen.join(u'|').toStdString(), item.modals.join(u'|').toStdString());
        const QList<CVrkDoc*> open = item.templateNumber ? Documents(item.templateNumber) : QList<CVrkDoc*>();
        // Items that only show a dialog are finished here; the rest is about document windows.
        if (!item.templateNumber)
            continue;
        // Exactly one, which holds for every pass because each closes its documents at the end.
        ASSERT_EQ(open.size(), 1);
        auto* frame = dynamic_cast<QWidget*>(open.first()->m_pFrame);
        ASSERT_NE(frame, nullptr);
        // The document takes its name from the tree item it was opened by.
        EXPECT_EQ(open.first()->m_entry.sName, found->text(0));
        frame->showMaximized();
        KxTest::Pump();
        KxTest::SaveScreenshot(m_frame.get(), QString::fromLatin1(item.screenshot));
        CFormDataType::FindDocTemplate(item.templateNumber)->CloseAllDocuments();
        EXPECT_TRUE(Documents(item.templateNumber).isEmpty());
    }
    // 账务信息 asks the main window for its data-information dialog.
    {
        CModalWatcher watcher;
        Enter(Item({Caption("设置"), Caption("账务信息")}));
        EXPECT_EQ(watcher.seen.join(u'|').toStdString(), "");
        // The list is never cleared, so a single entry also shows that none of the items opened
        // above sent a command.
        EXPECT_EQ(m_shell.commands, QList<int>{43162});
    }
    // Without the right (the box refreshed by F5) the detail ledger opens nothing, not even its
    // directory.
    {
        // The new text no longer holds most of the rights given in SetUp. The box takes it up when
        // F5 refreshes it.
        KxTabState().SetRightsText(QStringLiteral("2109 2121"));
        Tree()->setFocus();
        QTest::keyClick(Tree(), Qt::Key_F5);
        KxTest::Pump();
        // Looked up after the refresh, since items found earlier may not survive it. The entry is
        // still in the branch, only with check 0.
        QTreeWidgetItem* book = Item({Caption("明细账")});
        ASSERT_NE(book, nullptr);
        EXPECT_EQ(Tree()->GetItemCheck(book), 0);
        CModalWatcher watcher;
        Enter(book);
        EXPECT_EQ(watcher.seen.join(u'|').toStdString(), "");
        EXPECT_TRUE(Documents(301).isEmpty());
    }
    prompt.Verify();
}

TEST_P(GdFunctionTreeTest, TheBranchFollowsTheParametersWhenRefreshed)
{
    // Branch copies the texts, so this list stays valid when the items are rebuilt below.
    const QStringList linked = Branch();
    for (const char* line : {"  国标分类", "  会计连接", "折旧变动情况表", "净值变动情况表", "折旧费用明细表", "折旧汇总表",
                             "净值汇总表"})
        EXPECT_TRUE(linked.contains(Caption(line))) << line;
    EXPECT_FALSE(linked.contains(Caption("折旧期变动情况表"))) << "only while the program starts";
    Tree()->SelectItem(Tree()->FindModuleItem(CGdDataType::kModule));
    Tree()->expandAll();
    KxTest::SaveScreenshot(m_frame.get(), QStringLiteral("GdTree-all"));

    // No national categories, no depreciation, no link with the ledger: F5 rebuilds the box.
    Param(0, "0");
    Param(1, "0");
    Param(3, "0");
    Tree()->setFocus();
    QTest::keyClick(Tree(), Qt::Key_F5);
    KxTest::Pump();
    const QStringList plain = Branch();
    // The same seven entries that were required above must now all be gone.
    for (const char* line : {"  国标分类", "  会计连接", "折旧变动情况表", "净值变动情况表", "折旧费用明细表", "折旧汇总表",
                             "净值汇总表"})
        EXPECT_FALSE(plain.contains(Caption(line))) << line;
    // Entries that do not depend on the three parameters. Without this check an empty branch would
    // pass the one before.
    for (const char* line : {"  内部分类", "  固定资产目录", "原值汇总表", "原值变动情况表", "退役明细表"})
        EXPECT_TRUE(plain.contains(Caption(line))) << line;
    Tree()->expandAll();
    KxTest::SaveScreenshot(m_frame.get(), QStringLiteral("GdTree-plain"));
}

KX_INSTANTIATE_BACKENDS(GdFunctionTreeTest);
