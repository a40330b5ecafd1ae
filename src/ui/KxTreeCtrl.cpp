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

constexpr int kTreeImageRole = Qt::UserRole + 1;

// The code part of an item text "code name": the text before its first blank.
QString TreeItemCode(const QString& text)
{
    const int blank = text.indexOf(QLatin1Char(' '));
    return blank < 0 ? text : text.left(blank);
}

} // namespace

CKxTreeCtrl::CKxTreeCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

CKxTreeCtrl::~CKxTreeCtrl() = default;

CKxDatabase* CKxTreeCtrl::GetDatabase() const
{
    return m_pDatabase ? m_pDatabase : KxApp().GetDatabase();
}

QString CKxTreeCtrl::SettingsPath() const
{
    const int number = GetSettingsNumber();
    return number ? QStringLiteral("TreeLook\\%1").arg(number) : QString();
}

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
            if (part.isEmpty() || rest.startsWith(part)) {
                next = child;
                nextCode = part;
            } else if (part < rest) {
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
    const bool selected = !selectedItems().isEmpty();
    bool base = true;
    switch (id) {
    case ID_KX_OPEN:
    case ID_KX_MODIFY:
    case ID_KX_DELETE:
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
        base = selected;
        break;
    case ID_EDIT_PASTE:
        base = IsClipboardFormatAvailable(GetClipboardFormat());
        break;
    case ID_KX_CALCULATOR:
    case ID_KX_INTEREST_CALCULATOR:
    case ID_KX_TAX_CALCULATOR:
        base = KxApp().GetMainWnd() != nullptr;
        break;
    case ID_EDIT_FIND:
    case ID_EDIT_REPEAT:
        // The tree has no find of its own; a derived tree that searches allows them.
        base = false;
        break;
    default:
        break;
    }
    return base && CheckCommand(id);
}

bool CKxTreeCtrl::RunCommand(int id)
{
    if (!IsCommandEnabled(id))
        return false;
    return OnCommand(id);
}

bool CKxTreeCtrl::OnCommand(int id)
{
    switch (id) {
    case ID_KX_NEW: AddRecord(); return true;
    case ID_KX_OPEN: Open(); return true;
    case ID_KX_MODIFY: ModifySelected(); return true;
    case ID_KX_DELETE: DeleteSelected(); return true;
    case ID_KX_REFRESH: Refresh(); return true;
    case ID_KX_FONT: OnFont(); return true;
    case ID_KX_BKCOLOR: OnBkColor(); return true;
    case ID_EDIT_COPY: CopyItems(false); return true;
    case ID_EDIT_CUT: CopyItems(true); return true;
    case ID_EDIT_PASTE: OnEditPaste(); return true;
    case ID_KX_CALCULATOR:
    case ID_KX_INTEREST_CALCULATOR:
    case ID_KX_TAX_CALCULATOR:
        return KxSendCommand(KxApp().GetMainWnd(), id);
    default:
        return false;
    }
}

bool CKxTreeCtrl::event(QEvent* e)
{
    if (e->type() == CKxCommandEvent::EventType()) {
        e->setAccepted(RunCommand(static_cast<CKxCommandEvent*>(e)->Id()));
        return true;
    }
    return QTreeWidget::event(e);
}

void CKxTreeCtrl::Refresh()
{
    const QStringList path = GetSelectedPath();
    Refill();
    SelectPath(path);
}

QMenu* CKxTreeCtrl::BuildContextMenu()
{
    QMenu* menu = KxLoadMenu(302, this);
    AddContextMenuItems(menu);
    for (QAction* a : menu->actions()) {
        const int id = KxActionId(a);
        if (id >= 0 && !IsCommandEnabled(id))
            KxRemoveMenuItem(menu, id);
    }
    CleanMenuSeparators(menu);
    return menu;
}

void CKxTreeCtrl::ShowContextMenu(const QPoint& globalPos)
{
    QMenu* menu = BuildContextMenu();
    QAction* chosen = menu->isEmpty() ? nullptr : menu->exec(globalPos);
    const int id = KxActionId(chosen);
    delete menu;
    if (id >= 0)
        RunCommand(id);
}

void CKxTreeCtrl::contextMenuEvent(QContextMenuEvent* e)
{
    if (QTreeWidgetItem* item = itemAt(e->pos()))
        SelectItem(item);
    ShowContextMenu(e->globalPos());
}

void CKxTreeCtrl::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTreeWidget::mouseDoubleClickEvent(e);
    const QList<QTreeWidgetItem*> selected = selectedItems();
    // A double click on a branch opens or closes it; on a leaf it opens the record.
    if (!selected.isEmpty() && selected.first()->childCount() == 0)
        RunCommand(ID_KX_OPEN);
}

void CKxTreeCtrl::keyPressEvent(QKeyEvent* e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    int id = -1;
    if (mods == Qt::ControlModifier) {
        switch (e->key()) {
        case Qt::Key_N: id = ID_KX_NEW; break;
        case Qt::Key_O: id = ID_KX_OPEN; break;
        case Qt::Key_M: id = ID_KX_MODIFY; break;
        case Qt::Key_C: id = ID_EDIT_COPY; break;
        case Qt::Key_X: id = ID_EDIT_CUT; break;
        case Qt::Key_V: id = ID_EDIT_PASTE; break;
        default: break;
        }
    } else if (mods == Qt::NoModifier) {
        switch (e->key()) {
        case Qt::Key_Delete: id = ID_KX_DELETE; break;
        case Qt::Key_F5: id = ID_KX_REFRESH; break;
        default: break;
        }
    }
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
    CopyLinesToClipboard(this, KxClipboardOriginOf(GetDatabase()), GetClipboardFormat(), CollectCopyItems(), cut);
}

bool CKxTreeCtrl::ReadClipboardRows(QStringList& rows, bool& cut, bool& sameFile, KxDatabasePtr& source)
{
    return KxReadClipboardRows(this, GetClipboardFormat(), GetDatabase(), rows, cut, sameFile, source);
}

void CKxTreeCtrl::PasteItems(const QStringList& rows, bool sameFile, bool cut, CKxDatabase* source)
{
    Q_UNUSED(rows);
    Q_UNUSED(sameFile);
    Q_UNUSED(cut);
    Q_UNUSED(source);
}

void CKxTreeCtrl::OnEditPaste()
{
    QStringList rows;
    bool cut = false, sameFile = false;
    KxDatabasePtr source;
    if (!ReadClipboardRows(rows, cut, sameFile, source))
        return;
    PasteItems(rows, sameFile, cut, source ? source.get() : GetDatabase());
    if (cut)
        KxEmptyClipboard();
}

bool CKxTreeCtrl::ChooseFont(QFont& font)
{
    return KxFontDialog(this, font);
}

bool CKxTreeCtrl::ChooseColor(QColor& color)
{
    return KxColorDialog(this, color);
}

void CKxTreeCtrl::OnFont()
{
    KxChangeFont(this, SettingsPath(), [](QWidget* w, QFont& f) { return static_cast<CKxTreeCtrl*>(w)->ChooseFont(f); });
}

void CKxTreeCtrl::OnBkColor()
{
    KxChangeBkColor(this, SettingsPath(), [](QWidget* w, QColor& c) { return static_cast<CKxTreeCtrl*>(w)->ChooseColor(c); });
}

void DeleteTreeChildren(QTreeWidget* tree, QTreeWidgetItem* item)
{
    Q_UNUSED(tree);
    if (!item)
        return;
    qDeleteAll(item->takeChildren());
}
