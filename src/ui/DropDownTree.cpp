/*
 * A combo-box-like control whose list is a tree: a read-only edit shows the chosen item and a
 * pop-up frame holds the tree. Items are addressed by their path, the texts from the root down
 * joined by line feeds. A click or Enter goes through ChooseItem, which updates path and edit and
 * emits itemChosen, and then HideDropDown; the pop-up's hide event in turn emits closeUp.
 * ReplaceCombo puts the control in the place of an existing combo box.
 */
#include "DropDownTree.h"

#include "KxLayout.h"
#include "KxTreeCtrl.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

CDropDownTree::CDropDownTree(QWidget* parent) : QWidget(parent)
{
    m_edit = new QLineEdit(this);
    m_edit->setReadOnly(true);
    m_button = new QToolButton(this);
    m_button->setArrowType(Qt::DownArrow);
    // Clicking the arrow leaves the focus in the edit, where the event filter catches the opening
    // keys.
    m_button->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    setFocusProxy(m_edit);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // Qt::Popup makes the frame a window of its own, so it can reach beyond the dialog, while this
    // widget still owns it.
    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setFrameShape(QFrame::Box);
    m_tree = new CKxTreeCtrl(m_popup);
    auto* popupLayout = new QVBoxLayout(m_popup);
    popupLayout->setContentsMargins(1, 1, 1, 1);
    popupLayout->addWidget(m_tree);
    m_popup->installEventFilter(this);
    m_edit->installEventFilter(this);

    connect(m_button, &QToolButton::clicked, this, [this] {
        if (IsDroppedDown())
            HideDropDown();
        else
            ShowDropDown();
    });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        ChooseItem(item);
        HideDropDown();
    });
}

CDropDownTree::~CDropDownTree() = default;

void CDropDownTree::DeleteAllItems()
{
    m_tree->DeleteAllItems();
    m_path.clear();
    m_edit->clear();
}

// Walks down one level per line, reusing the first sibling with the same text and inserting what
// is missing. After "A\nB", adding "A\nC" creates only C under the existing A. An empty path still
// yields one item with empty text, since split returns one empty line.
QTreeWidgetItem* CDropDownTree::AddPathText(const QString& path)
{
    QTreeWidgetItem* parent = nullptr;
    const QStringList lines = path.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const int n = parent ? parent->childCount() : m_tree->topLevelItemCount();
        QTreeWidgetItem* found = nullptr;
        for (int i = 0; i < n && !found; ++i) {
            QTreeWidgetItem* item = parent ? parent->child(i) : m_tree->topLevelItem(i);
            if (item->text(0) == line)
                found = item;
        }
        parent = found ? found : m_tree->InsertItem(line, -1, parent);
    }
    // Opens the direct parent of the last item; a top-level item has none.
    if (parent && parent->parent())
        parent->parent()->setExpanded(true);
    return parent;
}

QString CDropDownTree::GetItemPathText(const QTreeWidgetItem* item) const
{
    return m_tree->GetItemPath(item).join(QLatin1Char('\n'));
}

QTreeWidgetItem* CDropDownTree::GetSelectedItem() const
{
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

// Compares whole paths, so "B" does not find "A\nB". A match emits itemChosen just as a user's
// choice does; without one the selection stays and null is returned.
QTreeWidgetItem* CDropDownTree::SelectItemByText(const QString& path)
{
    QTreeWidgetItemIterator it(m_tree);
    for (; *it; ++it) {
        if (GetItemPathText(*it) == path) {
            m_tree->SelectItem(*it);
            ChooseItem(*it);
            return *it;
        }
    }
    return nullptr;
}

// Null is ignored, which covers Enter in a tree without a current item. The edit gets only the
// item's own trimmed text, while m_path keeps the full untrimmed path.
void CDropDownTree::ChooseItem(QTreeWidgetItem* item)
{
    if (!item)
        return;
    m_tree->SelectItem(item);
    m_path = GetItemPathText(item);
    m_edit->setText(item->text(0).trimmed());
    // Shows a long text from its beginning rather than its end.
    m_edit->setCursorPosition(0);
    emit itemChosen();
}

QString CDropDownTree::GetShownText() const
{
    return m_edit->text();
}

bool CDropDownTree::IsDroppedDown() const
{
    return m_popup->isVisible();
}

void CDropDownTree::ShowDropDown()
{
    if (!isEnabled() || IsDroppedDown())
        return;
    const QPoint below = mapToGlobal(QPoint(0, height()));
    // The pop-up starts at the control's lower edge and is at least 160 wide: a control of 90 gets
    // 160, one of 240 gets 240.
    m_popup->setGeometry(QRect(below, QSize(qMax(width(), 160), m_dropHeight)));
    m_popup->show();
    m_tree->setFocus();
    if (QTreeWidgetItem* item = GetSelectedItem())
        m_tree->scrollToItem(item);
}

void CDropDownTree::HideDropDown()
{
    if (!IsDroppedDown())
        return;
    m_popup->hide(); // the pop-up's hiding tells the owner
    m_edit->setFocus();
}

void CDropDownTree::MoveTo(const QRect& rect, bool repaint)
{
    setGeometry(rect);
    if (repaint)
        update();
    // The pop-up is a separate window and does not follow its owner by itself.
    if (IsDroppedDown())
        m_popup->move(mapToGlobal(QPoint(0, height())));
}

void CDropDownTree::keyPressEvent(QKeyEvent* e)
{
    if ((e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier)) || e->key() == Qt::Key_F4) {
        ShowDropDown();
        return;
    }
    QWidget::keyPressEvent(e);
}

// Watches two objects: the pop-up, for keys the tree passes up to it and for its hiding, and the
// edit, which as focus proxy receives the opening keys before keyPressEvent of this widget could.
bool CDropDownTree::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_popup && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ChooseItem(m_tree->currentItem());
            HideDropDown();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            HideDropDown();
            return true;
        }
    }
    // Catches every way of closing, a click outside and Escape included, so closeUp does not mean
    // that a new item was chosen. Nothing is emitted while the control itself is invisible.
    if (watched == m_popup && e->type() == QEvent::Hide && isVisible())
        emit closeUp();
    if (watched == m_edit && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if ((key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier)) || key->key() == Qt::Key_F4) {
            ShowDropDown();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

// Returns null when the id is missing or not a combo box. The new control takes over id, geometry,
// tooltip, visibility and enabled state, but not the combo's entries; pointers to the old combo
// must not be kept.
CDropDownTree* CDropDownTree::ReplaceCombo(int id, QWidget* dialog)
{
    auto* combo = qobject_cast<QComboBox*>(KxFindControl(dialog, id));
    if (!combo)
        return nullptr;
    QWidget* parent = combo->parentWidget();
    auto* tree = new CDropDownTree(parent);
    KxSetControlId(tree, id);
    // The drop height follows the combo's own list but never falls below 120.
    tree->SetDropHeight(qMax(120, combo->view()->sizeHint().height()));
    tree->setGeometry(combo->geometry());
    tree->setToolTip(combo->toolTip());
    if (parent && parent->layout()) {
        // Look for the layout that holds the combo, nested ones included.
        QList<QLayout*> layouts{parent->layout()};
        // Searches level by level: each layout that lacks the combo adds its child layouts to the
        // end of the queue.
        while (!layouts.isEmpty()) {
            QLayout* l = layouts.takeFirst();
            if (l->indexOf(combo) >= 0) {
                // replaceWidget hands back the old layout item, which the caller has to delete;
                // the combo itself survives this.
                delete l->replaceWidget(combo, tree);
                break;
            }
            for (int i = 0; i < l->count(); ++i) {
                if (QLayout* child = l->itemAt(i)->layout())
                    layouts << child;
            }
        }
    }
    // isHidden is used because isVisible is also false while the dialog has not been shown yet,
    // which would leave the new control hidden for good.
    tree->setVisible(!combo->isHidden());
    tree->setEnabled(combo->isEnabled());
    combo->hide();
    // deleteLater keeps the combo alive until the event loop runs; without a name it cannot be
    // found by its old one meanwhile.
    combo->setObjectName(QString());
    combo->deleteLater();
    return tree;
}

// Joins the part before the first blank of each line of the selected path: "01 North\n02 Sales"
// gives "0102". A line without a blank counts whole, one that starts with a blank adds nothing,
// and a null control gives an empty string.
QString CollectLineCodes(const CDropDownTree* control)
{
    QString code;
    if (!control)
        return code;
    for (const QString& line : control->GetItemPathText(control->GetSelectedItem()).split(QLatin1Char('\n'))) {
        const int blank = line.indexOf(QLatin1Char(' '));
        code += blank < 0 ? line : line.left(blank);
    }
    return code;
}
