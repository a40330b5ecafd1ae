/*
 * Provides the shared behaviour of trees whose items are found by text or code. Derived trees
 * supply icons, items and command actions through virtual methods; Prepare must run before items
 * with images are inserted. Keys and double clicks turn into command numbers and go through
 * RunCommand, while OnCommand maps a number to its virtual method. IsCommandEnabled also decides
 * which entries stay in the context menu. Refresh relies on item texts to find the selection again
 * after a refill.
 */
#include "KxTreeCtrl.h"

#include "KxApp.h"
#include "KxClipboardSource.h"
#include "KxCommandEvent.h"
#include "KxIcons.h"
#include "KxLook.h"
#include "KxMenus.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

namespace {

// Holds the image index beside the icon, since a QIcon cannot be turned back into an index.
constexpr int kTreeImageRole = Qt::UserRole + 1;

// The code part of an item text "code name": the text before its first blank.
QString TreeItemCode(const QString& text)
{
    const int blank = text.indexOf(QLatin1Char(' '));
    return blank < 0 ? text : text.left(blank);
}

} // namespace

CKxTreeCtrl::CKxTreeCtrl(QWidget* parent) : QTreeWidget(parent), CKxCommandTarget(this)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

CKxTreeCtrl::~CKxTreeCtrl() = default;

QString CKxTreeCtrl::SettingsPath() const
{
    const int number = GetSettingsNumber();
    return number ? QStringLiteral("TreeLook\\%1").arg(number) : QString();
}

// Calls virtual methods, so it belongs after construction, not in the base constructor. m_icons is
// filled in the order of m_iconIds, which makes a position from GetImageIndex valid in both lists.
void CKxTreeCtrl::Prepare()
{
    m_iconIds.clear();
    GetIconIds(m_iconIds);
    m_icons.clear();
    for (int id : m_iconIds)
        m_icons << KxLoadIcon(id);
    KxApplySavedLook(this, SettingsPath());
}

int CKxTreeCtrl::GetImageIndex(int iconId) const
{
    return int(m_iconIds.indexOf(iconId));
}

QTreeWidgetItem* CKxTreeCtrl::InsertItem(const QString& text, int image, QTreeWidgetItem* parent)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, text);
    SetItemImage(item, image);
    return item;
}

// The icon is looked up now, so items do not follow a later Prepare. An index out of range shows
// no icon but is still remembered.
void CKxTreeCtrl::SetItemImage(QTreeWidgetItem* item, int image)
{
    if (!item)
        return;
    item->setData(0, kTreeImageRole, image);
    item->setIcon(0, image >= 0 && image < m_icons.size() ? m_icons[image] : QIcon());
}

int CKxTreeCtrl::GetItemImage(const QTreeWidgetItem* item) const
{
    bool ok = false;
    const int image = item ? item->data(0, kTreeImageRole).toInt(&ok) : -1;
    return ok ? image : -1;
}

void CKxTreeCtrl::SetItemCheck(QTreeWidgetItem* item, int kind)
{
    // Setting a state is what makes the check box appear; any kind other than 1 unchecks it.
    if (item)
        item->setCheckState(0, kind == 1 ? Qt::Checked : Qt::Unchecked);
}

int CKxTreeCtrl::GetItemCheck(const QTreeWidgetItem* item) const
{
    return item && item->checkState(0) == Qt::Checked ? 1 : 0;
}

QString CKxTreeCtrl::GetItemDisplayText(const QTreeWidgetItem* item) const
{
    return item ? item->text(0) : QString();
}

// Uses GetItemDisplayText, as SelectPath does, so a path taken here can be found again even when a
// derived tree changes the texts.
QStringList CKxTreeCtrl::GetItemPath(const QTreeWidgetItem* item) const
{
    QStringList path;
    for (; item; item = item->parent())
        path.prepend(GetItemDisplayText(item));
    return path;
}

QStringList CKxTreeCtrl::GetSelectedPath() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? QStringList() : GetItemPath(selected.first());
}

void CKxTreeCtrl::SelectItem(QTreeWidgetItem* item)
{
    if (!item)
        return;
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
        p->setExpanded(true);
    // One change of selection, so that listeners hear of it once.
    setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect);
    scrollToItem(item);
}

// Among siblings with equal text the first wins. For the path A, B, C with no C under B, B is
// selected; an empty path leaves the selection alone.
QTreeWidgetItem* CKxTreeCtrl::SelectPath(const QStringList& path)
{
    QTreeWidgetItem* reached = nullptr;
    for (const QString& text : path) {
        const int n = reached ? reached->childCount() : topLevelItemCount();
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < n && !next; ++i) {
            QTreeWidgetItem* child = reached ? reached->child(i) : topLevelItem(i);
            if (GetItemDisplayText(child) == text)
                next = child;
        }
        if (!next)
            break;
        reached = next;
    }
    SelectItem(reached);
    return reached;
}

// With "0102", the item "01 ..." matches and leaves "02", then its child "02 ..." uses up the
// rest. Even with `exact` a partial match counts: if "01" has no fitting child, it is selected and
// `code` becomes "01". When nothing is reached, `code` is unchanged.
QTreeWidgetItem* CKxTreeCtrl::SelectCode(QString& code, bool exact)
{
    QString rest = code;
    QString reachedCode;
    QTreeWidgetItem* reached = nullptr;
    for (;;) {
        const int n = reached ? reached->childCount() : topLevelItemCount();
        QTreeWidgetItem* next = nullptr;
        QTreeWidgetItem* nearest = nullptr;
        QString nextCode, nearestCode;
        for (int i = 0; i < n && !next; ++i) {
            QTreeWidgetItem* child = reached ? reached->child(i) : topLevelItem(i);
            const QString part = TreeItemCode(GetItemDisplayText(child));
            // An item whose text has no code part, such as a heading starting with a blank,
            // matches without using up any of the code, so the walk passes through it.
            if (part.isEmpty() || rest.startsWith(part)) {
                next = child;
                nextCode = part;
            } else if (part < rest) {
                // Later siblings overwrite earlier ones, so this ends as the closest smaller code
                // only if siblings are in ascending order. For a rest of "05" among 01, 03 and 07
                // it is 03.
                nearest = child;
                nearestCode = part;
            }
        }
        if (!next && !exact && nearest && !rest.isEmpty()) {
            next = nearest;
            nextCode = nearestCode;
            rest.clear(); // the nearest item ends the walk
        } else if (!next) {
            break;
        } else {
            rest = rest.mid(nextCode.size());
        }
        reached = next;
        reachedCode += nextCode;
        // Having used up the code, the walk stops at an item with a code of its own; below a
        // heading without one it tries another level.
        if (rest.isEmpty() && !TreeItemCode(GetItemDisplayText(reached)).isEmpty())
            break;
        if (reached->childCount() == 0)
            break;
        reached->setExpanded(true);
    }
    if (reached) {
        SelectItem(reached);
        code = reachedCode;
    }
    return reached;
}

bool CKxTreeCtrl::IsCommandEnabled(int id) const
{
    bool known = false;
    // While `known` stays false the base rules do not cover the command, and the result is
    // replaced below. CheckCommand can forbid what passes here but cannot allow what was refused.
    bool base = IsBaseCommandEnabled(id, int(selectedItems().size()), known);
    // The tree has no find of its own; a derived tree that searches allows it in CheckCommand
    // and handles the commands itself.
    if (!known)
        base = id != ID_EDIT_FIND && id != ID_EDIT_REPEAT;
    return base && CheckCommand(id);
}

bool CKxTreeCtrl::OnCommand(int id)
{
    switch (id) {
    case ID_KX_NEW: AddRecord(); return true;
    case ID_KX_OPEN: Open(); return true;
    case ID_KX_MODIFY: ModifySelected(); return true;
    case ID_KX_DELETE: DeleteSelected(); return true;
    case ID_KX_REFRESH: Refresh(); return true;
    case ID_EDIT_COPY: CopyItems(false); return true;
    case ID_EDIT_CUT: CopyItems(true); return true;
    case ID_EDIT_PASTE: OnEditPaste(); return true;
    default:
        return OnCommonCommand(id);
    }
}

bool CKxTreeCtrl::event(QEvent* e)
{
    return DispatchCommandEvent(e) || QTreeWidget::event(e);
}

// If the selected item is gone after the refill, SelectPath settles on its deepest remaining
// ancestor, if there is one.
void CKxTreeCtrl::Refresh()
{
    const QStringList path = GetSelectedPath();
    Refill();
    SelectPath(path);
}

QMenu* CKxTreeCtrl::BuildContextMenu()
{
    QMenu* menu = KxLoadMenu(302, this);
    // Added before the filter, so the derived tree's own items are subject to IsCommandEnabled as
    // well.
    AddContextMenuItems(menu);
    // The loop runs over a copy of the list, so entries can be deleted on the way. Separators have
    // the number -1 and are left for the clean-up afterwards.
    for (QAction* a : menu->actions()) {
        const int id = KxActionId(a);
        if (id >= 0 && !IsCommandEnabled(id))
            KxRemoveMenuItem(menu, id);
    }
    CleanMenuSeparators(menu);
    return menu;
}

void CKxTreeCtrl::contextMenuEvent(QContextMenuEvent* e)
{
    // Selecting the item under the pointer first makes the menu's enabled commands refer to it; a
    // click on empty space keeps the selection.
    if (QTreeWidgetItem* item = itemAt(e->pos()))
        SelectItem(item);
    ShowContextMenu(e->globalPos());
}

void CKxTreeCtrl::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The base class goes first, because it opens or closes a branch.
    QTreeWidget::mouseDoubleClickEvent(e);
    const QList<QTreeWidgetItem*> selected = selectedItems();
    // A double click on a branch opens or closes it; on a leaf it opens the record.
    if (!selected.isEmpty() && selected.first()->childCount() == 0)
        RunCommand(ID_KX_OPEN);
}

void CKxTreeCtrl::keyPressEvent(QKeyEvent* e)
{
    const int id = CommandForKey(e, false);
    // Keys that stand for no command keep their usual tree behaviour, such as moving the
    // selection.
    if (id < 0) {
        QTreeWidget::keyPressEvent(e);
        return;
    }
    RunCommand(id);
    e->accept();
}

QStringList CKxTreeCtrl::CollectCopyItems() const
{
    return GetSelectedPath();
}

void CKxTreeCtrl::CopyItems(bool cut)
{
    // Copying only fills the clipboard (a cut tree keeps its items until the paste), so a
    // failure leaves nothing to undo.
    static_cast<void>(PutRowsOnClipboard(CollectCopyItems(), cut));
}

// The base tree ignores pasted rows; a tree that accepts them overrides this, and OnEditPaste
// reaches the override through the virtual call.
void CKxTreeCtrl::PasteItems(const QStringList& rows, bool sameFile, bool cut, CKxDatabase* source)
{
    Q_UNUSED(rows);
    Q_UNUSED(sameFile);
    Q_UNUSED(cut);
    Q_UNUSED(source);
}

void CKxTreeCtrl::OnEditPaste()
{
    PasteClipboardRows([this](const QStringList& rows, bool sameFile, bool cut, CKxDatabase* source) {
        PasteItems(rows, sameFile, cut, source);
    });
}

void DeleteTreeChildren(QTreeWidget* tree, QTreeWidgetItem* item)
{
    Q_UNUSED(tree);
    if (!item)
        return;
    // takeChildren detaches the children before they are deleted, and each takes its own subtree
    // along. The item itself stays.
    qDeleteAll(item->takeChildren());
}
