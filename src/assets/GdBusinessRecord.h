#pragma once
// One business of one fixed asset (opening balance, acquisition, change, retirement, workload,
// depreciation): a row of GdBk0, its split over acquisition ways and departments rows of GdBk1
// of the same shape. An asset's state is never stored: it is the sum of its rows up to a point.

#include <QList>
#include <functional>
#include <memory>
#include <QString>
#include <QStringList>
#include <QVariant>

class CKxDatabase;
class CGdBusinessRecord;
class CVoucherLine;
class CKxTab;
class CKxTabArray;
class CBookRow;

using CGdBusinessArray = QList<CGdBusinessRecord>;

// Business kinds (`yw`).
enum GdBusinessKind {
    gdOpening = 0,      // 年初余额
    gdWorkload = 2,     // 工作量
    gdDepreciation = 3, // 折旧
    gdAcquisition = 5,  // 新增
    gdChange = 6,       // 变更
    gdRetirement = 9,   // 退役
};

// Part bits of ClearParts/CopyParts/EqualParts.
enum GdPart {
    gdPartHeader = 0x1,
    gdPartClass = 0x2,
    gdPartQuantity = 0x4,
    gdPartBuild = 0x8,
    gdPartAmount = 0x10,
    gdPartUsage = 0x20,
    gdPartShare = 0x40,
    gdPartAll = 0xffff,
};

// A bit of Query's mask beside the grouping bits: a grouped query reads only its numbers, the
// class codes (HDO, KNO, LB, GB, REMV) and the texts it groups by; the other texts come back
// empty (no largest text to find and carry for each group).
constexpr int gdQueryGroupsOnly = 0x10000;

// One entry of BuildCondition: a condition code and its value (a pair of texts for 2088).
struct GdCondition
{
    GdCondition(int c, const QVariant& v = QVariant(), const QString& v2 = QString()) : code(c), value(v), value2(v2) {}
    int code = 0;
    QVariant value;
    QString value2;
};

// Condition codes of this module beside those of BuildCondition's table: one asset and one
// unit are matched exactly (a prefix would let asset 1 reach asset 10's rows).
enum GdExactCondition {
    gdExactUnit = 4012,
    gdExactAsset = 4000,
    gdExactNumber = 4091,
};

class CGdBusinessRecord
{
public:
    CGdBusinessRecord() = default;

    void ClearParts(int mask);
    void CopyParts(const CGdBusinessRecord& other, int mask);
    bool EqualParts(const CGdBusinessRecord& other, int mask) const;
    // Numeric parts only (4, 0x10, 0x40).
    void ScaleParts(int factor, int mask);
    void AddParts(CGdBusinessRecord other, int factor, int mask);
    void SumParts(const CGdBusinessArray& rows, int mask);

    // --- Rows -------------------------------------------------------------------------
    // One row into GdBk0 (table 0) or GdBk1 (table 1); values bound, amounts at two decimals.
    [[nodiscard]] bool Insert(CKxDatabase* db, int table, int options = 128) const;
    // Many rows into one table in multi-row statements; FALSE at the first that fails.
    [[nodiscard]] static bool InsertMany(CKxDatabase* db, int table, const CGdBusinessArray& rows);
    // Rows of GdBk0 (mask without bit 1) or GdBk1; grouped and summed when mask > 1. The
    // number of rows (with `rows`), else 1 for one row and 2 for more; 0 when none or when the
    // query failed (`ok` FALSE then), the record left as it was.
    int Query(CKxDatabase* db, int mask, const QString& condition, const QString& order = QString(),
              CGdBusinessArray* rows = nullptr, bool* ok = nullptr);
    static QString BuildSelectList(int mask, QString& groupBy);
    // mode 0: no leading " And ", 1: " Where ...", 2: as built.
    static QString BuildCondition(CKxDatabase* db, int mode, const QList<GdCondition>& entries);

    // --- Numbering --------------------------------------------------------------------
    // Highest DH of the unit prefix in the year of `date`; empty when none (`ok` FALSE when it
    // could not be read).
    static QString GetMaxNumber(CKxDatabase* db, const QString& unit, const QString& date, bool* ok = nullptr);
    // The next number as four digits; "10000" after 9999, which the checks refuse; empty when
    // the numbers could not be read.
    static QString GetNextNumber(CKxDatabase* db, const QString& unit, const QString& date);
    // The latest business of a kind (-1: any) of this and later years of the unit tree; FALSE
    // when none.
    static bool FindLastOfKind(CKxDatabase* db, int kind, const QString& unit, bool all,
                               const CGdBusinessRecord* skip, CGdBusinessRecord* found);
    // Defaults of a new business of the record's kind; FALSE (only T set) when a workload or
    // depreciation business would fall after December of the next year.
    bool InitNew(CKxDatabase* db);

    // The amount of the record's asset (its summed rows) for the month of T: the level; the
    // message with its level's prefix replaces MRY. `startDate` is the card's BT.
    int ComputeDepreciation(const QString& startDate, int method, int workload, double* amount);

    // --- Shares and asset state ---------------------------------------------------------
    // The share rows of `business` from its shares pair (acquisition lines, department lines);
    // `business` gets the totals. The record is working storage.
    void ExpandShares(CGdBusinessRecord& business, const CGdBusinessArray shares[2], CGdBusinessArray& rows);
    // Turns a change or retirement and its share rows into differences from the asset's state
    // before `position` (all: every row of the asset). FALSE when the asset has no row.
    bool MakeDelta(CKxDatabase* db, bool all, const CGdBusinessRecord& position, CGdBusinessRecord* business,
                   CGdBusinessArray& rows);
    // The record into GdBk0 and its share rows into GdBk1, in one transaction.
    [[nodiscard]] bool InsertWithShares(CKxDatabase* db, const CGdBusinessArray& shareRows) const;
    // The asset's present state (isNew) or its state as of `business` (a change: with it; a
    // retirement: before it) into its quantities, amounts and share, and its shares pair.
    bool LoadAssetState(CKxDatabase* db, bool isNew, CGdBusinessRecord* business, CGdBusinessArray shares[2]);
    // `business` becomes its asset's state before it, header kept.
    bool LoadStateBefore(CKxDatabase* db, CGdBusinessRecord* business, CGdBusinessArray shares[2]);
    // Rows of one asset (unit and code exact), all or all but `skip`'s business.
    int LoadAssetRows(CKxDatabase* db, int mask, const QString& unit, const QString& asset,
                      const CGdBusinessRecord* skip, CGdBusinessArray* rows, bool* ok = nullptr);
    // Rows of one business: unit exact, year of `date`, number exact; mask 0 GdBk0, 1 GdBk1.
    int LoadByNumber(CKxDatabase* db, int mask, const QString& unit, const QString& date, const QString& number,
                     CGdBusinessArray* rows, bool* ok = nullptr);
    // The shares pair of one asset from its share rows before `date` (opening balances
    // included) or up to and including it.
    bool LoadSharesBefore(CKxDatabase* db, bool before, const QString& unit, const QString& asset,
                          const QString& date, CGdBusinessArray shares[2]);

    // --- Depreciation of a month -------------------------------------------------------
    // The depreciable assets of one unit (exact) for the month of `date` (empty: every row),
    // each as its totals with UY2 0; method -1 any. The count; -1 when a list could not be read.
    static int ListDepreciableAssets(CKxDatabase* db, int method, const QString& unit, const QString& date,
                                     CGdBusinessArray& assets);
    // The same with the totals read by `mask` (Query's, grouped by asset).
    static int ListAssetTotals(CKxDatabase* db, int method, const QString& unit, const QString& date, int mask,
                               CGdBusinessArray& assets);
    // The month's depreciation of the record's unit (HDO) and month (T): one row per asset
    // whose level's bit is in `levelMask`, the amount as text in CER, the periods in UY2, the
    // message in MRY. The count; -1 when the data could not be read.
    int PreviewMonthDepreciation(CKxDatabase* db, int levelMask, CGdBusinessArray& rows);
    // Writes the month's depreciation business (the record's header: unit, date, kind 3,
    // maker) for the unit, or for every unit below it that holds assets, each with its own
    // number, in one transaction under the write lock. The assets depreciated; -1 when refused
    // or failed, with the reason in `message` and no row written.
    int RunMonthDepreciation(CKxDatabase* db, QString* message = nullptr);
    // Writes the month's workload business (the record's header) for the workload-method
    // assets of the unit or of every unit below it, each with its own number, all or nothing;
    // their workload (UY2) is entered later. The rows written; -1 when refused or failed.
    int CreateWorkloadRows(CKxDatabase* db, QString* message = nullptr);
    // The rows of the record's workload business (unit, date, number): each with its stored
    // amount as text in CER and its own workload in UY2, the quantities and amounts of its
    // asset's totals when the asset is still depreciable that month (else cleared), MRY
    // empty. The count (0: no such business); -1 when something could not be read.
    int LoadWorkloadTable(CKxDatabase* db, CGdBusinessArray& rows) const;

    // --- Texts -------------------------------------------------------------------------
    // The name of `kind` (negative: the record's), empty outside the kind list.
    QString GetKindName(int kind = -1) const;
    // "(unit name)", the date, "<kind>" and "№number", each when present; a null argument
    // takes the record's own value.
    QString Describe(const int* kind = nullptr, const QString* unit = nullptr, const QString* date = nullptr,
                     const QString* number = nullptr) const;

    // The title of a report: kind 0 明细表, 1 业务明细表, 2 变动情况表 (sub-kinds 10-14 and
    // 21-24), 3 分类汇总表 (sub-kinds 10-13); "固定资产" in front unless `withoutPrefix`.
    static QString GetReportTitle(int kind, int subKind, bool withoutPrefix);

    // The detail-ledger rows of one asset (unit and code exact) for a four-digit year: the
    // opening row, a row per business with running balances, and per year the year-total
    // (more than one business) and year-balance (depreciation computed) rows; with
    // `sumEarlierYears` the opening sums earlier years and the ledger's carry line ends the
    // year. The business kind is in each row's nTag. The row count; -1 when a query failed.
    int BuildLedgerRows(CKxDatabase* db, bool includeUnreviewed, bool sumEarlierYears, const QString& year,
                        const QString& asset, const QString& unit, QList<CBookRow>& rows);

    // --- Classification kinds: 0 LB, 1 GB, 2 BULD, 3 DEP, 4 FUN, 5 US, 6 REMV, 7 the asset ---
    // The member holding the kind's code; null for 7 and any other number.
    QString* GetClassField(int kind);
    // The column of GdBk0/GdBk1; "KNO" for 7 and above.
    static QString GetClassColumnName(int kind);
    // The tag letter (L G Q B Y Z T); 0 for 7 and above.
    static char GetClassLetter(int kind);
    // The first kind 0-7 with that letter (0 gives 7); -1 when none.
    static int ClassKindFromLetter(char letter);

    // --- Value kinds: 0 数量 NU, 1 原值 MY0, 2 折旧 MY1, 3 净值 MY0 - MY1 -----------------
    static QString GetValueKindName(int kind);
    // The first value kind whose name starts with the text's first character; 1 when none.
    static int ValueKindFromName(const QString& text);
    // The record's value of the kind named by the text's first character; 0 for any other.
    double GetValueByName(const QString& text) const;

    // The text from its first ASCII digit on, cut before the first "/"; empty without a digit.
    static QString TakeCodePart(const QString& text);
    // Loads each business of `list` in turn and counts the first plus every later one whose
    // `member` differs from the first's; the first is left loaded. 0 (record untouched) when empty.
    int CountDistinctValues(const CGdBusinessArray& list, QString CGdBusinessRecord::*member);

    // The asset's (HDO, KNO) totals up to T into the record and its lines: [0] by acquisition
    // way, [1] by department. FALSE when it has no business or could not be read (`ok` FALSE).
    bool LoadCurrentState(CKxDatabase* db, CGdBusinessArray lines[2], bool* ok = nullptr);

    // The summary of `kind` (null: the record's) from `text` (null: MRY; then the result is
    // stored into MRY too): an empty text becomes the kind's default.
    QString GetSummaryText(const int* kind = nullptr, const QString* text = nullptr);

    // --- Renumbering ---------------------------------------------------------------------
    // 重排业务号 (shift 0: the year's businesses from 0001 in date order) and 后移 (every
    // number from `start` on moved by `shift`) for the year of `date`; a unit with sub-units
    // renumbers each unit below in its own series. One transaction under the write lock,
    // both tables, a number never written onto one not yet moved. The businesses changed;
    // -1 when the lock was refused, the numbers would leave 0001-9999 ("执行此操作后，业务号
    // 超界！") or a statement failed (nothing changed; the reason in `message`, else shown).
    static int RenumberBusinesses(CKxDatabase* db, const QString& date, const QString& start, const QString& unit,
                                  int shift, QString* message = nullptr);
    // Every business of each unit and year numbered afresh from 0001 in date order (after data
    // upgrades): all units, the units under `unit`, or those units in one year. Openings and
    // dates without a month keep their numbers; a month's depreciation takes one number. One
    // transaction under the write lock; FALSE when the lock was refused, a read or statement
    // failed or a series passed 9999 (nothing changed; the reason in `message`, else shown).
    [[nodiscard]] static bool RenumberAll(CKxDatabase* db, QString* message = nullptr);

    // ----- Upgrades of older asset data (GdUpgrade.cpp) --------------------------------------
    // The ledger-era asset data: the side table of the assets (AST, or CWAST1 in later files)
    // of sub-accounts of "固定资产" in the double-entry book becomes cards, openings from the
    // year-begin balances and the year's acquisitions, changes, retirements and depreciation
    // from the book's vouchers; categories from the upper asset accounts, departments from the
    // expense accounts, the item tables; codes without the account prefix, padded to one
    // width, the businesses numbered afresh; parameters 0 and 3. With `link` the sub-accounts
    // of 固定资产 and 累计折旧 are folded into them, lines made equal merged, and the links
    // 2100-2102 written. The source goes (CWAST2 with it). Runs in the caller's transaction,
    // under the write lock; FALSE when a read or write failed.
    [[nodiscard]] static bool UpgradeFromLedgerAssets(CKxDatabase* db, bool link);
    // A test's hook run by UpgradeFromLedgerAssets once the cards and businesses are written,
    // inside the step's transaction (none by default).
    static void SetLedgerUpgradeSeam(std::function<void()> seam);
    // "AST" or "CWAST1" when the file has one of them, else empty (`ok` FALSE: not readable).
    static QString LedgerAssetSource(CKxDatabase* db, bool* ok);
    // The account columns of the older category and department tables become links (2100,
    // 2101 by category, 2102 by department) and are dropped; the upper of two codes stands for
    // the codes below it. Runs in the caller's transaction; FALSE when a read or write failed.
    [[nodiscard]] static bool UpgradeAccountColumns(CKxDatabase* db);
    // The card and book tables of the older generation (GdCard, GdBook, GdZj) become cards
    // (the newest version of each: latest date, then YE, then notes), businesses (lives,
    // quantities and salvage rates of openings and acquisitions from that version; years made
    // months outside the workload method) numbered afresh, and their share rows; the sources
    // and the module's stored forms go. The department table gets its unit column. In the
    // caller's transaction, under the write lock; FALSE when a read or write failed.
    [[nodiscard]] static bool UpgradeFromCardTables(CKxDatabase* db);
    // The upgrade steps a prepared file still lacks, each in its own transaction with its
    // mark, after a backup when one will run. FALSE when a step failed (its data as before).
    [[nodiscard]] static bool UpgradeOlderData(CKxDatabase* db);
    [[nodiscard]] static bool RenumberUnit(CKxDatabase* db, const QString& unit, QString* message = nullptr);
    [[nodiscard]] static bool RenumberYear(CKxDatabase* db, const QString& unit, const QString& year,
                                           QString* message = nullptr);

    // The new year's businesses, cards and pictures from the old file (`source`) into the new
    // one (`target`, its year from SysTab), in one transaction of the target: all businesses
    // (parameter 2 保留) or those of the new year with one "    上年结转" opening balance per
    // asset and share; assets without value or depreciation lose their history (保留); cards
    // and pictures of assets without business go. The old file loses its new-year businesses
    // only in a finisher run after every module has carried. FALSE with the reason.
    [[nodiscard]] static bool CarryForwardYear(CKxDatabase* source, CKxDatabase* target, QString* message = nullptr);

    // --- Vouchers ------------------------------------------------------------------------
    // Appends the ledger lines of this business row (value, depreciation, expense,
    // acquisition counter-entry, retirement clearing) with accounts from the links of kinds
    // 2100-2104. FALSE when a needed account has no link ("未定义%s的会计连接：%s！" in
    // `error`): a voucher missing a line would not balance. `links` (optional) keeps the
    // link definitions over a run of many rows.
    bool AppendVoucherLines(CKxDatabase* db, QList<CVoucherLine>& lines, QString* error,
                            class CGdLinkLookup* links = nullptr);

    // The voucher lines of the unit's businesses (unit exact; business i by the year of
    // dates[i] and numbers[i]) for a voucher of period `period`, every share row read again in
    // one statement a year. FALSE with the reason when the voucher's year may not change, a
    // business is of another year ("记账凭证和业务不在同一个年度！"), missing, unreviewed, linked
    // to a voucher already or a workload.
    static bool MakeVoucherLines(CKxDatabase* db, const QString& unit, const QString& period, const QStringList& dates,
                                 const QStringList& numbers, QList<CVoucherLine>& lines, QString* message);
    // Links the businesses to the voucher in the caller's transaction: the period `period`
    // and, with lines, the number `number` into every row of both tables. FALSE when some row
    // is linked already (another machine posted it meanwhile) or a statement failed.
    [[nodiscard]] static bool MarkVoucher(CKxDatabase* db, const QString& unit, const QStringList& dates,
                                          const QStringList& numbers, const QString& period, const QString& number,
                                          int lineCount, QString* message);

    // --- Checks (nothing written; FALSE with the refusal in `message`) -----------------
    // The year of T against the open year, January's month-end for opening balances, and
    // the year guard of the ledger.
    bool CheckYear(QString* message) const;
    // Only the maker's own unreviewed businesses may change.
    bool CheckOwner(QString* message) const;
    // Depreciation-type businesses in month order, before the changes and retirements of
    // their month; `old` is the stored version when modifying (isNew FALSE).
    bool CheckDepreciationOrder(CKxDatabase* db, bool isNew, const CGdBusinessRecord& old, QString* message) const;

    // The values of the asset-card dialog: reason, quantity, residual rate, life, date.
    // Some values are corrected instead (depreciation off). `control` gets the field to focus.
    bool CheckCardValues(CKxDatabase* db, int kind, int method, QString* message, int* control);
    bool CheckAcquisitionLine(CKxDatabase* db, int kind, QString* message, int* control);
    bool CheckAcquisitionLines(CKxDatabase* db, int kind, const QString& unit, CGdBusinessArray& lines,
                               QString* message, int* failedRow, int* control);
    bool CheckDepartmentLine(CKxDatabase* db, int kind, const QString& unit, QString* message, int* control);
    // May set a single line's share to 100.
    bool CheckDepartmentLines(CKxDatabase* db, int kind, const QString& unit, CGdBusinessArray& lines,
                              QString* message, int* failedRow, int* control);
    bool CheckCardBusiness(CKxDatabase* db, int kind, const QString& unit, int method, CGdBusinessArray shares[2],
                           QString* message, int* failedList, int* failedRow, int* control);
    // DH as a number 1-9999 rewritten as four digits, unique in its unit and year, in date order.
    bool CheckNumber(CKxDatabase* db, bool isNew, const CGdBusinessRecord* old, QString* message);
    // Everything a business must pass before it is written; `startDate` is the card's BT.
    bool CheckBeforeSave(CKxDatabase* db, const QString& startDate, bool isNew, const CGdBusinessRecord* old,
                         QString* message);

    // --- Review, moving and deletion ---------------------------------------------------
    // Deletes every row of the record's business (unit, year and number exact) from both tables.
    [[nodiscard]] bool DeleteRows(CKxDatabase* db);
    // Deletes an asset's latest business, and its card when it was the only one, in one
    // transaction under the write lock. FALSE with the reason in `message` (none: shown).
    [[nodiscard]] bool DeleteBusiness(CKxDatabase* db, const QString& unit, const QString& date,
                                      const QString& number, QString* message = nullptr);
    // Reviews (or cancels the review of) the listed businesses: lists[0] the day "MM-DD",
    // lists[1] the number. All are checked first; all or none are written.
    [[nodiscard]] bool ReviewBusinesses(CKxDatabase* db, bool review, const QString& unit, const QString& year,
                                        const QStringList lists[2], QString* message);
    [[nodiscard]] bool SetReviewed(CKxDatabase* db, bool review);
    // Gives the business that `old` identifies the record's date and number, both tables at once.
    [[nodiscard]] bool MoveBusiness(CKxDatabase* db, const CGdBusinessRecord& old, QString* message = nullptr);
    // A month-end business (depreciation or workload) that `old` identifies takes the record's
    // day and number: under the write lock, after the checks of a save (own and unreviewed,
    // open year, same month, number in order). FALSE with the reason, nothing changed.
    [[nodiscard]] bool RedateMonthEnd(CKxDatabase* db, const CGdBusinessRecord& old, QString* message);

    // --- The asset-card dialog -----------------------------------------------------------
    // Card mode 2 (opening balance) or 3 (business) fills `business` and its shares pair;
    // `isNew` a new business. Other modes load nothing.
    bool LoadForCard(CKxDatabase* db, int cardMode, bool isNew, CGdBusinessRecord& business,
                     CGdBusinessArray shares[2], bool* fromOpening = nullptr);
    // The asset's state at the start of the year as its opening balance; `fromOpening` tells
    // whether this year's opening balance is among the rows.
    bool LoadOpeningBalance(CKxDatabase* db, CGdBusinessRecord& business, CGdBusinessArray shares[2],
                            bool* fromOpening = nullptr);
    bool LoadWithShares(CKxDatabase* db, CGdBusinessRecord& business, CGdBusinessArray shares[2]);
    // The asset's opening balance and its rows dated before the year, both tables at once.
    [[nodiscard]] bool DeleteOpeningBalance(CKxDatabase* db);
    // The businesses of a unit and year without opening balances, one row each, filtered by
    // review and voucher state and by one classification (0 LB ... 6 REMV) prefix.
    int QueryBusinessList(CKxDatabase* db, const QString& unit, const QString& year, bool reviewed, bool unreviewed,
                          bool withVoucher, bool withoutVoucher, int dimension, const QString& code,
                          CGdBusinessArray& rows);

    // --- Status of a unit's month (month-end, year check, data information) -----------
    // Each: TRUE when it holds for the unit (empty: every unit; else it and its sub-units)
    // and the six-digit month; `state` gets the short word, `details` the message of a
    // failing check, shown in an error box when `details` is null. A query that fails fails
    // the check with the database's message: what could not be read is not in order.
    // Business numbers of the month's year without gaps per unit.
    static bool CheckNumbersContinuous(CKxDatabase* db, const QString& unit, const QString& month,
                                       QString* state = nullptr, QString* details = nullptr);
    // The month depreciated in every unit (passes with depreciation off).
    static bool CheckDepreciationDone(CKxDatabase* db, const QString& unit, const QString& month,
                                      QString* state = nullptr, QString* details = nullptr);
    // No business of the book year up to the month unreviewed.
    static bool CheckUnreviewed(CKxDatabase* db, const QString& unit, const QString& month,
                                QString* state = nullptr, QString* details = nullptr);
    // Every business of the book year up to the month has its voucher, in its own year
    // (passes with the ledger link off).
    static bool CheckAccountingDone(CKxDatabase* db, const QString& unit, const QString& month,
                                    QString* state = nullptr, QString* details = nullptr);

    // Copies the unit, asset code and categories of a card.
    void SetCardCodes(const QString& unit, const QString& asset, const QString& lb, const QString& gb);

    // Members, one a column of GdBk0/GdBk1.
    QString HDO, T;
    int yw = 0;
    QString DH, MRY, OPR0, OPR1, TT, CER;
    QString KNO, LB, GB, REMV;
    double NU = 0;
    int UY0 = 0, UY1 = 0, UY2 = 0;
    double CZ = 0;
    QString BULD;
    double MY0 = 0, MY1 = 0;
    QString DEP, FUN, US;
    double USEP = 0;
};

// The shares pair from share rows: element 0 merged by BULD, element 1 by DEP; lines without
// an original value dropped.
void SplitShares(const CGdBusinessArray& rows, CGdBusinessArray shares[2]);
// Sets the internal (LB) or national (GB) category of one asset's rows in GdBk0 (table 0) or
// GdBk1 (1); any other column is refused.
[[nodiscard]] bool UpdateAssetColumn(CKxDatabase* db, int table, const QString& unit, const QString& asset,
                                     const QString& column, const QString& value);
[[nodiscard]] bool UpdateAssetColumnInBoth(CKxDatabase* db, const QString& unit, const QString& asset,
                                           const QString& column, const QString& value);

// The kinds and their names in list order; the count.
int GetBusinessKindList(QList<int>* kinds, QStringList* names);
// The kind of an exact name, -1 when none.
int GetBusinessKindByName(const QString& name);
// A service life in months (time methods) or workload units (method 1): "10年", "2年零6月",
// "7月"; the short form whole years only. Empty for 0.
QString FormatServiceLife(int method, int value, const QString& unit);
QString FormatServiceLifeShort(int method, int value, const QString& unit);

// "使用年限"/"总工作量" (field 0), "已提折旧期"/"已提折旧量" (1), "折旧期"/"本期工作量" (2).
QString GetLifeFieldLabel(bool workload, int field);

// Test seam: the count-th insert of a business row from now fails (0: none), as a full disk
// or a lost connection would.
void SetGdInsertFaultAt(int count);

// The item table of a classification kind, with the variant to pass it (21 departments of
// this module, 1 retirement reasons); null (variant 0) outside 0-7.
std::unique_ptr<CKxTab> GetGdItemTableClass(int kind, int* variant);
// The name in `table` of the first business's `member` code among `records` (cleared when
// that code is empty), followed by "；……" when the list holds more than one value. `scratch`
// is working storage.
QString GetShareListText(CGdBusinessRecord& scratch, const CGdBusinessArray& list,
                         QString CGdBusinessRecord::*member, CKxTab& table, const CKxTabArray& records,
                         int matchMode);

// "GdBk0" or "GdBk1".
QString GetGdBkTableName(int index);
// Creates the table (empty name: GetGdBkTableName) with its two indexes unless it exists.
[[nodiscard]] bool CreateGdBkTable(CKxDatabase* db, int index, const QString& name = QString());
