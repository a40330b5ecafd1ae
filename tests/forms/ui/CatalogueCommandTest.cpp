// Catalogue commands: adding copies, copying and pasting forms (also from another data file),
// deleting copies, command states and menu rights.

#include "CatalogueFixture.h"
#include "KxClipboard.h"
#include "KxClipboardSource.h"
#include "KxOperaters.h"
#include "ScriptedPrompt.h"

#include <QMenu>

#include <gtest/gtest.h>

namespace {

class CatalogueCommandTest : public CatalogueDbTest
{
protected:
    void CopyItem(QTreeWidgetItem* item, CKxDatabase* origin)
    {
        QStringList lines;
        ASSERT_EQ(m_module->GetClipboardLines(lines, item), 1);
        ASSERT_TRUE(CopyLinesToClipboard(&m_box.tree, KxClipboardOriginOf(origin), 519, lines, false));
    }
    QStringList StoredNames(int flag)
    {
        QStringList lists[1];
        Db()->QueryStringColumns(QStringLiteral("Select RTrim(sFna) From KxFormList Where nFlag=? Order By nForm"),
                                 QString(), {flag}, lists, 1);
        return lists[0];
    }
};

TEST_P(CatalogueCommandTest, AddsCopiesPastesThemTwiceAndDeletesThem)
{
    Env().m_menuRights = {QStringLiteral("3/108/0")};
    FillTree();
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QStringLiteral("真的要增加“明细账”的一个复件吗？"), IDNO);
        EXPECT_FALSE(m_module->AddCopy(Item({"账簿", "明细账"})));
        prompt.ExpectMessage(QStringLiteral("真的要增加“明细账”的一个复件吗？"), IDYES);
        EXPECT_TRUE(m_module->AddCopy(Item({"账簿", "明细账"})));
    }
    // A form never stored gives a copy with its list row only.
    EXPECT_EQ(StoredNames(104), QStringList({"复件 明细账"}));
    EXPECT_EQ(Rows(QStringLiteral("KxFormFormula"), QStringLiteral("Where nFlag=104")), 0);
    EXPECT_TRUE(LogNotes().contains(QStringLiteral("增加“明细账”的复件")));
    EXPECT_EQ(m_box.tree.currentItem(), Item({"账簿", "明细账", "复件 明细账"}));
    EXPECT_EQ(FillTree(), QStringList({"账簿", "  明细账", "    明细分类账", "    复件 明细账", "  多栏账", "凭证", "结账"}));

    // A copy of the group heading copies its first child; the name gets no second prefix.
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QStringLiteral("真的要增加“明细分类账”的一个复件吗？"), IDYES);
        EXPECT_TRUE(m_module->AddCopy(Item({"账簿", "明细账"})));
    }
    EXPECT_EQ(StoredNames(104), QStringList({"复件 明细账", "复件 明细分类账"}));

    // Two pastes of one copied form give two copies with consecutive numbers.
    StoreForm(104, 0, QStringLiteral("明细分类账"));
    FillTree();
    CopyItem(Item({"账簿", "明细账", "明细分类账"}), Db());
    EXPECT_TRUE(m_module->PasteForms(nullptr));
    EXPECT_TRUE(m_module->PasteForms(nullptr));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Max(nForm) From KxFormList Where nFlag=104")), 4);
    EXPECT_EQ(StoredNames(104),
              QStringList({"明细分类账", "复件 明细账", "复件 明细分类账", "复件 明细分类账", "复件 明细分类账"}));
    EXPECT_EQ(Rows(QStringLiteral("KxFormFormula"), QStringLiteral("Where nFlag=104 And nForm=4")), 1);

    // Command states of a module form and of a copy.
    EXPECT_FALSE(m_module->OnUpdateTreeCommand(43007, Item({"账簿", "明细账", "明细分类账"})));
    EXPECT_TRUE(m_module->OnUpdateTreeCommand(43007, Item({"账簿", "明细账", "复件 明细分类账"})));
    EXPECT_TRUE(m_module->OnUpdateTreeCommand(43407, Item({"账簿", "明细账"})));
    EXPECT_FALSE(m_module->OnUpdateTreeCommand(43407, Item({"凭证"})));
    EXPECT_FALSE(m_module->OnUpdateTreeCommand(57635, Item({"凭证"})));
    EXPECT_TRUE(m_module->OnUpdateTreeCommand(43006, ModuleItem()));
    EXPECT_FALSE(m_module->OnUpdateTreeCommand(43005, ModuleItem()));

    // Deleting a copy; the module's form cannot be deleted.
    EXPECT_FALSE(m_module->DeleteStoredForm(Item({"账簿", "明细账", "明细分类账"})));
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QStringLiteral("真的要删“复件 明细分类账”吗？"), IDYES);
        EXPECT_TRUE(m_module->DeleteStoredForm(Item({"账簿", "明细账", "复件 明细分类账"})));
    }
    EXPECT_EQ(Rows(QStringLiteral("KxFormList"), QStringLiteral("Where nFlag=104 And nForm=4")), 0);
    EXPECT_EQ(Rows(QStringLiteral("KxFormList"), QStringLiteral("Where nFlag=104")), 4);
    EXPECT_TRUE(LogNotes().contains(QStringLiteral("删除文档模板：复件 明细分类账")));
}

// Another data file is opened by its path: the file back end only.
class CataloguePasteFileTest : public CatalogueCommandTest
{
};

TEST_P(CataloguePasteFileTest, PastesFromAnotherDataFileUnderTheSameName)
{
    const KxBackendParams other = MakeExtraDatabase();
    CKxDatabase* source = OpenDatabase(other);
    ASSERT_TRUE(source);
    ASSERT_TRUE(CSystemTables::CreateTables(source));
    CFormDefinition d(source, 104, 7);
    d.sName = QStringLiteral("外来明细账");
    d.nTopNum = 1;
    d.AddColumn(101, 1010, 0, 0, QStringLiteral("摘要/STRING"));
    ASSERT_TRUE(d.SaveToDatabase(source, 104, 7, true));
    FillTree();
    ASSERT_TRUE(CopyLinesToClipboard(&m_box.tree, KxClipboardOriginOf(source), 519, {QStringLiteral("104 7")}, false));
    EXPECT_TRUE(m_module->PasteForms(nullptr));
    EXPECT_EQ(StoredNames(104), QStringList({"外来明细账"}));
    EXPECT_TRUE(LogNotes().contains(QStringLiteral("复制“外来明细账”")));

    // Lines that are not one pair of numbers paste nothing.
    ASSERT_TRUE(CopyLinesToClipboard(&m_box.tree, KxClipboardOriginOf(source), 519, {QStringLiteral("104 x")}, false));
    EXPECT_FALSE(m_module->PasteForms(nullptr));
}

// Pasting a group pastes every form of its template, each in its own transaction: the forms
// before a failure stay, the failed one leaves nothing, and the failure is told.
TEST_P(CatalogueCommandTest, APasteThatFailsHalfWayKeepsTheFormsBeforeIt)
{
    StoreForm(104, 1, QStringLiteral("甲"));
    StoreForm(104, 2, QStringLiteral("坏"));
    StoreForm(104, 3, QStringLiteral("丙"));
    FillTree();
    CopyItem(Item({"账簿", "明细账"}), Db());
    ASSERT_TRUE(AddFailingTrigger(QStringLiteral("KxFormList"), QStringLiteral("sFna"), QStringLiteral("复件 坏")));
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QStringLiteral("执行下列SQL语句时出错"));
        prompt.ExpectMessage(QStringLiteral("复制“复件 坏”失败！"), IDOK, MB_ICONERROR);
        EXPECT_FALSE(m_module->PasteForms(nullptr));
    }
    EXPECT_EQ(StoredNames(104), QStringList({"甲", "坏", "丙", "复件 甲"}));
    EXPECT_EQ(Rows(QStringLiteral("KxFormFormula"), QStringLiteral("Where nFlag=104 And nForm=5")), 0);
    EXPECT_EQ(m_box.tree.currentItem()->text(0), QStringLiteral("复件 甲"));
}

TEST_P(CatalogueCommandTest, ContextMenuAndMenuRights)
{
    FillTree();
    QMenu menu;
    menu.addAction(QStringLiteral("刷新"))->setData(43028);
    m_module->AddTreeMenuItems(&menu, Item({"凭证"}));
    ASSERT_GE(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions().first()->data().toInt(), 43407);

    KxMenuRightsEditState().active = true;
    KxMenuRightsEditState().operatorCode = QStringLiteral("102");
    FillTree();
    QTreeWidgetItem* child = Item({"账簿", "多栏账"});
    m_box.tree.SetItemCheck(Item({"账簿"}), 0);
    m_box.tree.SetItemCheck(ModuleItem(), 1);
    EXPECT_TRUE(m_module->PropagateMenuRight(&m_box.tree, Item({"账簿"}), 0));
    EXPECT_EQ(Rows(QStringLiteral("NOMENU"), QStringLiteral("Where OPNO='102'")), 3);
    EXPECT_TRUE(KxMenuRightsEditState().menuRights.contains(QStringLiteral("3/105/0")));
    EXPECT_TRUE(m_module->PropagateMenuRight(&m_box.tree, child, 1));
    EXPECT_EQ(Rows(QStringLiteral("NOMENU"), QStringLiteral("Where OPNO='102' And nFlag=105")), 0);

    // Only the administrator writes menu rights.
    KxContext().SetOperator(QStringLiteral("102"), QStringLiteral("会计"));
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QStringLiteral("只有代码为“101”的操作员，即管理员才能使用此功能！"), IDOK, MB_ICONERROR);
    EXPECT_FALSE(m_module->PropagateMenuRight(&m_box.tree, child, 0));
    KxContext().SetOperator(QStringLiteral("101"), QStringLiteral("管理员"));
}

KX_INSTANTIATE_BACKENDS(CatalogueCommandTest);
KX_INSTANTIATE_FILE_BACKEND(CataloguePasteFileTest);

} // namespace
