#pragma once
// The single-entry ledger's by-account journal (按户记账, template 121): the journal rows of one
// leaf account (book 2, without auxiliary groups) over a date span, with the opening balance of
// the reconciled rows before it and the closing balance under the rows. A save rewrites the
// whole span of the account in one transaction; rows another module generated keep their
// amounts and only take their number and reconciliation mark.
//
// Hidden cells of a row, behind the shown columns: 0 the date T, 1 the period TT, 2 the author
// OPNO, 3 the mark DZ, 4 the mark's text, 5 LY (0 typed here, else generated elsewhere).

#include "CwDoc.h"
#include "CwPrjDlg.h"

#include <functional>

class CCwDsDoc : public CCwDoc
{
public:
    enum {
        COL_MONTH = 1, COL_DAY = 2, COL_NUMBER = 3, COL_DS_SUMMARY = 4, COL_BILL = 5
    };
    enum { DS_DATE = 0, DS_PERIOD = 1, DS_AUTHOR = 2, DS_MARK = 3, DS_MARK_TEXT = 4, DS_SOURCE = 5, DS_CELLS = 6 };

    CCwDsDoc();
    ~CCwDsDoc() override;

    // ----- The form document's hooks ------------------------------------------------------------
    void InitDocument() override;
    // Without right "12" of the single-entry ledger the journal is shown only.
    bool IsReadOnly() override;
    // From date, to date (or two periods), account code, unit code.
    bool OpenWithParameters(const QStringList& parameters) override;
    bool CanOpen(int mode) override { return ChooseAccount(mode); }
    void LoadData() override;
    [[nodiscard]] bool SaveData(int flag) override;
    void SetModulePrintVariables() override;
    void SaveOpenMode() override;
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    int GetColumnKind(const CFormDefinition& definition, int position) override;
    void MakeDefaultHeadNotes(CFormDefinition& definition) override;
    int GetColumnBits() const override { return m_nColumnBits; }
    int CellTipKind() const override { return 0; }

    // Repairs rows that lost their period, then (with `flag` 1) asks for the account and the
    // span through the account dialog.
    // Puts back the period of journal rows that lost it (right "12", under the lock, in one
    // transaction, logged); without the right only says so.
    bool ChooseAccount(int flag);
    // The rows as engine headers and lines with their checks; FALSE with the cell at fault.
    bool BuildLines(CLedgerBookContext& engine, int* row, int* column, QString* message);
    // "√  ", "  √", "√√" for the marks 1-3; empty otherwise.
    static QString MarkText(int mark);
    // The journal's open parameters: dates, account, external mode, range flag.
    QStringList& OpenParameters();
    // The closing balance from the opening one and the rows' movements (amount, quantity,
    // foreign amount), as the closing note shows it.
    void SumClosingBalance();
    QString BalanceText(const char* prefix, const double values[3]) const;

    // What asks for the account and the span (the account dialog of the journal); FALSE on
    // Cancel. None installed: the journal is opened only with parameters.
    using AccountDialogRunner = std::function<bool(CCwDsDoc* doc)>;
    static AccountDialogRunner SetAccountDialogRunner(AccountDialogRunner runner);

    // ----- Members ------------------------------------------------------------------------------
    int m_bExternal = 0;
    int m_bRangeFlag = 0;
    QString m_typedDates[2];
    QString m_periods[2];
    QString m_dates[2];
    // The span's stored rows as loaded; a save refuses them changed by someone else since.
    QString m_strSpanFingerprint;
    double m_opening[3] = {0, 0, 0};
    double m_closing[3] = {0, 0, 0};
    int m_nClosedMonths = 0;
    int m_nColumnBits = 0;

private:
    QStringList m_ownParameters;
};

class CCwDsView : public CCwView
{
    Q_OBJECT

public:
    explicit CCwDsView(QWidget* parent = nullptr);
    ~CCwDsView() override;

    CCwDsDoc* GetDsDoc() const;

    bool IsCellEditable(int row, int column, const QString& area) override;
    void OnCellChanged(const QString& text, int row, int column, const QString& area) override;
    void OnCurrentCellChanged(int row, int column, const QString& area) override;
    QColor GetCellTextColor(int column, int row, const QString& area) override;
    void OnPrepareContextMenu(QMenu* menu) override;
    bool IsModuleCommandEnabled(int id) override;
    int ShowCurrentCellChoices() override;
    void DrawTotals(KxFormPaint& dc) override;
    // The closing note is filled before the notes are drawn, with or without total rows.
    void DrawTitleAndNotes(KxFormPaint& dc) override;
    bool DrawCellCustom(KxFormPaint& dc, int row, int column, const QString& area) override;
    bool OnCommand(int id) override;

    // 查账: the account book of the journal's account (form 124).
    void OnCheckAccount();
    // What opens form 124 with its texts (unit, account, five empty); the ledger installs it.
    using AccountBookOpener = std::function<bool(const QStringList& texts)>;
    static AccountBookOpener SetAccountBookOpener(AccountBookOpener opener);
};

// The by-account journal's open dialog (769, 科目表): the single-entry chart to choose the
// account, the span and the external-reconciliation mode.
class CCwDsPrjDlg : public CCwPrjDlg
{
    Q_OBJECT

public:
    CCwDsPrjDlg(int templateId, CKxDatabase* db, const QString& code, const QString& from, const QString& to,
                int external, int spare = 0, QWidget* parent = nullptr);

    bool DoDataExchange(bool save) override;
    bool CheckAndSave() override;

    QString m_dates[2];
    QString m_periods[2];
    int m_bExternal = 0;

protected:
    bool OnInitDialog() override;
};
