// The windows of the coded tables, driven offscreen by keys and clicks: the record pickers,
// the record dialog, the list and tree views and the table dialog.

#include "CodeTableFixture.h"
#include "DropDownTree.h"
#include "KxCommandEvent.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxDep.h"
#include "KxDepDlg.h"
#include "KxIncomTax.h"
#include "KxIncomTaxDlg.h"
#include "KxTabDlg.h"
#include "KxTabListCtrl.h"
#include "KxTabModifyDlg.h"
#include "KxTabPickCtrl.h"
#include "KxTabTreeCtrl.h"
#include "KxTestEnv.h"
#include "KxTextImportDlg.h"
#include "KxTreeCtrl.h"
#include "KxUiSettings.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

namespace {

// The item list as a user may change it; the code width is the class's.
template <int Width>
class CEditableTab : public CTestItemTab
{
    KX_DECLARE_TAB(CEditableTab)

public:
    // Runs in this constructor's body, where virtual calls already reach this class's overrides.
    // Called from a base constructor, they would still end in the base's versions.
    CEditableTab() { InitValueArrays(); }
    // Question 1 is answered with m_mayEdit, so a test that sets it to 0 sees the record dialog
    // refuse to save. Other questions get 0.
    int GetOption(QObject*, int question) const override { return question == 1 ? m_mayEdit : 0; }
    QString GetCaption(int) const override { return QString::fromUtf8("物品"); }
    QString GetTemplateWord(int, const QString& key) const override
    {
        return TemplateWordOf(key, {u"代码", u"物品", u"上级", u"下级", u"名称", u"个", u"物品资料"});
    }
    // A null list asks just for the number of columns, so the 4 returned there must match the
    // number of entries appended below; adding a column means changing both places. With a list,
    // the return is its whole size, including whatever it held on entry.
    int DeclareTextColumns(QStringList* defs) const override
    {
        if (!defs)
            return 4;
        // Code and parent code take the same width, because a parent code is the code of another
        // record: CEditableTab<10> declares both with 10.
        defs->append(QStringLiteral("KNO 代码 0 %1 0 0 80 0 LEFT").arg(Width));
        defs->append(QStringLiteral("FNO 上级 0 %1 0 0 0 0 LEFT").arg(Width));
        defs->append(QStringLiteral("NA 名称 0 20 0 0 120 1 LEFT"));
        defs->append(QStringLiteral("NT 备注 0 40 0 1 100 5 LEFT"));
        return int(defs->size());
    }
    int m_mayEdit = 1;
};
using CItemTab = CEditableTab<20>;

// A prompt that keeps the style of every message it answers.
class CStylePrompt final : public IKxPromptService
{
public:
    // Construction installs this object as the prompt service and the destructor puts the earlier
    // one back. An instance therefore belongs in a block around the clicks it answers, and nested
    // instances have to end in reverse order.
    CStylePrompt() { m_previous = SetKxPromptService(this); }
    ~CStylePrompt() override { SetKxPromptService(m_previous); }
    QStringList m_texts;
    QList<unsigned> m_types;
    // Given to every message alike. The default IDNO declines a question; a test sets IDYES before
    // the click to let the action go on.
    int m_answer = IDNO;
    int MessageBox(const QString& text, const QString&, unsigned type) override
    {
        m_texts.append(text);
        m_types.append(type);
        return m_answer;
    }
    // The questions from here on are answered with -1, false or an empty path and are not
    // recorded. A test that needs a file or a choice has to use another prompt service.
    int ChooseItem(const QStringList&, const QString&, const QString&, int) override { return -1; }
    bool AskText(const QString&, const QString&, QString&, bool) override { return false; }
    QString AskOpenFile(const QString&, const QString&, const QString&) override { return {}; }
    QString AskSaveFile(const QString&, const QString&, const QString&) override { return {}; }
    QString AskFolder(const QString&, const QString&) override { return {}; }
    void BeginBusy() override {}
    void EndBusy() override {}
    void BeginProgress(const QString&, int) override {}
    bool SetProgress(int, const QString&) override { return true; }
    void EndProgress() override {}

private:
    IKxPromptService* m_previous = nullptr;
};

} // namespace

class TabWindowsTest : public CodeTableTest
{
public:
    // Public and static because IncomeTaxDlgTest, which does not derive from this fixture, types
    // its salaries through it too.
    static void TypeInto(QWidget* dlg, int id, const QString& text);

protected:
    void SetUpTables() override
    {
        CreateSystemTables();
        ASSERT_TRUE(CItemTab().CreateTable(Db(), 0));
        // Three levels, where a code begins with its parent's code: 01 holds 0101 and 0102, 0101
        // holds 010101, and 02 has no children. The row counts in the tests rest on this, such as
        // 5 rows in the multi-level list and 2 at the top level, so a record added here changes
        // them.
        AddItems({{"01", "材料", ""}, {"0101", "钢材", ""}, {"010101", "圆钢", ""}, {"0102", "木材", ""},
                  {"02", "工具", ""}});
    }
    QStringList StoredCodes()
    {
        // Reads the table afresh through an object of its own, so the result shows what was really
        // stored and not what a dialog still holds in memory.
        CItemTab t;
        CKxTabArray records;
        t.SelectWhere(Db(), 0, &records, false, -1, nullptr, -1);
        return Codes(records);
    }
};

// Types into the control numbered `id` of the dialog.
void TabWindowsTest::TypeInto(QWidget* dlg, int id, const QString& text)
{
    // The cast gives null both for an unknown number and for a control that is no line edit. The
    // assertion then leaves this function alone; the calling test carries on with its next line.
    auto* edit = qobject_cast<QLineEdit*>(KxFindControl(dlg, id));
    ASSERT_NE(edit, nullptr) << id;
    // The old content is selected and deleted first, so the text replaces a value the dialog
    // proposed instead of being added to it. An empty text simply leaves the field empty, which
    // the refusal tests use.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // Key by key, Chinese text as an input method hands it over.
    for (QChar c : text) {
        // An ASCII letter is sent under its upper-case key code, as Qt numbers its keys: "a" (97)
        // goes out as 65, Qt::Key_A. Other characters have no key of their own, so they use
        // Key_unknown, and the line edit takes them from the event's text.
        QKeyEvent press(QEvent::KeyPress, c.unicode() < 128 ? int(c.toUpper().unicode()) : Qt::Key_unknown,
                        Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

// ===== Combos, drop-down trees and choosers ================================================

TEST_P(TabWindowsTest, CombosListCodeAndNameAndAOneRecordComboIsDisabled)
{
    CItemTab tab;
    QComboBox combo;
    QString current = QStringLiteral("0102");
    // The last argument 1 asks for an empty entry ahead of the records. The return value counts
    // records, 5 here, while the combo holds one entry more.
    EXPECT_EQ(FillComboDefault(tab, Db(), &combo, &current, 1), 5);
    EXPECT_EQ(combo.count(), 6) << "the empty entry first";
    EXPECT_EQ(combo.currentText(), QString::fromUtf8("0102 木材"));
    EXPECT_EQ(current, QStringLiteral("0102"));
    EXPECT_TRUE(combo.isEnabled());

    // A code that is not listed but begins a listed one selects that one.
    CKxTabArray some;
    some.Add(MakeItem("0101", "钢材"));
    some.Add(MakeItem("010101", "圆钢"));
    current = QStringLiteral("0101");
    // Mode 2 puts the "keep as it is" entry first instead of an empty one. 0101 is listed next to
    // 010101, which begins with it, and current must come back as 0101 and not as the longer code.
    FillCombo(tab, &combo, &current, 2, Db(), 0, &some, 1, nullptr, 0);
    EXPECT_EQ(combo.itemText(0), QString::fromUtf8("???? 保持原状"));
    EXPECT_EQ(current, QStringLiteral("0101"));

    CKxTabArray one;
    one.Add(MakeItem("02", "工具"));
    current = QStringLiteral("09");
    // Mode 0 adds no leading entry, so with one record there is nothing left to choose and the
    // combo is disabled. current works in both directions: 09 goes in and 02 comes out.
    EXPECT_EQ(FillCombo(tab, &combo, &current, 0, Db(), 0, &one, 1, nullptr, 0), 1);
    EXPECT_FALSE(combo.isEnabled());
    EXPECT_EQ(current, QStringLiteral("02")) << "an unknown code gives the first entry's code back";

    CKxTabArray none;
    current = QStringLiteral("02");
    // The combo still holds the entry of the previous fill, so a count of 0 shows that it was
    // removed. current is emptied along with it; a left-over 02 would name a record the combo no
    // longer lists.
    EXPECT_EQ(FillCombo(tab, &combo, &current, 0, Db(), 0, &none, 1, nullptr, 0), 0);
    EXPECT_EQ(combo.count(), 0);
    EXPECT_TRUE(current.isEmpty());
}

TEST_P(TabWindowsTest, DropDownTreeSelectsAThirdLevelCodeAndGivesTheFullCodeBack)
{
    CItemTab tab;
    CDropDownTree control;
    QLabel label;
    QString current = QStringLiteral("010101");
    EXPECT_TRUE(FillTreeCtrl(tab, Db(), 0, &control, &label, QString::fromUtf8("全部物品"), QString(), &current,
                             nullptr, nullptr, 1));
    EXPECT_EQ(current, QStringLiteral("010101"));
    // The control's text has one line per level, and each line carries just the two digits that
    // level adds: 010101 is shown as 01, 01 and 01 below the root. CollectLineCodes gives the
    // whole code for that path, which is what a caller has to store.
    EXPECT_EQ(CollectLineCodes(&control), QStringLiteral("010101"));
    EXPECT_EQ(control.GetWindowText(), QString::fromUtf8(" 全部物品\n01 材料\n01 钢材\n01 圆钢"));
    EXPECT_EQ(GetDropDownTreeRootText(&control), QString::fromUtf8("全部物品"));

    // Under a key, a code outside its branch falls back to the key.
    current = QStringLiteral("02");
    // With the key 01 and no root caption, the tree starts at record 01 itself, so 02 cannot be
    // selected in it.
    FillTreeCtrl(tab, Db(), 0, &control, &label, QString(), QStringLiteral("01"), &current, nullptr, nullptr, 1);
    EXPECT_EQ(current, QStringLiteral("01"));
    EXPECT_EQ(control.GetTree()->topLevelItem(0)->text(0), QString::fromUtf8("01 材料"));

    // One record with show mode 2: hidden, label too.
    control.show();
    // Both widgets are shown before the fill, because a widget that was never shown counts as
    // invisible anyway and the checks below would then prove nothing.
    label.show();
    current.clear();
    EXPECT_FALSE(FillTreeCtrl(tab, Db(), 0, &control, &label, QString(), QStringLiteral("02"), &current, nullptr,
                              nullptr, 2));
    EXPECT_FALSE(control.isVisible());
    EXPECT_FALSE(label.isVisible());
}

TEST_P(TabWindowsTest, ChoosingAmongOneRecordTakesItWithoutAsking)
{
    CItemTab tab;
    const QString unit;
    // Leaves 02 as the single record. No handler for a modal window is set up in this test, so a
    // chooser that opened a dialog here would wait for a user; the return of 1 and the filled-in
    // code have to come without one.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From TITEM Where KNO<>'02'")));
    EXPECT_EQ(ChooseRecord(tab, Db(), 0, &unit, QString(), QString(), QString(), QString(), 0), 1);
    EXPECT_EQ(tab.CodeValue(), QStringLiteral("02"));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From TITEM")));
    EXPECT_EQ(ChooseRecord(tab, Db(), 0, &unit, QString(), QString(), QString(), QString(), 0), 0);
}

// ===== Record dialog =======================================================================

TEST_P(TabWindowsTest, CodeEditWidthFollowsTheParentAndIsCappedAt20)
{
    CEditableTab<30> wide;
    ASSERT_TRUE(wide.CreateTable(Db(), 1));
    for (int width : {10, 30}) {
        // The width is a template argument and cannot be taken from the loop variable, so each
        // branch names its own class and the base pointer carries the record on. The record is
        // declared before the dialog, which is handed its raw pointer and must not outlive it.
        std::unique_ptr<CKxTab> record;
        if (width == 10)
            record.reset(new CEditableTab<10>);
        else
            record.reset(new CEditableTab<30>);
        record->ParentValue() = QStringLiteral("0101");
        CKxTabModifyDlg dlg(0, Db());
        // The third argument 1 opens the dialog for a new record, as the title checked below
        // shows. The tests that change an existing record pass 0.
        dlg.AttachTable(record.get(), 0, 1, 0, 0);
        dlg.show();
        auto* code = qobject_cast<CKxEdit*>(dlg.GetDlgItem(1406));
        ASSERT_NE(code, nullptr);
        // The parent's four digits come off the width of the code column: 10 - 4 leaves 6, while
        // 30 - 4 = 26 exceeds the cap and becomes 20.
        EXPECT_EQ(code->GetLimit1(), width == 10 ? 6 : 20) << width;
        EXPECT_TRUE(dlg.GetDlgItem(1404)->isVisible());
        EXPECT_EQ(qobject_cast<QLineEdit*>(dlg.GetDlgItem(1404))->text(), QStringLiteral("0101"));
        EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("新增：物品"));
        if (width == 10)
            KxTest::SaveScreenshot(&dlg, QStringLiteral("TabModifyDlg-add"));
        dlg.reject();
    }
}

TEST_P(TabWindowsTest, RecordDialogRefusesBadCodesAndDigitMnemonics)
{
    // Each row breaks one rule and keeps the others, so the expected message can come from that
    // rule alone. focus is the control that must hold the cursor afterwards: 1406 is the code,
    // 1407 the name and 1419 the mnemonic.
    struct Case
    {
        const char* code;
        const char* name;
        const char* mnemonic;
        const char* message;
        int focus;
    } cases[] = {
        {"00", "新品", "", "代码值应该大于零！", 1406},
        {"", "新品", "", "代码不能为空！", 1406},
        {"09", "", "", "名称不能为空！", 1407},
        {"09", "新品", "123", "助记码不能全为数字！", 1419},
    };
    for (const Case& c : cases) {
        CItemTab record;
        CKxTabModifyDlg dlg(0, Db());
        dlg.AttachTable(&record, 0, 1, 0, 0);
        dlg.show();
        TypeInto(&dlg, 1406, QString::fromUtf8(c.code));
        TypeInto(&dlg, 1407, QString::fromUtf8(c.name));
        TypeInto(&dlg, 1419, QString::fromUtf8(c.mnemonic));
        // The message is answered while the click is still being handled, so it must be announced
        // before the click. Verify() then has to come inside the loop, so that a message that
        // failed to appear is charged to its own case.
        Prompt().ExpectMessage(QString::fromUtf8(c.message), IDOK, MB_ICONHAND);
        KxTest::ClickControl(&dlg, IDOK);
        Prompt().Verify();
        EXPECT_TRUE(dlg.isVisible()) << c.message;
        EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(c.focus)) << c.message;
        dlg.reject();
    }
    EXPECT_EQ(StoredCodes(), (QStringList{"01", "0101", "010101", "0102", "02"}));
}

TEST_P(TabWindowsTest, ADuplicateNameAsksWithNoAsTheDefaultAndTheMnemonicIsSuggested)
{
    CItemTab record;
    // With a parent set, the code field holds just the part below it. 0101 and 0102 exist, so the
    // field proposes 03 and the record is stored as 0103.
    record.ParentValue() = QStringLiteral("01");
    CKxTabModifyDlg dlg(0, Db());
    dlg.AttachTable(&record, 0, 1, 0, 0);
    dlg.show();
    EXPECT_EQ(qobject_cast<QLineEdit*>(dlg.GetDlgItem(1406))->text(), QStringLiteral("03"))
        << "the next free code under 01";
    TypeInto(&dlg, 1407, QString::fromUtf8("钢材"));
    // The focus moves from the name to the mnemonic as it would for a user, and pending events are
    // run before the field is read. GC are the initials of the name in pinyin, gang cai.
    dlg.GetDlgItem(1419)->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(qobject_cast<QLineEdit*>(dlg.GetDlgItem(1419))->text(), QStringLiteral("GC"));
    {
        // This prompt replaces the fixture's for the length of the block, because the test needs
        // the button style of the question as well as its text. It answers No, so the dialog must
        // stay open and the table must still hold five records.
        CStylePrompt prompt;
        KxTest::ClickControl(&dlg, IDOK);
        ASSERT_EQ(prompt.m_texts.size(), 1);
        EXPECT_TRUE(prompt.m_texts[0].contains(QString::fromUtf8("已经有名称为“钢材”的物品，例如：代码为“0101”的物品。还要继续吗？")));
        // Among Yes, No and Cancel the second button is No, so a hasty Enter does not create a
        // second record of the same name.
        EXPECT_EQ(prompt.m_types[0] & MB_DEFMASK, MB_DEFBUTTON2);
        EXPECT_EQ(prompt.m_types[0] & MB_TYPEMASK, MB_YESNOCANCEL);
    }
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(StoredCodes().size(), 5);
    {
        // The dialog is still open with the same input, so clicking OK again asks the same
        // question. After Yes the duplicate name is accepted.
        CStylePrompt prompt;
        prompt.m_answer = IDYES;
        KxTest::ClickControl(&dlg, IDOK);
    }
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(StoredCodes().contains(QStringLiteral("0103")));
}

TEST_P(TabWindowsTest, ModifyingARecordThatIsGoneSaysSoAndCloses)
{
    CItemTab record;
    record.CodeValue() = QStringLiteral("0102");
    record.ParentValue() = QStringLiteral("01");
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From TITEM Where KNO='0102'")));
    CKxTabModifyDlg dlg(0, Db());
    dlg.AttachTable(&record, 0, 0, 0, 0);
    Prompt().ExpectMessage(QString::fromUtf8("待修改物品“0102”不存在！"), IDOK, MB_ICONHAND);
    // Nothing in this test closes the dialog, so DoModal has to return by itself once the message
    // has been answered.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_P(TabWindowsTest, WithoutTheRightToChangeTheTableNothingIsSaved)
{
    CItemTab record;
    // The dialog still opens and takes input without the right; the refusal comes at OK. Code and
    // name are valid, so no other check can speak up first.
    record.m_mayEdit = 0;
    CKxTabModifyDlg dlg(0, Db());
    dlg.AttachTable(&record, 0, 1, 0, 0);
    dlg.show();
    TypeInto(&dlg, 1406, QStringLiteral("07"));
    TypeInto(&dlg, 1407, QString::fromUtf8("新品"));
    Prompt().ExpectMessage(QString::fromUtf8("你没有物品操作权限！"), IDOK, MB_ICONHAND);
    KxTest::ClickControl(&dlg, IDOK);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(StoredCodes().contains(QStringLiteral("07")));
    dlg.reject();
}

// ===== Table dialog, list and tree =========================================================

TEST_P(TabWindowsTest, FirstOpeningShowsTheTreeAndSwitchingPagesKeepsTheSelection)
{
    const CItemTab cls;
    CKxTabDlg dlg(0, 760, Db(), 1, nullptr, &cls);
    // Set before show(), so that the first page to appear already has this record selected.
    dlg.GetTable()->CodeValue() = QStringLiteral("0102");
    dlg.show();
    auto* pages = dlg.Item<QTabBar>(1402);
    ASSERT_NE(pages, nullptr);
    // The pages are 0 for the single-level list, 1 for the multi-level list and 2 for the tree.
    // With no page stored under Tab760_Index, the tree comes up.
    EXPECT_EQ(pages->count(), 3);
    EXPECT_EQ(pages->currentIndex(), 2);
    EXPECT_EQ(pages->tabText(1), QString::fromUtf8("多级列表"));
    EXPECT_TRUE(dlg.GetTree()->isVisible());
    EXPECT_FALSE(dlg.GetList()->isVisible());
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("物品"));
    CKxTabTree* tree = dlg.GetTree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QString::fromUtf8(" 物品"));
    ASSERT_FALSE(tree->selectedItems().isEmpty());
    EXPECT_EQ(tree->ItemCode(tree->selectedItems().first()), QStringLiteral("0102"));
    EXPECT_FALSE(dlg.GetDlgItem(1412)->isVisible()) << "parent and child buttons only in the single-level list";
    KxTest::SaveScreenshot(&dlg, QStringLiteral("TabDlg-tree"));

    pages->setCurrentIndex(1);
    EXPECT_TRUE(dlg.GetList()->isVisible());
    EXPECT_EQ(dlg.GetList()->GetRowCount(), 5);
    // The selection is carried over as a whole code while its display depends on the page: 0102 in
    // the multi-level list, and the last two digits under the parent in the single-level one.
    EXPECT_EQ(dlg.GetList()->GetSelectedTexts(), QStringList{QStringLiteral("0102")});
    pages->setCurrentIndex(0);
    EXPECT_EQ(dlg.GetList()->GetSelectedTexts(), QStringList{QStringLiteral("02")}) << "0102 shown under 01";
    EXPECT_TRUE(dlg.GetDlgItem(1412)->isVisible());
    KxTest::SaveScreenshot(&dlg, QStringLiteral("TabDlg-single"));
    dlg.reject();
    // The dialog still exists at this point, and reject() alone has not stored a page. The
    // mnemonic test gives each dialog a block of its own and reads the setting after its
    // destruction, where the ordinary dialog has left 2.
    EXPECT_EQ(KxReadUiSetting(QString(), QStringLiteral("Tab760_Index")), QString());
}

TEST_P(TabWindowsTest, SingleLevelListShowsCodesUnderTheParentAndGivesThemBackWhole)
{
    // Written before the dialog is built, so that it opens on the single-level list instead of the
    // tree.
    KxWriteUiSetting(QString(), QStringLiteral("Tab760_Index"), QStringLiteral("0"));
    const CItemTab cls;
    {
        CKxTabDlg dlg(0, 760, Db(), 1, nullptr, &cls);
        dlg.GetTable()->CodeValue() = QStringLiteral("0101");
        dlg.show();
        CKxTabList* list = dlg.GetList();
        EXPECT_EQ(list->GetRowCount(), 2);
        EXPECT_EQ(list->GetItemText(0, 0), QStringLiteral("01"));
        EXPECT_EQ(list->GetItemText(1, 0), QStringLiteral("02"));
        EXPECT_EQ(list->GetSelectedTexts(), QStringList{QStringLiteral("01")});
        EXPECT_EQ(qobject_cast<QLineEdit*>(dlg.GetDlgItem(1404))->text(), QString::fromUtf8("01 材料"));
        // The level is that of the rows shown, not of their parent: the records under 01 are on
        // level 2, and stepping into 0101 makes it 3.
        EXPECT_EQ(qobject_cast<QLabel*>(dlg.GetDlgItem(1403))->text(), QString::fromUtf8("当前级次：2"));
        // Starts at a value the call would not give back, so an argument left untouched fails the
        // check. TakeSelection puts the whole code 0101 into the dialog's table, although the row
        // shows 01, and sets subs to 1 for a record that has the child 010101.
        int subs = -1;
        EXPECT_EQ(list->TakeSelection(&subs), 1);
        EXPECT_EQ(dlg.GetTable()->CodeValue(), QStringLiteral("0101"));
        EXPECT_EQ(subs, 1);

        // Into 0101 by the child button, back by the parent button.
        KxTest::ClickControl(&dlg, 1413);
        EXPECT_EQ(list->GetRowCount(), 1);
        EXPECT_EQ(list->GetItemText(0, 0), QStringLiteral("01"));
        EXPECT_EQ(qobject_cast<QLabel*>(dlg.GetDlgItem(1403))->text(), QString::fromUtf8("当前级次：3"));
        KxTest::ClickControl(&dlg, 1412);
        EXPECT_EQ(list->GetRowCount(), 2);
        // Going up selects the record whose children were just shown, so the child and parent
        // buttons undo each other: first 0101, shown as 01, then 01 itself at the top.
        EXPECT_EQ(list->GetSelectedTexts(), QStringList{QStringLiteral("01")});
        KxTest::ClickControl(&dlg, 1412);
        EXPECT_EQ(list->GetRowCount(), 2) << "the top level: 01 and 02";
        EXPECT_EQ(list->GetSelectedTexts(), QStringList{QStringLiteral("01")});
        EXPECT_FALSE(dlg.GetDlgItem(1412)->isEnabled()) << "no level above the top";
        dlg.reject();
    }
    EXPECT_EQ(KxReadUiSetting(QString(), QStringLiteral("Tab760_Index")), QStringLiteral("0"));
}

TEST_P(TabWindowsTest, GoingUpToAParentThatIsGoneStaysWhereItIs)
{
    KxWriteUiSetting(QString(), QStringLiteral("Tab760_Index"), QStringLiteral("0"));
    const CItemTab cls;
    CKxTabDlg dlg(0, 760, Db(), 1, nullptr, &cls);
    dlg.GetTable()->CodeValue() = QStringLiteral("010101");
    dlg.show();
    CKxTabList* list = dlg.GetList();
    ASSERT_EQ(list->GetRowCount(), 1);
    // Someone else deletes 0101 meanwhile.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From TITEM Where KNO='0101'")));
    // The deletion went past the dialog, which still shows the children of 0101. Going up must end
    // in this message and leave both the parent and the row in place.
    Prompt().ExpectMessage(QString::fromUtf8("当前上级“0101”不存在！"), IDOK, MB_ICONHAND);
    KxTest::ClickControl(&dlg, 1412);
    Prompt().Verify();
    EXPECT_EQ(dlg.GetTable()->ParentValue(), QStringLiteral("0101"));
    EXPECT_EQ(list->GetRowCount(), 1);
    dlg.reject();
}

TEST_P(TabWindowsTest, TheRecordDialogOpensAgainAfterEachAdd)
{
    KxWriteUiSetting(QString(), QStringLiteral("Tab760_Index"), QStringLiteral("0"));
    const CItemTab cls;
    CKxTabDlg dlg(0, 760, Db(), 1, nullptr, &cls);
    dlg.GetTable()->CodeValue() = QStringLiteral("0101");
    dlg.show();
    // The same record dialog shows again after each add: answer each showing once.
    QStringList shown;
    // The click on 1408 further down does not return until the last record dialog has closed. The
    // answers therefore have to come from a timer, which keeps firing inside the modal event
    // loops.
    QTimer timer;
    QPointer<QWidget> answered;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        // A tick may find no modal window, one not yet visible, one of another kind, or the one
        // already being answered. The last case matters because typing and clicking can let the
        // timer fire again before the dialog has closed.
        if (!w || !w->isVisible() || w == answered || !qobject_cast<CKxTabModifyDlg*>(w))
            return;
        answered = w;
        // Closing ends this showing; the next one is answered afresh.
        QObject::connect(qobject_cast<QDialog*>(w), &QDialog::finished, w, [&] { answered = nullptr; },
                         Qt::SingleShotConnection);
        // Read before anything is typed, so it is the proposed code. It moves from 03 to 04 to 05
        // because the preceding adds were really stored.
        shown.append(qobject_cast<QLineEdit*>(KxFindControl(w, 1406))->text());
        // An OK brings the dialog back for the next record, so without a Cancel the sequence would
        // not end. By the third showing two records have been added.
        if (shown.size() == 3) {
            KxTest::ClickControl(w, IDCANCEL);
            return;
        }
        TypeInto(w, 1407, QString::fromUtf8("新品%1").arg(shown.size()));
        KxTest::ClickControl(w, IDOK);
    });
    timer.start(10);
    KxTest::ClickControl(&dlg, 1408);
    timer.stop();
    EXPECT_EQ(shown, (QStringList{"03", "04", "05"}));
    // The two records that were there under 01 plus the two new ones. The last one added, 0104, is
    // selected and shown as 04.
    EXPECT_EQ(dlg.GetList()->GetRowCount(), 4);
    EXPECT_EQ(dlg.GetList()->GetSelectedTexts(), QStringList{QStringLiteral("04")});
    EXPECT_TRUE(StoredCodes().contains(QStringLiteral("0104")));
    dlg.reject();
}

TEST_P(TabWindowsTest, AMnemonicOpensItsPageOnTheFirstRowAndLeavesTheStoredPage)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update TITEM Set ZJM='GC' Where KNO='0101'")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update TITEM Set ZJM='YGC' Where KNO='010101'")));
    const CItemTab cls;
    {
        CKxTabDlg dlg(0, 760, Db(), 1, nullptr, &cls);
        // Lower-case gc has to find GC and also YGC, so the search ignores case and matches inside
        // a stored mnemonic as well as at its start. That gives the two rows expected below.
        dlg.m_tabs.m_strMnemonic = QStringLiteral("gc");
        dlg.show();
        auto* pages = dlg.Item<QTabBar>(1402);
        EXPECT_EQ(pages->currentIndex(), 1);
        EXPECT_EQ(pages->tabText(1), QString::fromUtf8("助记码"));
        EXPECT_EQ(dlg.GetList()->GetRowCount(), 2);
        EXPECT_EQ(dlg.GetList()->GetSelectedIndex(), 0);
        EXPECT_FALSE(dlg.GetDlgItem(1408)->isEnabled()) << "no editing in a mnemonic search";
        EXPECT_FALSE(dlg.GetDlgItem(1410)->isEnabled());
        KxTest::SaveScreenshot(&dlg, QStringLiteral("TabDlg-mnemonic"));
        dlg.reject();
    }
    // The dialog is destroyed by now and still no page is stored. Page 1 came from the search and
    // not from the user, so the next ordinary opening shows the tree as before.
    EXPECT_EQ(KxReadUiSetting(QString(), QStringLiteral("Tab760_Index")), QString());
    {
        CKxTabDlg dlg(0, 760, Db(), 1, nullptr, &cls);
        dlg.m_tabs.m_strMnemonic = QStringLiteral("12;3");
        dlg.show();
        EXPECT_EQ(dlg.Item<QTabBar>(1402)->currentIndex(), 2) << "digits and \";\" search nothing";
        EXPECT_EQ(dlg.Item<QTabBar>(1402)->tabText(1), QString::fromUtf8("多级列表"));
        dlg.reject();
    }
    EXPECT_EQ(KxReadUiSetting(QString(), QStringLiteral("Tab760_Index")), QStringLiteral("2"));
}

TEST_P(TabWindowsTest, DeletingFromTheTreeAsksAndRemovesTheRecord)
{
    const CItemTab cls;
    CKxTabDlg dlg(0, 760, Db(), 1, nullptr, &cls);
    dlg.GetTable()->CodeValue() = QStringLiteral("02");
    dlg.show();
    Prompt().ExpectMessage(QString::fromUtf8("真的要删除所选择物品吗？"), IDYES, MB_ICONQUESTION);
    KxTest::ClickControl(&dlg, 1410);
    Prompt().Verify();
    EXPECT_FALSE(StoredCodes().contains(QStringLiteral("02")));
    // The one top-level item is the caption, with the top records below it. Of 01 and 02 just 01
    // remains.
    EXPECT_EQ(dlg.GetTree()->topLevelItem(0)->childCount(), 1);
    dlg.reject();
}

TEST_P(TabWindowsTest, APickOneLeafTreeIgnoresARecordWithSubRecords)
{
    const CItemTab cls;
    CKxTabDlg dlg(1, 760, Db(), 1, nullptr, &cls);
    dlg.GetTable()->CodeValue() = QStringLiteral("0101");
    dlg.show();
    // The dialog was built with 1 as its first argument, which makes it a picker. Enter would
    // normally take the selected record, but 0101 is no leaf and must be ignored.
    QTest::keyClick(dlg.GetTree(), Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible()) << "0101 has sub-records";
    dlg.GetTable()->CodeValue() = QStringLiteral("010101");
    // Brings the tree's selection to the code just put into the table; otherwise the button would
    // still act on 0101.
    dlg.GetTree()->RestoreSelection(1);
    KxTest::ClickControl(&dlg, 1411);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.GetTable()->CodeValue(), QStringLiteral("010101"));
}

// TEST_P only registers patterns; googletest runs them once they are instantiated. A suite derived
// from this one does not inherit its tests and needs an instantiation of its own.
KX_INSTANTIATE_BACKENDS(TabWindowsTest);

// ===== Import from a text file =============================================================

class TabImportTest : public TabWindowsTest
{
};

TEST_P(TabImportTest, ATextFirstColumnIsMappedFromTheSecondCaptionAndImportedUnderThePosition)
{
    const QString path = KxTest::TempPath(QStringLiteral("items.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QString text = QString::fromUtf8("螺丝\tLS\r\n\r\n 螺母 \tLM\r\n");
        // The file is built by hand as UTF-16, little endian: the byte order mark, then the low
        // byte of each character before the high one, so the tab becomes 09 00. The blank line and
        // the spaces around the second name check skipping and trimming.
        QByteArray bytes("\xFF\xFE", 2);
        for (QChar c : text) {
            bytes.append(char(c.unicode() & 0xFF));
            bytes.append(char(c.unicode() >> 8));
        }
        file.write(bytes);
    }
    CItemTab working;
    // The import position: the file brings no codes, so the new records are numbered below 02 as
    // 0201 and 0202.
    working.ParentValue() = QStringLiteral("02");
    CTableTextImportDlg dlg(Db());
    dlg.m_pRecord = &working;
    dlg.show();
    EXPECT_FALSE(dlg.GetDlgItem(IDOK)->isEnabled()) << "nothing to import before a file is read";
    EXPECT_TRUE(dlg.m_strHelp.contains(QString::fromUtf8("    2.名称(必有)")));
    Prompt().ExpectOpenFile(path);
    KxTest::ClickControl(&dlg, 1154);
    // The first column holds text and no codes, so the mapping starts at the name, the second
    // caption, and the mnemonic follows it.
    EXPECT_EQ(dlg.GetHeadings(), (QStringList{QString::fromUtf8("名称"), QString::fromUtf8("助记码")}));
    EXPECT_EQ(dlg.GetGrid()->GetRowCount(), 4) << "the mapping row, an empty row and two data rows";
    EXPECT_EQ(dlg.GetGrid()->GetItemText(3, 0), QString::fromUtf8("螺母"));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("TextImportDlg"));
    Prompt().ExpectMessage(QString::fromUtf8("真的要导入物品吗？"), IDYES, MB_ICONQUESTION);
    KxTest::ClickControl(&dlg, IDOK);
    Prompt().Verify();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.FailedCount(), 0);
    // After the import the record holds the codes of the added records, joined by semicolons.
    EXPECT_EQ(working.CodeValue(), QStringLiteral("0201;0202"));
    EXPECT_EQ(StoredCodes(), (QStringList{"01", "0101", "010101", "0102", "02", "0201", "0202"}));
}

TEST_P(TabImportTest, APathTypedIntoThePathFieldIsReadOnEnter)
{
    const QString path = KxTest::TempPath(QStringLiteral("typed.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Plain ASCII without a byte order mark, unlike the UTF-16 file of the previous test.
        file.write("Screw\tLS\r\n");
    }
    CItemTab working;
    working.ParentValue() = QStringLiteral("02");
    CTableTextImportDlg dlg(Db());
    dlg.m_pRecord = &working;
    dlg.show();
    auto* edit = qobject_cast<QLineEdit*>(dlg.GetDlgItem(1153));
    ASSERT_TRUE(edit);
    EXPECT_FALSE(edit->isReadOnly());
    edit->setFocus();
    QTest::keyClicks(edit, path);
    // In a QDialog an Enter that the field lets through goes on to the default button. The field
    // has to keep it, or reading a file would at once lead to importing it.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible()) << "Enter in the path field reads, it does not import";
    EXPECT_EQ(dlg.m_strSource, path);
    EXPECT_EQ(dlg.GetGrid()->GetRowCount(), 3) << "the mapping row, an empty row and the data row";
    EXPECT_TRUE(dlg.GetDlgItem(IDOK)->isEnabled());
    EXPECT_TRUE(KxLabelsShowingAmpersand(&dlg).isEmpty()) << "&R.资源文件： shows its key underlined";
    KxTest::SaveScreenshot(&dlg, QStringLiteral("text_import_typed_path"));
}

KX_INSTANTIATE_BACKENDS(TabImportTest);

// ===== Income-tax brackets =================================================================

class IncomeTaxDlgTest : public CodeTableTest
{
protected:
    void SetUpTables() override
    {
        CreateSystemTables();
        ASSERT_TRUE(CKxIncomTax().CreateTable(Db(), 0));
        ASSERT_TRUE(CKxIncomTax::InsertDefaultBrackets(Db()));
    }
};

TEST_P(IncomeTaxDlgTest, TheDialogComputesTheTaxOfATypedSalaryAndSendsIt)
{
    QString result;
    // Proves that the callback ran at all; assertions inside a callback that is never called
    // cannot fail.
    bool shown = false;
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<CKxIncomTaxDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        shown = true;
        EXPECT_EQ(dlg->GetList()->GetRowCount(), 7);
        EXPECT_TRUE(dlg->GetDlgItem(1417)->isEnabled());
        struct Case
        {
            const char* amount;
            const char* tax;
        } cases[] = {{"3500", "0.00"}, {"5000", "45.00"}, {"8000", "345.00"}, {"12500", "1,245.00"},
                     {"100000", "29,920.00"}};
        // 3500 is free of tax. The 1500 above it in 5000 give 45, or 3 percent; the 4500 above it
        // in 8000 would give 135 at that rate, so 345 shows that a higher bracket applies. The
        // last row also decides what the button sends afterwards.
        for (const Case& c : cases) {
            TabWindowsTest::TypeInto(dlg, 1040, QString::fromLatin1(c.amount));
            EXPECT_EQ(qobject_cast<QLineEdit*>(dlg->GetDlgItem(1041))->text(), QString::fromLatin1(c.tax)) << c.amount;
        }
        KxTest::SaveScreenshot(dlg, QStringLiteral("IncomeTaxDlg"));
        KxTest::ClickControl(dlg, 1417);
    });
    EXPECT_TRUE(ShowIncomeTaxTable(1, &result, Db()));
    EXPECT_TRUE(shown);
    // The field shows 29,920.00, but the text handed back has no thousands separator.
    EXPECT_EQ(result, QStringLiteral("29920.00"));
}

TEST_P(IncomeTaxDlgTest, WithoutTheSendFlagTheTaxIsNotHandedBack)
{
    CKxIncomTaxDlg dlg(0, Db());
    dlg.show();
    // The first constructor argument is 0 here, where the previous test passes 1 to
    // ShowIncomeTaxTable, and the button that sends the tax stays disabled.
    EXPECT_FALSE(dlg.GetDlgItem(1417)->isEnabled());
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("薪酬所得税税率"));
    dlg.reject();
}

KX_INSTANTIATE_BACKENDS(IncomeTaxDlgTest);

// ===== Departments =========================================================================

class DepDlgTest : public CodeTableTest
{
protected:
    void SetUpTables() override
    {
        CreateSystemTables();
        // Both variants get a table of their own with the same three codes, so the dialogs can
        // differ in title and rights but not in records. The parent is cut from the code: 0101 is
        // longer than two digits and goes under 01.
        for (int variant : {6, 21}) {
            CKxDep dep;
            ASSERT_TRUE(dep.CreateTable(Db(), variant));
            for (const char* code : {"01", "0101", "02"}) {
                dep.CodeValue() = QString::fromLatin1(code);
                dep.ParentValue() = dep.CodeValue().size() > 2 ? dep.CodeValue().left(2) : QString();
                dep.NameValue() = QString::fromUtf8("部门") + dep.CodeValue();
                ASSERT_TRUE(dep.InsertRecord(Db(), variant));
            }
        }
        // This text grants editing for variant 6 and not for variant 21, which is what the mayEdit
        // column of the cases expects.
        State().SetRightsText(QStringLiteral("0602"));
    }
};

TEST_P(DepDlgTest, PayrollAndAssetDepartmentsShareTheDialogWithTheirOwnTablesAndRights)
{
    struct Case
    {
        int variant;
        const char* title;
        bool mayEdit;
        bool leavesOnly;
    } cases[] = {{6, "工资部门", true, true}, {21, "固定资产使用和管理部门", false, false}};
    for (const Case& c : cases) {
        CKxDepDlg dlg(Db(), 2, c.variant, 2, 1, QStringLiteral("01"));
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8(c.title));
        ASSERT_EQ(dlg.GetTree()->topLevelItemCount(), 1);
        EXPECT_EQ(dlg.GetTree()->topLevelItem(0)->childCount(), 2);
        EXPECT_EQ(dlg.GetDlgItem(1408)->isEnabled(), c.mayEdit) << c.variant;
        EXPECT_EQ(dlg.GetTable()->OnlyLeavesUsable(c.variant), c.leavesOnly);
        // Picking 01 in a pick-one dialog.
        KxTest::ClickControl(&dlg, 1411);
        // 01 has the child 0101 and is taken in both variants, also in variant 6, whose table
        // reports that only leaves are usable.
        EXPECT_FALSE(dlg.isVisible()) << c.variant;
        EXPECT_EQ(dlg.GetTable()->CodeValue(), QStringLiteral("01"));
    }
}

TEST_P(DepDlgTest, TheRecordDialogSpeaksOfDepartments)
{
    CKxDep record;
    record.CodeValue() = QStringLiteral("09");
    CKxDepModifyDlg dlg(Db());
    // The third argument 0 asks to change a record, and 09 was never inserted, so DoModal has to
    // return on its own. The message must use the department wording instead of a general one.
    dlg.AttachTable(&record, 6, 0, 0, 0);
    Prompt().ExpectMessage(QString::fromUtf8("待修改使用部门“09”不存在！"), IDOK, MB_ICONHAND);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

KX_INSTANTIATE_BACKENDS(DepDlgTest);
