#pragma once
// The editable grid of the suite: a list of rows and columns whose cells the user edits in
// place. What editor a cell gets is asked of the derived grid when the user starts editing
// it (GetCellKind):
//   1 a toggle: the cell flips between "√" and empty
//   2 an in-place edit
//   3 a drop-down list, 4 an editable drop-down: choices from GetCellChoices; the entry equal
//     to the cell's text is selected when it opens
//   5 a toggle and 6 a drop-down list that set the same value in every selected row whose cell
//     in that column is of the same kind
//   0, 7 and other values: no editor; 7 also draws the cell without its image
//
// Rows are selected whole; the current cell is the one the keys and editors act on.
// Keys: F2, Enter and a click on the current cell open the editor, a double click too;
// Space flips a toggle; typing into a cell of kind 2 or 4 starts editing with what was
// typed. In an editor, Enter keeps the value and Esc drops it. A click on a toggle flips it.

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTableView>

class CKxGridModel;

class CGridCtrl : public QTableView
{
    Q_OBJECT

public:
    enum CellKind {
        CellNone = 0,
        CellToggle = 1,
        CellEdit = 2,
        CellList = 3,
        CellCombo = 4,
        CellToggleSelected = 5,
        CellListSelected = 6,
        CellNoImage = 7,
    };

    explicit CGridCtrl(QWidget* parent = nullptr);
    ~CGridCtrl() override;

    // --- columns --------------------------------------------------------------------------
    // Formats: 0 left, 1 right, 2 centre. Widths in pixels.
    void InsertColumns(const QList<int>& widths, const QStringList& titles, const QList<int>& formats = {});
    int InsertColumn(int column, const QString& title, int format = 0, int width = 80);
    void DeleteAllColumns();
    int GetColumnCount() const;
    // The list styles it honours: grid lines (LVS_EX_GRIDLINES).
    void AddExtendedStyle(unsigned bits);
    unsigned GetExtendedStyle() const { return m_exStyle; }

    // --- rows and cells -------------------------------------------------------------------
    // Appends a row (the first text is column 0) with column 0's image; its index.
    int AddRow(const QStringList& texts, int image = -1);
    void DeleteRow(int row);
    void DeleteAllItems();
    int GetRowCount() const;
    QString GetItemText(int row, int column) const;
    void SetItemText(int row, int column, const QString& text);
    int GetItemImage(int row, int column) const;
    void SetItemImage(int row, int column, int image);
    // The images of rows and cells: the icons of these resource numbers, in order.
    void SetIconIds(const QList<int>& ids);
    CKxGridModel* GetModel() const { return m_model; }

    // --- selection and current cell -------------------------------------------------------
    int GetSelectedIndex() const;
    QList<int> GetSelectedRows() const;
    void SelectRow(int row, bool only = true);
    int GetCurrentRow() const;
    int GetCurrentColumn() const;
    void SetCurrentCell(int row, int column);

    // --- editing --------------------------------------------------------------------------
    // Starts editing a cell as F2 does (a toggle flips); false when the cell has no editor.
    bool EditCell(int row, int column);
    bool IsEditing() const;
    // The open editor of a cell (a line edit or a combo box), null when none is open.
    QWidget* GetCellEditor() const;

    // The editor kind of a cell (base: 2, an in-place edit).
    virtual int GetCellKind(int row, int column) const;
    // The choices of a drop-down cell and, when `withImages` is set, the image of each; false
    // for no list (base).
    virtual bool GetCellChoices(int row, int column, bool& withImages, QStringList& choices,
                                QList<int>& images) const;

    static QString CheckMark() { return QStringLiteral("√"); }

signals:
    // A cell's text or image was changed by the user.
    void cellChanged(int row, int column);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    friend class CGridCtrlDelegate;
    bool OpenEditor(const QModelIndex& index, QEvent* cause);
    void ToggleCell(int row, int column);
    // Writes a value the user chose (`image` -2: leave the image); with `toSelected` into
    // every selected row whose cell is of the same kind.
    void ApplyCellValue(int row, int column, const QString& text, int image, bool toSelected);
    QIcon IconOf(int image) const;

    CKxGridModel* m_model;
    QList<QIcon> m_icons;
    unsigned m_exStyle = 0;
    QPointer<QWidget> m_editor;
};
