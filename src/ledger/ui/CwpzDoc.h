#pragma once
// The document of the voucher window (记账凭证, template 101 of the double-entry ledger): one
// voucher at a time, its header shown in the header and footer notes, its summary lines as
// grid rows and the auxiliary detail lines that the lower pane edits. It chooses the voucher
// (the directory, a new one, or keys handed over by another window), loads and browses
// vouchers, and saves one as a whole: checks, directory row, lines, cash-flow rows and the log
// entry in one transaction under the write lock.
//
// Detail lines are kept in one array for the whole voucher, each with its display texts at the
// same index. The pane shows those of the current account and direction (the grid row under the
// cursor, OnCurrentRowChanged): pane row n is the n-th such line.
//
// Detail fields, as the save reports a fault: 0-4 the auxiliary positions, 5 quantity, 6 unit
// price, 7 foreign amount, 8 exchange rate, 9 amount.
//
// The open parameters live for the whole run and are shared with the voucher directory:
//   0-10 the directory's filters        15 class of the last saved voucher
//   11 date of the last saved voucher    16 cashier of the last voucher shown
//   12-14 the pane options               17 the auxiliary look-up option
//   20 on: keys of saved and chosen vouchers

#include "CwDoc.h"
#include "VoucherBook.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class CCwPrj;

// Commands of the voucher window that the document captions.
constexpr int ID_PZ_PREVIOUS = 43012;
constexpr int ID_PZ_NEXT = 43013;
constexpr int ID_PZ_TEMPLATE = 43040;
constexpr int ID_PZ_MAX_NUMBER = 43041;
constexpr int ID_PZ_FREE_NUMBER = 43042;
constexpr int ID_PZ_CASH_FLOW = 43047;

// The open parameters of the voucher window, kept for the run and handed to the directory.
QStringList& VoucherOpenParams();

class CCwpzDoc : public CCwDoc
{
public:
    // Indexes of the open parameters the document keeps.
    enum {
        OP_PERIOD = 0, OP_NUMBER = 1, OP_DATE = 2, OP_FLAG3 = 3, OP_FLAG4 = 4, OP_CLASS_FILTER = 5,
        OP_MAKER_FILTER = 6, OP_REVIEWER_FILTER = 7, OP_LAST_DATE = 11, OP_PANE = 12, OP_LAST_CLASS = 15,
        OP_CASHIER = 16, OP_LOOKUP = 17, OP_KEYS = 20
    };
    // The amount columns.
    enum { COL_DEBIT = 20, COL_CREDIT = 22 };
    // Detail fields.
    enum { FIELD_QUANTITY = 5, FIELD_PRICE = 6, FIELD_FOREIGN = 7, FIELD_RATE = 8, FIELD_AMOUNT = 9 };
    // The key list of a new voucher.
    static constexpr const char* kNewVoucherKey = "12345678901";

    CCwpzDoc();
    ~CCwpzDoc() override;

    // ----- The form document's hooks ------------------------------------------------------------
    void InitDocument() override;
    bool IsReadOnly() override;
    // Opened by another window with keys: the first parameter is the key list.
    bool OpenWithParameters(const QStringList& parameters) override;
    // The template asks whether to open: the directory (mode 1) or a new voucher (mode 0).
    bool CanOpen(int mode) override { return ChooseVoucher(mode); }
    // The stored voucher form is read with the opened voucher (LoadHeaderOfKey).
    bool ReadsFormWithItsData() const override { return true; }
    // The framework loads by the mode it was opened with; the directory may have chosen New
    // (or stored vouchers) instead, which these two follow.
    void PrepareNew() override;
    void LoadData() override;
    [[nodiscard]] bool SaveData(int flag) override { return SaveDocument(flag); }
    void SetModulePrintVariables() override { SetPrintVariables(); }
    void GetCommandText(int command, bool& remove, QString& text) override;
    void SaveOpenMode() override;
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    void MakeDefaultHeadNotes(CFormDefinition& definition) override;
    // The per-note hook of ForEachNote: `argument` points at an int, 1 header to notes, 0 back.
    void OnNote(int position, QString& text, void* argument) override;
    QString GetCellTip(QString& text, void* view, int row, int column, const QString& area) override;
    // The compact format folds repeated texts of the grid and of the detail lines.
    void ApplyCompactFormat(bool on) override { FoldRepeatedTexts(on ? 1 : 0); }

    // ----- Choosing, opening and browsing -------------------------------------------------------
    // With `keys` of one voucher ("yyyymm_CER[_unit]"): reads its header; FALSE when it does not
    // exist or when more than one key is given.
    bool OpenWithKeys(const QString& text, const QStringList& keys);
    // Mode 1 runs the directory, mode 0 makes a new voucher; FALSE keeps the window shut.
    bool ChooseVoucher(int mode);
    void NewVoucher();
    // Empties the lines that hold nothing but the summary of the line above (offers of the
    // window not taken up); whether any was emptied.
    bool WithdrawSummaryOffers();
    // Tells in the frame's status bar what happened to the voucher `number`: "凭证记0001已保存".
    void ShowDoneMessage(const QString& number, const QString& done);
    // Loads the lines of the current header into the rows and the detail lines.
    virtual void ShowVoucher();
    // The previous (0) or next voucher of the key list or of the class; TRUE when it moved.
    bool BrowseVoucher(int direction) override;
    // Stores the optional columns of the form (GetColumnBits): 1 quantity and unit price, 2
    // foreign amount and rate.
    void SetColumnBits(int bits);
    // Folds (1) or unfolds (0) repeated texts of the grid and of the detail lines.
    void FoldRepeatedTexts(int flag);
    void SetPrintVariables();
    // Whether the row holds a value in a quantity, foreign, price, rate, debit or credit cell.
    bool RowHasAmounts(int row) const;

    // What ChooseVoucher runs for the directory: kind (the module), the open parameters (in and
    // out), the row icon, whether New is hidden; FALSE on Cancel, else the chosen keys
    // (";"-separated) and whether New was chosen. By default the voucher directory (dialog
    // 768); null restores it. Returns the runner installed before.
    using DirectoryRunner = std::function<bool(int kind, QStringList& params, int iconId, bool hideNew, QString* keys,
                                               bool* newChosen)>;
    static DirectoryRunner SetDirectoryRunner(DirectoryRunner runner);
    // What mode 0 runs to choose the unit (the unit dialog, when the data file keeps units);
    // FALSE on Cancel. Null restores the dialog.
    using UnitChooser = std::function<bool(CVrkDoc* doc)>;
    static UnitChooser SetUnitChooser(UnitChooser chooser);

    // ----- Saving -------------------------------------------------------------------------------
    // Flag 0 saves (TRUE when written or removed); any other flag answers FALSE.
    [[nodiscard]] bool SaveDocument(int flag);
    // Hook asked before writing; TRUE.
    virtual bool AcceptHeader(CVoucherHeader header);
    // Why the header cannot be saved; empty when it can. Reads the notes into the header first.
    QString CheckHeaderBeforeSave();
    // Sums the detail lines into their summary lines (which it rewrites) and checks them: the
    // accepted details in `details`; on refusal the summary line's index, the pane row and the
    // detail field (`errorRow`, `errorField`) and the message (empty after a declined question).
    bool CheckVoucherLines(const CVoucherHeader& header, QList<CVoucherLine>& lines, QList<CVoucherLine>& details,
                           int* lineIndex, int* errorRow, int* errorField, QString* message);
    // Where the last refused save points: the grid row and column, the pane row and column.
    int m_nFailedRow = -1;
    int m_nFailedColumn = -1;
    int m_nFailedPaneRow = -1;
    int m_nFailedPaneColumn = -1;

    // ----- Auxiliary detail lines ---------------------------------------------------------------
    // Replaces the detail lines (and their texts) by `lines`.
    void SetDetailLines(const QList<CVoucherLine>& lines);
    // Appends the leaf mark and item name of each position of each line.
    void RefreshDetailAuxInfo(const QList<CVoucherLine>& lines);
    // The current-row state for a grid row: 2, or 0 when the form lacks 科目, 借方金额 or 贷方金额.
    int OnCurrentRowChanged(int row, const QString& area);
    int GetPaneLayoutKey() const;
    int PaneColumnOfField(int field) const;
    int CountPaneRows() const;
    // The detail index of pane row n; the detail count when there is none.
    int DetailIndexOfPaneRow(int n) const;
    void GetPaneCellInfo(int paneRow, int column, const QString& area, QString& text, QString& type, int& width,
                         int& decimals) const;
    void SetPaneCellText(int paneRow, int column, const QString& area, const QString& text);
    void AppendPaneRow();
    void ResizePaneRows(int delta);
    void ShiftPaneRows(int first, int last, int count);
    double SumPaneAmounts(int from, int to) const;
    // The number of pane columns and the position of each kind (-1 when not shown).
    int CountPaneColumns() const;

    // ----- Members ------------------------------------------------------------------------------
    CVoucherHeader m_header;   // the voucher shown
    CVoucherHeader m_baseline; // as loaded or last saved: the stored voucher a save replaces
    QString m_strMaker;        // #cur_opr_zz
    QString m_strReviewer;     // #cur_opr_fh, #cur_opr_jz
    int m_nKeyIndex = 0;
    QString m_strKeys;

    // Detail lines and their texts, parallel by index.
    QList<CVoucherLine> m_details;
    QString m_leafMarks[5];
    QStringList m_itemNames[5];
    QStringList m_amountTexts;
    QStringList m_quantityTexts;
    QStringList m_priceTexts;
    QStringList m_foreignTexts;
    QStringList m_rateTexts;

    // The ten auxiliary groups of the chart (element g: group g, or an empty record), read
    // when first asked for after the document was set up.
    const QList<CCwPrj>& AuxGroups();
    QList<CCwPrj> m_auxGroups;
    bool m_bAuxGroupsRead = false;

    // The current grid row's account (m_account), its leaf check (0 empty or missing, 1 leaf,
    // 2 not a leaf), column bits (1 quantity, 2 foreign), direction (+1, -1, 0) and the
    // positions its auxiliary groups use.
    int m_nLeafCheck = 0;
    // What the opening read with the header, for its first showing of that voucher only.
    struct COpeningLines
    {
        bool read = false;
        // Why the lines could not be read (the read told the user); empty when they were.
        QString failure;
        QString TT, CER, unit;
        QList<CVoucherLine> lines, details;
        CLeafAccountCache answers;
    } m_openingLines;
    int m_nAccountBits = 0;
    int m_nDirection = 0;
    int m_bAuxUsed[5] = {0, 0, 0, 0, 0};

    // Pane options (the first shows the summary column) and the look-up of auxiliary codes
    // within the unit.
    int m_paneOptions[3] = {1, 1, 1};
    int m_bLookupInUnit = 0;

    // TRUE when the book gained its first voucher category, or lost its last, since the notes
    // were laid out (the class word's note comes or goes); FALSE also when it could not be read.
    bool CategoryNotesOutdated() const;

private:
    // Whether the voucher categories exist (CerCls has a row).
    bool HasVoucherCategories() const;
    // The voucher categories there are, -1 when they cannot be read. While the opening's first
    // format is made, a count the connection read before stands as long as the form stamp
    // (which every write of CerCls moves) has not moved.
    int CountVoucherCategories() const;
    // Reads the directory row of the key into the current header; 1 found. With `lines` the
    // stored form for the opening's first format (ReadOpeningForm), the voucher's lines and
    // their accounts' leaf answers too, as of the same save, for the opening's first showing
    // (m_openingLines).
    int LoadHeaderOfKey(const QString& key, bool lines = false);
    void ClearDetailLines();
    void InsertFreshDetail(int index);
    void RemoveDetail(int index);
    CVoucherLine FreshDetailLine() const;
    void UpdateDetailTexts(int index);
    // The leaf mark and the name of an auxiliary code (a group digit and the item's code).
    void LookupAuxItem(const QString& code, QChar* mark, QString* name) const;
    // The grid row of the line at `index` of the lines the save collected from the rows.
    int GridRowOfLine(int index) const;
    void SetSaveFailure(int row, int column, int paneRow, int paneColumn);
    QString DocumentWord() const;
};
