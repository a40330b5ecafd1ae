// The editor of one formula variable (722) as the variable table (720) opens it: keys typed
// into the name, the type buttons clicked, the name checks on 确认.

#include "Caculate.h"
#include "FormulaVarDlg.h"
#include "FormulaVarEditDlg.h"
#include "FormulaVarList.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QRadioButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTreeWidget>

namespace {

// Types `text` key by key, Chinese characters included (as an input method hands them over).
void TypeVarText(QWidget* widget, const QString& text)
{
    // Each character gets a press and a release sent straight to the widget, so the widget need
    // not have the focus. Letters use their upper-case code as Qt key and Chinese characters the
    // unknown key; the event's text carries the real character.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, c.unicode() < 128 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown),
                        Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// The two carriage returns in the middle of the sentence are part of the expected text.
const QString kBadName = QStringLiteral("变量名必须是以“#”开始且由“数字、字母”构\r\r成的非空字符串！“#”必须在第一位。");

// Cleared first, so that the list holds #x and #y alone whatever a new list starts with. The order
// matters to the table test, which picks #x by index 0.
CFormulaVarList SampleList()
{
    CFormulaVarList list;
    list.Clear();
    list.SetVariable(QStringLiteral("#x"), QStringLiteral("1"), KX_TYPE_NUMBER, QStringLiteral("甲"));
    list.SetVariable(QStringLiteral("#y"), QStringLiteral("2"), KX_TYPE_ANY, QStringLiteral("乙"));
    return list;
}

void TypeName(CFormulaVarEditDlg& dlg, const QString& text)
{
    CKxEdit* edit = dlg.m_pNameEdit;
    edit->setFocus();
    edit->selectAll();
    // Deleting first leaves the field empty when there is nothing to type, which one of the name
    // cases relies on.
    QTest::keyClick(edit, Qt::Key_Delete);
    TypeVarText(edit, text);
}

TEST(FormulaVarEditDlg, NamesMustStartWithOneHashAndBeFreeInTheOwnersList)
{
    const CFormulaVarList list = SampleList();
    // An empty old name means a new variable. A changed one may keep its own name, so #x over #x
    // passes while #y, held by the other variable, does not. The word bad selects the long message
    // kBadName.
    struct Case
    {
        const char* oldName;
        const char* typed;
        const char* message; // empty: accepted
    } cases[] = {
        {"", "#", "bad"},
        {"", "", "bad"},
        {"", "a#b", "bad"},
        {"", "#a#b", "bad"},
        {"", "#x", "变量名“#x”已被使用！"},
        {"", "#z9", ""},
        {"#x", "#x", ""},
        {"#x", "#y", "变量名“#y”已被使用！"},
        {"#x", "#X", ""},
    };
    for (const Case& c : cases) {
        CScriptedPrompt prompt;
        // The list goes in by pointer and has to outlive the dialog, which looks up taken names in
        // it.
        CFormulaVarEditDlg dlg(QStringLiteral("修改变量"), QString::fromLatin1(c.oldName), &list);
        dlg.show();
        TypeName(dlg, QString::fromLatin1(c.typed));
        EXPECT_EQ(dlg.m_strName, QString::fromLatin1(c.typed)) << "typing keeps the member current";
        const QString message = QString::fromUtf8(c.message);
        if (!message.isEmpty())
            prompt.ExpectMessage(message == QLatin1String("bad") ? kBadName : message, IDOK, MB_ICONERROR);
        KxTest::ClickControl(&dlg, 1062);
        prompt.Verify();
        EXPECT_EQ(dlg.isVisible(), !message.isEmpty()) << c.oldName << " " << c.typed;
        if (!message.isEmpty()) {
            // A refusal puts the focus back into the name, ready for the next attempt.
            EXPECT_EQ(dlg.focusWidget(), dlg.m_pNameEdit);
        }
        dlg.reject();
    }
}

TEST(FormulaVarEditDlg, OnlyDigitsLettersAndHashCanBeTyped)
{
    const CFormulaVarList list = SampleList();
    CFormulaVarEditDlg dlg(QStringLiteral("新增变量"), QString(), &list);
    dlg.show();
    // The hyphen, the blank and the underscore are dropped as they are typed, so the checks on 确认
    // are left with the place and number of # signs and with taken names.
    TypeName(dlg, QStringLiteral("#a-b c_1"));
    EXPECT_EQ(dlg.m_pNameEdit->text(), QStringLiteral("#abc1"));
    dlg.reject();
}

TEST(FormulaVarEditDlg, TheVariableTableAddsAndChangesThroughIt)
{
    CScriptedPrompt prompt;
    CFormulaVarDlg table(SampleList());
    table.show();
    auto* tree = table.Item<QTreeWidget>(1000);
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    // The add button depends on an editor having been installed at start-up; without one the rest
    // of the test would have nothing to open.
    ASSERT_TRUE(table.GetDlgItem(1001)->isEnabled()) << "the form windows installed the editor";

    // 新增: the editor opens with "#" and 自动; the user types a taken name first.
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* edit = qobject_cast<CFormulaVarEditDlg*>(w);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->windowTitle(), QStringLiteral("新增变量"));
        EXPECT_EQ(edit->m_pNameEdit->text(), QStringLiteral("#"));
        EXPECT_TRUE(edit->Item<QRadioButton>(1053)->isChecked());
        TypeName(*edit, QStringLiteral("#y"));
        prompt.ExpectMessage(QStringLiteral("变量名“#y”已被使用！"), IDOK, MB_ICONERROR);
        KxTest::ClickControl(edit, 1062);
        // The refused name leaves the editor open, so the same handler goes on with a free one.
        TypeName(*edit, QStringLiteral("#rate"));
        auto* value = edit->Item<QPlainTextEdit>(1046);
        value->setFocus();
        TypeVarText(value, QStringLiteral("0.17"));
        KxTest::ClickControl(edit, 1060);
        // Clicking the chosen type again leaves it chosen.
        KxTest::ClickControl(edit, 1060);
        // The type buttons exclude one another: choosing the number clears the automatic type that
        // a new variable starts with.
        EXPECT_EQ(edit->m_bNumber, 1);
        EXPECT_EQ(edit->m_bAutomatic, 0);
        TypeVarText(edit->GetDlgItem(1047), QStringLiteral("税率"));
        KxTest::SaveScreenshot(edit, QStringLiteral("FormulaVarEditDlg"));
        KxTest::ClickControl(edit, 1062);
    });
    KxTest::ClickControl(&table, 1001);
    prompt.Verify();
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    CFormulaVar added;
    ASSERT_TRUE(table.m_varList.Find(QStringLiteral("#rate"), &added));
    EXPECT_EQ(added.m_strExp, QStringLiteral("0.17"));
    EXPECT_EQ(added.m_nType, KX_TYPE_NUMBER);
    EXPECT_EQ(added.m_strNote, QStringLiteral("税率"));

    // 修改 of #x keeps its own name; 取消 changes nothing.
    table.SelectIndex(0);
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* edit = qobject_cast<CFormulaVarEditDlg*>(w);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->windowTitle(), QStringLiteral("修改变量"));
        // #x was listed as a number, so 1060 is the button chosen on opening; 1059 switches it to
        // text.
        EXPECT_TRUE(edit->Item<QRadioButton>(1060)->isChecked());
        KxTest::ClickControl(edit, 1059);
        KxTest::ClickControl(edit, 1062);
    });
    KxTest::ClickControl(&table, 1002);
    EXPECT_EQ(table.m_varList.GetAt(0).m_nType, KX_TYPE_TEXT);
    EXPECT_EQ(table.m_varList.GetAt(0).m_strName, QStringLiteral("#x"));
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* edit = qobject_cast<CFormulaVarEditDlg*>(w);
        ASSERT_NE(edit, nullptr);
        // The name typed before Cancel stays in the editor, and the table keeps #x.
        TypeName(*edit, QStringLiteral("#other"));
        KxTest::ClickControl(edit, IDCANCEL);
    });
    KxTest::ClickControl(&table, 1002);
    EXPECT_EQ(table.m_varList.GetAt(0).m_strName, QStringLiteral("#x"));
    table.reject();
}

} // namespace
