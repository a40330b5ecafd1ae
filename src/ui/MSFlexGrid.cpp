/*
 * A table with in-place editing, in which row 0 stands for the heading and data rows follow the
 * fixed rows. BuildGrid takes the column definitions, creates the model's columns and fills them.
 * Keys and mouse presses go to StartCellEdit or ToggleCheck, according to the column's edit kind.
 * One edit and one button serve all cells: m_editRow and m_editCol say where they stand, with
 * m_editRow -1 meaning no edit. EndCellEdit closes the edit, writing the text back if asked to,
 * and EnsureBlankRow then keeps an empty row at the end.
 */
#include "MSFlexGrid.h"

#include "KxEdit.h"
#include "KxGridModel.h"
#include "KxNumber.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>

namespace {

Qt::Alignment KxFlexAlignment(int code)
{
    // Codes 0 to 8 combine a horizontal place (code / 3) with a vertical one (code % 3). Code 7
    // gives 2 and 1, which is right and vertically centred. Other codes fall back to left and
    // centred.
    if (code < 0 || code > 8)
        return Qt::AlignLeft | Qt::AlignVCenter;
    static const Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static const Qt::Alignment vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    return horizontal[code / 3] | vertical[code % 3];
}

bool KxFlexEditsInPlace(int kind)
{
    return kind == FLEX_EDIT_TEXT || kind == FLEX_EDIT_CHOOSER;
}

} // namespace

// Draws the fixed column like the heading.
class CFlexGridDelegate : public QStyledItemDelegate
{
public:
    explicit CFlexGridDelegate(CMSFlexGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (m_grid->GetColumn(index.column()).m_nEditKind == FLEX_EDIT_NONE)
            option->backgroundBrush = m_grid->palette().button();
    }

private:
    CMSFlexGrid* m_grid;
};

CMSFlexGrid::CMSFlexGrid(QWidget* parent) : QTableView(parent), m_model(new CKxGridModel(this))
{
    m_model->AttachTo(this, 8);
    setItemDelegate(new CFlexGridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);

    // Edit and button are children of the viewport, so the rectangles of visualRect can be used
    // for them without conversion.
    m_editor = new CKxEdit(viewport());
    m_editor->setObjectName(QStringLiteral("FlexCellEdit"));
    m_editor->hide();
    // The filter sees Enter, Escape and the loss of focus before the edit does.
    m_editor->installEventFilter(this);
    m_button = new QToolButton(viewport());
    m_button->setObjectName(QStringLiteral("FlexCellButton"));
    m_button->setText(QStringLiteral("…"));
    // A click on the button leaves the focus in the edit, so the edit does not end.
    m_button->setFocusPolicy(Qt::ClickFocus);
    m_button->setFocusProxy(m_editor);
    m_button->hide();
    connect(m_button, &QToolButton::clicked, this, [this] { OnCellButton(); });
}

CMSFlexGrid::~CMSFlexGrid() = default;

CFlexGridColumn CMSFlexGrid::GetColumnDef(int column) const
{
    Q_UNUSED(column);
    return CFlexGridColumn();
}

// A column out of range, such as the -1 of GetCol without a current cell, yields a shared default
// definition. The reference points into m_columns and must not be kept across BuildGrid.
const CFlexGridColumn& CMSFlexGrid::GetColumn(int column) const
{
    static const CFlexGridColumn none;
    return column >= 0 && column < m_columns.size() ? m_columns[column] : none;
}

void CMSFlexGrid::BuildGrid()
{
    // An open edit is dropped first, while its row and column still exist.
    EndCellEdit(false);
    m_model->RemoveAllRows();
    m_model->RemoveAllColumns();
    m_columns.clear();
    const int count = GetColumnCount();
    // The list is completed before the next loop takes references into it, since appending could
    // move its elements.
    for (int c = 0; c < count; ++c)
        m_columns.append(GetColumnDef(c));
    for (int c = 0; c < count; ++c) {
        const CFlexGridColumn& def = m_columns[c];
        m_model->InsertColumn(c, def.m_strCaption, KxFlexAlignment(def.m_nAlign));
        // 1440 units of width make one logical inch: at 96 dpi a width of 720 becomes 48 pixels.
        // The result is at least 1, so a column of width 0 does not vanish.
        setColumnWidth(c, qMax(1, def.m_nWidth * logicalDpiX() / 1440));
    }
    FillFromLines();
    EnsureBlankRow();
}

QString CMSFlexGrid::GetCellText(int row, int column) const
{
    if (row == 0)
        return m_model->GetColumnTitle(column);
    return m_model->GetText(ModelRow(row), column);
}

void CMSFlexGrid::SetCellText(int row, int column, const QString& text)
{
    if (row == 0)
        m_model->SetColumnTitle(column, text);
    else
        m_model->SetText(ModelRow(row), column, text);
}

int CMSFlexGrid::GetRows() const
{
    return m_model->GetRowCount() + GetFixedRows();
}

void CMSFlexGrid::SetRows(int rows)
{
    rows = qMax(rows, GetFixedRows());
    // An edit in a row about to go is closed without writing its text. This has to come before the
    // loops, because EndCellEdit may itself append a blank row, which the first loop then removes
    // again.
    if (m_editRow >= rows)
        EndCellEdit(false);
    while (GetRows() > rows)
        m_model->RemoveRow(m_model->GetRowCount() - 1);
    while (GetRows() < rows)
        m_model->InsertRow(-1, QStringList());
}

int CMSFlexGrid::GetCols() const
{
    return m_model->GetColumnCount();
}

int CMSFlexGrid::GetRow() const
{
    return currentIndex().isValid() ? currentIndex().row() + GetFixedRows() : -1;
}

int CMSFlexGrid::GetCol() const
{
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

void CMSFlexGrid::SelectCell(int row, int column)
{
    const QModelIndex i = m_model->index(ModelRow(row), column);
    if (!i.isValid())
        return;
    setCurrentIndex(i);
    scrollTo(i);
}

bool CMSFlexGrid::IsRowBlank(int row) const
{
    for (int c = 0; c < GetCols(); ++c) {
        // Columns that cannot be edited do not count, so a row holding only its row number is
        // still blank.
        if (GetColumn(c).m_nEditKind != FLEX_EDIT_NONE && !GetCellText(row, c).trimmed().isEmpty())
            return false;
    }
    return true;
}

bool CMSFlexGrid::IsColumnBlank(int column) const
{
    for (int r = GetFixedRows(); r < GetRows(); ++r) {
        if (!GetCellText(r, column).trimmed().isEmpty())
            return false;
    }
    return true;
}

double CMSFlexGrid::GetColumnTotal(int column) const
{
    double total = 0;
    // Grouping commas are removed before conversion, so "1,234.50" is added as 1234.5.
    for (int r = GetFixedRows(); r < GetRows(); ++r)
        total += TextToDouble(GetCellText(r, column).remove(u','));
    return total;
}

void CMSFlexGrid::SetRowNumber(int row)
{
    if (row >= GetFixedRows())
        SetCellText(row, 0, QString::number(row));
}

QString CMSFlexGrid::FormatNumberCell(const CFlexGridColumn& column, const QString& text)
{
    const QString plain = QString(text).remove(u',').trimmed();
    // A blank cell stays blank instead of turning into a formatted number.
    if (plain.isEmpty())
        return QString();
    // A negative m_nLimit2 means 6 here. m_nFormat is capped by this value, so that the lower
    // bound never exceeds the upper: m_nFormat 4 with m_nLimit2 2 passes 2 and 2.
    const int most = column.m_nLimit2 >= 0 ? column.m_nLimit2 : 6;
    return FormatNumber(TextToDouble(plain), 0, qMin(column.m_nFormat, most), most);
}

// Appends a row unless the last one is blank already. With 5 rows the last has index 4; if that is
// filled, the grid grows to 6 rows and the new one, index 5, gets the number 5. The number is
// written only when column 0 cannot be edited, so that it never takes the place of a user's entry.
void CMSFlexGrid::EnsureBlankRow()
{
    const int rows = GetRows();
    if (rows > GetFixedRows() && IsRowBlank(rows - 1))
        return;
    SetRows(rows + 1);
    if (GetColumn(0).m_nEditKind == FLEX_EDIT_NONE)
        SetRowNumber(rows);
}

// --- the in-cell edit ---------------------------------------------------------------------

bool CMSFlexGrid::IsEditing() const
{
    return m_editRow >= 0;
}

CKxEdit* CMSFlexGrid::GetCellEditor() const
{
    return IsEditing() ? m_editor : nullptr;
}

// Opens the edit on the current cell and returns false if its kind has no in-place edit. A null
// `typed` starts with the cell's text, all selected; otherwise the typed text replaces the old
// content.
bool CMSFlexGrid::StartCellEdit(const QString& typed)
{
    const int row = GetRow();
    const int column = GetCol();
    if (row < GetFixedRows() || !KxFlexEditsInPlace(GetColumn(column).m_nEditKind))
        return false;
    if (IsEditing())
        EndCellEdit(true);
    const CFlexGridColumn& def = GetColumn(column);
    // The column's rules must be set before IsAcceptable tests the typed text against them below.
    m_editor->SetValueSpec(def.m_strType, def.m_nLimit1, def.m_nLimit2);
    QString text = GetCellText(row, column);
    if (def.IsNumber())
        text.remove(u',');
    // A key the column does not accept still opens the edit, but empty.
    if (!typed.isNull())
        text = m_editor->IsAcceptable(typed) ? typed : QString();
    m_editor->setText(text);
    m_editor->setAlignment(KxFlexAlignment(def.m_nAlign) & Qt::AlignHorizontal_Mask);
    // PlaceEditor does nothing while no edit is recorded, so the position is stored before it is
    // called.
    m_editRow = row;
    m_editCol = column;
    PlaceEditor();
    m_editor->show();
    m_button->setVisible(def.m_nEditKind == FLEX_EDIT_CHOOSER);
    m_editor->setFocus(Qt::OtherFocusReason);
    if (typed.isNull())
        m_editor->selectAll();
    return true;
}

void CMSFlexGrid::EndCellEdit(bool keep)
{
    // Committing calls OnCellsChanged while the edit is still recorded as open; m_ending makes a
    // nested call from there return at once.
    if (!IsEditing() || m_ending)
        return;
    m_ending = true;
    if (keep)
        CommitCellEdit();
    // Once these are cleared, the event filter ignores the focus loss caused below and schedules
    // no second end.
    m_editRow = -1;
    m_editCol = -1;
    // The grid takes the focus before the edit hides: hiding a focused child would pass the
    // focus on as Tab does, and the grid would move its current cell.
    if (m_editor->hasFocus())
        setFocus(Qt::OtherFocusReason);
    m_editor->hide();
    m_button->hide();
    m_ending = false;
    EnsureBlankRow();
}

void CMSFlexGrid::CommitCellEdit()
{
    if (!IsEditing())
        return;
    const CFlexGridColumn& def = GetColumn(m_editCol);
    QString text = m_editor->text();
    // Number columns lost their commas when the edit opened, so the text is formatted anew before
    // it is stored.
    if (def.IsNumber())
        text = FormatNumberCell(def, text);
    SetCellText(m_editRow, m_editCol, text);
    OnCellsChanged(m_editRow, m_editCol);
}

void CMSFlexGrid::OnCellsChanged(int row, int column)
{
    Q_UNUSED(row);
    Q_UNUSED(column);
}

void CMSFlexGrid::OnCellButton()
{
    const int row = GetRow();
    const int column = GetCol();
    // Acts on the current cell and only on check columns.
    if (row >= GetFixedRows() && GetColumn(column).m_nEditKind == FLEX_EDIT_CHECK)
        ToggleCheck(row, column);
}

void CMSFlexGrid::ToggleCheck(int row, int column)
{
    static const QString mark = QStringLiteral("√");
    SetCellText(row, column, GetCellText(row, column) == mark ? QString() : mark);
    OnCellsChanged(row, column);
    // During an edit the blank row is left to EndCellEdit, which adds it after the edit has
    // closed.
    if (!IsEditing())
        EnsureBlankRow();
}

void CMSFlexGrid::PlaceEditor()
{
    if (!IsEditing())
        return;
    QRect r = visualRect(m_model->index(ModelRow(m_editRow), m_editCol));
    if (GetColumn(m_editCol).m_nEditKind == FLEX_EDIT_CHOOSER) {
        // The button is a square as high as the cell but takes at most half its width. In a cell
        // 100 wide and 20 high it covers the last 20 pixels and the edit the first 80; in one 30
        // wide it gets 15.
        const int w = qMin(r.height(), r.width() / 2);
        m_button->setGeometry(r.right() - w + 1, r.top(), w, r.height());
        r.setRight(r.right() - w);
    }
    m_editor->setGeometry(r);
}

void CMSFlexGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // Moving to another cell keeps the edited text. The commit uses m_editRow and m_editCol, which
    // still name the old cell, not the new current one.
    if (IsEditing() && (!current.isValid() || current.row() + GetFixedRows() != m_editRow || current.column() != m_editCol))
        EndCellEdit(true);
}

void CMSFlexGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // The edit does not follow the cells by itself, so its rectangle is computed again after each
    // scroll.
    PlaceEditor();
}

void CMSFlexGrid::resizeEvent(QResizeEvent* e)
{
    QTableView::resizeEvent(e);
    PlaceEditor();
}

bool CMSFlexGrid::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != m_editor || !IsEditing())
        return QTableView::eventFilter(watched, e);
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter in an empty chooser cell acts like a press of its button and leaves the edit
            // open; with text in it, Enter stores the text.
            if (GetColumn(m_editCol).m_nEditKind == FLEX_EDIT_CHOOSER && m_editor->text().isEmpty())
                OnCellButton();
            else
                EndCellEdit(true);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            EndCellEdit(false);
            return true;
        }
    } else if (e->type() == QEvent::FocusOut) {
        // Leaving for another control ends the edit with its value; a dialog the chooser opens
        // (another window) does not. The end waits for the events of the moment: the second
        // press of a double click on the cell hands the focus back to the edit.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            QTimer::singleShot(0, this, [this] {
                // The focus is looked at again when the timer fires: if it has returned to the
                // edit, the edit goes on.
                if (IsEditing() && window()->focusWidget() != m_editor)
                    EndCellEdit(true);
            });
        }
    }
    return QTableView::eventFilter(watched, e);
}

void CMSFlexGrid::keyPressEvent(QKeyEvent* e)
{
    const int row = GetRow();
    const int kind = GetColumn(GetCol()).m_nEditKind;
    // Keys with Ctrl or Alt, keys during an edit and keys without a current data cell keep the
    // table's standard behaviour.
    if (row < GetFixedRows() || IsEditing() || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QTableView::keyPressEvent(e);
        return;
    }
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (kind == FLEX_EDIT_CHECK) {
            OnCellButton();
            return;
        }
        if (StartCellEdit()) {
            if (kind == FLEX_EDIT_CHOOSER && m_editor->text().isEmpty())
                OnCellButton();
            return;
        }
        break;
    case Qt::Key_F2:
        if (StartCellEdit())
            return;
        break;
    case Qt::Key_Space:
        if (kind == FLEX_EDIT_CHECK) {
            OnCellButton();
            return;
        }
        break;
    default:
        break;
    }
    const QString typed = e->text();
    // Keys that the switch did not finish arrive here too: Space in a text cell is printable and
    // opens the edit with a blank as its typed text. Keys without printable text, such as the
    // arrows, go on to the table.
    if (KxFlexEditsInPlace(kind) && !typed.isEmpty() && typed.at(0).isPrint() && StartCellEdit(typed))
        return;
    QTableView::keyPressEvent(e);
}

void CMSFlexGrid::mousePressEvent(QMouseEvent* e)
{
    // The hit cell and whether it was current are recorded first, because the base call below
    // moves the current cell to the one pressed.
    const QModelIndex hit = indexAt(e->position().toPoint());
    const bool wasCurrent = hit.isValid() && hit == currentIndex();
    if (IsEditing())
        EndCellEdit(true);
    QTableView::mousePressEvent(e);
    // Stops when the press did not make the hit cell current, so nothing is toggled or opened in
    // another cell.
    if (!hit.isValid() || e->button() != Qt::LeftButton || currentIndex() != hit)
        return;
    const int kind = GetColumn(hit.column()).m_nEditKind;
    // A check cell toggles on the first press, while a text or chooser cell is only selected by it
    // and opens when pressed again.
    if (kind == FLEX_EDIT_CHECK)
        OnCellButton();
    else if (wasCurrent)
        StartCellEdit();
}

void CMSFlexGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The second press of a double click comes as this event alone.
    const QModelIndex hit = indexAt(e->position().toPoint());
    if (!hit.isValid() || e->button() != Qt::LeftButton) {
        QTableView::mouseDoubleClickEvent(e);
        return;
    }
    if (hit != currentIndex()) {
        // Any edit in the former cell is stored before the current cell moves.
        EndCellEdit(true);
        setCurrentIndex(hit);
    }
    // This toggles a check cell again after the first press did, so quick clicking counts every
    // press. For a text cell that was already current, the first press has opened the edit, and
    // the second only returns the focus to it.
    if (GetColumn(hit.column()).m_nEditKind == FLEX_EDIT_CHECK)
        OnCellButton();
    else if (!IsEditing())
        StartCellEdit();
    else
        m_editor->setFocus(Qt::MouseFocusReason);
}
