/*
 * Fills the function tree from the enabled modules and turns a selected item back into its module.
 * Items carry no module number: Rebuild adds the top items in the order of EnabledModules, and the
 * lookups count positions in that same order. A change to the enabled modules therefore needs a
 * Rebuild before the lookups are used. CKxDTBox creates the tree and registers it as the
 * application's function box.
 */
#include "FunctionBoxBar.h"

#include "KxApp.h"
#include "KxContext.h"
#include "RecentItems.h"
#include "KxLayout.h"
#include "OperatingEnvironment.h"
#include "RegistryKey.h"

#include <QFont>

CFunctionBoxTree::CFunctionBoxTree(QWidget* parent) : CKxTreeCtrl(parent)
{
    setHeaderHidden(true);
    KxSetControlId(this, 1302);
    QFont f = font();
    f.setPixelSize(18);
    setFont(f);
    // Qt emits itemChanged for changes made by code too, which is why Rebuild raises
    // m_nSettingChecks while it sets marks.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { OnItemChanged(item); });
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { OnItemExpandedOrCollapsed(item); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { OnItemExpandedOrCollapsed(item); });
}

CFunctionBoxTree::~CFunctionBoxTree()
{
    // The registration is withdrawn only if it still points here, so a box registered later is
    // kept.
    if (KxFunctionBox() == this)
        SetKxFunctionBox(nullptr);
}

void CFunctionBoxTree::GetIconIds(QList<int>& ids) const
{
    ids = {500, 501, 128};
    for (CKxDataType* m : KxContext().GetModules())
        m->CollectItemIcons(ids);
}

QList<CKxDataType*> CFunctionBoxTree::EnabledModules() const
{
    QList<CKxDataType*> modules;
    for (CKxDataType* m : KxContext().GetModules())
        if (m->m_bEnabled)
            modules.append(m);
    return modules;
}

void CFunctionBoxTree::Rebuild()
{
    // Raised before the first change and lowered on both ways out; a missed decrement would leave
    // the guard on for good.
    ++m_nSettingChecks;
    DeleteAllItems();
    if (m_bRightsMode && m_strOperatorCode.isEmpty()) {
        // Nobody chosen whose rights could be shown.
        --m_nSettingChecks;
        return;
    }
    QTreeWidgetItem* root
        = InsertItem(m_bRightsMode ? QString::fromUtf8("菜单权限") : QString::fromUtf8("软件功能"), GetImageIndex(128));
    SetItemCheck(root, 1);
    for (CKxDataType* m : EnabledModules()) {
        QString name;
        // A name kept for this user replaces the module's own; an empty one is ignored.
        if (CRegistryKey::GetString(HKEY_CURRENT_USER, GetAppRegistryKey(), QStringLiteral("ZuzedadType_%1").arg(m->m_nType),
                                    name)
            && !name.isEmpty())
            m->m_strName = name;
        QTreeWidgetItem* item = InsertItem(m->m_strName, GetImageIndex(m->m_nResourceId), root);
        SetItemCheck(item, 1);
        m->FillFunctionTree(this, item);
    }
    root->setExpanded(true);
    RememberChecks(root);
    --m_nSettingChecks;
}

int CFunctionBoxTree::GetItemModule(QTreeWidgetItem* item) const
{
    if (!item)
        item = currentItem();
    if (!item || !item->parent())
        return -1;
    // Climbs to the child of the root. From an item two levels below the third top item it ends
    // there with index 2, and modules[2] gives the type.
    while (item->parent()->parent())
        item = item->parent();
    const int index = item->parent()->indexOfChild(item);
    const QList<CKxDataType*> modules = EnabledModules();
    return index >= 0 && index < modules.size() ? modules[index]->m_nType : -1;
}

QTreeWidgetItem* CFunctionBoxTree::FindModuleItem(int type) const
{
    QTreeWidgetItem* root = topLevelItem(0);
    if (!root)
        return nullptr;
    const QList<CKxDataType*> modules = EnabledModules();
    for (int i = 0; i < modules.size() && i < root->childCount(); ++i)
        if (modules[i]->m_nType == type)
            return root->child(i);
    return nullptr;
}

QTreeWidgetItem* CFunctionBoxTree::ClearModuleItem(int type, CKxTreeCtrl** tree)
{
    QTreeWidgetItem* item = FindModuleItem(type);
    if (!item)
        return nullptr;
    // takeChildren detaches the children without freeing them, so they are deleted here; the
    // module's top item stays.
    qDeleteAll(item->takeChildren());
    if (tree)
        *tree = this;
    return item;
}

bool CFunctionBoxTree::SaveSelection() const
{
    const QStringList path = GetSelectedPath();
    // With nothing selected the path stored earlier is left in place, and this counts as success.
    if (path.isEmpty())
        return true;
    return CRegistryKey::SetString(HKEY_CURRENT_USER, GetAppRegistryKey(), QStringLiteral("DTTreeItem"),
                                   path.join(QLatin1Char('\n')));
}

CKxDTBox::CKxDTBox(QWidget* parent) : QDockWidget(QString::fromUtf8("软件功能框"), parent)
{
    KxSetControlId(this, 43175);
    setObjectName(QStringLiteral("43175"));
    m_tree = new CFunctionBoxTree(this);
    m_tree->Prepare();
    setWidget(m_tree);
    SetKxFunctionBox(m_tree);
}

void CFunctionBoxTree::Open()
{
    QTreeWidgetItem* item = currentItem();
    CKxDataType* module = FindModuleDataType(GetItemModule(item), true);
    // In rights mode the tree serves to edit rights, so its items do not open.
    if (!item || !module || m_bRightsMode)
        return;
    // Opening may rebuild the tree (a dialog that changes what it offers): the item goes then.
    const QStringList path = GetItemPath(item);
    if (module->OpenTreeItem(item) && !RecordItemUse(path))
        qWarning("The use of a function could not be counted");
}

void CFunctionBoxTree::OpenRecentItem(int index)
{
    const QStringList items = LoadRecentItems(KxApp().m_nRecentMenuCount);
    if (index < 0 || index >= items.size())
        return;
    // Open works on the current item, so the path must be selected first; a path that cannot be
    // selected opens nothing.
    if (SelectPath(items[index].split(QLatin1Char('\n'))))
        Open();
}
