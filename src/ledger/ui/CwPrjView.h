#pragma once
// The balance grid of the opening-balance window (right pane): which cells take input, typed
// item codes and numbers, grey rows that are shown only, the signed footer total and the two
// commands of the context menu.

#include "CwDoc.h"

class CCwPrjDoc;

class CCwPrjView : public CCwView
{
    Q_OBJECT

public:
    explicit CCwPrjView(QWidget* parent = nullptr);
    ~CCwPrjView() override;

    CCwPrjDoc* GetPrjDoc() const;

    // `deleting`: the question comes from the delete-row command.
    virtual bool CanEditCell(int row, int column, const QString& area, bool deleting = false);
    virtual void OnCellInput(int row, int column, const QString& text, const QString& area);
    virtual bool CanAppendRows();

    void ResetView() override;
    bool IsCellEditable(int row, int column, const QString& area) override;
    void OnCellChanged(const QString& text, int row, int column, const QString& area) override;
    // An amount cell reached by keys or a click starts with its whole text selected, so what
    // is typed replaces the shown value instead of joining it.
    void OnCurrentCellChanged(int row, int column, const QString& area) override;
    bool CanInsertRows() override { return CanAppendRows(); }
    QColor GetCellTextColor(int column, int row, const QString& area) override;
    void OnPrepareContextMenu(QMenu* menu) override;
    int ShowCurrentCellChoices() override;
    void AddRowToTotals(int row, QList<double>& sums) override;
    void DrawTotalRow(int firstRow, int lastRow, const QStringList& texts, KxFormPaint& dc) override;
    bool OnCommand(int id) override;

protected:
    // A click on the current amount cell selects its whole text as reaching it does; a click
    // on a cell whose whole text is selected places the caret.
    void mousePressEvent(QMouseEvent* e) override;

private:
    void SelectWholeAmount(int row, int column, const QString& area);
};
