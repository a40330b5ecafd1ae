/*
 * Stores grid cells as rows of texts and images under a shared list of column titles, and reports
 * changes to the attached views. The titles decide how many columns exist; a row may hold fewer
 * entries, which read as empty text or image -1. Writes pad a row as far as they need. Views read
 * through data, which uses the same getters as direct callers, and setData ends in SetText.
 */
#include "KxGridModel.h"

#include <QHeaderView>
#include <QTableView>

CKxGridModel::CKxGridModel(QObject* parent) : QAbstractTableModel(parent) {}

CKxGridModel::~CKxGridModel() = default;

void CKxGridModel::AttachTo(QTableView* view, int rowPadding)
{
    view->setModel(this);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->setCornerButtonEnabled(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row height is computed once from the view's current font: a font height of 16 with a
    // padding of 6 gives 22.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + rowPadding);
    view->horizontalHeader()->setHighlightSections(false);
}

void CKxGridModel::InsertColumn(int column, const QString& title, Qt::Alignment alignment)
{
    if (column < 0 || column > m_titles.size())
        column = int(m_titles.size());
    beginInsertColumns(QModelIndex(), column, column);
    m_titles.insert(column, title);
    m_alignments.insert(column, alignment);
    // Cells to the right shift along with their titles: inserting at 1 turns "a", "b" into "a",
    // "", "b". Rows too short to reach the column stay short.
    for (Row& r : m_rows) {
        if (column <= r.texts.size())
            r.texts.insert(column, QString());
        if (column < r.images.size())
            r.images.insert(column, -1);
    }
    endInsertColumns();
}

// The rows themselves stay, emptied, so the row count does not change.
void CKxGridModel::RemoveAllColumns()
{
    beginResetModel();
    m_titles.clear();
    m_alignments.clear();
    for (Row& r : m_rows) {
        r.texts.clear();
        r.images.clear();
    }
    endResetModel();
}

QString CKxGridModel::GetColumnTitle(int column) const
{
    return column >= 0 && column < m_titles.size() ? m_titles[column] : QString();
}

void CKxGridModel::SetColumnTitle(int column, const QString& title)
{
    if (column < 0 || column >= m_titles.size())
        return;
    m_titles[column] = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

Qt::Alignment CKxGridModel::GetColumnAlignment(int column) const
{
    return column >= 0 && column < m_alignments.size() ? m_alignments[column] : (Qt::AlignLeft | Qt::AlignVCenter);
}

int CKxGridModel::InsertRow(int row, const QStringList& texts, int image)
{
    if (row < 0 || row > m_rows.size())
        row = int(m_rows.size());
    beginInsertRows(QModelIndex(), row, row);
    Row r;
    // Texts beyond the last column are dropped, so the columns must be inserted before the rows.
    // With no columns yet, all the texts would be lost.
    r.texts = texts.mid(0, m_titles.size());
    if (image >= 0)
        r.images = {image};
    m_rows.insert(row, r);
    endInsertRows();
    return row;
}

void CKxGridModel::RemoveRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}

void CKxGridModel::RemoveAllRows()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

// The column is tested against the titles, not the row's own entries, so a cell that a short row
// lacks is still valid and can be written.
bool CKxGridModel::IsCell(int row, int column) const
{
    return row >= 0 && row < m_rows.size() && column >= 0 && column < m_titles.size();
}

QString CKxGridModel::GetText(int row, int column) const
{
    if (!IsCell(row, column))
        return QString();
    const QStringList& texts = m_rows[row].texts;
    return column < texts.size() ? texts[column] : QString();
}

bool CKxGridModel::SetText(int row, int column, const QString& text)
{
    if (!IsCell(row, column))
        return false;
    QStringList& texts = m_rows[row].texts;
    // An unchanged text counts as success but sends no signal, which spares the views a repaint.
    if (column < texts.size() && texts[column] == text)
        return true;
    // Fills the gap up to the column: a row with one text written at column 3 grows to four
    // entries.
    while (texts.size() <= column)
        texts.append(QString());
    texts[column] = text;
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

int CKxGridModel::GetImage(int row, int column) const
{
    if (!IsCell(row, column))
        return -1;
    const QList<int>& images = m_rows[row].images;
    return column < images.size() ? images[column] : -1;
}

// Pads with -1, so the columns in between still show no image. Unlike SetText, it signals even
// when the image is the same.
bool CKxGridModel::SetImage(int row, int column, int image)
{
    if (!IsCell(row, column))
        return false;
    QList<int>& images = m_rows[row].images;
    while (images.size() <= column)
        images.append(-1);
    images[column] = image;
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i, {Qt::DecorationRole});
    return true;
}

int CKxGridModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children in a table.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CKxGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_titles.size());
}

QVariant CKxGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return GetText(index.row(), index.column());
    case Qt::TextAlignmentRole: return QVariant::fromValue(GetColumnAlignment(index.column()));
    case Qt::DecorationRole: {
        const int image = GetImage(index.row(), index.column());
        // Without an icon provider, or with a negative number, the cell has no decoration. A null
        // icon is treated alike.
        if (image < 0 || !m_iconOf)
            return QVariant();
        const QIcon icon = m_iconOf(image);
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    default: return QVariant();
    }
}

bool CKxGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // SetText sends dataChanged itself, so nothing more is to be signalled here.
    return SetText(index.row(), index.column(), value.toString());
}

QVariant CKxGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole)
            return GetColumnTitle(section);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(GetColumnAlignment(section));
        return QVariant();
    }
    if (role == Qt::DisplayRole)
        return section + 1;
    return QVariant();
}

Qt::ItemFlags CKxGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // AttachTo turns off the view's edit triggers, so despite this flag an editor opens only when
    // code asks for it.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}
