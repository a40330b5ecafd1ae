#pragma once
// The item grid of the forms: a heading row over rows of cells, with a fixed first column
// for row numbers. A derived grid gives the columns (GetColumnCount, GetColumnDef) and fills
// the rows (FillFromLines) whenever the grid is built; the grid edits the cells in place
// with a typed edit that follows the column's value type, toggles "√" in check-box columns,
// formats "NUMBER" cells by their decimals, and always keeps one blank row at the end for a
// new line.
//
// Rows are counted as the grid shows them: row 0 is the heading row, the lines begin at 1.
//
// Keys: F2, Enter or a click on the current cell open the in-cell edit, typing starts it
// with what was typed; in the edit Enter ends it (in an empty cell of a chooser column Enter
// opens the chooser), Esc drops it. Space, Enter or a click toggle a check-box cell.

#include "FlexGridColumn.h"

#include <QList>
#include <QTableView>

class CKxEdit;
class CKxGridModel;
class QToolButton;

class CMSFlexGrid : public QTableView
{
    Q_OBJECT

public:
    explicit CMSFlexGrid(QWidget* parent = nullptr);
    ~CMSFlexGrid() override;

    // Makes the columns anew, empties the rows, runs FillFromLines, then adds the blank row.
    void BuildGrid();

    // --- cells --------------------------------------------------------------------------------
    // Row 0 is the heading row. Out of range: empty, and nothing is written.
    QString GetCellText(int row, int column) const;
    void SetCellText(int row, int column, const QString& text);
    // Rows with the heading row; SetRows adds blank rows or drops rows at the end.
    int GetRows() const;
    void SetRows(int rows);
    int GetFixedRows() const { return 1; }
    int GetCols() const;
    // The current cell (row from 1; -1 when none).
    int GetRow() const;
    int GetCol() const;
    // Makes a cell current and shows it.
    void SelectCell(int row, int column);
    // Whether every cell of the row but the fixed column is blank.
    bool IsRowBlank(int row) const;
    // Whether every cell of the column below the heading is blank.
    bool IsColumnBlank(int column) const;
    // The sum of the column's values below the heading ("," ignored, blanks 0).
    double GetColumnTotal(int column) const;
    // Writes the row's number into column 0.
    void SetRowNumber(int row);
    const CFlexGridColumn& GetColumn(int column) const;

    // --- the in-cell edit -------------------------------------------------------------------
    // Opens the edit on the current cell (`typed` replaces the text when given); false when the
    // cell is not edited in place.
    bool StartCellEdit(const QString& typed = QString());
    // Ends the edit: keeps the value (CommitCellEdit) or drops it.
    void EndCellEdit(bool keep);
    bool IsEditing() const;
    // The in-cell edit (null when none is open).
    CKxEdit* GetCellEditor() const;

    // --- what derived grids give ------------------------------------------------------------
    virtual int GetColumnCount() const { return 0; }
    virtual CFlexGridColumn GetColumnDef(int column) const;
    // Fills the rows; run by BuildGrid.
    virtual void FillFromLines() {}
    // Runs after the text of a cell changed.
    virtual void OnCellsChanged(int row, int column);
    // The in-cell edit ends with its value: the base writes the edit's text into the current
    // cell, formats "NUMBER" cells and runs OnCellsChanged.
    virtual void CommitCellEdit();
    // The chooser: the in-cell button, or Enter in an empty cell of a chooser column. The base
    // toggles "√" in a check-box cell.
    virtual void OnCellButton();

    // The text a "NUMBER" column shows for a typed value (empty stays empty).
    static QString FormatNumberCell(const CFlexGridColumn& column, const QString& text);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    int ModelRow(int row) const { return row - GetFixedRows(); }
    void ToggleCheck(int row, int column);
    void PlaceEditor();
    // Keeps one blank row at the end.
    void EnsureBlankRow();

    CKxGridModel* m_model;
    QList<CFlexGridColumn> m_columns;
    CKxEdit* m_editor = nullptr;
    QToolButton* m_button = nullptr;
    int m_editRow = -1;
    int m_editCol = -1;
    bool m_ending = false;
};
