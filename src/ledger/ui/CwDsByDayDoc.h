#pragma once
// The single-entry ledger's daily journal (按日分户记账, template 122): every journal row of the
// unit over a date span, in date order, each with its own account. Bill rows stay out of it. The
// quantity and foreign-amount columns follow the accounts the rows hold; a save rewrites the
// whole span for all accounts in one transaction.
//
// Hidden cells of a row, behind the shown columns: 0 the account's name, 1 its column bits,
// 2 and 3 as the entry bases keep them, 4 LY, 5 the author OPNO, 6 the mark DZ, 7 the mark's text.

#include "CwDoc.h"
#include "KxVrkDlg.h"

#include <functional>

class CCwDsByDayDoc : public CCwDoc
{
public:
    enum { COL_MONTH = 71, COL_DAY = 72, COL_NUMBER = 73, COL_BILL = 74 };
    enum { DD_SOURCE = 4, DD_AUTHOR = 5, DD_MARK = 6, DD_MARK_TEXT = 7, DD_CELLS = 8 };

    CCwDsByDayDoc();
    ~CCwDsByDayDoc() override;

    void InitDocument() override;
    bool IsReadOnly() override;
    // Exactly the two dates (or two periods).
    bool OpenWithParameters(const QStringList& parameters) override;
    bool CanOpen(int mode) override { return ChoosePeriod(mode); }
    void LoadData() override;
    [[nodiscard]] bool SaveData(int flag) override;
    void SetModulePrintVariables() override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    void SaveOpenMode() override;
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    int GetColumnKind(const CFormDefinition& definition, int position) override;
    void MakeDefaultHeadNotes(CFormDefinition& definition) override;
    int GetRowColumnBits() override;
    void FillRowsFromLines(const QList<CVoucherLine>& lines, const QString& flags) override;
    void CollectLinesFromRows(QList<CVoucherLine>& lines, QString& flags) override;
    int GetColumnBits() const override { return m_nColumnBits; }
    int CellTipKind() const override { return 1; }

    bool ChoosePeriod(int flag);
    // The span's rows from the engine into the grid.
    void ShowRows();
    bool BuildLines(CLedgerBookContext& engine, int* row, int* column, QString* message);
    QStringList& OpenParameters();

    // What asks for the span (the journal's open dialog); FALSE on Cancel.
    using PeriodDialogRunner = std::function<bool(CCwDsByDayDoc* doc)>;
    static PeriodDialogRunner SetPeriodDialogRunner(PeriodDialogRunner runner);

    int m_bExternal = 0;
    int m_bRangeFlag = 0;
    QString m_typedDates[2];
    QString m_periods[2];
    QString m_dates[2];
    // The span's stored rows as loaded; a save refuses them changed by someone else since.
    QString m_strSpanFingerprint;
    int m_nClosedMonths = 0;
    int m_nColumnBits = 0;

private:
    QStringList m_ownParameters;
};

class CCwDsByDayView : public CCwView
{
    Q_OBJECT

public:
    explicit CCwDsByDayView(QWidget* parent = nullptr);
    ~CCwDsByDayView() override;

    CCwDsByDayDoc* GetDayDoc() const;

    bool IsCellEditable(int row, int column, const QString& area) override;
    void OnCellChanged(const QString& text, int row, int column, const QString& area) override;
    void OnCurrentCellChanged(int row, int column, const QString& area) override;
    void OnLeaveCell(int row, int column, const QString& area) override;
    QColor GetCellTextColor(int column, int row, const QString& area) override;
    void OnPrepareContextMenu(QMenu* menu) override;
    int ShowCurrentCellChoices() override;
    bool DrawCellCustom(KxFormPaint& dc, int row, int column, const QString& area) override;

    // A typed account: its name and column bits into the row, the cell flagged when it is not
    // a leaf of the chart.
    void OnAccountInput(const QString& text, int row, int column);
    // Rebuilds the form in place, rows kept, when the rows need other optional columns.
    void RebuildColumns();
};

// The daily journal's open dialog (770): unit, the span and the external-reconciliation mode.
class CCwDsByDayDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    CCwDsByDayDlg(CKxDatabase* db, const QString& from, const QString& to, int external, int spare = 0,
                  QWidget* parent = nullptr);

    bool DoDataExchange(bool save) override;
    bool CheckAndSave() override;

    QString m_periods[2];
    QString m_dates[2];
    int m_bExternal = 0;

protected:
    bool OnInitDialog() override;
};
