// Form child frames: tool-bar buttons by the document, the title, and keys that reach a
// pane's edit in a split frame.

#include "CatalogueFixture.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSplitter>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// Gives the command numbers of the tool bar in order. A hidden action would still be in actions(),
// so the tests using this require that a dropped button is really removed.
QList<int> ButtonIds(CFormChildFrm* frame)
{
    QList<int> ids;
    for (QAction* a : frame->GetToolBar()->actions()) {
        if (!a->isSeparator())
            ids << a->data().toInt();
    }
    return ids;
}

class FormFrameTest : public CatalogueDbTest
{
protected:
    // Opens the item at the path and returns its document, or null if the module refuses. The
    // document is looked up through the entry's key, and the last one in the template's list is
    // taken as the one just opened.
    CVrkDoc* Open(const QStringList& path)
    {
        FillTree();
        if (!m_module->OpenTreeItem(Item(path)))
            return nullptr;
        CFormEntry e;
        m_module->FindEntryForItem(e, Item(path));
        return CFormDataType::FindDocTemplate(e.nKey)->GetDocuments().last();
    }
};

TEST_P(FormFrameTest, AReadOnlyDocumentLosesItsEditingButtonsInItsOwnFrameOnly)
{
    CVrkDoc* editable = Open({"账簿", "明细账"});
    ASSERT_TRUE(editable);
    // The options are shared, so from here on the first document answers read-only too; its frame
    // must still keep the buttons it was built with.
    DocOptions().readOnly = true;
    CVrkDoc* readOnly = Open({"账簿", "多栏账"});
    ASSERT_TRUE(readOnly);
    auto* a = dynamic_cast<CFormChildFrm*>(editable->m_pFrame);
    auto* b = dynamic_cast<CFormChildFrm*>(readOnly->m_pFrame);
    ASSERT_TRUE(a && b);
    const QList<int> editing = {57603, 57635, 57637, 57643, 57644};
    for (int id : editing) {
        EXPECT_TRUE(ButtonIds(a).contains(id)) << id;
        EXPECT_FALSE(ButtonIds(b).contains(id)) << id;
    }
    // Buttons every form document drops, and captions it gives.
    for (int id : {43007, 43012, 43040, 57669})
        EXPECT_FALSE(ButtonIds(a).contains(id)) << id;
    for (QAction* action : a->GetToolBar()->actions()) {
        if (action->data().toInt() == 57600) {
            EXPECT_EQ(action->text(), QStringLiteral("新增"));
        }
    }
    KxTest::SaveScreenshot(a, QStringLiteral("form_frame_editable"));
    KxTest::SaveScreenshot(b, QStringLiteral("form_frame_read_only"));

    // Save does nothing in a read-only document.
    HookLog().clear();
    // The command counts as handled although it is disabled for this document.
    EXPECT_TRUE(readOnly->RouteCommand(57603));
    EXPECT_FALSE(readOnly->IsCommandEnabled(57603));
    a->close();
    // 多栏账 is filed under template 104 like 明细账, so closing the first frame leaves exactly the
    // second document in the list.
    EXPECT_EQ(CFormDataType::FindDocTemplate(104)->GetDocuments(), QList<CVrkDoc*>({readOnly}));
}

TEST_P(FormFrameTest, LongNamesAreCutToTwentyEightBytes)
{
    // The title is built from the entry's name alone, without a frame or template. Lengths count a
    // Chinese character as two bytes: 30 bytes stay whole, while 31 are cut to at most 28 with
    // three dots added. In the last case "A" and 13 characters make 27 bytes, and the next
    // character would end at 29, so it is left out.
    CVrkDoc doc;
    const struct
    {
        const char* name;
        const char* title;
    } cases[] = {
        {"一二三四五六七八九十一二三四五", "一二三四五六七八九十一二三四五"},   // 30 bytes: whole
        {"一二三四五六七八九十一二三四五A", "一二三四五六七八九十一二三四...",}, // 31 bytes
        {"A一二三四五六七八九十一二三四五", "A一二三四五六七八九十一二三...",},  // no half character
    };
    for (const auto& c : cases) {
        doc.m_entry.sName = QString::fromUtf8(c.name);
        doc.SetTitle(QString());
        EXPECT_EQ(doc.GetTitle(), QString::fromUtf8(c.title));
    }
}

TEST_P(FormFrameTest, EditingKeysReachThePaneOfASplitFrame)
{
    CVrkDoc* doc = Open({"凭证"});
    ASSERT_TRUE(doc);
    auto* frame = dynamic_cast<CFormChildFrm1*>(doc->m_pFrame);
    ASSERT_TRUE(frame);
    // A splitter takes a new child widget in as a pane, so the edit sits where a view would.
    auto* edit = new QLineEdit(frame->GetSplitter());
    frame->activateWindow();
    edit->setFocus();
    QApplication::setActiveWindow(frame);
    // Shortcuts are matched only in the active window, so the keys must wait for it.
    EXPECT_TRUE(QTest::qWaitForWindowActive(frame));

    QTest::keyClicks(edit, QStringLiteral("abc"));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("abc"));
    // Also drops the selection; otherwise the paste would replace "abc" with itself and the text
    // would not change.
    edit->setCursorPosition(3);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("abcabc"));
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    // Undo takes back the paste only, not the typing before it.
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
    edit->setCursorPosition(0);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), QStringLiteral("bc"));
    QTest::keyClick(edit, Qt::Key_F, Qt::ControlModifier);
    // None of these became a command of the frame; F5 still does.
    EXPECT_FALSE(HookLog().filter(QStringLiteral("command")).size());
    // Shows that the log does record commands of this frame, so the empty result above means
    // something.
    QTest::keyClick(edit, Qt::Key_F5);
    EXPECT_TRUE(HookLog().contains(QStringLiteral("command 43028")));
    KxTest::SaveScreenshot(frame, QStringLiteral("form_frame_split_pane"));

    // In the plain frame the same key is the frame's command.
    CVrkDoc* plain = Open({"账簿", "明细账"});
    ASSERT_TRUE(plain);
    auto* plainFrame = dynamic_cast<CFormChildFrm*>(plain->m_pFrame);
    auto* other = new QLineEdit(plainFrame);
    plainFrame->setCentralWidget(other);
    QApplication::setActiveWindow(plainFrame);
    other->setFocus();
    // Removes the notes of the split frame and of opening this form, so a match can only come from
    // the next key.
    HookLog().clear();
    QTest::keyClick(other, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(HookLog().contains(QStringLiteral("command 57636")));
}

KX_INSTANTIATE_FILE_BACKEND(FormFrameTest);

} // namespace
