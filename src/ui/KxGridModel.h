#pragma once
// The table behind the suite's grids: rows of cell texts with an optional image a cell,
// column titles and alignments. Views give it a function that turns an image number into a
// picture. Every cell is editable as far as the model is concerned; the grids decide which
// editor, if any, a cell gets.

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QStringList>

#include <functional>

class QTableView;

class CKxGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit CKxGridModel(QObject* parent = nullptr);
    ~CKxGridModel() override;

    // --- columns ----------------------------------------------------------------------------
    void InsertColumn(int column, const QString& title, Qt::Alignment alignment);
    void RemoveAllColumns();
    QString GetColumnTitle(int column) const;
    void SetColumnTitle(int column, const QString& title);
    Qt::Alignment GetColumnAlignment(int column) const;

    // --- rows and cells -------------------------------------------------------------------
    int GetRowCount() const { return int(m_rows.size()); }
    int GetColumnCount() const { return int(m_titles.size()); }
    // Inserts a row (-1 or past the end: appends) from `texts`, the first for column 0;
    // `image` is column 0's image (-1: none). Its index.
    int InsertRow(int row, const QStringList& texts, int image = -1);
    void RemoveRow(int row);
    void RemoveAllRows();
    // Out of range: empty, and nothing is written.
    QString GetText(int row, int column) const;
    bool SetText(int row, int column, const QString& text);
    int GetImage(int row, int column) const;
    bool SetImage(int row, int column, int image);

    void SetIconProvider(std::function<QIcon(int)> provider) { m_iconOf = std::move(provider); }
    // Shows the model in `view` the way the suite's grids look: no editing by the view's own
    // triggers, no row headings, rows of one height (`rowPadding` over the font) so that long
    // lists scroll without measuring every row.
    void AttachTo(QTableView* view, int rowPadding);

    // --- QAbstractTableModel ----------------------------------------------------------------
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Row
    {
        QStringList texts;
        QList<int> images; // as long as needed; missing entries are -1
    };
    bool IsCell(int row, int column) const;

    QStringList m_titles;
    QList<Qt::Alignment> m_alignments;
    QList<Row> m_rows;
    std::function<QIcon(int)> m_iconOf;
};
