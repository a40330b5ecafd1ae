// The function tree's commands: what each module answers for its items, the rename of a
// module, and the menu-rights mode with its check marks, copy and paste.

#include "FunctionBoxBar.h"

#include "AppVersion.h"
#include "KxCommandEvent.h"
#include "KxDatabase.h"
#include "KxLogTask.h"
#include "KxMenus.h"
#include "KxNumber.h"
#include "KxOperaters.h"
#include "KxRights.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "ModuleNameDlg.h"
#include "OperatingEnvironment.h"
#include "RecentItems.h"
#include "RegistryKey.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QMenu>

namespace {

// Clipboard format answered in rights mode, where a copy holds a product number and an operator
// code instead of function items.
constexpr int kRightsFormat = 551;
// The check mark an item had before the user changed it.
constexpr int kCheckRole = Qt::UserRole + 7;
constexpr int kMenuRightsOperation = 10;

bool IsRoot(const QTreeWidgetItem* item)
{
    return item && !item->parent();
}

// Items right below a root stand for whole modules: they are renamed rather than modified, and
// OnItemExpandedOrCollapsed leaves their image alone.
bool IsTopItem(const QTreeWidgetItem* item)
{
    return item && item->parent() && !item->parent()->parent();
}

} // namespace

// A negative module number means that the item belongs to no module, and callers take null as that
// answer.
CKxDataType* CFunctionBoxTree::GetItemDataType(QTreeWidgetItem* item) const
{
    const int type = GetItemModule(item);
    return type < 0 ? nullptr : FindModuleDataType(type, false);
}

int CFunctionBoxTree::GetClipboardFormat() const
{
    if (m_bRightsMode)
        return kRightsFormat;
    CKxDataType* module = GetItemDataType();
    return module ? module->GetClipboardFormat() : 512;
}

// The order decides: cut is refused first, then outside rights mode the item's module answers for
// the rest. The fixed answers below serve rights mode and items without a module; there copy and
// paste need rights mode with an operator chosen.
bool CFunctionBoxTree::CheckCommand(int id) const
{
    if (id == ID_EDIT_CUT)
        return false;
    if (!m_bRightsMode)
        if (CKxDataType* module = GetItemDataType())
            return module->OnUpdateTreeCommand(id, currentItem());
    if (id >= ID_KX_NEW && id <= ID_KX_DELETE)
        return false;
    if (id == ID_EDIT_COPY || id == ID_EDIT_PASTE)
        return m_bRightsMode && !m_strOperatorCode.isEmpty();
    return true;
}

void CFunctionBoxTree::AddContextMenuItems(QMenu* menu)
{
    CKxDataType* module = m_bRightsMode ? nullptr : GetItemDataType();
    if (!module) {
        // Entries are taken off the top until the kept one comes first. The search for it on each
        // pass stops the loop when the menu lacks it, so such a menu is not emptied.
        const int keep = m_bRightsMode ? ID_EDIT_COPY : ID_EDIT_FIND;
        while (!menu->actions().isEmpty() && KxActionId(menu->actions().first()) != keep
               && KxFindMenuItem(menu, keep))
            menu->removeAction(menu->actions().first());
    }
    KxRemoveMenuItem(menu, ID_EDIT_CUT);
    if (module)
        module->AddTreeMenuItems(menu, currentItem());
}

bool CFunctionBoxTree::OnCommand(int id)
{
    // The module of the selected item may take a command over (FALSE: it did).
    if (!m_bRightsMode)
        if (CKxDataType* module = GetItemDataType(); module && !module->RouteTreeCommand(id, 0, nullptr, nullptr, currentItem()))
            return true;
    return CKxTreeCtrl::OnCommand(id);
}

QStringList CFunctionBoxTree::CollectCopyItems() const
{
    // PasteItems expects exactly these two lines in this order. The rights themselves are not
    // copied; they are read from the source database when pasting.
    if (m_bRightsMode)
        return {QString::number(KX_PRODUCT_NUMBER), m_strOperatorCode};
    QStringList lines = GetSelectedPath();
    if (CKxDataType* module = GetItemDataType())
        module->GetClipboardLines(lines, currentItem());
    return lines;
}

void CFunctionBoxTree::AddRecord()
{
    CKxDataType* module = GetItemDataType();
    if (module && !m_bRightsMode)
        module->NewTreeItem(currentItem());
}

void CFunctionBoxTree::ModifySelected()
{
    QTreeWidgetItem* item = currentItem();
    CKxDataType* module = GetItemDataType(item);
    if (!module || m_bRightsMode)
        return;
    if (IsTopItem(item)) {
        RenameModule(item);
        return;
    }
    const QStringList path = GetItemPath(item); // the item may go with a rebuilt tree
    if (module->ModifyTreeItem(item) && !RecordItemUse(path))
        qWarning("The use of a function could not be counted");
}

void CFunctionBoxTree::DeleteSelected()
{
    CKxDataType* module = GetItemDataType();
    if (module && !m_bRightsMode)
        module->DeleteTreeItem(currentItem());
}

void CFunctionBoxTree::Refresh()
{
    // A module refreshes its own items when it routes the command; otherwise all is filled again.
    CKxTreeCtrl::Refresh();
}

bool CFunctionBoxTree::RenameModule(QTreeWidgetItem* item)
{
    CKxDataType* module = GetItemDataType(item);
    if (!module || !IsTopItem(item))
        return false;
    CModuleNameDlg dlg(module->m_strName, this);
    if (dlg.DoModal() != IDOK || dlg.m_strName == module->m_strName)
        return false;
    module->m_strName = dlg.m_strName;
    // Setting the text raises the item-changed signal; the raised counter makes OnItemChanged
    // ignore it.
    ++m_nSettingChecks;
    item->setText(0, dlg.m_strName);
    --m_nSettingChecks;
    // Kept per user: a name that cannot be written lasts until the program ends.
    if (!CRegistryKey::SetString(HKEY_CURRENT_USER, GetAppRegistryKey(),
                                 QStringLiteral("ZuzedadType_%1").arg(module->m_nType), dlg.m_strName))
        qWarning("The module's name could not be kept");
    return true;
}

void CFunctionBoxTree::GoToParent()
{
    QTreeWidgetItem* item = currentItem();
    if (item && item->parent())
        SelectItem(item->parent());
}

void CFunctionBoxTree::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        GoToParent();
        e->accept();
        return;
    }
    // OnItemChanged takes a change as the user's only while this counter is above zero, so marks
    // set outside input handling are passed over. A counter rather than a flag lets input handlers
    // nest.
    ++m_nUserInput;
    CKxTreeCtrl::keyPressEvent(e);
    --m_nUserInput;
}

void CFunctionBoxTree::mousePressEvent(QMouseEvent* e)
{
    ++m_nUserInput;
    CKxTreeCtrl::mousePressEvent(e);
    --m_nUserInput;
}

void CFunctionBoxTree::mouseReleaseEvent(QMouseEvent* e)
{
    ++m_nUserInput;
    CKxTreeCtrl::mouseReleaseEvent(e);
    --m_nUserInput;
}

void CFunctionBoxTree::OnItemExpandedOrCollapsed(QTreeWidgetItem* item)
{
    if (!item || IsRoot(item) || IsTopItem(item))
        return;
    ++m_nSettingChecks;
    SetItemImage(item, item->isExpanded() ? 1 : 0);
    --m_nSettingChecks;
}

// ----- Menu rights ----------------------------------------------------------------------------

bool CFunctionBoxTree::CanToggleCheck(QTreeWidgetItem* item) const
{
    if (!m_bRightsMode || !item)
        return false;
    if (m_strOperatorCode != QLatin1String("101"))
        return true;
    // The administrator keeps the system management: without it nobody could give rights back.
    if (IsRoot(item))
        return false;
    const int type = GetItemModule(item);
    // For operator 101 an item without a module is refused as well, and of module 0 only the top
    // item: type 0 at the top gives false, type 0 further down or type 3 at the top gives true.
    return type >= 0 && !(type == 0 && IsTopItem(item));
}

// Notes the present mark of the item and everything below it as the state to compare the next
// change with. Writing the note changes the item too, so the counter is held up during the whole
// walk.
void CFunctionBoxTree::RememberChecks(QTreeWidgetItem* item)
{
    if (!item)
        return;
    ++m_nSettingChecks;
    item->setData(0, kCheckRole, GetItemCheck(item));
    for (int i = 0; i < item->childCount(); ++i)
        RememberChecks(item->child(i));
    --m_nSettingChecks;
}

// Works out from the noted mark whether a change was a toggle. With 1 noted and 0 now, the user
// withdrew the right: if that is not allowed the mark goes back to 1, otherwise OnItemCheckChanged
// passes 0 on. With 1 noted and 1 now, nothing was toggled.
void CFunctionBoxTree::OnItemChanged(QTreeWidgetItem* item)
{
    if (m_nSettingChecks > 0 || m_nUserInput == 0 || !item)
        return;
    const QVariant remembered = item->data(0, kCheckRole);
    const int granted = GetItemCheck(item);
    // An item its module added after the fill has no mark noted: a toggle flipped it.
    const int was = remembered.isValid() ? remembered.toInt() : 1 - granted;
    if (was == granted)
        return; // a change of the text or icon
    ++m_nSettingChecks;
    if (!CanToggleCheck(item)) {
        SetItemCheck(item, was);
    } else {
        // The modules set the marks of the items below and above as they write them.
        OnItemCheckChanged(item, granted);
    }
    --m_nSettingChecks;
    // The modules may have changed marks above and below the item, so the tree is noted anew from
    // its first root; an old note would make a later text change look like a toggle.
    RememberChecks(topLevelItem(0));
}

void CFunctionBoxTree::OnItemCheckChanged(QTreeWidgetItem* item, int granted)
{
    QString note = QString::fromUtf8(granted ? "激活" : "禁止") + FormatString("(操作员%s)：", m_strOperatorCode);
    if (IsRoot(item)) {
        // A root toggle is handed to each module in turn with its top item's mark already set, yet
        // leaves one log entry for the whole.
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem* top = item->child(i);
            ++m_nSettingChecks;
            SetItemCheck(top, granted);
            --m_nSettingChecks;
            if (CKxDataType* module = GetItemDataType(top))
                module->OnTreeItemChanged(this, top, granted);
        }
        note += QString::fromUtf8("全部菜单权限");
    } else if (CKxDataType* module = GetItemDataType(item)) {
        module->OnTreeItemChanged(this, item, granted);
        note += item->text(0);
    }
    CKxLogTask(kMenuRightsOperation, note);
}

// Both fields are set before the rebuild so that the fill meets the new mode. Leaving the mode
// clears the operator code.
void CFunctionBoxTree::SetRightsMode(bool on, const QString& operatorCode)
{
    m_bRightsMode = on;
    m_strOperatorCode = on ? operatorCode : QString();
    Rebuild();
}

void CFunctionBoxTree::PasteItems(const QStringList& rows, bool sameFile, bool cut, CKxDatabase* source)
{
    Q_UNUSED(sameFile);
    Q_UNUSED(cut);
    if (!m_bRightsMode || m_strOperatorCode.isEmpty() || rows.size() != 2)
        return;
    if (TextToInt(rows[0]) != KX_PRODUCT_NUMBER) {
        KxMessageBox(QString::fromUtf8("不是同种类型软件，不能粘贴菜单权限！"), MB_OK | MB_ICONSTOP);
        return;
    }
    QString reason;
    if (!RequireRight(kAdministratorOnly, QString(), &reason)) {
        KxMessageBox(reason, MB_OK | MB_ICONSTOP);
        return;
    }
    CKxDatabase* db = GetDatabase();
    if (!source)
        source = db;
    if (!db || !db->IsOpen() || !source || !source->IsOpen())
        return;
    // The source rights are read in full before the delete below: source and target may be the
    // same database and even the same operator, whose rows would otherwise be gone.
    COperatingEnvironment reader;
    QStringList items;
    // Unreadable rights are not "none withheld": nothing is written.
    if (reader.LoadMenuRights(source, rows[1], &items) < 0) {
        KxMessageBox(FormatString("未能读取操作员(%s)的权限！", rows[1]), MB_OK | MB_ICONSTOP);
        return;
    }
    bool written = false;
    {
        // The delete and the writes after it share one transaction, and Commit is reached only
        // when each of them succeeded. An empty list is valid and leaves the operator with nothing
        // withheld.
        CKxTransaction tx(db);
        written = tx.IsActive()
            && db->Execute(QStringLiteral("Delete from NoMenu where opno = ?"), QString(), {m_strOperatorCode});
        for (const QString& text : items) {
            if (!written)
                break;
            // A text such as 2/5/1 becomes the three numbers 2, 5 and 1; a text without exactly
            // three parts fails the whole paste.
            const QStringList parts = text.split(QLatin1Char('/'));
            written = parts.size() == 3
                && SetMenuRight(db, false, m_strOperatorCode, TextToInt(parts[0]), TextToInt(parts[1]),
                                TextToInt(parts[2]));
        }
        written = written && tx.Commit();
    }
    if (!written) {
        KxMessageBox(FormatString("未能写入操作员(%s)的菜单权限！", m_strOperatorCode), MB_OK | MB_ICONSTOP);
        return;
    }
    CKxLogTask(kMenuRightsOperation, FormatString("从%s中操作员的菜单权限%s给%s", source->GetDatabaseName(), rows[1],
                                                  m_strOperatorCode));
    // The application environment holds the rights of the operator at work, so they are loaded
    // again when that operator was the target.
    if (GetAppEnvironment().GetOperatorCode() == m_strOperatorCode
        && GetAppEnvironment().LoadMenuRights(db, m_strOperatorCode) < 0)
        qWarning("The withheld items could not be read again");
    Rebuild();
}
