/*
 * Shows rows in a table whose cells are edited according to a kind that is asked for afresh at
 * each action. Mouse, keyboard and EditCell open editors through OpenEditor, which has the
 * delegate make them. The delegate's values and the flipped toggles both go through
 * ApplyCellValue, which writes the model and emits cellChanged for real changes only; SetItemText
 * and SetItemImage write the model without that signal. Image numbers index the icon list, and in
 * ApplyCellValue -2 leaves a cell's image as it is while -1 means none.
 */
#include "GridCtrl.h"

#include "KxEdit.h"
#include "KxGridModel.h"
#include "KxIcons.h"
#include "KxListCtrl.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTimer>

// Makes the editor a cell's kind asks for and hands the chosen value back to the grid.
class CGridCtrlDelegate : public QStyledItemDelegate
{
public:
    explicit CGridCtrlDelegate(CGridCtrl* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // The editor is also stored in the grid's m_editor, which GetCellEditor hands out. A null
    // result means that no editor opens, and OpenEditor notices this through IsEditing.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const int kind = m_grid->GetCellKind(index.row(), index.column());
        if (kind == CGridCtrl::CellEdit) {
            auto* edit = new CKxEdit(parent);
            edit->setFrame(false);
            m_grid->m_editor = edit;
            return edit;
        }
        if (kind != CGridCtrl::CellList && kind != CGridCtrl::CellCombo && kind != CGridCtrl::CellListSelected)
            return nullptr;
        bool withImages = false;
        QStringList choices;
        QList<int> images;
        // A list without choices opens nothing; an editable drop-down still takes typing.
        if (!m_grid->GetCellChoices(index.row(), index.column(), withImages, choices, images)
            && kind != CGridCtrl::CellCombo)
            return nullptr;
        auto* combo = new QComboBox(parent);
        combo->setEditable(kind == CGridCtrl::CellCombo);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setMaxVisibleItems(16);
        for (int i = 0; i < choices.size(); ++i) {
            // The image number travels as the entry's user data and is read back by setModelData.
            // With three choices and two images the third entry gets -1, hence no icon.
            const int image = withImages && i < images.size() ? images[i] : -1;
            combo->addItem(m_grid->IconOf(image), choices[i], image);
        }
        combo->setProperty("kxWithImages", withImages);
        m_grid->m_editor = combo;
        // A pick from the list is the user's answer: keep it and close.
        auto* self = const_cast<CGridCtrlDelegate*>(this);
        // The activated signal comes only from the user, so the setCurrentIndex in setEditorData
        // does not close the list. The commit has to come first, as it reads the combo box that
        // closeEditor gives up.
        QObject::connect(combo, qOverload<int>(&QComboBox::activated), self, [self, combo] {
            emit self->commitData(combo);
            emit self->closeEditor(combo, QAbstractItemDelegate::NoHint);
        });
        return combo;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QString text = index.data(Qt::EditRole).toString();
        if (auto* edit = qobject_cast<CKxEdit*>(editor)) {
            edit->setText(text);
            edit->selectAll();
        } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // A cell text missing from the list gives index -1. A plain list then shows nothing,
            // and setModelData writes nothing unless the user picks; an editable one shows the
            // text itself.
            const int at = combo->findText(text, Qt::MatchExactly);
            combo->setCurrentIndex(at);
            if (at < 0 && combo->isEditable())
                combo->setEditText(text);
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        const int kind = m_grid->GetCellKind(index.row(), index.column());
        if (auto* edit = qobject_cast<CKxEdit*>(editor)) {
            m_grid->ApplyCellValue(index.row(), index.column(), edit->text(), -2, false);
        } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            const bool withImages = combo->property("kxWithImages").toBool();
            QString text = combo->currentText();
            int image = -2;
            if (!combo->isEditable() && combo->currentIndex() < 0)
                return; // nothing chosen from a list: the cell keeps its value
            // Looks the text up again instead of using the current index, because an editable
            // combo box may hold typed text. Where the choices have images, a text outside the
            // list gets -1; otherwise -2 stays and the cell keeps its image.
            const int at = combo->findText(text, Qt::MatchExactly);
            if (withImages)
                image = at >= 0 ? combo->itemData(at).toInt() : -1;
            m_grid->ApplyCellValue(index.row(), index.column(), text, image, kind == CGridCtrl::CellListSelected);
        }
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (m_grid->GetCellKind(index.row(), index.column()) == CGridCtrl::CellNoImage) {
            option->features &= ~QStyleOptionViewItem::HasDecoration;
            option->icon = QIcon();
        }
    }

private:
    CGridCtrl* m_grid;
};

CGridCtrl::CGridCtrl(QWidget* parent) : QTableView(parent), m_model(new CKxGridModel(this))
{
    m_model->SetIconProvider([this](int image) { return IconOf(image); });
    m_model->AttachTo(this, 6);
    setItemDelegate(new CGridCtrlDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(false);
}

CGridCtrl::~CGridCtrl() = default;

void CGridCtrl::InsertColumns(const QList<int>& widths, const QStringList& titles, const QList<int>& formats)
{
    // The titles decide how many columns are added; a missing format means left and a missing
    // width means 80.
    for (int c = 0; c < titles.size(); ++c)
        InsertColumn(GetColumnCount(), titles[c], c < formats.size() ? formats[c] : LVCFMT_LEFT,
                     c < widths.size() ? widths[c] : 80);
}

int CGridCtrl::InsertColumn(int column, const QString& title, int format, int width)
{
    Qt::Alignment align = Qt::AlignLeft;
    if (format == LVCFMT_RIGHT)
        align = Qt::AlignRight;
    else if (format == LVCFMT_CENTER)
        align = Qt::AlignHCenter;
    // An index out of range appends: -1 on a grid of three columns becomes 3, which is also the
    // result.
    if (column < 0 || column > GetColumnCount())
        column = GetColumnCount();
    m_model->InsertColumn(column, title, align | Qt::AlignVCenter);
    setColumnWidth(column, width);
    return column;
}

void CGridCtrl::DeleteAllColumns()
{
    m_model->RemoveAllColumns();
}

int CGridCtrl::GetColumnCount() const
{
    return m_model->GetColumnCount();
}

void CGridCtrl::AddExtendedStyle(unsigned bits)
{
    m_exStyle |= bits;
    setShowGrid((m_exStyle & LVS_EX_GRIDLINES) != 0);
}

int CGridCtrl::AddRow(const QStringList& texts, int image)
{
    return m_model->InsertRow(-1, texts, image);
}

void CGridCtrl::DeleteRow(int row)
{
    m_model->RemoveRow(row);
}

void CGridCtrl::DeleteAllItems()
{
    m_model->RemoveAllRows();
}

int CGridCtrl::GetRowCount() const
{
    return m_model->GetRowCount();
}

QString CGridCtrl::GetItemText(int row, int column) const
{
    return m_model->GetText(row, column);
}

void CGridCtrl::SetItemText(int row, int column, const QString& text)
{
    m_model->SetText(row, column, text);
}

int CGridCtrl::GetItemImage(int row, int column) const
{
    return m_model->GetImage(row, column);
}

void CGridCtrl::SetItemImage(int row, int column, int image)
{
    m_model->SetImage(row, column, image);
}

void CGridCtrl::SetIconIds(const QList<int>& ids)
{
    m_icons.clear();
    for (int id : ids)
        m_icons.append(KxLoadIcon(id));
    // Cells hold image numbers and not icons, so new icons need a repaint but no change of the
    // model.
    viewport()->update();
}

QIcon CGridCtrl::IconOf(int image) const
{
    return image >= 0 && image < m_icons.size() ? m_icons[image] : QIcon();
}

int CGridCtrl::GetSelectedIndex() const
{
    const QList<int> rows = GetSelectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

QList<int> CGridCtrl::GetSelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rows.append(i.row());
    // The selection model promises no row order. Sorting makes GetSelectedIndex the topmost row
    // and has ApplyCellValue go through the selection from top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Changes the selection without moving the current cell, whereas SetCurrentCell moves it and
// selects its row as well. With `only` false the row joins those already selected.
void CGridCtrl::SelectRow(int row, bool only)
{
    if (row < 0 || row >= GetRowCount())
        return;
    auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    if (only)
        flags |= QItemSelectionModel::Clear;
    selectionModel()->select(m_model->index(row, 0), flags);
}

int CGridCtrl::GetCurrentRow() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

int CGridCtrl::GetCurrentColumn() const
{
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

void CGridCtrl::SetCurrentCell(int row, int column)
{
    const QModelIndex i = m_model->index(row, column);
    if (i.isValid())
        setCurrentIndex(i);
}

int CGridCtrl::GetCellKind(int row, int column) const
{
    Q_UNUSED(row);
    Q_UNUSED(column);
    return CellEdit;
}

bool CGridCtrl::GetCellChoices(int row, int column, bool& withImages, QStringList& choices, QList<int>& images) const
{
    Q_UNUSED(row);
    Q_UNUSED(column);
    Q_UNUSED(choices);
    Q_UNUSED(images);
    withImages = false;
    return false;
}

bool CGridCtrl::IsEditing() const
{
    return state() == QAbstractItemView::EditingState;
}

QWidget* CGridCtrl::GetCellEditor() const
{
    // m_editor may still point to an editor that is closed but not yet deleted, so the state is
    // asked first.
    return IsEditing() ? m_editor.data() : nullptr;
}

bool CGridCtrl::EditCell(int row, int column)
{
    const QModelIndex i = m_model->index(row, column);
    if (!i.isValid())
        return false;
    // Going to another cell narrows the selection to its row, so a value meant for the selected
    // rows cannot reach the earlier ones. A cell that is already current keeps the selection.
    if (currentIndex() != i)
        selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return OpenEditor(i, nullptr);
}

// True means the request has been dealt with, which includes flipping a toggle without any editor;
// on false the key and double-click handlers go on to the view's own handling.
bool CGridCtrl::OpenEditor(const QModelIndex& index, QEvent* cause)
{
    switch (GetCellKind(index.row(), index.column())) {
    case CellToggle:
    case CellToggleSelected: ToggleCell(index.row(), index.column()); return true;
    case CellEdit:
    case CellList:
    case CellCombo:
    case CellListSelected: break;
    default: return false;
    }
    // The view answers true even when the delegate made no editor.
    if (!QAbstractItemView::edit(index, QAbstractItemView::AllEditTriggers, cause) || !IsEditing())
        return false;
    // A list opened by the mouse drops down at once.
    if (cause && cause->type() == QEvent::MouseButtonPress) {
        // Waits for the event loop so that the press is finished before the list opens. With the
        // combo box as context, the call lapses if it is deleted first.
        if (auto* combo = qobject_cast<QComboBox*>(GetCellEditor()))
            QTimer::singleShot(0, combo, [combo] { combo->showPopup(); });
    }
    return true;
}

void CGridCtrl::ToggleCell(int row, int column)
{
    // Any text other than the mark becomes the mark. For CellToggleSelected the new value goes to
    // the selected rows instead of flipping each: with rows on, off, off and a click on the
    // second, all three end up on.
    const QString text = GetItemText(row, column) == CheckMark() ? QString() : CheckMark();
    ApplyCellValue(row, column, text, -2, GetCellKind(row, column) == CellToggleSelected);
}

// Collects the rows before writing, so a cellChanged handler that alters the selection does not
// change which rows are written. Selected rows whose cell is of another kind are left out, while
// `row` itself counts even when it is not selected.
void CGridCtrl::ApplyCellValue(int row, int column, const QString& text, int image, bool toSelected)
{
    QList<int> rows{row};
    if (toSelected) {
        const int kind = GetCellKind(row, column);
        for (int r : GetSelectedRows()) {
            if (r != row && GetCellKind(r, column) == kind)
                rows.append(r);
        }
    }
    for (int r : rows) {
        const bool textChanged = GetItemText(r, column) != text;
        const bool imageChanged = image != -2 && GetItemImage(r, column) != image;
        if (textChanged)
            m_model->SetText(r, column, text);
        if (imageChanged)
            m_model->SetImage(r, column, image);
        if (textChanged || imageChanged)
            emit cellChanged(r, column);
    }
}

void CGridCtrl::keyPressEvent(QKeyEvent* e)
{
    const QModelIndex current = currentIndex();
    // Ctrl and Alt combinations stay with the view, so that shortcuts do not start typing into a
    // cell.
    if (!current.isValid() || IsEditing() || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QTableView::keyPressEvent(e);
        return;
    }
    const int kind = GetCellKind(current.row(), current.column());
    const bool toggle = kind == CellToggle || kind == CellToggleSelected;
    switch (e->key()) {
    case Qt::Key_F2:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (OpenEditor(current, nullptr))
            return;
        break;
    case Qt::Key_Space:
        if (toggle) {
            ToggleCell(current.row(), current.column());
            return;
        }
        break;
    default:
        break;
    }
    // Typing into an edit cell begins the edit with what was typed.
    const QString typed = e->text();
    if ((kind == CellEdit || kind == CellCombo) && !typed.isEmpty() && typed.at(0).isPrint()
        && OpenEditor(current, nullptr)) {
        QWidget* editor = GetCellEditor();
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            editor = combo->lineEdit();
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            // The editor opens with the old text, which typing is to replace. The key event went
            // to the grid, so a copy is sent to the line edit: typing "x" on a cell with "abc"
            // begins the edit as "x".
            line->clear();
            QKeyEvent copy(e->type(), e->key(), e->modifiers(), typed);
            QApplication::sendEvent(line, &copy);
        }
        return;
    }
    QTableView::keyPressEvent(e);
}

void CGridCtrl::mousePressEvent(QMouseEvent* e)
{
    const QModelIndex hit = indexAt(e->position().toPoint());
    if (!hit.isValid() || e->button() != Qt::LeftButton || IsEditing()) {
        QTableView::mousePressEvent(e);
        return;
    }
    const int kind = GetCellKind(hit.row(), hit.column());
    // Must be read before the press is handled, since that makes the clicked cell current. A first
    // click thus only selects and a click on the current cell opens the editor, except that
    // CellListSelected opens at the first click.
    const bool wasCurrent = hit == currentIndex();
    const bool plain = !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    // An ordinary press would cut the selection down to the clicked row. With rows 2, 5 and 7
    // selected, a click on a CellToggleSelected cell in row 5 reaches all three; on an unselected
    // row the ordinary press runs first and just that row changes.
    if ((kind == CellToggleSelected || kind == CellListSelected) && plain
        && selectionModel()->isRowSelected(hit.row(), QModelIndex())) {
        // The action is for the rows already selected: keep them.
        selectionModel()->setCurrentIndex(hit, QItemSelectionModel::NoUpdate);
    } else {
        QTableView::mousePressEvent(e);
    }
    if (!plain)
        return;
    if (kind == CellToggle || kind == CellToggleSelected)
        ToggleCell(hit.row(), hit.column());
    else if (wasCurrent || kind == CellListSelected)
        OpenEditor(hit, e);
}

void CGridCtrl::mouseDoubleClickEvent(QMouseEvent* e)
{
    const QModelIndex hit = indexAt(e->position().toPoint());
    const int kind = hit.isValid() ? GetCellKind(hit.row(), hit.column()) : CellNone;
    // A toggle already flipped on the press; the second click flips it again.
    if (kind == CellToggle || kind == CellToggleSelected) {
        ToggleCell(hit.row(), hit.column());
        return;
    }
    // Passes no cause, so a list opened by this call does not drop down at once.
    if (hit.isValid() && e->button() == Qt::LeftButton && !IsEditing() && OpenEditor(hit, nullptr))
        return;
    QTableView::mouseDoubleClickEvent(e);
}
