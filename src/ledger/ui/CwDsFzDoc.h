#pragma once
// The bill detail of the single-entry ledger (账单明细表, template 123): one bill of book 2 at a
// time. A bill belongs to one account with auxiliary groups; its grid rows are the bill's detail
// lines, one per combination of auxiliary items. It is stored like a voucher (a directory row in
// CWDIR2 and lines in CWBOOK2 with bz '2'), chosen through the voucher directory or made new,
// browsed over the chosen keys, reviewed and saved as a whole in one transaction.
//
// Hidden cells of a row, behind the shown columns: 0 unused, 1-5 the names of the auxiliary
// items of positions 0-4, 6 the summary text (kept while the 摘要 column is hidden).
//
// Open parameters (shared with the voucher directory for the run):
//   0-10 the directory's filters   12 show-summary   13 code-before-name
//   11 date of the last saved bill  14 account code   15 full-name look-up
//   20 on: keys of saved bills

#include "CwDoc.h"
#include "CwPrjDlg.h"
#include "VoucherBook.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

constexpr int ID_FZ_PREVIOUS = 43012;
constexpr int ID_FZ_NEXT = 43013;
constexpr int ID_FZ_TOGGLE_SUMMARY = 43535;
constexpr int ID_FZ_TOGGLE_CODE = 43536;
constexpr int ID_FZ_TOGGLE_FULLNAME = 43561;

class CCwDsFzDoc : public CCwDoc
{
public:
    enum {
        OP_PERIOD = 0, OP_FLAG4 = 4, OP_CLASS_FILTER = 5, OP_REVIEWER_FILTER = 7, OP_LAST_DATE = 11,
        OP_SHOW_SUMMARY = 12, OP_CODE_FIRST = 13, OP_ACCOUNT = 14, OP_FULL_NAME = 15, OP_KEYS = 20
    };
    enum { FZ_CELL_NAMES = 1, FZ_CELL_SUMMARY = 6, FZ_CELLS = 7 };
    static constexpr const char* kNewBillKey = "12345678901";

    CCwDsFzDoc();
    ~CCwDsFzDoc() override;

    // ----- The form document's hooks ------------------------------------------------------------
    void InitDocument() override;
    // Without right "12", once reviewed, or made by another operator, the bill is shown only.
    bool IsReadOnly() override;
    // Opened by another window with one key "yyyymm_CER[_unit]".
    bool OpenWithParameters(const QStringList& parameters) override;
    bool CanOpen(int mode) override { return ChooseBill(mode); }
    void PrepareNew() override;
    void LoadData() override;
    [[nodiscard]] bool SaveData(int flag) override { return flag == 0 && SaveDocument(); }
    void SetModulePrintVariables() override { SetPrintVariables(); }
    void GetCommandText(int command, bool& remove, QString& text) override;
    void SaveOpenMode() override;
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    int GetColumnKind(const CFormDefinition& definition, int position) override;
    void MakeDefaultHeadNotes(CFormDefinition& definition) override;
    // Only the title and the notes may come from a stored form; the columns are always ours.
    bool UseStoredFormat(int part) override { return part == 0 || part == 3; }
    // `argument` points at an int: 1 header to notes, 0 back.
    void OnNote(int position, QString& text, void* argument) override;
    bool BrowseVoucher(int direction) override { return BrowseBill(direction); }
    int GetColumnBits() const override { return m_entry.nForm & 0xFFFF; }
    int CellTipKind() const override { return 2; }

    // ----- Choosing, opening, showing -----------------------------------------------------------
    // Flag 1 runs the directory, flag 0 makes a new bill; FALSE keeps the window shut.
    bool ChooseBill(int flag);
    bool OpenWithKeys(const QStringList& keys);
    void NewBill();
    void ShowBill();
    bool BrowseBill(int direction);
    // The auxiliary cells of `row` from the five stored codes (group digit + item code).
    void FillAuxCells(const QString codes[5], int row);
    void SetPrintVariables();
    // The column bits of the account and the options: bit 0 quantity, bit 1 foreign amount,
    // bit 2 the summary column, 8 x the number of auxiliary groups.
    int ComputeColumnBits() const;
    void SetColumnBits(int bits) { m_entry.nForm = (m_entry.nForm & ~0xFFFF) | (bits & 0xFFFF); }
    // Switches show-summary and rebuilds the form, keeping each row's summary text.
    void ToggleSummaryColumn();
    // Switches the full-name look-up and looks every auxiliary cell up again.
    void ToggleFullName();

    // ----- Saving -------------------------------------------------------------------------------
    [[nodiscard]] bool SaveDocument();
    // Why the header cannot be saved; empty when it can. Reads the notes into the header first.
    QString CheckHeaderBeforeSave();
    // Where the last refused save points (row, shown column); -1 when none.
    int m_nFailedRow = -1;
    int m_nFailedColumn = -1;

    // The open parameters: the template's for the run, else the document's own.
    QStringList& OpenParameters();

    // What ChooseBill runs for the directory and for the account of a new bill; tests install
    // their own. Null restores the dialogs. Each returns the one installed before.
    using DirectoryRunner = std::function<bool(int kind, QStringList& params, int iconId, bool hideNew, QString* keys,
                                               bool* newChosen)>;
    static DirectoryRunner SetDirectoryRunner(DirectoryRunner runner);
    // Gets the starting code, answers the picked account (which has auxiliary groups); FALSE
    // on Cancel.
    using AccountPicker = std::function<bool(CKxDatabase* db, const QString& start, QString* picked)>;
    static AccountPicker SetAccountPicker(AccountPicker picker);

    // ----- Members ------------------------------------------------------------------------------
    CVoucherHeader m_header;   // the bill shown
    CVoucherHeader m_baseline; // as loaded or last saved
    QString m_strMaker;        // #cur_opr_zz
    QString m_strReviewer;     // #cur_opr_jz, #cur_opr_fh
    int m_nKeyIndex = 0;
    QString m_strKeys;
    int m_bShowSummary = 1;
    int m_bCodeFirst = 1;
    int m_bFullName = 1;
    QList<CCwPrj> m_auxGroups;

private:
    // Reads the directory row of `key` and the bill's account; 1 found.
    int LoadBillOfKey(const QString& key);
    bool LoadAccount(const QString& code);
    QStringList m_ownParameters;
};

class CCwDsFzView : public CCwView
{
    Q_OBJECT

public:
    explicit CCwDsFzView(QWidget* parent = nullptr);
    ~CCwDsFzView() override;

    CCwDsFzDoc* GetFzDoc() const;

    void ResetView() override;
    void GetCellInfo(int row, int column, const QString& area, QString& text, QString& spec, int& width,
                     int& decimals) override;
    bool IsCellEditable(int row, int column, const QString& area) override;
    void OnCellChanged(const QString& text, int row, int column, const QString& area) override;
    void OnPrepareContextMenu(QMenu* menu) override;
    bool IsModuleCommandEnabled(int id) override;
    int ShowCurrentCellChoices() override;
    bool DrawCellCustom(KxFormPaint& dc, int row, int column, const QString& area) override;
    bool OnCommand(int id) override;
    bool IsCommandEnabled(int id) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QString CurrentNoteName() const;
    void OnReview();
    void ShowSaveFailure();
    bool m_bPrintingBatch = false;
};

// The account picker of a new bill: the single-entry chart, refusing accounts without
// auxiliary groups.
class CCwDsFzPrjDlg : public CCwPrjDlg
{
    Q_OBJECT

public:
    CCwDsFzPrjDlg(CKxDatabase* db, const QString& code, QWidget* parent = nullptr);
    bool CheckAndSave() override;
};
