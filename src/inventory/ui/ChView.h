#pragma once
// The entry window of one stock document (CChDoc): its header notes, lines and footer; the
// workflow steps, void and restore, the cost run, the previous and next document of the pool,
// the printing of the pool and the stamps of a voided or reviewed document; which cells may be
// edited, what a committed cell does to its line or to the header.

#include "ChMxbView.h"

class CCh;
class CChDoc;
class CStockDocEngine;

class CChView : public CChMxbView
{
    Q_OBJECT

public:
    explicit CChView(QWidget* parent = nullptr);
    ~CChView() override;

    CChDoc* GetChDoc() const;

    // ----- Commands -----------------------------------------------------------------------------
    // 43034-43038: a step performed or taken back, a void or restore, under the write lock.
    void RunFlowStepCommand(int id);
    void OnCalculateCost();
    void OnNextDocument() { MoveInPool(true); }
    void OnPreviousDocument() { MoveInPool(false); }
    // Prints (or overprints) every document of the pool from the current one round to it again.
    void PrintPool(bool overprint);
    // The stamp text of the current document: "作废", "审核" or none.
    QString StampText() const;

    // The cursor on a header (side 0) or footer note, or on a line cell.
    void FocusNote(int side, int line, int position);
    void FocusLineCell(int row, int column);

    // ----- A line brought into line with a committed cell (ChLineEntry.cpp) ----------------------
    // A new item code (or, with `identity`, identity number) fetches the item and fixes the
    // taxes; TRUE when the batch, expiry or identity columns must appear or go.
    bool OnItemCodeEntered(bool identity, const QString& text, int row, int column);
    // A batch of an item kept by batch and expiry (or by identity) takes the batch's latest
    // expiry date; FALSE when that could not be read.
    bool OnBatchEntered(const QString& text, int row, int column);
    // Quantity, price, amount, discount or stocktaking quantity: the dependent amounts and taxes.
    void OnQuantityOrAmountEntered(const QString& text, int row, int column);

    // ----- Cell entry ---------------------------------------------------------------------------
    bool CanEditLines() const;
    bool IsCellEditable(int row, int column, const QString& area) override;
    void OnCellChanged(const QString& text, int row, int column, const QString& area) override;
    bool GetCellChoices(int mode, int& handled, QSize& size, int row, int column, const QString& area) override;
    bool AcceptChoice(int index, QString& text) override;
    // Enter on a line cell: the grid's check of the typed text, then this view's choices as
    // for a note (an unknown item code opens the catalogue and keeps the cursor).
    int SyncCellEditor() override;
    // "单据号": the next number of the series after the header passes its checks (`mode` 2 on
    // entering the cell shows no refusal). FALSE when the header failed.
    bool GenerateDocNumber(int mode);

    // ----- Overrides ----------------------------------------------------------------------------
    void ResetView() override;
    bool OnCommand(int id) override;
    bool IsCommandEnabled(int id) override;
    void DrawTitleAndNotes(KxFormPaint& dc) override;
    // Header and footer notes show the names of their codes, the salesman as "code name", and
    // a printed number of several pages its page ("(1/3)").
    bool DrawCellCustom(KxFormPaint& dc, int row, int column, const QString& area) override;
    // The text a note cell shows; empty when the base shows the stored value.
    QString NoteDisplayText(int row, int column, const QString& area, bool printing, int page) const;
    void PrepareNote(CFormHeadNote& note, KxFormPaint& dc) override;
    // A note of an additional header field is typed by its field: numbers with the field's
    // decimals, amounts with 2, texts free; the others as the base has them.
    void GetCellInfo(int row, int column, const QString& area, QString& text, QString& spec, int& width,
                     int& decimals) override;

protected:
    // Ctrl+PageDown and Ctrl+PageUp: the next and previous document.
    void keyPressEvent(QKeyEvent* e) override;

private:
    void MoveInPool(bool forward);
    // The column id (last two digits) of a shown line column; -1 outside.
    int ColumnId(int column) const;
    QString NoteName(int row, int column, const QString& area) const;
    // Commits a header note typed or chosen: the value into the record, its check and mark, a
    // new number where the series follows the field.
    void CommitNote(const QString& text, int row, int column, const QString& area);
    int PrintedPages() const;
    // The item code cell: matching items while typing, the catalogue when asked or for an
    // unknown code on Enter.
    bool ItemCodeChoices(int mode, int& handled, QSize& size, int row, int column, const QString& text);
    // A stocktaking or loss line asking for its cost: the stock's cost of its quantity.
    bool StocktakeCostChoice(int mode, int row, const QString& text, const CCh& item, CStockDocEngine line,
                             unsigned flags);
    // The list prices of the line's item in the usable price kinds, then (right "84") its
    // recent sale prices.
    bool SalePriceChoices(int mode, int row, const QString& text, const CCh& item, const CStockDocEngine& line,
                          unsigned flags);
    // A value chosen for a cell without a list: stored, committed, the view modified.
    void CommitChosen(const QString& text, int row, int column, const QString& area);
};
