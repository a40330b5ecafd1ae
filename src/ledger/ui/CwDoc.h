#pragma once
// The bases of the ledger's entry windows (vouchers, bills, the single-entry journals and the
// opening balances): a grid document holding the window's current account (a chart record) and
// a grid view on it.
//
// The document gives every entry window the standard ledger columns (摘要, 科目, 名称, 数量, 单价,
// 外币, 汇率, 借方金额, 贷方金额), turns grid rows into entry lines of the engine and back with the
// checks before a save, binds a voucher header to the header and footer notes, checks a header's
// date and steps through a list of voucher keys. The view enables the ledger commands, handles
// Enter on account and auxiliary cells, opens the account and item picker, keeps quantity,
// price, foreign amount, rate and amount of a row consistent, fills voucher numbers, reviews and
// cancels reviews, browses to the adjacent voucher, prints several vouchers in turn and paints
// the review stamp.
//
// Column ids the bases know (last two digits): 1 summary, 2 account code, 3 account name,
// 10 quantity, 11 foreign amount, 14 unit price, 15 rate, 20 debit (the opening balances' amount),
// 22 credit, 50-54 auxiliary items of positions 0-4, 60 quantity unit, 61 currency,
// 65 direction, 80 reconciliation mark.
//
// Hidden cells of a row after the n shown columns: n+0 the account's name, n+1 its column bits
// (1 quantities, 2 foreign amounts; "0" with auxiliary groups), n+2 the quantity, n+3 the foreign
// amount, n+4 the row kind (0 ordinary, 1 special role, 2 auxiliary groups). Subclasses append
// theirs after these; the opening balances keep their own layout (row flags in n+0).

#include "CwPrj.h"
#include "ForthView.h"
#include "KxDoc.h"

#include <QList>
#include <QString>

#include <functional>

class CKxSnapshotScope;
class CLedgerBookContext;
class CVoucherHeader;
class CVoucherLine;

constexpr int ID_CW_SAVE_VOUCHER = 43040;
constexpr int ID_CW_NUMBER_MAX = 43041;
constexpr int ID_CW_NUMBER_GAP = 43042;
constexpr int ID_CW_FIND_ACCOUNT = 43043;
constexpr int ID_CW_DETAIL_BOOK = 43044;
// The repair of book rows whose period was emptied (the journal's context menu).
constexpr int ID_CW_REPAIR_PERIODS = 43562;
constexpr int ID_CW_REVIEW = 43527;
constexpr int ID_CW_VOUCHER_OWN = 43532;

class CCwDoc : public CKxDoc
{
public:
    // Column ids.
    enum {
        COL_SUMMARY = 1, COL_CODE = 2, COL_NAME = 3, COL_QUANTITY = 10, COL_FOREIGN = 11, COL_PRICE = 14,
        COL_RATE = 15, COL_AMOUNT = 20, COL_DEBIT = 20, COL_CREDIT = 22, COL_AUX = 50, COL_UNIT = 60,
        COL_CURRENCY = 61, COL_DIRECTION = 65, COL_MARK = 80
    };
    // Hidden cells after the shown columns.
    enum { CELL_NAME = 0, CELL_BITS = 1, CELL_QUANTITY = 2, CELL_FOREIGN = 3, CELL_KIND = 4 };

    CCwDoc();
    ~CCwDoc() override;

    // ----- Overrides of the grid document ---------------------------------------------------------
    // The ledger columns (AddLedgerColumns), then the value columns marked.
    void MakeDefaultColumns(CFormDefinition& definition) override;
    // 1 for summary, account, debit and credit, and for quantity/price and foreign/rate when
    // their column bit is set; 2 otherwise.
    int GetColumnKind(const CFormDefinition& definition, int position) override;
    // The help tip of a cell by the kind of entry window (CellTipKind).
    QString GetCellTip(QString& text, void* view, int row, int column, const QString& area) override;

    // ----- Own slots ------------------------------------------------------------------------------
    // Rebuilds every row from the engine's line array, the chart giving names and flags.
    virtual void FillRowsFromBook(CLedgerBookContext& book);
    // Rows to lines of `context` for a document bound to one account: mode 0 a bill (the
    // account carries auxiliary items, rows are its items), mode 1 the opening balances.
    // FALSE on the first refused row with the cell (row, shown column) and the message.
    virtual bool CheckAccounts(int mode, CLedgerBookContext& context, int* row, int* column, QString* message);
    // Rows to `lines` with the checks before a save; asks about opposite signs of amount and
    // quantity or foreign amount. FALSE with the cell at fault and the message (empty after a
    // declined question); lines of earlier rows stay in `lines`.
    virtual bool CheckLinesBeforeSave(QList<CVoucherLine>& lines, int* row, int* column, QString* message);
    // Exchanges one note with `header`: direction 1 header to note, 0 note to header. `note`
    // is the note's index in the form definition.
    virtual void BindHeaderNote(int note, QString& text, CVoucherHeader& header, int direction);
    // Moves to the previous (0) or next record; FALSE when there is nothing to browse.
    virtual bool BrowseVoucher(int direction);
    // OR over the rows of their column bits (hidden cell n+1).
    virtual int GetRowColumnBits();
    // Appends one row per line without the chart: K0, K1, K2 give the hidden cells n+0, n+1,
    // n+4 and character i of `flags` the account cell's flag.
    virtual void FillRowsFromLines(const QList<CVoucherLine>& lines, const QString& flags);
    // One line per row without checks (the reverse of FillRowsFromLines).
    virtual void CollectLinesFromRows(QList<CVoucherLine>& lines, QString& flags);

    // For a shown column: the auxiliary position 1-5 it holds, or -1.
    virtual int GetAuxPosition(int column);
    // Whether the grid rows are auxiliary combinations of the current account (it has
    // auxiliary groups and no sub-accounts) rather than accounts of their own.
    virtual bool IsAuxMode() const;
    // Whether CheckAccounts takes the row: by default every row with something typed.
    virtual bool IsRowEntered(int row) { return !IsEntryRowEmpty(row); }
    // Bit 0 quantity and unit-price columns, bit 1 foreign amount and rate.
    virtual int GetColumnBits() const;

    // ----- Other operations -----------------------------------------------------------------------
    // Adds the default ledger columns to `definition` (the optional pairs by GetColumnBits).
    void AddLedgerColumns(CFormDefinition& definition);
    // The eight-digit date of a journal row from its month and day cells, in the accounting year
    // or the next, that lies within from..to; empty when none or a column is missing.
    QString BuildRowDate(const QString& from, const QString& to, int row, int monthId, int dayId);
    // BindHeaderNote over every header and footer note.
    void BindHeaderNotes(CVoucherHeader& header, int direction);
    // Checks `header`.T and sets its TT; the empty text when accepted, else why not.
    QString CheckRowDate(int closedMonth, CVoucherHeader& header);
    // The previous (direction 0) or next voucher: through the engine, or over the ";"-separated
    // `keys` while several keys are shown. `message` null shows the engine's end message.
    // `reads`: begun for the reads of the step, ended while the user is asked anything, and
    // left running for the reads of the voucher found.
    bool StepToAdjacentVoucher(const QString& keys, int& index, CVoucherHeader& header, int direction,
                               QString* message = nullptr, CKxSnapshotScope* reads = nullptr);

    // The kind of entry window for the cell tips: 0 by-account journal, 1 daily journal, 2 bill
    // detail, 3 opening balances, -1 any other. The subclasses answer theirs.
    virtual int CellTipKind() const { return -1; }
    // The shown column of an id's last two digits; -1 when it is not shown.
    int Column(int id) const { return FindValueColumn(id); }
    // Whether a row has anything typed apart from the texts the window fills in itself
    // (direction, quantity unit, currency).
    bool IsEntryRowEmpty(int row) const;
    // The document's unit, else the application's current one.
    QString UnitOrCurrent() const;
    // The leaf check of `account` (a fresh record of `book`), through the running operation's
    // cache when one is open.
    int CheckLeaf(CCwPrj& account, int book, const QString& code, const QString& unit, QString* message = nullptr);
    // Opens the leaf-check cache for one operation on the document (a voucher shown, rows
    // checked), unless an enclosing operation has one open already.
    class CLeafCheckScope
    {
    public:
        explicit CLeafCheckScope(CCwDoc& doc) : m_doc(doc), m_outer(doc.m_pLeafCache != nullptr)
        {
            if (!m_outer)
                m_doc.m_pLeafCache = &m_cache;
        }
        ~CLeafCheckScope()
        {
            if (!m_outer)
                m_doc.m_pLeafCache = nullptr;
        }
        CLeafCheckScope(const CLeafCheckScope&) = delete;
        CLeafCheckScope& operator=(const CLeafCheckScope&) = delete;

    private:
        CCwDoc& m_doc;
        bool m_outer;
        CLeafAccountCache m_cache;
    };

    // The leaf answers of the accounts of `lines` in `unit`, as the operation's cache would hold
    // them: on a data file those kept under `stamp` (a read of the form stamp in this operation;
    // read here when null) while the chart is unchanged, the others read at once.
    CLeafAccountCache LeafAnswersOf(const QList<CVoucherLine>& lines, const QString& unit, const CFormVersion* stamp);
    // Puts `answers` into the running operation's cache (one is open).
    void AdoptLeafAnswers(const CLeafAccountCache& answers);

    // After a voucher is shown: when its lines could not be read, tells the user why (outside
    // every read) and leaves the document read-only, so that no save replaces the stored lines
    // with the empty ones shown.
    void ReportUnreadLines();

    // ----- Members --------------------------------------------------------------------------------
    // Why the shown voucher's lines could not be read; empty when they were.
    QString m_strUnreadLines;
    // The reviewer text of the shown voucher (owned by the subclass); a non-empty text paints
    // the review stamp.
    QString* m_pReviewer = nullptr;
    CCwPrj m_account;
    // 1 while a list of more than one voucher key is browsed.
    int m_bSeveralKeys = 0;
    // 1 the double-entry ledger's vouchers, 2 the single-entry ledger's bills.
    int m_nBook = 1;
    int m_bHasSubAccounts = 0;

private:
    CLeafAccountCache* m_pLeafCache = nullptr;
};

class CCwView : public CForthView
{
    Q_OBJECT

public:
    explicit CCwView(QWidget* parent = nullptr);
    ~CCwView() override;

    CCwDoc* GetCwDoc() const;

    // ----- Own slots ------------------------------------------------------------------------------
    // Enabling of the ledger commands: all but 43044, which needs the TEXT area, right "30" of
    // the ledger module and an account on the row.
    virtual bool IsModuleCommandEnabled(int id);
    // Enter without modifiers on an editable grid; TRUE when consumed. An account or auxiliary
    // cell that does not hold a leaf opens the picker; a reconciliation cell its choices.
    virtual bool OnEnterKey();
    // Shows the previous (0) or next (1) record; FALSE when there is none.
    virtual bool BrowseAdjacent(int direction);
    // After each voucher of a batch print; the base does nothing.
    virtual bool AfterBatchPrint(int overprint);

    // ----- Overrides --------------------------------------------------------------------------------
    // The reconciliation-mark choices on column 80.
    bool GetCellChoices(int mode, int& handled, QSize& size, int row, int column, const QString& area) override;
    bool DrawCellCustom(KxFormPaint& dc, int row, int column, const QString& area) override;
    void DrawTitleAndNotes(KxFormPaint& dc) override;
    bool OnCommand(int id) override;
    bool IsCommandEnabled(int id) override;

    // ----- Other operations -------------------------------------------------------------------------
    // After input into a TEXT cell: price, rate, debit and credit follow the typed value.
    void RecalculateRow(const QString& text, int row, int column);
    // Fills an empty rate cell from the exchange-rate reader.
    void FillExchangeRate(int row, int rateColumn, const QString& account, const QString& date);
    // Resolves typed auxiliary item `text` of `position` (0-4): flags, hidden name, direction,
    // quantity unit and currency cells.
    void OnAuxCodeInput(int position, const QString& text, int row, int column, bool fullName, bool unitOption);
    // Whether the current cell is the editable note "凭证号".
    bool IsOnNumberNote();
    // Proposes a voucher number for `header` (mode 0 the first gap, 1 the highest plus one).
    void FillVoucherNumber(CVoucherHeader& header, int mode);
    // 0 nothing allowed, 1 may review, 2 may cancel the review.
    int GetReviewState(const CVoucherHeader& header);
    // Reviews or cancels the review of `header`'s voucher; FALSE when a save or the lock was
    // refused.
    bool ToggleReview(CVoucherHeader& header, QString& reviewer);
    // Prints (or overprints) up to `count` vouchers, browsing forward after each.
    void PrintSeveral(int count, int overprint);
    // Draws the account cell with the account's name when the form has no name column.
    bool DrawAccountNameCell(int row, int column, const QString& area, KxFormPaint& dc);
    // Paints the review stamp when the document's reviewer text is set; FALSE on a printer.
    bool OnEraseBkgnd(KxFormPaint& dc);
    void OnPickAccount();
    void OnLookupLedger();
    void OnUpdateLedgerCommand(int id, bool& enabled) { enabled = IsModuleCommandEnabled(id); }

    // Earlier names of the pickers and the detail-book look-up.
    void OnFindAccount() { OnPickAccount(); }
    void OnDetailBook() { OnLookupLedger(); }
    // Resolves the typed code of auxiliary position `position` (0-4) of `row` as an item of the
    // current account's group there (the opening balances' form: hidden item text "code name"
    // in n+1+position). FALSE (with the message) when the item is missing or not a leaf; the
    // typed text is kept and flagged.
    virtual bool ApplyAuxItemInput(int position, int row, const QString& text, QString* message = nullptr);
    // Stores a typed number in a quantity, price, foreign amount, rate or amount cell and
    // keeps the others of the row consistent: amount = quantity x price = foreign x rate.
    virtual void RecalcAmountCells(int row, int column, const QString& text);

    // ----- Seams ------------------------------------------------------------------------------------
    // The picker (default: the chart dialog 760). It gets the book (-1: the auxiliary chart),
    // the group digit for an auxiliary item (-1 for an account) and the cell's text, and
    // returns the code chosen (empty: cancelled).
    using AccountFinder = std::function<QString(CKxDatabase* db, int book, int group, const QString& text)>;
    // The detail book of the row's account text ("code\aux0\...") and unit.
    using DetailBookOpener = std::function<bool(int book, const QString& account, const QString& unit)>;
    // Exchange rate of an account's currency on a date; 0 when none (the default).
    using ExchangeRateReader = std::function<double(CKxDatabase* db, const QString& account, const QString& date)>;
    // The printing of the current voucher (default: the form's print or overprint command);
    // answers whether it was carried out.
    using VoucherPrinter = std::function<bool(CCwView* view, int overprint)>;
    static AccountFinder SetAccountFinder(AccountFinder finder);
    static DetailBookOpener SetDetailBookOpener(DetailBookOpener opener);
    static ExchangeRateReader SetExchangeRateReader(ExchangeRateReader reader);
    static VoucherPrinter SetVoucherPrinter(VoucherPrinter printer);

protected:
    // The account text of a grid row ("code\aux0\..."); empty when the row has no account.
    QString RowAccountText(int row) const;
    void keyPressEvent(QKeyEvent* e) override;
};
