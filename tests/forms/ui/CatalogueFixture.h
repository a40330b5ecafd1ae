/*
 * Gives each test a form module of type 3 with seven entries, hung in a function box with one
 * tree, and a work session on the test database. Documents opened through the module write their
 * hooks to one shared list, and their answers come from one shared set of options; both are reset
 * before each test. The tree is a snapshot: FillTree rebuilds it from the module, and Item then
 * looks items up by their texts, so a test fills again after changing stored forms. TearDown takes
 * back the global pointers to the box and its tree before the fixture destroys them.
 */
#pragma once
// A form module of the tests (type 3) with documents that note their hooks, a function box
// with one tree, and the tree bridge of the form windows.

#include "FormChildFrm.h"
#include "FormChildFrm1.h"
#include "FormDataType.h"
#include "FormDefinition.h"
#include "FormTreeCtrl.h"
#include "FormsFixture.h"
#include "KxDocTemplate.h"
#include "KxLogTask.h"
#include "KxTreeCtrl.h"
#include "VrkDoc.h"

#include <QLabel>
#include <QTreeWidgetItem>

#include <memory>

// The hooks each test document ran, in order.
inline QStringList& HookLog()
{
    // A static inside an inline function is one object for the whole program, so it outlives a
    // test; PrepareForms has to clear it.
    static QStringList log;
    return log;
}

struct TestDocOptions
{
    // The documents read these at the moment of each call and keep no copy, so a change also
    // reaches documents that are already open.
    bool readOnly = false;
    bool canOpen = true;
    bool acceptParameters = true;
};
inline TestDocOptions& DocOptions()
{
    static TestDocOptions options;
    return options;
}

class CTestFormDoc : public CVrkDoc
{
public:
    void ResetDocument() override
    {
        // The note comes before the base call, so whatever hooks the base runs are listed after
        // it.
        HookLog() << QStringLiteral("reset");
        CVrkDoc::ResetDocument();
    }
    void InitDocument() override { HookLog() << QStringLiteral("init"); }
    bool CanOpen(int mode) override
    {
        HookLog() << QStringLiteral("canopen %1").arg(mode);
        return DocOptions().canOpen;
    }
    bool OpenWithParameters(const QStringList& parameters) override
    {
        HookLog() << QStringLiteral("parameters ") + parameters.join(QLatin1Char(','));
        return DocOptions().acceptParameters;
    }
    void BeforeLoad() override { HookLog() << QStringLiteral("beforeload"); }
    void LoadFormat() override { HookLog() << QStringLiteral("format"); }
    void LoadData() override { HookLog() << QStringLiteral("data"); }
    void PrepareNew() override { HookLog() << QStringLiteral("new"); }
    void Rebuild() override
    {
        HookLog() << QStringLiteral("rebuild");
        CVrkDoc::Rebuild();
    }
    bool IsReadOnly() override { return DocOptions().readOnly; }
    bool OnCommand(int command) override
    {
        // Noted before the base decides, so the entry proves that the command reached the
        // document, not that it was carried out.
        HookLog() << QStringLiteral("command %1").arg(command);
        return CVrkDoc::OnCommand(command);
    }
};

class CTestFormModule : public CFormDataType
{
public:
    void RegisterTemplates() override
    {
        m_nType = 3;
        const auto doc = []() -> CVrkDoc* { return new CTestFormDoc; };
        // Entries 104 and 105 share the key 104 and so this template; 106 gets the split frame,
        // and 107 has no template here.
        AddDocTemplate(std::make_unique<CKxDocTemplate>(307, doc, CFormChildFrm::Factory<CFormChildFrm>(), 104, true));
        AddDocTemplate(std::make_unique<CKxDocTemplate>(307, doc, CFormChildFrm::Factory<CFormChildFrm1>(), 106, false));
        AddDocTemplate(std::make_unique<CKxDocTemplate>(307, doc, CFormChildFrm::Factory<CFormChildFrm>(), 108, true));
    }
    void AddEntries() override
    {
        AddFormEntry(1000, -1, 0, false, 0, QStringLiteral("账簿"), QString(), false, QString(), 0, false);
        // The second text becomes an item of its own: the tree shows 明细账 as a heading with 明细分类账
        // below it.
        AddFormEntry(104, -1, 1000, true, 0, QStringLiteral("明细账"), QStringLiteral("明细分类账"), false,
                     QStringLiteral("04"), 130, false);
        AddFormEntry(104, 105, 1000, true, 0, QStringLiteral("多栏账"), QString(), false, QString(), 131, false);
        AddFormEntry(106, -1, 0, true, 0, QStringLiteral("凭证"), QString(), false, QStringLiteral("05"), 132, false);
        AddFormEntry(107, -1, 0, false, 0, QStringLiteral("结账"), QString(), false, QString(), 133, false);
        // The only child of this group is 108; the tree expected by the copy test lists neither of
        // them.
        AddFormEntry(2000, -1, 0, false, 0, QStringLiteral("空组"), QString(), false, QString(), 0, false);
        AddFormEntry(108, -1, 2000, true, 0, QStringLiteral("隐藏表"), QString(), true, QString(), 134, false);
    }
    void RunEntry(int key, int templateNumber) override { HookLog() << QStringLiteral("run %1 %2").arg(key).arg(templateNumber); }
    using CFormDataType::m_entries;
};

// One tree whose top items are the modules' items.
class CTestFunctionBox : public IKxFunctionBox
{
public:
    CTestFunctionBox() { tree.setColumnCount(1); }
    // Finds the module's item by the type kept under Qt::UserRole + 7 and empties it, or appends a
    // new one. A reused item keeps its place and address, but pointers to its former children are
    // dead afterwards.
    QTreeWidgetItem* ClearModuleItem(int type, CKxTreeCtrl** out) override
    {
        *out = &tree;
        for (int i = 0; i < tree.topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = tree.topLevelItem(i);
            if (item->data(0, Qt::UserRole + 7).toInt() == type) {
                // takeChildren hands the detached items over to the caller, so they must be
                // deleted here.
                qDeleteAll(item->takeChildren());
                return item;
            }
        }
        auto* item = new QTreeWidgetItem(&tree, QStringList(QStringLiteral("模块%1").arg(type)));
        item->setData(0, Qt::UserRole + 7, type);
        return item;
    }
    CKxTreeCtrl tree;
};

class CatalogueDbTest : public FormsDbTest
{
protected:
    void PrepareForms() override
    {
        HookLog().clear();
        DocOptions() = TestDocOptions();
        // Holds 03 followed by 04 and by 05, the codes given to the entries 明细账 and 凭证.
        KxTabState().SetRightsText(QStringLiteral("0304 0305"));
        m_bridge = InitFormWindows();
        m_bridge->SetFunctionTree(&m_box.tree);
        m_previousBox = SetKxFunctionBox(&m_box);
        m_module = std::make_unique<CTestFormModule>();
        m_module->Register();
        ASSERT_TRUE(BeginWorkSession(Db()));
    }
    void TearDown() override
    {
        // An EXPECT, so that a failure here still lets the remaining clean-up run; the session
        // ends before the base class tears down.
        EXPECT_TRUE(EndWorkSession());
        KxClearDocTemplates();
        m_module.reset();
        SetKxFunctionBox(m_previousBox);
        // TearDown also runs after a set-up that stopped early, when the bridge may still be null.
        if (m_bridge)
            m_bridge->SetFunctionTree(nullptr);
        SetKxFormTree(nullptr);
        KxMenuRightsEditState() = KxMenuRightsEditing();
        FormsDbTest::TearDown();
    }
    // Stores a form of template `flag` under `form` with a name.
    void StoreForm(int flag, int form, const QString& name)
    {
        CFormDefinition d(Db(), flag, form);
        d.sName = name;
        d.nTopNum = 1;
        d.AddColumn(100, 1010, 0, 0, QStringLiteral("摘要/STRING"));
        // A failed ASSERT leaves only this helper; the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(d.SaveToDatabase(Db(), flag, form, true));
    }
    // Fills the tree and gives the texts of the module's items, indented by level.
    QStringList FillTree()
    {
        m_module->RefreshFunctionTree();
        QStringList lines;
        // The lambda calls itself, which needs a declared type that it can capture by reference.
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int level) {
            for (int i = 0; i < item->childCount(); ++i) {
                lines << QString(level * 2, QLatin1Char(' ')) + item->child(i)->text(0);
                walk(item->child(i), level + 1);
            }
        };
        walk(ModuleItem(), 0);
        return lines;
    }
    QTreeWidgetItem* ModuleItem() { return m_box.tree.topLevelItem(0); }
    // The item of a path of texts below the module's item.
    QTreeWidgetItem* Item(const QStringList& path)
    {
        QTreeWidgetItem* item = ModuleItem();
        for (const QString& text : path) {
            QTreeWidgetItem* next = nullptr;
            // There is no break, so among siblings of the same text the last one wins: with copies
            // 2, 3 and 4 of one name the item of copy 4 is returned. A missing step makes the item
            // null, and it stays null for the rest of the path.
            for (int i = 0; item && i < item->childCount(); ++i) {
                if (item->child(i)->text(0) == text)
                    next = item->child(i);
            }
            item = next;
        }
        return item;
    }
    QStringList LogNotes()
    {
        // The query fills one list per column, hence an array of one. Rows with task 0 are left
        // out.
        QStringList lists[1];
        Db()->QueryStringColumns(QStringLiteral("Select sNote From KxLog Where nTaskID<>0 Order By sT"), QString(),
                                 lists, 1);
        return lists[0];
    }

    CTestFunctionBox m_box;
    CFormTreeCtrl* m_bridge = nullptr;
    IKxFunctionBox* m_previousBox = nullptr;
    std::unique_ptr<CTestFormModule> m_module;
};
