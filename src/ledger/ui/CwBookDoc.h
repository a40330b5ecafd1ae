#pragma once
// The account book document (template 104): the detail, general and n-level books, the
// multi-column book, the activity book and the cash-flow book. It is read-only and shows one
// page at a time, a page being an account (or a cash-flow item) with up to five auxiliary
// codes; a book opened for several accounts keeps the list of its pages. The rows come from
// the voucher engine (CLedgerBookContext::BuildBookRows); this document chooses the page, the
// columns, headings and notes, turns engine rows into grid rows, lays out the column pages of a
// multi-column book and adds the page carry rows while a book is printed.
//
// Every grid row carries eight hidden cells after its shown cells, in this order: the date
// (YYYYMMDD), the voucher or document number, the summary as stored, the period (YYYYMM), the
// row kind, the source book (1 vouchers, 2 bills of the single-entry ledger), the row's third
// number and its last text. Row kinds: 0 a line, 1 opening balance, 2 month total, 3 year to
// date, 4 carried to next year, 9 a carry or filler row that exists only while printing.
//
// The template keeps the dialog choices between openings as a list of 27 texts:
//   0 account, 1-5 auxiliary codes, 6 auxiliary book, 7 period given, 8 with sub-accounts,
//   9 include unreviewed, 10 hide empty columns, 11 repeat date and summary, 12 style (-1 the
//   account's own), 13 column source (-1 sub-accounts, 0-9 an auxiliary group), 14 first-page
//   amount columns, 15 year, 16-17 months, 18 output mode, 19 summary filter, 20-21 amount
//   range, 22 unused, 23 period range option, 24-25 days, 26 carry-over flag (written only).
// Derived books of other modules (inventory, fixed assets, payments) build on the operations
// below; their names and the order of the hidden cells stay as they are.

#include "BookCardField.h"
#include "CwPrj.h"
#include "KxDoc.h"
#include "VoucherBook.h"
#include "VoucherRows.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The values the open dialogs of the books take and give back: dialog 771 (standard books),
// 772 (the activity book's filter) and 789 (cash-flow items).
struct CBookOpenValues
{
    CVoucherLine line;
    int withSubAccounts = 0;
    int auxBook = 0;
    int periodGiven = 0;
    int includeUnreviewed = 0;
    int hideEmptyColumns = 0;
    int repeatDateSummary = 0;
    int columnSource = -1;
    int style = -1;
    int firstPageColumns = 4;
    QString year;
    QString months[2];
    QString days[2];
    int rangeOption = 0;
    int carryFlag = -1;
    QString summaryFilter;
    QString amountRange[2];
    // Out of 771: the accounts to open. Out of 789: the chosen item codes, ";"-joined.
    QList<CVoucherLine> accounts;
    QString itemCodes;
};

class CCwBookDoc : public CKxDoc
{
public:
    enum { KIND_STANDARD = 0, KIND_ACTIVITY = 1, KIND_CASH_FLOW = 2 };
    enum { OUTPUT_AUTO = 0, OUTPUT_DETAIL = 1, OUTPUT_SUMMARY = 2 };
    // The hidden cells, counted after the shown ones.
    enum { CELL_DATE = 0, CELL_NUMBER, CELL_SUMMARY, CELL_PERIOD, CELL_KIND, CELL_SOURCE, CELL_THIRD, CELL_LAST,
           HIDDEN_CELLS };
    static constexpr int kParameterCount = 27;
    // Row kind of the carry and filler rows of a print.
    static constexpr int kPrintRowKind = 9;

    CCwBookDoc();
    ~CCwBookDoc() override;

    // The open dialog of a book: 771, 772 or 789 with the values to start from; TRUE on OK
    // with the values chosen. The ledger tools install the dialogs; until then nothing opens.
    using OpenDialog = std::function<bool(int dialog, CCwBookDoc& doc, CBookOpenValues& values)>;
    static OpenDialog SetOpenDialog(OpenDialog dialog);

    // ----- Operations of the book, in the order derived books know them ---------------------
    // Reset: kind from the catalogue type, the parameter list, layout numbers and groups.
    virtual void LoadOpenParams();
    // Opening without a dialog: unit, account and five auxiliary codes (exactly seven texts).
    bool OpenWithParameters(const QStringList& parameters) override;
    // The open dialog of the kind; TRUE when there is at least one page to show.
    virtual bool AskOpenParams();
    // Prepares the current page: account, card, engine rows, column pages, title.
    virtual void BuildBook();
    void LoadFormat() override;
    void LoadData() override;
    void SetModulePrintVariables() override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    void SaveOpenMode() override;
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    int GetFormId() override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    int GetColumnKind(const CFormDefinition& definition, int position) override;
    void MakeDefaultHeadNotes(CFormDefinition& definition) override;
    void Refresh() override;
    void MakeDefaultHeadingBlocks(CFormDefinition& definition) override;
    void SetHeadingVariables(CFormDefinition& definition) override;
    bool UseStoredFormat(int part) override;
    // Direction 1 next, 0 previous, for a book of one page; TRUE when it moved.
    virtual bool MoveToAdjacentAccount(int direction);
    virtual void FillRows(const QList<CBookRow>& rows);
    // One book row into one grid row; `positions` the shown columns of the ids 0-99 (-1 not shown).
    virtual void FormatRow(const QList<int>& positions, const CBookRow& source, QStringList& cells, QString& flags);

    // ----- The form framework's hooks ----------------------------------------------------------
    void InitDocument() override { LoadOpenParams(); }
    bool CanOpen(int mode) override;
    void BeforeLoad() override { BuildBook(); }
    bool IsReadOnly() override { return true; }

    // ----- Multi-column pages and printing ------------------------------------------------------
    void LayoutColumnPages();
    // The carry rows of a printed book with `rowsPerPage` body rows a page; nothing below 5.
    void InsertPageCarryLines(int rowsPerPage);
    void RemovePageCarryLines();

    // ----- Reading rows -------------------------------------------------------------------------
    QString HiddenCell(int row, int cell) const { return m_rows.value(row).value(m_nShownColumns + cell); }
    int RowKind(int row) const;
    bool IsMultiColumn() const { return m_nStyle == 6; }
    int PageCount() const { return int(m_pages.size()); }
    // The detail flag the output mode gives for the current page.
    int DetailFlagFor(int outputMode) const;

    // ----- Members, in their order -------------------------------------------------------------
    int m_nKind = KIND_STANDARD;
    QList<CVoucherLine> m_pages;
    int m_nPage = 0;
    int m_bAuxBook = 0;
    int m_bAuxBookChosen = 0;
    int m_bPeriodGiven = 0;
    int m_bWithSubAccounts = 0;
    int m_bIncludeUnreviewed = 0;
    int m_bHideEmptyColumns = 0;
    int m_bRepeatDateSummary = 0;
    int m_nStyle = 0;
    int m_nStyleChosen = -1;
    int m_nColumnSourceChosen = -1;
    int m_nColumnSource = -1;
    int m_nFirstPageColumns = 4;
    QString m_strYear;
    QString m_strMonths[2];
    QString m_strDays[2];
    int m_nRangeOption = 0;
    CVoucherLine m_chosen;
    CVoucherLine m_line;
    CCwPrj m_account;
    CCwPrj m_aux[5];
    QList<CCwPrj> m_auxGroups;
    QList<CCwPrj> m_columnRecords;
    int m_nLevelIndicator = 0;
    int OutputMode = OUTPUT_AUTO;
    int m_bDetail = 1;
    int m_nColumns = 0;
    int m_nDebitColumns = 0;
    int m_nColumnPages = 0;
    int m_nColumnPage = 0;
    int m_nFirstColumn = 0;
    int m_nShownAnalysis = 0;
    int m_nShownDebit = 0;
    int m_nAnalysisPosition = 0;
    int m_nFirstPageEffective = 0;
    QString m_strBookTitle;
    QString m_strSummaryFilter;
    QString m_strAmountRange[2];
    QString m_strCardAccount;
    QList<CBookCardField> m_cardFields;
    QStringList m_cardValues;
    QList<CBookRow> m_bookRows;
    int m_nCarryFlag = -1;
    int m_groupDigits[5] = {-1, -1, -1, -1, -1};

    // The account's level (0 top) after BuildBook, for the title.
    int m_nAccountLevel = 0;

protected:
    // Names of the auxiliary items of one fill, by full code.
    QHash<QString, QString> m_auxNames;
    CVoucherLine CurrentPage() const { return m_pages.value(m_nPage); }
    void BuildCashFlowPage();
    void LoadCard();
    void NoteGroupDigits();
    // The analysis column a later column page would show as a function of the first-page count.
    int LaterPageWidth(int first) const { return first + 4 - 4 * (m_bRepeatDateSummary ? 1 : 0); }
    int ColumnPagesFor(int first) const;
    // Whether a shown column id is a later column page's date or summary that is left out.
    bool IsLaterColumnPage() const { return IsMultiColumn() && m_nColumnPage > 0; }
};

// The column pages of a multi-column book with `columns` analysis columns, `first` amount
// columns on the first page and `repeat` the date and summary repeated on later pages:
// the page count, the first-page count that keeps it, and the columns shown on column page
// `page` (from `start`, `count` of them); `page` returns to 0 past the last.
struct CBookColumnPages
{
    int pages = 1;
    int firstCount = 0;
    int start = 0;
    int count = 0;
    int page = 0;
};
CBookColumnPages LayoutBookColumnPages(int columns, int first, bool repeat, int page);

// DoubleToText's text of an amount, made without the general formatting for whole cents
// (nearly every amount of a book); anything finer goes to DoubleToText.
QString BookAmountText(double value);
