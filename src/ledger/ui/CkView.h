#pragma once
// The lower pane of the voucher window (记账凭证附表): the auxiliary detail lines of the voucher
// line under the upper view's cursor, one row per combination of auxiliary items, with the
// optional quantity, price, foreign amount and rate, and the amount. The pane owns no data:
// rows, cells and options are the voucher document's. Its amounts add up to the amount of the
// voucher line, which follows after every input, row insertion, deletion and shift.
//
// The pane is read-only after a reset; the upper view makes it editable while its cursor is on
// the amount column of the line's direction. A line without auxiliary accounting leaves the
// pane disabled, showing a welcome text on grey.

#include "ThirdView.h"

class CCwpzDoc;
class CCwpzView;

constexpr int ID_CK_PICK_ITEM = 43534;
constexpr int ID_CK_SUMMARY_COLUMN = 43535;
constexpr int ID_CK_CODE_BEFORE_NAME = 43536;
constexpr int ID_CK_PRINT_WITH_VOUCHER = 43537;
constexpr int ID_CK_FULL_NAME = 43561;
constexpr int ID_PZ_SWITCH_PANE = 43533;
constexpr int ID_PZ_NEXT_PANE = 57680;

class CCkView : public CThirdView
{
    Q_OBJECT

public:
    explicit CCkView(QWidget* parent = nullptr);
    ~CCkView() override;

    CCwpzDoc* GetCwpzDoc() const;
    void SetVoucherView(CCwpzView* view) { m_pVoucherView = view; }
    CCwpzView* GetVoucherView() const { return m_pVoucherView; }

    // ----- What the voucher view calls ------------------------------------------------------
    // Shows the detail lines of a voucher row; another area than TEXT disables the pane.
    void ShowLineDetail(int row, const QString& area);
    // The row count follows the document's pane rows; at least one.
    void SyncRowCount();
    // The columns, headings and layout for the current account.
    void BuildLayout();
    // Writes the pane's sum into the voucher line under the upper cursor (only while editable).
    void UpdateVoucherAmount();
    // The pane's value notes as printed ("制证年", "凭证号" ...); empty when it has none.
    QString FillNoteText(const CFormHeadNote& note, bool printing, int firstRow);

    // ----- Own operations -------------------------------------------------------------------
    virtual void DrawColumnRules(int column, KxFormPaint& dc);
    virtual void DrawTotalsFrame(KxFormPaint& dc);
    virtual void DrawPaneTotals(KxFormPaint& dc);
    virtual void RedrawPaneTotals();
    void OnPickItem();
    void OnLookupLedger();
    // Input handlers of the dependent values.
    void OnQuantityEntered(int paneRow, const QString& text);
    void OnPriceEntered(int paneRow, const QString& text);
    void OnForeignAmountEntered(int paneRow, const QString& text);
    void OnRateEntered(int paneRow, const QString& text);
    void OnAmountEntered(int paneRow, const QString& text);
    void OnAuxCodeEntered(int paneRow, int position, const QString& text);
    // Enter on an auxiliary cell whose code is not a leaf item opens the picker; TRUE consumed.
    bool OnEnterKey();
    // The help tip of a cell.
    QString GetCellTip(int row, int column, const QString& area);
    // Whether rows may be inserted or deleted (not for special-role accounts).
    bool CanEditRows();
    // The detail field a pane column shows: 0-4 positions, 5-9 values, 10 summary, -1 none.
    int FieldOfColumn(int column) const;
    // Whether the current account shows its pane grid (has auxiliary groups).
    bool HasAuxAccount() const;

    // ----- Overrides ------------------------------------------------------------------------
    void ResetView() override;
    void AddRows(int count) override;
    void DrawCell(KxFormPaint& dc, int row, int column, const QString& area) override;
    void DrawTitleAndNotes(KxFormPaint& dc) override;
    void DrawHeadingBlocks(KxFormPaint& dc) override;
    void GetCellInfo(int row, int column, const QString& area, QString& text, QString& spec, int& width,
                     int& decimals) override;
    void SetCellText(int row, int column, const QString& area, const QString& text) override;
    bool IsCellEditable(int row, int column, const QString& area) override;
    void OnCellChanged(const QString& text, int row, int column, const QString& area) override;
    void MoveRows(int first, int last, int offset) override;
    bool CanInsertRows() override { return CanEditRows(); }
    QColor GetCellTextColor(int column, int row, const QString& area) override;
    void OnPrepareContextMenu(QMenu* menu) override;
    bool OnCommand(int id) override;
    bool IsCommandEnabled(int id) override;
    const CFormDefinition* GetFormDefinition() override { return &m_paneDef; }
    void GetTipText(QString& text, int row, int column, const QString& area) override;
    int ShowCurrentCellChoices() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // Takes the voucher view's print settings, keeping the pane's own key and stored widths.
    void TakePrintSettings();
    // The pane column of an auxiliary position; -1 when the position is not used.
    int ColumnOfPosition(int position) const;
    // The first used position shown in `column`; -1 when none.
    int PositionOfColumn(int column) const;
    int DetailOfRow(int row) const;
    void SetDependentCell(int paneRow, int field, double value);

    CCwpzView* m_pVoucherView = nullptr;
    CFormDefinition m_paneDef;
    int m_nLayoutKey = -1;
};
