/*
 * Fills a list with the children of the tree's current group and turns the list's commands into
 * tree selections and tree commands. The tree holds the current place: each change of its current
 * item runs FillRows, and opening a row or pressing Escape selects a tree item and lets that
 * signal refill the rows. Rows are added in child order, so a row number is used as a child index.
 * InstallFunctionIconList builds the list and ties it to the tree and to the viewport's size.
 */
#include "FunctionIconListCtrl.h"

#include "FunctionBoxBar.h"
#include "KxMainFrm.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPalette>

namespace {

// Keeps the list in the middle of the client area and the area in the list's colour.
class CMdiClient final : public QObject
{
public:
    CMdiClient(QMdiArea* area, CFunctionIconList* list) : QObject(area), m_area(area), m_list(list)
    {
        area->viewport()->installEventFilter(this);
        Layout();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_area->viewport() && event->type() == QEvent::Resize)
            Layout();
        return QObject::eventFilter(watched, event);
    }

private:
    void Layout()
    {
        m_list->setGeometry(FunctionIconListRect(m_area->viewport()->size()));
        m_area->setBackground(m_list->palette().color(QPalette::Base));
    }
    QMdiArea* m_area;
    CFunctionIconList* m_list;
};

} // namespace

// QRect takes its second corner as inclusive, hence the 1 taken off. A client of 800 by 600 gives
// the corners (100, 75) and (699, 524), which is 600 by 450.
QRect FunctionIconListRect(const QSize& client)
{
    const int cx = client.width();
    const int cy = client.height();
    return QRect(QPoint(cx / 8, cy / 8), QPoint(cx - cx / 8 - 1, cy - cy / 8 - 1));
}

CFunctionIconList::CFunctionIconList(CFunctionBoxTree* tree, QWidget* parent) : CKxListCtrl(parent), m_tree(tree)
{
    setObjectName(QStringLiteral("FunctionIconList"));
    setHeaderHidden(true);
    setIconSize(QSize(32, 32));
    QFont f = font();
    f.setPixelSize(18);
    setFont(f);
    setSelectionMode(QAbstractItemView::SingleSelection);
    QPalette p = palette();
    p.setColor(QPalette::Base, QColor(128, 128, 128));
    setPalette(p);
}

bool CFunctionIconList::GetOwnSettingsKey(int& number, QString& caption) const
{
    number = 1001;
    caption = QString::fromUtf8("软件功能表");
    return true;
}

// A leaf stands for its parent's group, so moving between siblings leaves the same rows. The
// result is null with no current item and also for a top-level item without children.
QTreeWidgetItem* CFunctionIconList::Group() const
{
    QTreeWidgetItem* current = m_tree->currentItem();
    if (!current)
        return nullptr;
    return current->childCount() > 0 ? current : current->parent();
}

QTreeWidgetItem* CFunctionIconList::GetTreeItem() const
{
    QTreeWidgetItem* current = m_tree->currentItem();
    if (!current)
        return nullptr;
    QTreeWidgetItem* group = Group();
    // With no row or several rows selected the group itself is meant. A row number beyond the
    // tree's present children gives null.
    const QList<int> rows = GetSelectedRows();
    if (rows.size() != 1)
        return group;
    if (!group)
        return rows[0] < m_tree->topLevelItemCount() ? m_tree->topLevelItem(rows[0]) : nullptr;
    return rows[0] < group->childCount() ? group->child(rows[0]) : nullptr;
}

void CFunctionIconList::FillRows()
{
    if (columnCount() != 1 || headerItem()->text(0).isEmpty()) {
        SetColumns({QString::fromUtf8("功能")}, {200});
        // One column of icons and names across the whole list.
        header()->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    DeleteAllRows();
    QTreeWidgetItem* group = Group();
    const int count = group ? group->childCount() : m_tree->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* child = group ? group->child(i) : m_tree->topLevelItem(i);
        const int row = AddRow({child->text(0)});
        topLevelItem(row)->setIcon(0, child->icon(0));
    }
    // A current group has no row of its own in the list, so its first child is selected; a current
    // leaf is selected itself.
    QTreeWidgetItem* current = m_tree->currentItem();
    if (current && current->childCount() > 0)
        current = current->child(0);
    if (current)
        FindAndSelect(current->text(0));
}

// The item is looked up before the tree's selection moves, because that move refills the rows.
// With null the command runs on whatever the tree has current.
bool CFunctionIconList::ForwardToTree(int command)
{
    QTreeWidgetItem* item = GetTreeItem();
    if (item && item != m_tree->currentItem())
        m_tree->SelectItem(item);
    return m_tree->RunCommand(command);
}

bool CFunctionIconList::IsCommandAllowed(int id) const
{
    switch (id) {
    case 43004:
    case 43006:
    case 43007: {
        // The tree's answer for the corresponding item.
        QTreeWidgetItem* item = GetTreeItem();
        // The tree is asked by id alone, so its answer fits just its current item. Another item is
        // allowed here, and the tree gets the command after ForwardToTree has selected it.
        QTreeWidgetItem* current = m_tree->currentItem();
        if (item == current || !item)
            return m_tree->IsCommandEnabled(id);
        return true;
    }
    default:
        return true;
    }
}

void CFunctionIconList::OnAdd()
{
    ForwardToTree(43004);
}

void CFunctionIconList::OnOpen()
{
    QTreeWidgetItem* item = GetTreeItem();
    if (!item)
        return;
    m_tree->SelectItem(item);
    // A group opens in place: the selection change shows its children.
    if (item->childCount() == 0)
        m_tree->RunCommand(43005);
}

void CFunctionIconList::OnModify()
{
    ForwardToTree(43006);
}

void CFunctionIconList::OnDelete()
{
    ForwardToTree(43007);
}

void CFunctionIconList::Refresh()
{
    FillRows();
}

void CFunctionIconList::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // One level up from what the list shows, the group it showed selected there.
        QTreeWidgetItem* group = Group();
        if (group && group->parent()) {
            // The name is copied first: selecting the parent refills the list and puts the
            // selection on the parent's first child, and the name then moves it to the group just
            // left.
            const QString text = group->text(0);
            m_tree->SelectItem(group->parent());
            FindAndSelect(text);
        }
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right) {
        QTreeWidget::keyPressEvent(e);
        return;
    }
    CKxListCtrl::keyPressEvent(e);
}

void InstallFunctionIconList(CKxMainFrm* frame)
{
    auto* area = qobject_cast<QMdiArea*>(frame->centralWidget());
    if (!area || FunctionIconListOf(frame))
        return;
    CFunctionBoxTree* tree = frame->FunctionTree();
    auto* list = new CFunctionIconList(tree, area->viewport());
    new CMdiClient(area, list);
    // The list is the connection's context, so the connection ends with it. The first fill is
    // called by hand because the signal comes only on a change.
    QObject::connect(tree, &QTreeWidget::currentItemChanged, list, [list] { list->FillRows(); });
    list->FillRows();
    list->show();
}

CFunctionIconList* FunctionIconListOf(CKxMainFrm* frame)
{
    auto* area = frame ? qobject_cast<QMdiArea*>(frame->centralWidget()) : nullptr;
    return area ? area->viewport()->findChild<CFunctionIconList*>() : nullptr;
}
