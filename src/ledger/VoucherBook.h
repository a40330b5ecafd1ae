#pragma once
// The voucher engine: the records of one directory row and one line row, the voucher tables of
// one book, and the engine object every ledger window, check and generator makes on its stack
// for one operation. Values reach SQL bound; a whole voucher is saved by SaveVoucher in one
// transaction, which every other writer of vouchers calls.

#include "LedgerSeams.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class CKxDatabase;
struct CKxBatchStatement;
class CBookRow;
class CCwPrj;
struct CBookRequest;

// One directory row (CWDIR<n>); DH belongs to the lines.
class CVoucherHeader
{
public:
    CVoucherHeader() { Clear(); }
    // The defaults: the current unit, everything else empty or 0.
    void Clear();
    // The category part (all but the last four characters) and the sequence part of `number`
    // (empty: CER).
    QString GetClassCode(const QString& number = QString()) const;
    QString GetSequenceText(const QString& number = QString()) const;
    // CER = the word without white space, then the sequence padded (or cut) to four digits.
    void SetNumber(const QString& word, const QString& sequence);
    // From a key text "MM..._number[_unit]" of the voucher windows.
    static CVoucherHeader FromVoucherKey(const QString& year, const QString& key);
    // DH between its stored form ("%d%d%s") and its display form ("转支18"); in place.
    QString DecodeSourceDocument();
    QString EncodeSourceDocument();

    QString HDO;
    QString T;
    QString TT;
    QString CER;
    QString OPP; // maker
    QString OPN; // reviewer, empty while not reviewed
    QString OPC; // cashier
    QString DH;
    int PN = 0;
    int MK = 0;
    int bz = 0;
    int LY = 0;
};

// The line part of one line-table row.
class CVoucherLine
{
public:
    CVoucherLine() { Clear(); }
    void Clear();
    bool IsBlank() const;
    bool IsSameAccount(const CVoucherLine& other) const;
    // Each non-empty code of `key` begins the code of this line.
    bool MatchesKey(const CVoucherLine& key) const;
    bool IsOnSameBranch(const CVoucherLine& other) const;
    bool HasAuxiliaryCodes() const;
    bool HasLongAuxCode() const;
    // "KNO\K0\K1..." without trailing empty codes.
    QString GetKeyText() const;
    void AddSigned(const CVoucherLine& other);
    // The first non-zero of amount, quantity and foreign amount becomes positive.
    void NormalizeDirection();
    int ExpandToAccounts(const QStringList& codes, QList<CVoucherLine>& lines) const;

    QString KNO;
    QString K[5];
    QString MRY;
    int F = 0;
    double MY = 0;
    double NU = 0;
    double WB = 0;
    QString OPNO;
    int DZ = 0;
    int YE = 1;
    int JC = 0;
};

// One voucher category of CERCLS: its word, name, the six account lists (XNO00, XNO01, XNO10,
// XNO11, XNO20, XNO21) and its colour.
struct CVoucherCategory
{
    QString CNO;
    QString NA;
    QString XNO[6];
    int BK = 16777215; // white, the background of a voucher window without a colour of its own

    // 1 found, 0 not there, -1 could not read.
    static int LoadByCode(CKxDatabase* db, const QString& code, CVoucherCategory* category);
    // In "Order By CNO"; -1 when the table could not be read.
    static int LoadVoucherCategories(CKxDatabase* db, QList<CVoucherCategory>* categories);

    // --- voucher categories ---
    // (VoucherCategory.h holds the functions over the whole table.) Add, Modify and Delete
    // check right "14" and the access to all units, hold the write lock "CerCls" unless the
    // caller does, and change the table, the voucher numbers, the templates' category and the
    // log in one transaction. A refusal is put in `message` (else shown); a notice about the
    // voucher numbers in `notice` (else shown).
    void Clear();
    // The empty category when `fill` and the table is empty; the count (-1 could not read).
    static int LoadVoucherCategories(CKxDatabase* db, QList<CVoucherCategory>* categories, bool fill);
    // Exact (case-sensitive) lookup; 1 with a copy in this record, else 0.
    int FindInArray(const QString& code, const QList<CVoucherCategory>& categories);
    // The row as it stands (code in upper case), no check and no lock.
    [[nodiscard]] bool Insert(CKxDatabase* db, bool showError = true);
    [[nodiscard]] bool Add(CKxDatabase* db, QString* message = nullptr, QString* notice = nullptr);
    [[nodiscard]] bool Modify(const QString& oldCode, CKxDatabase* db, QString* message = nullptr);
    [[nodiscard]] bool Delete(const QString& code, CKxDatabase* db, QString* message = nullptr,
                              QString* notice = nullptr);
    // TRUE when no side's required and forbidden lists can match one account.
    bool CheckListOverlap(CKxDatabase* db, QString* message) const;
};

// The voucher tables of one book (1 double-entry, 2 single-entry) with a current header and
// line and the arrays the readers fill.
class CVoucherBook
{
public:
    CVoucherBook(CKxDatabase* db, int book);
    CVoucherBook(const CVoucherBook& other);
    CVoucherBook& operator=(const CVoucherBook&) = delete;
    virtual ~CVoucherBook();

    // A null database means the application's.
    void SetBook(int book, CKxDatabase* db);
    int GetBook() const { return m_nBook; }
    CKxDatabase* Database() const { return m_db; }
    QString GetLineTable(bool cashFlow) const;
    QString GetDirTable() const { return m_strDir; }
    // "凭证" in book 2's "单据".
    QString DocumentWord() const;

    // ===== Rows ==============================================================================
    // Directory rows into the header array; the where and order texts (with their keywords)
    // are program texts whose values come bound in `params`. The count read; 0 also on failure
    // (with `ok` FALSE).
    int LoadVouchers(const QString& where, const QString& order, const QVariantList& params = QVariantList(),
                     bool* ok = nullptr);
    // Line rows into both arrays (element i of each describes row i).
    int LoadVoucherRows(const QString& where, const QString& order, bool cashFlow,
                        const QVariantList& params = QVariantList(), bool* ok = nullptr);
    [[nodiscard]] bool InsertHeader(int options = 128, bool showError = true);
    // Rewrites the row of the old period and number of `unit` (public rows and the unit's);
    // `extra` is a program condition such as "OPN=''".
    [[nodiscard]] bool UpdateHeader(const QString& unit, const QString& oldPeriod, const QString& oldNumber,
                                    const QString& extra, int options = 128);
    // The current line with the current header's keys; amounts at 2 decimals, quantities at 6.
    [[nodiscard]] bool InsertLine(int rn, int ye, int jc, bool cashFlow, int options = 128);
    // As InsertLine for each header and line (element i of each, row number `rns`[i]), a
    // chunk of rows to a statement.
    [[nodiscard]] bool InsertLines(const QList<CVoucherHeader>& headers, const QList<CVoucherLine>& lines,
                                   const QList<int>& rns, int ye, int jc, bool cashFlow, int options = 128);

    // ===== Numbering and loading one voucher =================================================
    // The next number of the category in the period's month (or year, by parameter 0) and
    // unit (no unit: over every unit): the first gap of the run from 0001, or with `useMax`
    // the highest plus one. Empty, with "本期凭证号已用完！" in `message`, past 9999.
    QString GetNewVoucherNumber(bool useMax, const QString& word, const QString& period,
                                const QString* unit = nullptr, QString* message = nullptr);
    CVoucherHeader NewVoucherHeader(const QString& word, const QString* unit, const QString& date,
                                    QString* message = nullptr);
    int LoadVoucherHeader(const QString* unit, const QString& period, const QString& number,
                          CVoucherHeader* header = nullptr, bool* ok = nullptr);
    int LoadVoucherLines(const QString* unit, const QString& period, const QString& number, bool* ok = nullptr);
    // The lines of the voucher of unit `hdo` exactly (a public voucher of the same number apart).
    int LoadOwnVoucherLines(const QString& hdo, const QString& period, const QString& number, bool* ok = nullptr);
    // Main lines stay in the line array with the amounts of their details added; the detail
    // lines go to `details`. The count of main lines; `ok` FALSE when the lines could not be read.
    int LoadVoucherLinesSplit(const QString* unit, const QString& period, const QString& number,
                              QList<CVoucherLine>& details, bool* ok = nullptr);

    // ===== References in other modules' tables ===============================================
    // Moves the registered references from the old period and number to the current header's.
    // Both touch the rows of unit `unit` exactly (in tables with a unit column) and refuse when
    // a table's columns could not be read.
    [[nodiscard]] bool PropagateVoucherNumber(const QString& unit, const QString& oldPeriod, const QString& oldNumber);
    // The same for many old numbers of one period, a few hundred numbers a statement.
    [[nodiscard]] bool PropagateVoucherNumber(const QString& unit, const QString& oldPeriod,
                                              const QStringList& oldNumbers);
    // Sets `column kind` ("CERDIR_UPDATE_OPNO_%d" and so on) of the voucher's references.
    [[nodiscard]] bool PropagateValue(const QString& key, const QString& value, const QString& unit,
                                      const QString& period, const QString& number);
    // The same for many numbers of one unit and period, a few hundred numbers a statement.
    [[nodiscard]] bool PropagateValue(const QString& key, const QString& value, const QString& unit,
                                      const QString& period, const QStringList& numbers);

    // ===== Deletion ==========================================================================
    // One cashier document whose generated rows go: its period or date (the year counts),
    // kind, sub-kind and number.
    struct CDocumentKey
    {
        QString periodOrDate;
        int kind = 0;
        int subKind = 0;
        QString number;
    };
    // Deletes the rows generated from one cashier document.
    [[nodiscard]] bool DeleteDocumentVouchers(const QString& unit, const QString& periodOrDate, int kind,
                                              int subKind, const QString& number);
    // Deletes the rows generated from every document of `docs` in a few statements (per year
    // and few hundred documents), all or none: inside the caller's transaction when one is open.
    [[nodiscard]] bool DeleteDocumentVouchers(const QString& unit, const QList<CDocumentKey>& docs);

    CVoucherHeader m_header;
    QList<CVoucherHeader> m_headers;
    CVoucherLine m_line;
    QList<CVoucherLine> m_lines;

protected:
    // Deletes a voucher the current operator made and nobody reviewed, of the unit's own
    // (before a public one of the same number), with its lines (and, with `propagate`, empties
    // the references), in one transaction. FALSE with the reason (reviewed, another
    // operator's, a closed month, or the failure). Reached through DeleteVoucher's right check.
    [[nodiscard]] bool DeleteUnreviewedVoucher(const QString* unit, const QString& period, const QString& number,
                                               bool propagate, QString* message = nullptr);
    // The same for every voucher of `vouchers` (unit HDO, period TT and number CER of each) in
    // one transaction: `refusals` gets one text per voucher, empty for one deleted. FALSE when
    // the batch could not be done (a failed read or write): nothing changed, `message` says why.
    [[nodiscard]] bool DeleteUnreviewedVouchers(const QList<CVoucherHeader>& vouchers, bool propagate,
                                                QStringList* refusals, QString* message);
    // The directory rows of many vouchers (unit HDO, period TT, number CER of each) as
    // LoadVoucherHeader finds each, a statement per unit, period and few hundred numbers:
    // `stored` gets the row found (else the key), `found` whether one was. FALSE when a read
    // failed.
    bool LoadBatchHeaders(const QList<CVoucherHeader>& vouchers, QList<CVoucherHeader>* stored, QList<bool>* found);
    // FALSE with "本月已作月结！" (or the failed read) when `period` lies in a closed month.
    bool CheckPeriodOpen(const QString& period, QString* message);
    // " And (HDO='' Or HDO=?)" with its value appended to `params`; "HDO=''" for no unit.
    static QString UnitCondition(const QString& unit, QVariantList& params, const QString& column = QStringLiteral("HDO"));
    // " And HDO=?": the rows of one voucher's own unit.
    static QString OwnUnitCondition(const QString& unit, QVariantList& params, const QString& column = QStringLiteral("HDO"));
    // The units a number must be free in: the unit's and the public ones, or for no unit all.
    static QString NumberScopeCondition(const QString& unit, QVariantList& params);
    // Serialises the saves of this book inside the open transaction (server: an advisory lock
    // held to its end; a file: its write transaction already does).
    [[nodiscard]] bool LockBookForSave();
    // "TT=?" or "Left(TT,4)=?" by the numbering parameter, with its value.
    // `ok` FALSE when the numbering parameter could not be read.
    QString PeriodScope(const QString& period, QVariantList& params, bool* ok);
    // InsertHeader's and InsertLines' statements, to run with others (CKxDatabase::RunTogether).
    CKxBatchStatement HeaderInsert() const;
    QList<CKxBatchStatement> LineInserts(const QList<CVoucherHeader>& headers, const QList<CVoucherLine>& lines,
                                         const QList<int>& rns, int ye, int jc, bool cashFlow) const;

    int m_nBook = 1;
    CKxDatabase* m_db = nullptr;
    QString m_strLines;
    QString m_strDir;
    QString m_strCashFlow;
};

// The year guard: data of a year other than the open one may be changed only while the data
// file of the year after the open one does not exist. Without `message` the reason is shown.
bool CanEditYearData(const QString& year, QString* message = nullptr);

class CLedgerBookContext : public CVoucherBook, public ILedgerBookContext
{
public:
    CLedgerBookContext(CKxDatabase* db, int book);

    // ===== Tables ============================================================================
    [[nodiscard]] bool CreateVoucherTables() override;
    [[nodiscard]] bool CreateTemplateTables() override;
    [[nodiscard]] bool CreateBookCardTable() override;
    [[nodiscard]] bool InitCarryOverFlags() override;
    // 1 the flag exists in CWBZ, 0 not, -1 could not read.
    int LoadCarryOverFlag(int flag, QString* name = nullptr);

    // ===== Saving ============================================================================
    // The checks of the current header before it is stored (`stored`: its row is written).
    bool CheckVoucherBeforeSave(bool stored, QString* message = nullptr);
    // The keys "HDO\tTT\tCER" of the book-1 vouchers of `period` (yyyymm, or a year) whose
    // lines do not balance: the drafts review refuses. FALSE when the read failed.
    bool ListUnbalancedVouchers(const QString& period, QSet<QString>* keys);
    // The voucher window keeps an unbalanced voucher as a draft (review refuses it) once the
    // operator agreed; every other save refuses it.
    void AllowUnbalancedDraft(bool allow) { m_bUnbalancedDraft = allow; }
    // Writes the current header as a new (`isNew`) or changed voucher in a transaction it opens
    // or joins, with the removal of the old lines and the move of the references.
    [[nodiscard]] bool SaveVoucherHeader(bool isNew, const QString& oldPeriod, const QString& oldNumber,
                                         QString* message = nullptr);
    // The one save of a whole voucher: right `right` of the book's module, the directory row
    // (the current header), `lines` in their stored form and, in book 1, the cash-flow rows,
    // all in one transaction. A failure leaves the stored voucher as it was.
    [[nodiscard]] bool SaveVoucher(bool isNew, const QString& oldPeriod, const QString& oldNumber,
                                   const QList<CVoucherLine>& lines, const QList<CVoucherLine>& cashFlowLines,
                                   QString* message, const QString& right = QStringLiteral("12"));
    // Deletion under right "12" (or the caller's).
    [[nodiscard]] bool DeleteVoucher(const QString* unit, const QString& period, const QString& number, bool propagate,
                                     QString* message, const QString& right = QStringLiteral("12"));
    // The same for many vouchers in one transaction (DeleteUnreviewedVouchers).
    [[nodiscard]] bool DeleteVouchers(const QList<CVoucherHeader>& vouchers, bool propagate, QStringList* refusals,
                                      QString* message, const QString& right = QStringLiteral("12"));

    // ===== Validation ========================================================================
    bool ValidateVoucher(bool full, QString* message = nullptr);
    bool CheckVoucherClassRules(const CVoucherCategory& category, QString* message = nullptr);

    // ===== Review ============================================================================
    [[nodiscard]] bool ReviewVoucher(QString* message, const QString* unit, const QString& period,
                                     const QString& number);
    [[nodiscard]] bool CancelReview(QString* message, const QString* unit, const QString& period,
                                    const QString& number);
    // Reviews (or with `cancel` cancels the review of) every voucher of `vouchers` (unit HDO,
    // period TT and number CER of each) in one transaction under the save lock, with the
    // checks of the single review made for each. `refusals` gets one text per voucher, in its
    // order: empty for a voucher reviewed, the refusal for one left as it was. FALSE when the
    // batch could not be done (no right, a failed read or write): nothing changed, `message`
    // says why. `step` is called once per voucher as it is checked.
    [[nodiscard]] bool ReviewVouchers(const QList<CVoucherHeader>& vouchers, bool cancel, QStringList* refusals,
                                      QString* message, const std::function<void()>& step = {});

    // ===== What the ledger core asks ========================================================
    QString BuildAccountWhere(const QString& code, const QStringList& aux, const QString& unit) override;
    [[nodiscard]] bool SaveYearBeginBalance(const QString& unit, const QString& code, const QStringList& aux,
                                            int direction, double amount, double quantity,
                                            double foreignAmount) override;
    bool FixAccountingModes() override;
    bool ReportUnreviewed(const QString& lastPeriod, QString* message) override;
    bool CheckNumberContinuity(const QString& period, QString* message) override;
    bool FindUnbalancedUnits(const QString& period, bool opening, QString* message) override;
    bool CheckCarryOverTemplates(QString* message) override;
    [[nodiscard]] bool CarryForwardToNewYear(CKxDatabase* source, QString* message) override;

    // The prefix "凭证：TT_CER\n" of messages about the current header.
    QString MessagePrefix() const;

private:
    // What the save's checks read of the book for the current header: the closed month (when
    // asked), the directory rows holding its number in its scope, in book 1 the categories,
    // whether its category word and its carry-over flag exist, and its neighbour numbers (the
    // highest before its date, the lowest after it; empty for none). FALSE when the read failed.
    struct CSaveCheckValues {
        int closedMonth = 0;
        int holders = 0;
        int categories = 0;
        int categoryFound = 0;
        int flagFound = 0;
        QString before;
        QString after;
    };
    bool ReadSaveChecks(bool closedMonth, CSaveCheckValues* reads);
    // ReadSaveChecks' statement: `read` turns TRUE when its row came; `scoped` FALSE when the
    // numbering parameter that scopes it could not be read (the statement is not to run).
    CKxBatchStatement SaveChecksRead(bool closedMonth, CSaveCheckValues* reads, bool* read, bool* scoped);
    // CheckVoucherBeforeSave in its two halves: what is checked before the book is read
    // (`closedMonth`: whether the closed month is to be read), then what is checked on the
    // values read.
    bool CheckHeaderBeforeRead(bool* closedMonth, QString* message);
    bool CheckSaveCheckValues(const CSaveCheckValues& reads, bool stored, bool closedMonth, QString* message);
    // The stored voucher unreviewed and the operator's.
    bool CheckMakerOwnsVoucher(const QString& oldPeriod, const QString& oldNumber, CVoucherHeader* stored,
                               QString* message);
    // SaveVoucherHeader's and SaveVoucher's work inside the caller's transaction, under the
    // book's save lock the caller holds: the header (with the stored voucher's checks, the
    // removal of its old lines and the move of its references), and for SaveVoucher the
    // validation of `lines`, then them, the cash-flow rows and `storedForm` (lines in their
    // stored form, numbered from 0). `rows` gives the statements of those rows once the maker
    // is set: for a new voucher they go to the book with its directory row and the checks'
    // read, so that a refusal leaves them, as the directory row, to the caller's rollback.
    [[nodiscard]] bool WriteLockedHeader(bool isNew, const QString& oldPeriod, const QString& oldNumber,
                                         QString* message,
                                         const std::function<QList<CKxBatchStatement>()>& rows = {});
    [[nodiscard]] bool WriteLockedVoucher(bool isNew, const QString& oldPeriod, const QString& oldNumber,
                                          const QList<CVoucherLine>& lines, const QList<CVoucherLine>& cashFlowLines,
                                          QString* message, const QList<CVoucherLine>& storedForm = {});
    // The statements of `lines` under `header` with its maker, numbered from `firstRn` (with
    // `storedForm` as the stored form writes them); the last row becomes the current line.
    QList<CKxBatchStatement> VoucherLineInserts(const CVoucherHeader& header, const QList<CVoucherLine>& lines,
                                                int firstRn, bool storedForm, bool cashFlow);
    // `write` in a transaction of its own (a savepoint inside the caller's) under the save lock;
    // the database's error in `message` when the transaction, the lock or the commit fails.
    [[nodiscard]] bool WriteUnderSaveLock(const std::function<bool()>& write, QString* message);
    // ValidateVoucher in full over `lines` (the stored form), then the restriction lists of the
    // header's category; an unbalanced draft passes when allowed.
    bool ValidateBeforeWrite(const QList<CVoucherLine>& lines, QString* message);
    bool m_bUnbalancedDraft = false;
    // Accounts and auxiliary items read once for a batch of vouchers, by unit: ValidateVoucher
    // takes a unit's codes from here when it holds them.
    struct CValidationReads;
    const CValidationReads* m_pValidationReads = nullptr;
    // The batch review's reads of its vouchers' lines, and its marks.
    bool LoadBatchLines(const QList<CVoucherHeader>& stored, const QList<int>& which,
                        QList<QList<CVoucherLine>>* lines);
    bool MarkBatchReviewed(const QList<CVoucherHeader>& stored, const QList<int>& which, bool cancel,
                           QString* message);
    [[nodiscard]] bool CreateIndex(const QString& table, const QString& suffix, const QString& columns);
    // The last closed month of the open year, read again; -1 when it could not be read.
    int ReadClosedMonth(QString* message);

public:
    // --- voucher rows and renumbering ---
    // Lines in their stored form: the details without main or zero lines; a main line whose
    // account and side has details carries no values, one with zero values and none is left
    // out; then the details. Row i of the voucher `header` with DZ 3 and the maker as
    // operator, in the caller's transaction when there is one. The arrays are changed.
    [[nodiscard]] bool SaveVoucherLines(CVoucherHeader header, QList<CVoucherLine>& mainLines,
                                        QList<CVoucherLine>& details);
    // The line array as the lines of the current header (with `cashFlow` into CWBOOKC; in
    // book 2 that writes nothing).
    [[nodiscard]] bool InsertAllLines(bool cashFlow);
    // SaveVoucher with the lines of the voucher window (main lines and their details), header
    // and lines in one transaction.
    [[nodiscard]] bool SaveVoucherWithLines(bool isNew, const QString& oldPeriod, const QString& oldNumber,
                                            QList<CVoucherLine> mainLines, QList<CVoucherLine> details,
                                            const QList<CVoucherLine>& cashFlowLines, QString* message,
                                            const QString& right = QStringLiteral("12"));
    // Drops the lines whose account is missing or not an ordinary one; the count left.
    int KeepOrdinaryAccountLines();
    // Blanks (and restores) the summaries and codes a line repeats from the line before it of
    // its account and side; `display` holds the five columns of texts shown beside the codes.
    void BlankRepeatedLineTexts(QStringList display[5]);
    void FillRepeatedLineTexts(QStringList display[5]);

    // The condition of the lines of `line`'s account (several codes ';'-separated) and
    // auxiliary codes (one-character codes name a group only and are skipped) within the unit
    // tree (null: the current unit); kind 0 bare, 1 " Where ", other " And ".
    QString BuildAccountWhere(int kind, const QString* unit, const CVoucherLine* line, bool accountPrefix,
                              bool auxPrefix);
    // The row condition of a book query, without a keyword.
    QString BuildBookFilter(const QString* unit, int carryFlag, const CVoucherLine& line, bool includeUnreviewed,
                            int mode);
    // Every book's rows: opening row, detail lines or month rows with their totals, and the
    // carry to the next year; multi-column books by their columns. The number of rows.
    int BuildBookRows(CBookRequest& request, QList<CBookRow>& rows);
    bool BuildOpeningRow(const CBookRequest& request, const QStringList& dates, CBookRow& row);
    int BuildDetailRows(const CBookRequest& request, QStringList& dates, QList<CBookRow>& rows);
    int LoadDetailRows(const CBookRequest& request, const QList<CBookRow>& rows, QList<CBookRow>& details);
    int CompactBookLines(bool auxBook);
    // `lastColumn` -1 for the standard 15 columns, else the multi-column book's total column.
    int AddBookTotals(bool datesGiven, QStringList& dates, int lastColumn, QList<CBookRow>& output,
                      QList<CBookRow>& input);
    int AddCarryToNextYearLine(const CBookRequest& request, const QStringList& dates, QList<CBookRow>& rows);
    int BuildMonthRows(const CBookRequest& request, QStringList& dates, QList<CBookRow>& rows);
    int AddMonthTotals(bool datesGiven, QStringList& dates, int lastColumn, QList<CBookRow>& output,
                       QList<CBookRow>& input);
    int BuildColumnRows(CBookRequest& request, QStringList& dates, QList<CBookRow>& rows);
    bool BuildColumnOpeningRow(const CBookRequest& request, const QStringList& dates, CBookRow& row);
    int BuildColumnDetailRows(const CBookRequest& request, QStringList& dates, QList<CBookRow>& rows);
    int BuildColumnMonthRows(const CBookRequest& request, QStringList& dates, QList<CBookRow>& rows);
    int FinishColumnRows(CBookRequest& request, QList<CBookRow>& rows);

    // Renumbers (`shift` 0: `first` is the category word, the vouchers of the scope in date
    // order get 0001 on) or shifts (`first` is the number from which the sequences move by
    // `shift`) the vouchers of one period (or year) and unit, with their lines, cash-flow
    // lines and registered references, in one transaction under right "38". A plan that would
    // give a number below 1, above 9999 or one held already is refused before anything
    // changes. The report rows of changed numbers are appended to `report`; their count, or
    // -1 with the reason.
    int ChangeVoucherNumbers(bool yearly, const QString& period, const QString& first, const QString& unit, int shift,
                             QString* report, QString* message);
    // Every category, unit and period of the request (a year with monthly numbering: its twelve
    // months), under the write lock (taken when the caller does not hold it) and in one
    // transaction; the comparison report with its heading. The rows written, or -1.
    int RenumberVouchers(const QString& period, const QString& unitScope, QString* report, QString* message);
    // The previous or next voucher of the header's category within its unit tree; FALSE with
    // "已经是最前一张了！" or "已经是最后一张了！" (shown when `message` is null).
    bool MoveToAdjacentVoucher(CVoucherHeader& header, bool next, QString* message = nullptr);

    // The cashier's rows of the account and its sub-accounts between the dates (with `all` also
    // those of the other side only), in the arrays; their count.
    int LoadReconciliationLines(const QString& account, const QString dates[2], bool all);
    // The current line's own-side balance before the current header's date (year-begin rows
    // always); the count of rows, 0 leaving the amounts 0.
    int SumReconciled(const QString* unit = nullptr);
    // Replace the stored rows of the range by the arrays in one transaction (joining the
    // caller's); generated rows are rewritten, not replaced. FALSE after the message.
    [[nodiscard]] bool SaveReconciliationLines(const QString& account, const QString dates[2], const QString periods[2],
                                               bool all, QString* message = nullptr);
    int LoadRangeLines(const QString dates[2]);
    [[nodiscard]] bool SaveRangeLines(const QString dates[2], const QString periods[2], QString* message = nullptr);
    // What a journal window loaded, told apart from a change made elsewhere since: the count of
    // the rows a save of the span replaces, their largest RN and their amount sums; "?" when they
    // could not be read (it matches nothing). Set `m_strExpectedSpan` to one of these before a
    // save, and the save refuses a span that no longer has it.
    QString ReconciliationSpanFingerprint(const QString& account, const QString dates[2], bool all);
    QString RangeSpanFingerprint(const QString dates[2]);
    QString m_strExpectedSpan;
    // The number and mark of the generated row of the current header's period and document.
    [[nodiscard]] bool UpdateGeneratedRow();
    // The debit (MY) and credit (NU) totals of the selected vouchers ("period_number_unit;...")
    // per account cut to the level below `prefix`, into the line array; the attachments into
    // the header's PN. The number of lines.
    int SumSelectedVouchersByAccount(const QString& selection, const QString& prefix);

    // Year-begin balances. The current line names the account and auxiliary codes; `unit` null
    // means the current unit. The signed sums of the rows (sub-accounts and sub-items
    // included) up to `period` (with `yearBegin`: before it, year-begin rows always) into the
    // current line; the count of rows.
    int SumBalance(const QString* unit, const QString& period, bool yearBegin);
    int SumYearBeginBalance(const QString* unit);
    // The year-begin rows of the current line's key: the first becomes current, or the line's
    // amounts become 0. Their count.
    int LoadYearBeginLine(const QString* unit, bool prefix);
    // Makes the current line's amounts the balance at the start of the open year of its leaf
    // account, leaf items and leaf unit, in one transaction (joining the caller's): 1 written,
    // 0 cleared (a zero balance leaves no row), -1 refused or failed (nothing changed).
    int SaveYearBeginBalance(const QString* unit);
    // Deletes the year-begin rows that sit on a parent or child of the current line's account
    // or codes, after listing them (into `shown`, or in a message box); their count, -1 failed.
    int CheckYearBeginAccounts(const QString* unit, QString* shown = nullptr);
    // Under right "03": counts, asks (with `target` the question goes there and nothing is
    // asked or backed up) and deletes the year-begin and earlier-year rows of the accounts
    // (';'-separated, empty: all), in one transaction. 1 when deleted.
    int DeleteYearBeginBalances(const QString& unitCode, const QString& codes, QString* target = nullptr);
    // One line per account in the accounts' order with its year-begin balance (own direction).
    int LoadYearBeginTotals(const QString& prefix, const QList<CCwPrj>& accounts);
    // One line per account and auxiliary combination under the prefix, times `direction`;
    // plain lines of accounts that also have lines with codes are dropped.
    int SumByAccount(int direction, const QString& prefix);
    // The year-begin quantity, foreign amount and amount of each account record of the unit as
    // display texts on the account's own side (`cells` i: three texts of record i), with a
    // record "合计" appended when there are several. The number of records.
    int LoadYearBeginByAccount(const QString& unitCode, const QString& prefix, QList<CCwPrj>& records,
                               QList<QStringList>& cells);

    // Completes a book request's account from the chart (`chart` receives the account, `aux`
    // the items of its positions): the family count, or 0 with the error code (1 missing
    // account, 2 no columns for a multi-column book, 10+i a missing item at i, 20+i no items
    // below the column group's code at i).
    int ResolveBookAccount(bool batch, int* familyCount, bool& auxBook, int& pageStyle, int& auxColumn,
                           CVoucherLine& line, CCwPrj& chart, CCwPrj aux[5], int* error);
    // The books of a batch opening: one line per account of the request's ';'-separated codes
    // (with `withSubAccounts` their sub-accounts) that has rows, fitted to its auxiliary groups,
    // and for auxiliary books one per combination of items in use. The number of lines.
    int ListAccountAuxCombinations(int pageFilter, const CBookRequest& request, int columnGroup, bool withSubAccounts,
                                   QList<CVoucherLine>& output);

private:
    // SaveVoucherLines' steps 1 to 3 (the arrays are changed) and its writes in the open transaction.
    static QList<CVoucherLine> ToStoredForm(QList<CVoucherLine>& mainLines, QList<CVoucherLine>& details);
    [[nodiscard]] bool WriteStoredLines(const CVoucherHeader& header, const QList<CVoucherLine>& lines);
    QString ReconciliationWhere(const QString& account, const QString dates[2], bool all, bool ownRowsOnly,
                                QVariantList& params);
    [[nodiscard]] bool ReplaceJournalRows(const QString& deleteWhere, const QVariantList& params, bool journalRows,
                                          QString* message);
    QString SpanFingerprint(const QString& where, const QVariantList& params);
    QString RangeSaveWhere(const QString dates[2], QVariantList& params) const;
    // The vouchers of a period (or year) in `unit` and the public ones, or in every unit.
    QString RenumberScope(bool yearly, const QString& period, const QString& unit, QVariantList& params,
                          bool everyUnit = false) const;
    // Gives the vouchers of `moved` the numbers of `numbers` (same order) in a few statements:
    // the plan goes into a temporary table and every table moves through it. -1 with
    // `message` when a new number is held by a voucher outside the plan in a scope that
    // overlaps its own.
    [[nodiscard]] bool MoveVoucherNumbers(const QString& scope, const QVariantList& scopeParams, const QString& unit,
                                          const QList<CVoucherHeader>& moved, const QStringList& numbers,
                                          QString* message);
    // The vouchers that move and their new numbers, gathered from several plans and moved together.
    struct CNumberPlan {
        QList<CVoucherHeader> moved;
        QStringList numbers;
        bool movesPublic = false; // a public voucher moves: later plans of the units must see it moved
    };
    // ChangeVoucherNumbers' plan without the move: appends the vouchers that get another number to
    // `plan` and their report rows to `report` (when given); their count, or -1 with the reason.
    int PlanVoucherNumbers(bool yearly, const QString& period, const QString& first, const QString& unit, int shift,
                           CNumberPlan& plan, QString* report, QString* message);
    // Renumbers every category of `words` in every unit of `units` and every period of `periods`
    // inside the caller's transaction, with the same result as one ChangeVoucherNumbers after
    // another (categories, then units, then periods), but moving each period's plans together.
    // The report rows in that order are appended to `report`; the count of changed numbers, or -1.
    int RenumberAll(bool yearly, const QStringList& words, const QStringList& units, const QStringList& periods,
                    QString* report, QString* message);
    // The comparison report: its dated heading, the column heads and `rows`.
    static QString RenumberReportText(const QString& rows);
    QString DetailOrder() const;
    QString DetailWhere(const CBookRequest& request, const QList<CBookRow>& rows, QVariantList& params);
    // --- ledger sums ---
    // (LedgerSums.h holds the records; figures over whole months come from CwBookSum<n>.)
public:
    // The row filter (no leading Where), the same on the lines and on the sums, of `key`'s account and auxiliary
    // codes (prefixes; a code may list alternatives by ";") in `unit` (null: the current one)
    // with its sub-units and the public rows: own lines only, posted ones in book 1 unless
    // `includeUnreviewed`, the own side in book 2, the carry-over flag when 0 or more.
    QString BuildSumsFilter(const CVoucherLine& key, bool includeUnreviewed, int carryFlag,
                            const QString* unit = nullptr) const;
    // Opening, debit, credit and closing of the accounts below `account` (empty: the whole
    // chart) from year+months[0](+days[0]) to year+months[1](+days[1]); appended to `rows`.
    // The rows' count, 0 when the query failed.
    int SumBalanceAndTurnover(int noTurnover, int valueKind, int allLevels, int withAux, int includeUnreviewed,
                              int carryFlag, const QString& year, const QString months[2], const QString days[2],
                              const QString& account, const QString& accountList, const QString aux[5],
                              QList<class CBalanceSumRow>& rows);
    // Appends the auxiliary rows of a leaf account's `row` from the slot after `lastSlot` on,
    // breaking down only leaf items further.
    void ExpandAuxRows(int valueKind, const class CCwPrj& account, const class CBalanceSumRow& row, int lastSlot,
                       const class CKxTabArray& items, const QList<class CBalanceSumRow>& sums,
                       QList<class CBalanceSumRow>& rows);
    // The lines of `account` and its sub-accounts in one month (no year-begin rows).
    int LoadMonthLines(const QString& month, const QString& account, QStringList& dates, QStringList& numbers,
                       QStringList& summaries, QList<int>& directions, QList<double>& amounts);
    // The balance up to the end of `month` (`upTo`) or before it.
    double SumBalanceToPeriod(int upTo, const QString& month, const QString& account);
    // Balance-by-days products of the accounts below `account` from dates[0] up to (not
    // including) dates[1], and the interest at rates[0] (debit) and rates[1] (credit) per mille.
    int LoadOrderedLines(const QString& account, const QString dates[2], const double rates[2], int thirtyDays,
                         int allLevels, int includeUnreviewed, QList<class CInterestRow>& rows);
    // The bank reconciliation statement of `account` over dates[0]..dates[1] with the other
    // party's balance `otherBalance`; nothing appended when a list cannot be read.
    void BuildBankReconciliation(const QString dates[2], const QString& account, double otherBalance,
                                 QList<class CReconciliationStatementLine>& lines);
    // The where clause (with "Where") of the auxiliary-ledger sums; the year and period
    // conditions are copied out when asked.
    QString BuildAuxLedgerWhere(const struct CAuxLedgerQuery& query, QString* yearCondition = nullptr,
                                QString* periodCondition = nullptr) const;
    // The balance, period and year debit and credit of every combination of account, auxiliary
    // codes, origin and carry-over flag that `query` selects, per kind of value; appended to
    // `sums` (never emptied). FALSE when the query failed (`sums` as it was).
    bool SumAuxLedger(const struct CAuxLedgerQuery& query, QList<struct CAuxLedgerSum>& sums);
    // Which auxiliary groups the two books use: marks left in the current line (KNO: "" none,
    // "0" book 1, "1" book 2, "=" both; K0..K4: the one group of the slot, "=" several). 1 when
    // any line has auxiliary codes.
    int ListAuxUsage();
    // The distinct combinations of unit (level 0) and slot codes (levels 1-5, without the group
    // digit) among the lines `q` selects, grouped by the levels flagged and not fixed; the
    // others filled with the fixed values. 1 when queried, 0 when only fixed values came.
    int ListAuxCombinations(const int levels[6], const struct CAuxLedgerQuery& q, const int fixedSlots[5],
                            QStringList lists[6]);
    // The report designer's ledger figures: opening, debit, credit and closing of the account
    // `account` and its sub-accounts whose auxiliary codes begin with `aux` (empty: any; ";"
    // lists alternatives) in `unit` (with its sub-units and the public rows; empty: every
    // unit), carry-over flag `carryFlag` (-1: any), from period `first` to `last` (yyyymm, or
    // yyyymmdd days). The opening is the balance before `first`. FALSE when it failed.
    bool SumLedgerFigure(const QString& account, const QStringList& aux, const QString& unit, int carryFlag,
                         const QString& first, const QString& last, bool includeUnreviewed,
                         struct CLedgerFigure* figure);
    // The open items of the current line's account and auxiliary codes in the current header's
    // unit up to `limit` (yyyymm or a day), newest matched first, left as the first headers and
    // lines, oldest first; their number.
    int LoadOpenItems(const QString& limit, int direction, int includeUnreviewed);
    // The balances of the accounts below `parent` (";"-list `filter` of code prefixes) up to
    // `bound`, in the accounts' directions, each with its sub-accounts'; without `allLevels`
    // only the first level. The accounts' count; 0 when none or the query failed.
    // With `fields`, `rows` gets each account's card cells; numeric fields flagged nSumUp are
    // added up into the parents like the balances.
    int SumCurrentAccounts(const QString& bound, const QString& parent, const QString& filter, int includeUnreviewed,
                           int allLevels, QStringList& codes, QStringList& names, QList<double>& balances,
                           const QList<class CBookCardField>* fields = nullptr, QList<QStringList>* rows = nullptr);
    // The accounts below `parent` (else its branch) whose codes begin with one of `filter`'s
    // codes, with one row of card cells per account (texts as stored, dates as date texts,
    // numbers as plain text) for the current unit. The accounts' count.
    int LoadCurrentAccountRows(const QString& parent, const QString& filter, const QList<class CBookCardField>& fields,
                               QStringList& codes, QStringList& names, QList<int>& directions,
                               QList<QStringList>& rows);
    // The same as chart records (every column of the account) in the chart's order; `mode` 3
    // also gives each record's level in `levels`: the number of its ancestors among the
    // accounts below `parent` (0 for the first level). Nothing found: 0, outputs untouched.
    int LoadCurrentAccountRows(int mode, const QString& parent, const QString& filter,
                               const QList<class CBookCardField>& fields, class CKxTabArray& records,
                               QList<QStringList>& rows, QList<int>* levels = nullptr);
    // The balance summary across units up to `bound` (yyyymm or a day), in the accounts'
    // directions: rows of accounts (first level, or all with `allLevels`) by columns of unit
    // patterns; or rows of the current unit's sub-units by columns of account patterns (a column
    // text with 借 or 贷 takes that direction). Appended; the rows' count, 0 when the query failed.
    int SumReviewedByUnit(int includeUnreviewed, int allLevels, int dropEmpty, const QString& bound,
                          const QStringList& columns, QList<class CUnitAmountRow>& rows);
    int SumByUnitRows(int includeUnreviewed, int allLevels, int dropEmpty, const QString& bound,
                      const QStringList& columns, QList<class CUnitAmountRow>& rows);
    // The cash-flow statement's sums of `unit` (with its sub-units and the public rows; empty:
    // every unit) from year+firstMonth(+firstDay) to year+lastMonth(+lastDay), year-begin rows
    // left out: `items` gets every cash-flow item, the line list one line per item of the
    // vouchers' cash-flow rows (KNO the item, F 1, MY its sum) and last item "0", the movement
    // of the accounts linked to cash and cash equivalents. 1 when summed; 0 when a read failed,
    // the line list then as it was.
    int SumCashFlow(const QString& unit, const QString& year, const QString& firstMonth, const QString& lastMonth,
                    const QString& firstDay, const QString& lastDay, int includeUnreviewed,
                    class CKxTabArray& items);
    // Takes over the auxiliary-ledger lines (up to `month`, with every year-begin row) of the
    // external unit `unitCode` from its data file `unitDb` (opened read-only by the caller),
    // after checking the file's tables, year, balance and reviews: its earlier lines go and its
    // lines come in one transaction under the write lock. FALSE with the reason (shown, or put
    // in `message`) when refused or failed; the old lines then stay.
    // Tests stop or fail a unit's import inside its transaction, once its rows are written:
    // called with the unit's code; FALSE fails the import as a failing statement would.
    static std::function<bool(const QString&)>& UnitImportHook();
    [[nodiscard]] bool CheckUnitDataFile(const QString& month, const QString& unitCode, const QString& unitName,
                                         CKxDatabase* unitDb, QString* message = nullptr);
    // Deletes the imported lines of the units (";"-list, each with the codes that begin with
    // it) of `monthPrefix` (a year or a month; empty: all) within `unit` (null: the current).
    [[nodiscard]] bool DeleteExternalAuxRows(const QString& monthPrefix, const QString& unitCodes, const QString* unit);
    // For each of `unitCodes`, the number of imported codes of `month` that begin with it.
    void CountExternalAuxCodes(const QStringList& unitCodes, const QString& prefix, const QString& month,
                               const QString& unit, QList<int>& counts);
    // The consistency checks over the selected unit of `units` (null: the application's current
    // unit) with its sub-units and the public rows. Status and detail texts are emptied first;
    // without a detail output the finding is shown. 1 when all is well, 0 on a finding or (the
    // first two) a failed read. A repeated voucher number counts as a gap.
    int CheckNumberContinuity(class CKxDw* units, int book, const QString& month, QString* status, QString* detail);
    int ReportUnreviewed(class CKxDw* units, int book, const QString& month, const QString& prefix, QString* status,
                         QString* detail);
    int FindUnbalancedUnits(class CKxDw* units, const QString& month, const QString& title, int atBeginning,
                            QString* status, QString* detail);
    // The aging table: the open items of every account below `parent` in `unit` at `agingDate`
    // (yyyymm: the month's last day), each spread over the bucket `conditions` (over 天数, 月数,
    // 年数; 且 and 或 become && and ||, in place). Items appended with their account; the amounts
    // as one block of conditions.size() per item. The items' count.
    int BuildAgingTable(const QString& unit, const QString& agingDate, const QString& parent, const QString& filter,
                        int includeUnreviewed, QStringList& conditions, QStringList& dates, QStringList& summaries,
                        QStringList& ages, QStringList& accounts, QList<double>& amounts,
                        const QList<class CBookCardField>* fields = nullptr, QList<QStringList>* rows = nullptr);
    // --- cash-flow rows ---
public:
    // SaveVoucher with the cash-flow rows of `lines` assigned by the installed cash-flow items
    // (quiet: the counter lines of a receipt or payment voucher), in the save's transaction;
    // a voucher whose lines cannot be assigned is not saved (the reason in `message`).
    [[nodiscard]] bool SaveVoucherWithCashFlow(bool isNew, const QString& oldPeriod, const QString& oldNumber,
                                               const QList<CVoucherLine>& lines, QString* message,
                                               const QString& right = QStringLiteral("12"));
    // --- carry-over ---
    // (CarryOver.h holds the records.) Template and flag writes check rights "15" and "16",
    // hold the write lock unless the caller does, and run in one transaction; a refusal is
    // put in `message` (without one a flag refusal is shown). Loads empty their arrays first.
    int LoadTransferTemplatesWhere(const QString& where, const QString& order, QList<class CTransferTemplate>& templates,
                                   const QVariantList& params = QVariantList(), bool* ok = nullptr);
    int LoadTransferTemplates(QList<class CTransferTemplate>& templates);
    int LoadTransferTemplate(int n, class CTransferTemplate& record);
    // The highest template number, 0 for none: a new template takes this plus one.
    int GetLastTemplateNumber(bool* ok = nullptr);
    [[nodiscard]] bool InsertTransferTemplate(const class CTransferTemplate& record, QString* message = nullptr);
    // A new number moves the template's lines along; a number in use refuses.
    [[nodiscard]] bool UpdateTransferTemplate(int oldNumber, const class CTransferTemplate& record,
                                              QString* message = nullptr);
    // The header with its lines.
    [[nodiscard]] bool DeleteTransferTemplate(int n, QString* message = nullptr);
    int LoadTransferLinesWhere(const QString& where, const QString& order, QList<class CTransferTemplateLine>& lines,
                               const QVariantList& params = QVariantList(), bool* ok = nullptr);
    int LoadTransferLines(int n, QList<class CTransferTemplateLine>& lines, bool* ok = nullptr);
    int LoadTransferLine(int n, int rn, class CTransferTemplateLine& line);
    int GetLastTemplateLine(int n, bool* ok = nullptr);
    [[nodiscard]] bool InsertTransferLine(int n, const class CTransferTemplateLine& line, QString* message = nullptr);
    [[nodiscard]] bool UpdateTransferLine(int n, int oldLine, const class CTransferTemplateLine& line,
                                          QString* message = nullptr);
    [[nodiscard]] bool DeleteTransferLine(int n, int rn, QString* message = nullptr);
    // The voucher window's account lines `a` (those with details in `b` left out) and details
    // `b` as the lines of template n, each with its account text; 1.
    int SaveVoucherLinesAsTemplate(int n, QList<CVoucherLine> a, const QList<CVoucherLine>& b);
    // The template line of `account` once per combination of the auxiliary items in use (F:
    // 1 quantities + 2 foreign amounts of the account); the count, 0 on a failed query.
    int ListAuxColumnValues(const class CCwPrj& account, const class CTransferTemplateLine& templateLine,
                            QList<CVoucherLine>& lines);
    int LoadCarryOverFlags(const QString& where, QList<class CCarryOverFlag>& flags,
                           const QVariantList& params = QVariantList());
    // Slot i numbered i, filled from the stored flag i; 10.
    int LoadCarryOverFlagTable(class CCarryOverFlag table[10]);
    int LoadCarryOverFlag(int flag, class CCarryOverFlag& record);
    // 1 done, 0 refused or failed. A renumbered flag moves in AutDir, CWBOOK1 and CWDIR1; a
    // flag that templates or vouchers use is not deleted.
    int AddCarryOverFlag(const class CCarryOverFlag& record, QString* message = nullptr);
    int UpdateCarryOverFlag(int oldNumber, const class CCarryOverFlag& record, QString* message = nullptr);
    int DeleteCarryOverFlag(int number, QString* message = nullptr);

    // The clearing lines of a balance template for `unit` (null: the current one) up to
    // `month` (yyyymm): per transfer-out balance one line that clears it, then the transfer-in
    // lines. FALSE with the reason (in `error`, else shown) when the template cannot run.
    bool BuildCarryOverLines(const QString* unit, const QString& month, const class CTransferTemplate& t,
                             const QList<class CTransferTemplateLine>* templateLines, QList<CVoucherLine>* out,
                             QString* error);
    bool BuildTemplateLineEntries(const QString* unit, const QString& month, const class CTransferTemplate& t,
                                  const class CTransferTemplateLine& line, QList<CVoucherLine>& out, QString* error);
    bool CollectTransferOutBalances(const QString* unit, const QString& month, const QString& pattern,
                                    QList<CVoucherLine>& lines, QString* error);
    // The balance templates due in `month` run for each leaf unit of `unit`: TRUE when none
    // leaves a balance. Status "未定义", "已结平" or "未结平"; without `report` it is shown.
    bool CheckCarryOverTemplates(const QString* unit, const QString& month, QString* status, QString* report);
    // Counts the rows with quantities or foreign amounts their accounts do not keep and, on
    // `answer` IDYES (0: asked), sets them to zero in one transaction. 1 cleared, 0 nothing
    // done, -1 failed.
    int FixAccountingModes(int answer, int* quantities, int* foreign);
    // The year-end carry-forward from `source` (the old year) into this context's database;
    // FALSE with the reason. The old year's own changes are left to the finisher it registers.
    [[nodiscard]] bool CarryForwardToNewYear(CKxDatabase* source, QString* message, bool registerFinisher);
    // The old year's changes once the new year holds its rows: earlier years' rows marked
    // posted and year `year`'s rows gone, in the caller's transaction.
    [[nodiscard]] bool FinishCarryForward(CKxDatabase* source, int year, QString* message);

private:
    [[nodiscard]] bool WriteTransferTemplate(bool isNew, int oldNumber, const class CTransferTemplate& t,
                                             QString* message);
    [[nodiscard]] bool WriteTransferLine(bool isNew, int n, int oldLine, const class CTransferTemplateLine& l,
                                         QString* message);
    int WriteCarryOverFlag(int kind, int oldNumber, const class CCarryOverFlag& f, QString* message);

public:
    // --- voucher directory ---
    // Renumbers the vouchers of category `word` (empty: every category, or the vouchers without
    // a word when the book has none) of `period` (yyyymm, or a year: its twelve months; with
    // numbering per year the year) in the unit `unitScope` (empty: every unit), continuously
    // in date order, in one transaction; the caller holds the write lock. The comparison
    // report (heading and one row per changed number) is appended to `report`. The count of
    // changed numbers, or -1 with the reason; a failure changes nothing.
    int RenumberVoucherClass(const QString& period, const QString& word, const QString& unitScope, QString* report,
                             QString* message);
    // --- auxiliary report opening ---
    // The rows (0-5) of the output columns in ascending column order (orders of -1 are not
    // output columns), the remaining places -1.
    static void SortColumnOrders(const int orders[6], int rows[6]);
    // --- end auxiliary report opening ---
    // --- balance table speed ---
    // The lines of a book's detail rows into m_headers and m_lines as LoadVoucherRows reads
    // them, on the file engine only the columns the rows use (amounts, dates, number,
    // document, summary, account and auxiliary codes, operator, source, flag, unit); the count.
    int LoadBookDetailLines(const QString& where, const QString& order, bool cashFlow, const QVariantList& params);
    // --- accounting and cashier reconciliation ---
    // (CashierReconciliation.h holds the records.) This book's side of the statement: the lines
    // of `account` and its sub-accounts in `month` (yyyymm, no year-begin rows) of the current
    // unit and the public rows, and the account's balances before the month (year-begin rows of
    // the month included) and at its end. Reads only. FALSE when a read failed (the database
    // has said why); `side` is then empty.
    bool LoadCashierRecSide(const QString& month, const QString& account, struct CCashierRecSide& side);
    // The statement's rows from the double-entry side 0 and the cashier's side 1: both line
    // lists in the one order of voucher number (compared byte by byte), date and row number,
    // merged into a group per number; the balance rows first and last. With `onlyDifferences`
    // a group goes when both sides hold lines and their totals agree to the cent.
    static void BuildCashierReconciliation(const struct CCashierRecSide sides[2], bool onlyDifferences,
                                           QList<class CCashierRecRow>& rows);
    // --- end accounting and cashier reconciliation ---
};

// The values with empty texts sent as empty texts, never as NULL (some drivers bind a null
// text as NULL, which no "=''" condition finds again).
QVariantList BoundValues(QVariantList params);
// The tables, columns and dialect conditions every module registers under the update key `key`
// (as CKxDataType::AddCodeReferences gives them).
void CollectUpdateList(const QString& key, QStringList lists[5]);

// Installs the engine's context factory for the ledger core's calls.
void InstallVoucherEngine();
