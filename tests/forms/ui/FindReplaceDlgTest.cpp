// The find and replace dialog of the grid views with its histories in the data file, driven
// by keys and clicks over a stand-in for the view.

#include "FindHistory.h"
#include "FindReplaceDlg.h"
#include "FormsFixture.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

namespace {

// Types `text` key by key, Chinese characters included (as an input method hands them over).
void TypeFindText(QWidget* widget, const QString& text)
{
    // Goes through the text by UTF-16 units and sends both events synchronously, so the edit has
    // handled each character before the next one.
    for (QChar c : text) {
        // Qt's key codes for ASCII letters are those of the capitals: 't' is sent as key 'T' while
        // the event's text stays "t", and that text is what a line edit inserts. A Chinese
        // character has no key code and travels by its text alone.
        QKeyEvent press(QEvent::KeyPress, c.unicode() < 128 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown),
                        Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Records what the dialog hands to the view, one string per call: mode, text, replacement and
// whole-cell flag, as in "find|现金||0". The cell text that a dialog starts from is set through
// m_cell.
class CViewStandIn : public IKxFindView
{
public:
    QString GetCurrentCellText() const override { return m_cell; }
    void SetFindTexts(bool findMode, const QString& text, const QString& replacement, bool wholeCell) override
    {
        // The arg overload with several strings fills all places in one pass, so a text that
        // itself contains "%2" is not expanded again.
        m_calls.append(QStringLiteral("%1|%2|%3|%4")
                           .arg(findMode ? QStringLiteral("find") : QStringLiteral("replace"), text, replacement,
                                wholeCell ? QStringLiteral("1") : QStringLiteral("0")));
    }
    QString m_cell;
    QStringList m_calls;
};

class FindReplaceDlgTest : public FormsDbTest
{
protected:
    QStringList History(int purpose)
    {
        bool ok = false;
        const QStringList texts = KxFindHistory::Load(Db(), purpose, &ok);
        // Must be an EXPECT: a fatal assertion cannot be used in a function that returns a value.
        EXPECT_TRUE(ok);
        QStringList trimmed;
        // Blanks around a stored text are cut, so padding from the data file does not affect the
        // comparisons.
        for (const QString& t : texts)
            trimmed.append(t.trimmed());
        return trimmed;
    }
    // Opens the dialog, types `text` over the find box (nothing typed when null) and confirms.
    void Search(CViewStandIn& view, int mode, const char* text, const char* replacement = nullptr)
    {
        CFindReplaceDlg dlg(&view, mode);
        dlg.show();
        // Null leaves the text the dialog proposed, while an empty string clears the box, because
        // the Delete key is sent before any typing.
        if (text) {
            QLineEdit* edit = dlg.m_pFindCombo->lineEdit();
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            TypeFindText(edit, QString::fromUtf8(text));
        }
        if (replacement) {
            QLineEdit* edit = dlg.m_pReplaceCombo->lineEdit();
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            TypeFindText(edit, QString::fromUtf8(replacement));
        }
        KxTest::ClickControl(&dlg, IDOK);
        // Confirming only hides the dialog, which lives until the end of this function, so it can
        // still be asked.
        EXPECT_FALSE(dlg.isVisible());
    }
    // Lives as long as the test, around every dialog; no test here scripts a message on it.
    CScriptedPrompt m_prompt;
};

TEST_P(FindReplaceDlgTest, AHistoryKeepsTheLast51TextsNewestFirstAndATextUsedAgainKeepsItsPlace)
{
    for (int i = 1; i <= 60; ++i)
        ASSERT_TRUE(KxFindHistory::Enter(Db(), KxFindHistory::kFound, QStringLiteral("text%1").arg(i)));
    QStringList expected;
    // From 60 down to 10 makes 51 texts; text1 to text9 have been pushed out.
    for (int i = 60; i >= 10; --i)
        expected.append(QStringLiteral("text%1").arg(i));
    EXPECT_EQ(History(KxFindHistory::kFound), expected);

    // The same text again, or in other letter case, is not entered again.
    CViewStandIn view;
    // text30 stands in the middle of the list, so moving it to the front would show up in the
    // comparison.
    Search(view, 1, "text30");
    Search(view, 1, "TEXT30");
    EXPECT_EQ(History(KxFindHistory::kFound), expected);
    Search(view, 1, "现金");
    EXPECT_EQ(History(KxFindHistory::kFound).first(), QStringLiteral("现金"));
    // The new text went in at the front and one old text fell out, so the size stays at 51.
    EXPECT_EQ(History(KxFindHistory::kFound).size(), 51);
    EXPECT_EQ(view.m_calls.last(), QStringLiteral("find|现金||0"));
    EXPECT_TRUE(History(KxFindHistory::kReplaced).isEmpty()) << "each purpose keeps its own texts";
}

TEST_P(FindReplaceDlgTest, TheCellTextPicksTheFirstListedTextBeginningWithItAndReplaceUsesItsOwnHistories)
{
    // Entered in this order, the list reads "10", "1001 现金", "1002 银行存款", newest first.
    for (const char* t : {"1002 银行存款", "1001 现金", "10"})
        ASSERT_TRUE(KxFindHistory::Enter(Db(), KxFindHistory::kReplaced, QString::fromUtf8(t)));
    ASSERT_TRUE(KxFindHistory::Enter(Db(), KxFindHistory::kReplacements, QStringLiteral("20")));
    CViewStandIn view;
    view.m_cell = QStringLiteral("100");
    {
        CFindReplaceDlg dlg(&view, 0);
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("替换"));
        EXPECT_TRUE(dlg.m_pReplaceCombo->isVisible());
        EXPECT_EQ(dlg.m_pFindCombo->count(), 3);
        // The cell holds "100". The newest text "10" does not begin with it, so the next one,
        // "1001 现金", is chosen.
        EXPECT_EQ(dlg.m_pFindCombo->currentText(), QString::fromUtf8("1001 现金"));
        EXPECT_EQ(dlg.m_pReplaceCombo->currentText(), QStringLiteral("100")) << "no replacement begins with it";
        KxTest::SaveScreenshot(&dlg, QStringLiteral("ReplaceDlg"));
        dlg.reject();
    }
    EXPECT_TRUE(view.m_calls.isEmpty()) << "cancel tells the view nothing";

    Search(view, 0, "10", "20");
    // "10" reaches the view as typed, although longer listed texts begin with it; both texts were
    // already known, so neither history grows.
    EXPECT_EQ(view.m_calls.last(), QStringLiteral("replace|10|20|0"));
    EXPECT_EQ(History(KxFindHistory::kReplaced).size(), 3);
    EXPECT_EQ(History(KxFindHistory::kReplacements), QStringList{QStringLiteral("20")});
    Search(view, 0, "1002", "3002");
    // Only a whole text counts as already entered: "1002" is new even though "1002 银行存款" is
    // listed.
    EXPECT_EQ(History(KxFindHistory::kReplaced).first(), QStringLiteral("1002"));
    EXPECT_EQ(History(KxFindHistory::kReplacements), (QStringList{QStringLiteral("3002"), QStringLiteral("20")}));

    CFindReplaceDlg find(&view, 1);
    find.show();
    EXPECT_EQ(find.windowTitle(), QStringLiteral("查找"));
    EXPECT_FALSE(find.m_pReplaceCombo->isVisible());
    // The texts above were entered for replacing, so the find box has none to match and shows the
    // cell text itself.
    EXPECT_EQ(find.m_pFindCombo->currentText(), QStringLiteral("100"));
    KxTest::SaveScreenshot(&find, QStringLiteral("FindDlg"));
    find.reject();
}

TEST_P(FindReplaceDlgTest, TheWholeCellOptionIsKeptForTheNextDialogAndAnEmptyTextKeepsTheDialogOpen)
{
    CViewStandIn view;
    {
        CFindReplaceDlg dlg(&view, 1);
        dlg.show();
        EXPECT_FALSE(dlg.Item<QCheckBox>(1004)->isChecked());
        // The refused OK must leave the dialog usable, since the same dialog is then filled in and
        // confirmed.
        dlg.m_pFindCombo->lineEdit()->clear();
        KxTest::ClickControl(&dlg, IDOK);
        EXPECT_TRUE(dlg.isVisible()) << "nothing to find";
        EXPECT_TRUE(view.m_calls.isEmpty());
        TypeFindText(dlg.m_pFindCombo->lineEdit(), QStringLiteral("1001"));
        KxTest::ClickControl(&dlg, 1004);
        KxTest::ClickControl(&dlg, IDOK);
        EXPECT_FALSE(dlg.isVisible());
    }
    EXPECT_EQ(view.m_calls, QStringList{QStringLiteral("find|1001||1")});
    // The option was ticked in find mode and is read back in replace mode, so both modes share it.
    CFindReplaceDlg replace(&view, 0);
    replace.show();
    EXPECT_TRUE(replace.Item<QCheckBox>(1004)->isChecked()) << "kept in the data file";
    replace.reject();
    EXPECT_EQ(Rows(QStringLiteral("SysCsTab"), QStringLiteral("Where Cs=1003")), 1);
}

KX_INSTANTIATE_BACKENDS(FindReplaceDlgTest);

} // namespace
