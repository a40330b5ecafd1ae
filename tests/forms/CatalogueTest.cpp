// The form catalogue: entries, rights, stored copies and groups, and the function tree.

#include "CatalogueFixture.h"
#include "ScriptedPrompt.h"

#include <gtest/gtest.h>

namespace {

// Checks which catalogue entries are shown and what happens when they are opened. Hiding by menu
// rights is tested on bare entries without a database; the other tests build the tree from the
// module's entries and the forms stored in the database. FillTree applies the rights in force at
// that moment, so a test changes rights first and fills the tree again before looking. Opening is
// judged by a log in which the document hooks note themselves in order.
TEST(FormEntryRights, MenuRightsHideEntriesButNotTheAdministratorsRightsItem)
{
    COperatingEnvironment env;
    // The environment is a local object, so the previous one has to be put back before it goes out
    // of scope. The checks in between are EXPECTs, which do not leave the test early.
    COperatingEnvironment* previous = SetAppEnvironment(&env);
    // Each text is module/template/form, and an entry is hidden only if all three match: 3/104/2
    // hides form 2 and leaves form 0 visible.
    env.m_menuRights = {QStringLiteral("0/10005/0"), QStringLiteral("3/104/2")};
    struct Case
    {
        const char* op;
        int module, templateNumber, form;
        bool hidden;
    } cases[] = {
        {"101", 0, 10005, 0, false}, {"102", 0, 10005, 0, true}, {"101", 3, 104, 2, true},
        {"101", 3, 104, 0, false},   {"101", 1, 10005, 0, false},
    };
    // Operator 101 keeps 0/10005/0 although it is listed, while 102 loses it. The exception covers
    // that item only: 101 still loses 3/104/2.
    for (const Case& c : cases) {
        env.SetOperatorCode(QString::fromLatin1(c.op));
        CFormEntry e;
        e.nModule = c.module;
        e.nTemplate = c.templateNumber;
        e.nForm = c.form;
        EXPECT_EQ(e.IsHiddenByMenuRights(), c.hidden) << c.op << " " << c.templateNumber << "/" << c.form;
    }
    SetAppEnvironment(previous);
}

class CatalogueTest : public CatalogueDbTest
{
};

TEST_P(CatalogueTest, BuildsTheTreeWithRightsAndWithoutEmptyGroups)
{
    Env().m_menuRights = {QStringLiteral("3/108/0")};
    // Two blanks stand for one level. The group 空组 is missing because its only form is the one
    // withheld above.
    EXPECT_EQ(FillTree(), QStringList({"账簿", "  明细账", "  多栏账", "凭证", "结账"}));
    // Rights are looked up with the module number in front; 多栏账 needs none.
    CFormEntry e;
    ASSERT_TRUE(m_module->FindEntryForItem(e, Item({"凭证"})));
    EXPECT_EQ(e.sRightCode, QStringLiteral("0305"));
    EXPECT_EQ(e.bHasRight, 1);
    ASSERT_TRUE(m_module->FindEntryForItem(e, Item({"账簿", "多栏账"})));
    // Key and template number are separate: this entry has key 104 and template 105, so one cannot
    // stand in for the other.
    EXPECT_EQ(e.nTemplate, 105);
    EXPECT_EQ(e.nKey, 104);
    EXPECT_EQ(e.bCopyable, 1);
    EXPECT_EQ(m_box.tree.GetItemCheck(Item({"凭证"})), 1);

    // Leaves the operator a single right, the one 凭证 needs; 明细账 stays in the tree but loses its
    // check mark.
    KxTabState().SetRightsText(QStringLiteral("0305"));
    FillTree();
    EXPECT_EQ(m_box.tree.GetItemCheck(Item({"账簿", "明细账"})), 0);
    QList<int> icons;
    m_module->CollectItemIcons(icons);
    EXPECT_EQ(icons, QList<int>({130, 131, 132, 133}));

    // In menu-rights editing the withheld entry stays, its check mark showing the menu right.
    KxMenuRightsEditState().active = true;
    KxMenuRightsEditState().menuRights = {QStringLiteral("3/108/0")};
    // The withheld form is listed again here, so its group is no longer empty and returns with it.
    EXPECT_EQ(FillTree(), QStringList({"账簿", "  明细账", "  多栏账", "凭证", "结账", "空组", "  隐藏表"}));
    EXPECT_EQ(m_box.tree.GetItemCheck(Item({"空组", "隐藏表"})), 0);
    EXPECT_EQ(m_box.tree.GetItemCheck(Item({"凭证"})), 1);
}

TEST_P(CatalogueTest, MergesStoredFormsIntoGroups)
{
    Env().m_menuRights = {QStringLiteral("3/108/0")};
    // Placeholders in stored titles are filled in when the tree is built: #dy gives 2026, and
    // #co_name is empty here, leaving 银行明细账.
    StoreForm(104, 0, QStringLiteral("明细账 #dy年"));
    StoreForm(104, 3, QStringLiteral("现金明细账"));
    StoreForm(104, 5, QStringLiteral("#co_name银行明细账"));
    StoreForm(106, 0, QStringLiteral("记账凭证"));
    // Template 106 cannot be copied, so a stored form other than 0 must not show up.
    StoreForm(106, 2, QStringLiteral("不显示的凭证"));
    EXPECT_EQ(FillTree(), QStringList({"账簿", "  明细账", "    明细账 2026年", "    现金明细账", "    银行明细账",
                                       "  多栏账", "凭证", "结账"}));
    const QList<CFormEntry>& entries = m_module->GetEntries();
    // The group heading is entry 1 and its three forms are entries 2 to 4, so five entries are the
    // least the indexing below may count on.
    ASSERT_GE(entries.size(), 5);
    // The heading is a copy of the module's entry, without icon, under a generated key.
    EXPECT_EQ(entries[1].nKey, 20300);
    EXPECT_EQ(entries[1].nTemplate, 20300);
    EXPECT_EQ(entries[1].nIcon, 0);
    EXPECT_EQ(entries[1].nParentKey, 1000);
    // Forms hang from the generated key of their heading, not from the key of the original entry.
    EXPECT_EQ(entries[2].nParentKey, 20300);
    // Form 0 is the module's own form and cannot be deleted; stored copies such as form 3 can.
    EXPECT_EQ(entries[2].bDeletable, 0);
    EXPECT_EQ(entries[3].bDeletable, 1);
    EXPECT_EQ(entries[3].nForm, 3);
    // Form 0 of the uncopyable template only changes the title.
    CFormEntry voucher;
    ASSERT_TRUE(CFormDataType::FindFormEntry(voucher, 106, 0));
    EXPECT_EQ(voucher.sName, QStringLiteral("凭证"));
    EXPECT_EQ(voucher.sTitle, QStringLiteral("记账凭证"));
    EXPECT_EQ(voucher.nIcon, 132);
    EXPECT_FALSE(CFormDataType::FindFormEntry(voucher, 106, 2));
    // The highest number stored, not the count: forms 0, 3 and 5 give 5.
    EXPECT_EQ(CFormDataType::MaxFormNumber(104), 5);

    // The tree and the catalogue find each other.
    QTreeWidgetItem* item = CFormDataType::FindFormEntryItem(104, 5, true);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(0), QStringLiteral("银行明细账"));
    // Form 9 does not exist. With true only an exact match counts; with false the search falls
    // back to form 0 of the template.
    EXPECT_EQ(CFormDataType::FindFormEntryItem(104, 9, true), nullptr);
    EXPECT_EQ(CFormDataType::FindFormEntryItem(104, 9, false)->text(0), QStringLiteral("明细账 2026年"));
    CFormEntry found;
    ASSERT_TRUE(m_module->FindEntryForItem(found, item));
    EXPECT_EQ(found.nForm, 5);
    // The module's own item is no form, so it has no entry.
    EXPECT_FALSE(m_module->FindEntryForItem(found, ModuleItem()));
}

TEST_P(CatalogueTest, OpensDocumentsWithTheirHooksInOrderAndLogsThem)
{
    FillTree();
    QTreeWidgetItem* item = Item({"账簿", "明细账"});
    ASSERT_TRUE(m_module->OpenTreeItem(item));
    // "canopen 1" and "data" mark opening; creating a new document below logs "canopen 0" and
    // "new" in their places, with the other steps unchanged.
    EXPECT_EQ(HookLog(), QStringList({"reset", "init", "canopen 1", "beforeload", "format", "data", "rebuild"}));
    CKxDocTemplate* docTemplate = CFormDataType::FindDocTemplate(104);
    ASSERT_EQ(docTemplate->GetDocuments().size(), 1);
    CVrkDoc* doc = docTemplate->GetDocuments().first();
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("明细账"));
    EXPECT_EQ(doc->m_nModule, 3);
    EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#dy")), QStringLiteral("2026"));
    auto* frame = dynamic_cast<CFormChildFrm*>(doc->m_pFrame);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->findChild<QLabel*>(QStringLiteral("operator"))->text(), QStringLiteral("操作：101,管理员"));
    EXPECT_TRUE(LogNotes().contains(QStringLiteral("打开文档：明细账")));

    HookLog().clear();
    ASSERT_TRUE(m_module->NewTreeItem(item));
    EXPECT_EQ(HookLog(), QStringList({"reset", "init", "canopen 0", "beforeload", "format", "new", "rebuild"}));
    EXPECT_TRUE(LogNotes().contains(QStringLiteral("新建文档：明细账")));
    EXPECT_TRUE(KxOpeningTemplatesText().isEmpty());

    // A plain item runs; a refusing document is deleted.
    HookLog().clear();
    EXPECT_TRUE(m_module->OpenTreeItem(Item({"结账"})));
    // A plain item only runs: no document hook may appear in the log.
    EXPECT_EQ(HookLog(), QStringList({"run 107 107"}));
    DocOptions().canOpen = false;
    EXPECT_FALSE(m_module->OpenTreeItem(Item({"凭证"})));
    // A refusal comes after the document was created, so the template's list must be empty again.
    EXPECT_TRUE(CFormDataType::FindDocTemplate(106)->GetDocuments().isEmpty());

    // Without the right nothing opens; with parameters the template says why.
    KxTabState().SetRightsText(QString());
    // The entries carry the right they had when the tree was filled, so the change counts only
    // after this.
    FillTree();
    EXPECT_FALSE(m_module->OpenTreeItem(Item({"账簿", "明细账"})));
    EXPECT_EQ(CFormDataType::OpenFormDocument(104, 0, {QStringLiteral("x")}), nullptr);
    CFormEntry entry;
    ASSERT_TRUE(CFormDataType::FindFormEntry(entry, 104, 0));
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QStringLiteral("你没有“明细账”的访问权限！"), IDOK, MB_ICONERROR);
        EXPECT_EQ(docTemplate->OpenFormEntryWithParameters(entry, {QStringLiteral("x")}, true), nullptr);
        // Grants the right on this local copy alone, so that the call passes the rights check and
        // fails on the refused parameters, with a different message.
        entry.bHasRight = 1;
        DocOptions().acceptParameters = false;
        prompt.ExpectMessage(QStringLiteral("无法打开指定的“明细账”！"), IDOK, MB_ICONERROR);
        EXPECT_EQ(docTemplate->OpenFormEntryWithParameters(entry, {QStringLiteral("x")}, true), nullptr);
    }
    DocOptions().acceptParameters = true;
    HookLog().clear();
    // canOpen is not set back in this test, and the log below shows "parameters a,b" where
    // "canopen" stood: opening with parameters asks the document through that hook instead. It
    // also succeeds with the rights text still empty.
    CVrkDoc* drill = CFormDataType::OpenTemplateDocument(108, 0, {QStringLiteral("a"), QStringLiteral("b")});
    ASSERT_TRUE(drill);
    EXPECT_EQ(HookLog(), QStringList({"reset", "init", "parameters a,b", "beforeload", "format", "data", "rebuild"}));
    EXPECT_EQ(drill->m_entry.bQueryOnly, 1);
    EXPECT_EQ(drill->m_entry.nIcon, 129);
    EXPECT_EQ(drill->m_nModule, 3);
}

// Covers the CatalogueTest cases only; the entry rights test above is a plain TEST and runs once,
// without a backend.
KX_INSTANTIATE_BACKENDS(CatalogueTest);

} // namespace
