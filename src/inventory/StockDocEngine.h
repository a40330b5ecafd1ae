#pragma once
// The stock document record: one row of a stock document table, either a document's
// directory row (tables DCH0..DCH2, one per document) or one of its lines (PCH0..PCH2, each
// repeating the header). The digit is the document class: 0 documents, 1 orders, 2 plans.
//
// Besides its fields the record carries the vocabulary of document types (class, business
// kind 0-7, sign), their workflow steps and rights, the tables' SQL and the loader. Values
// reach SQL bound or quoted by the database layer's helper; amounts are rounded to 2
// decimals, quantities to 6 and the discount rate to 4 before they are stored, on every
// back end.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class CBookRow;
class CCh;
class CChKh;
class CKxDatabase;
class CKxTab;
class CKxTabArray;
class CToZwLinkSet;
class CVoucherHeader;
class CVoucherLine;
class CStockDocEngine;

struct CNumberSeriesResult;

// The documents a numbering check covers: a unit with its sub-units (empty: all), a month
// (empty: all) and with `upTo` every month of its year up to it.
struct CNumberSeriesRange
{
    QString unit;
    QString month;
    bool upTo = false;
};

// What an item or account ledger asks for (the report's dialog fills it).
struct CStockLedgerRequest
{
    bool byMonth = false;      // month rows in place of the lines
    int ledgerKind = 0;        // 0 business, 1 warehouse, 2 reviewed, 3 accounting
    int amountKind = 0;        // 0 amount, 1 amount less tax, 2 tax
    bool dated = false;        // clear: from month 01 of the open year, no upper bound
    QString year;              // four digits
    QString months[2];         // two digits each
    QString days[2];           // two digits each; empty: whole months
    QString unit;              // with its sub-units and the rows without a unit
    QString warehouse, item, batch, expiry, identity;   // prefixes (a code with its descendants)
    // The account ledger's: the side (+1 suppliers, -1 customers), the party (a prefix), a row
    // per line (else per document), only the items still open.
    int sign = -1;
    QString party;
    bool lineRows = false;
    bool openItems = false;
};

using CStockDocEngineArray = QList<CStockDocEngine>;

// An item's opening lines in one warehouse, entry by entry.
struct CItemOpeningLines
{
    QStringList batches, expiries, identities;
    QList<double> quantities, amounts, taxes;

    int size() const { return int(batches.size()); }
    void Append(const QString& batch, const QString& expiry, const QString& identity, double quantity,
                double amount, double tax);
    void Append(const CItemOpeningLines& other);
    void RemoveLast();
};

class CStockDocEngine
{
public:
    CStockDocEngine() { Reset(); }

    // ----- Header ----------------------------------------------------------------------------
    int YW = -1;      // business kind 0-7; -1 none (opening rows), stored as ''
    int F = 0;        // +1 inbound side, -1 outbound side
    QString T;        // date YYYYMMDD
    QString TT;       // accounting month YYYYMM
    QString LNO;      // warehouse
    QString FDO;      // counterpart accounting unit
    QString FNO;      // counterpart
    QString FNO2;     // second counterpart
    QString JNO;      // fund account
    QString DH;       // document number
    int RD = 0;       // day sequence
    // ----- Line ------------------------------------------------------------------------------
    int RN = 0;       // line number; in a directory row the number of lines
    QString KNO, PNO, QNO, MNO, CHZ, CHD, MRY;
    int DW = 0;
    double NU = 0, MY = 0, TAX = 0, MYM = 0, MYPERCENT = 0, MYS = 0, TAXS = 0, WLK = 0, KNU0 = 0, KNU1 = 0;
    // ----- Workflow, vouchers, source link, state ---------------------------------------------
    QString OPR[9];
    QString TT0, TT1, CER0, CER1;
    QString fTT, fLNO, fFNO, fFNO2, fDH;
    int DOCASE = 0;   // 0 normal, 1/2 order partly/fully executed, 3 stopped, 4 voided
    QString NT[10];   // additional fields: ten in D tables, five in P tables
    QString HDO;      // accounting unit

    void Reset();
    void ResetAmounts();
    void ResetSourceLink();
    void CopyHeader(const CStockDocEngine& other);
    void CopyAmounts(const CStockDocEngine& other);

    // Adds the other record's quantities and amounts in this record's direction (a line of
    // the opposite sign is subtracted) and derives the discount rate.
    CStockDocEngine& Accumulate(const CStockDocEngine& other, int factor);
    CStockDocEngine& Add(const CStockDocEngine& other) { return Accumulate(other, 1); }
    CStockDocEngine Sum(const CStockDocEngine& other) const;

    QString GetOwnPayReceiveChar() const;
    double& GetAmountField() { return F > 0 ? MY : MYS; }

    // ----- Source link -----------------------------------------------------------------------
    void SetSourceDocument(const CStockDocEngine& source);
    void MakeSourceKey(const CStockDocEngine& record);
    void CopyLineFromSource(const CStockDocEngine& source);
    void SetSourceWithCounterpart(const CStockDocEngine& source);
    void SetSourceWithWarehouse(const CStockDocEngine& source);

    // ----- Types and workflow steps ------------------------------------------------------------
    static QString GetBusinessTypeName(int docClass, int kind, int sign);
    static QString GetDocTitle(bool directory, int docClass, int kind, int sign, bool noClass);
    static int EncodeDocType(int sign, int docClass, int kind);
    static void DecodeDocType(int code, int* sign, int* docClass, int* kind);
    static QString GetFlowStepName(int docClass, int kind, int sign, int step, int context);
    static bool IsFlowStepApplicable(int context, int docClass, int kind, int sign, int step);
    static int ListFlowSteps(int context, int docClass, int kind, int sign, QList<int>* steps);
    // Whether the operator holds the three rights of the step (and the ledger's voucher right
    // for steps 7-9). With `message` the refusal's text is put there instead of being shown.
    static bool CheckFlowStepRights(int docClass, int kind, int sign, int step, bool show, QString* message = nullptr);
    QString MakeDefaultMemo(int docClass, const QString& counterpartName) const;
    bool TestDocTypeRule(int rule, int docClass) const { return TestDocTypeRule(rule, docClass, YW, F); }
    static bool TestDocTypeRule(int rule, int docClass, int kind, int sign);
    // The field keying a document's number series beside type, sign, period and unit; null
    // when the series has none.
    QString* GetDocKeyField(int docClass, int kind, int sign, QString* column, QString* label);

    // ----- Number series -----------------------------------------------------------------------
    // The condition of the record's number series (flags of parameter 6 or 7 by the sign) and,
    // with `withNumber`, its number; `prefix` 0 bare, 1 " Where ", other " And ".
    QString GetDocNumberScope(int docClass, bool withNumber, int prefix, CKxDatabase* db = nullptr);
    QString BuildDocNumberScope(int flags, int docClass, bool withNumber, int prefix, CKxDatabase* db = nullptr);
    // The rows whose source link points at this document.
    QString BuildReferencingCondition(CKxDatabase* db = nullptr) const;

    // ----- Tables and statements ---------------------------------------------------------------
    // One literal-free value per column, in the order of GetStockDocFieldList's groups 0, 1, 2,
    // rounded and ready to bind.
    QVariantList GetValues(bool directory) const;
    // Empty when every text fits its column (GBK bytes); otherwise the refusal.
    QString CheckWidths(bool directory) const;
    [[nodiscard]] bool InsertRecord(CKxDatabase* db, int docClass, bool directory, int options = 128) const;
    // Inserts `records` in a few multi-row statements; nothing is written when one is too wide.
    [[nodiscard]] static bool InsertRecords(CKxDatabase* db, int docClass, bool directory,
                                            const QList<CStockDocEngine>& records, int options = 128);
    // `condition` is a complete clause ("Where ..."), its values in `params` or quoted.
    [[nodiscard]] bool UpdateRecord(CKxDatabase* db, int docClass, bool directory, const QString& condition,
                                    const QVariantList& params = QVariantList(), int options = 128) const;
    [[nodiscard]] bool UpdateRecordByKey(CKxDatabase* db, int docClass, bool directory, CStockDocEngine key,
                                         int options = 128) const;
    // Writes the voucher month, number and operator of step 7, 8 or both (9) into the class-0
    // table; joins the caller's transaction and opens none.
    [[nodiscard]] bool UpdateVoucherSteps(CKxDatabase* db, int step, bool directory, int options = 128);
    [[nodiscard]] bool SetDocState(CKxDatabase* db, int docClass, bool directory, int state);
    [[nodiscard]] bool UpdateSourceLink(CKxDatabase* db, int docClass, bool directory, const QString& condition,
                                        int options = 128) const;
    [[nodiscard]] bool UpdateSourceLinkByKey(CKxDatabase* db, int docClass, bool directory, int options = 128);
    [[nodiscard]] bool RelinkReferencingDocs(CKxDatabase* db, int docClass, bool directory,
                                             const CStockDocEngine& record, int options = 128) const;
    // ----- Position and neighbours (StockDocKeys.cpp) ------------------------------------------
    // 1 after, -1 before, 0 equal by date, day sequence, number and (unless `headerOnly`) line.
    int CompareDocPosition(const CStockDocEngine& other, bool headerOnly) const;
    // The key text of the previous or next document of this record's number series; empty
    // when there is none that way (the reason in `message`, shown when it is null).
    QString FindAdjacentDoc(CKxDatabase* db, int docClass, bool forward, QString* message = nullptr) const;

    // ----- Descriptions and key texts (StockDocKeys.cpp) ----------------------------------------
    // `unit` null: the current unit; the description names the document's unit when it differs.
    QString DescribeDoc(int docClass, const QString* unit = nullptr) const;
    QString DescribeDocWithFlags(int flags, int docClass, const QString* unit = nullptr) const;
    // TT_DH[_key]_HDO; a "_" or "\" inside a value is escaped with "\".
    QString GetDocKeyText(int docClass) const;
    void SetKeyFromKeyText(int docClass, int kind, int sign, const QString& key);
    QString GetDocListKey(int docClass, const QString& yearFilter, const QString& monthFilter,
                          const QString& keyFilter, const QString* unit = nullptr) const;
    QString ShortenDocKeyText(int docClass, int kind, int sign, const QString& yearFilter, const QString& monthFilter,
                              const QString& keyFilter, const QString& fullKey) const;
    QString ParseDocListKey(int docClass, int kind, int sign, const QString& yearFilter, const QString& monthFilter,
                            const QString& keyFilter, const QString& shortKey);
    // The value of the series key field of the type (empty without one), with its column and label.
    QString GetDocKeyValue(int docClass, QString* column = nullptr, QString* label = nullptr) const;

    // ----- Numbers and day sequence (StockDocKeys.cpp) -------------------------------------------
    bool IsSameDocument(const CStockDocEngine& other, int docClass) const;
    // One more than the series' largest number; FALSE (with the reason) when it could not be
    // read or would not fit the number length of parameter 8.
    [[nodiscard]] bool AssignNextDocNumber(CKxDatabase* db, int docClass, bool directory, QString* message = nullptr);
    // The first number of the series not in use, read in number order.
    [[nodiscard]] bool AssignFirstFreeDocNumber(CKxDatabase* db, int docClass, bool directory,
                                                QString* message = nullptr);
    // 0 refused, 1 accepted, 2 accepted with the gap warning appended to `message`.
    int CheckDocNumber(CKxDatabase* db, int docClass, bool directory, bool isNew, const CStockDocEngine& old,
                       QString* message = nullptr) const;
    // Sets RD; FALSE when a position could not be read.
    [[nodiscard]] bool AssignDaySequence(CKxDatabase* db, int docClass, bool isNew, const CStockDocEngine& old);
    static int GetMaxDaySequence(CKxDatabase* db, int docClass, const QString& date, bool* ok = nullptr);

    // ----- States, deleting, voiding, restoring (StockDocStates.cpp) ------------------------------
    // Each runs in one transaction (opened or joined) with its partner documents and its log
    // row, after the rights of the type's first step; 0 refused or failed (reason in `msg`), 1 done.
    int StopOrResumeOrder(CKxDatabase* db, bool stop, QString* msg = nullptr);
    int DeleteDocument(CKxDatabase* db, int docClass, bool directory, QString* msg = nullptr);
    int VoidDocument(CKxDatabase* db, int docClass, QString* msg = nullptr);
    int RestoreDocument(CKxDatabase* db, int docClass, QString* msg = nullptr);
    [[nodiscard]] bool DeleteDocumentRows(CKxDatabase* db, int docClass, bool directory);
    // Positive when the record's key found a stored row (loaded into the record); 0 none; -1
    // when it could not be read.
    int LoadDocumentHeader(CKxDatabase* db, int docClass, bool directory);
    int LoadDocumentLines(CKxDatabase* db, int docClass, CStockDocEngineArray* lines) const;
    int MoveSalesAmountsToAmounts(CStockDocEngineArray& lines) const;
    int GetOrderRemainingLines(CKxDatabase* db, CStockDocEngineArray* remaining, CStockDocEngine* firstExecuted);
    static int CountOpenOrders(CKxDatabase* db, int sign);
    static int CountUnsettledStocktakings(CKxDatabase* db);
    static void NormalizeDisplayOptions(int docClass, int kind, int sign, int* options);
    static bool CanToggleDisplayOption(int index, int docClass, int kind, int sign, const int* options);
    // Recomputes the order's execution state (0, 1, 2; a stopped order stays 3 unless it
    // reaches 2 or `force`) and its link to the first executing document; joins the caller's
    // transaction.
    [[nodiscard]] bool RefreshOrderState(CKxDatabase* db, bool force);

    // ----- Counterpart columns (StockDocColumns.cpp) -------------------------------------------------
    // Each check passes an empty field for a type without the column; otherwise the code must
    // be found in its table (for the document's unit) and its name comes back in `name`.
    bool CheckWarehouse(CKxDatabase* db, int docClass, int kind, int sign, QString* name, QString* message) const;
    bool CheckCounterpart(CKxDatabase* db, int docClass, int kind, int sign, QString* name, QString* message) const;
    bool CheckSecondCounterpart(CKxDatabase* db, int docClass, int kind, int sign, QString* name,
                                QString* message) const;
    bool CheckAccountingUnit(int docClass, int kind, int sign, QString* name, QString* message) const;
    // The code table behind a header column, new and owned by the caller, with the kind to
    // select on it; null when the title is not the type's column (`anyTitle`: any column the
    // type has).
    static CKxTab* CreateCounterpartTable(const QString& title, int docClass, int kind, int sign, int* tableKind,
                                          bool anyTitle = false);
    static CKxTab* CreateUnitTable(const QString& title, int kind, int sign, int* tableKind, bool anyTitle = false);
    static CKxTab* CreateCodeTableForColumn(const QString& title, int docClass, int kind, int sign, int* tableKind,
                                            bool anyTitle = false);

    // ----- Workflow steps (StockDocSteps.cpp) -------------------------------------------------------
    // Performs (`execute`) or cancels a step on the stored document whose key the record holds,
    // in one transaction after the step's rights: step 5 with the fund account and, for mode 1
    // (cash on delivery), the settled amount. FALSE when the step may not change now
    // (reason in `message` when one is given); the voucher steps 7-9 are never written here.
    bool ExecuteFlowStep(CKxDatabase* db, int docClass, bool directory, int step, const QString& fundAccount, int mode,
                         bool execute, QString* message = nullptr);
    // The same step on several stored documents of one type as one action: the rights once, one
    // transaction, each document guarded as above (a voided one, one in a closed month, one whose
    // step or neighbouring steps do not allow it now is left as it is). The keys of the documents
    // changed go to `done`. FALSE when the rights refuse or the database fails: then nothing changed.
    static bool ExecuteFlowStepOnDocuments(CKxDatabase* db, int docClass, bool directory, int kind, int sign,
                                           const QStringList& keys, int step, const QString& fundAccount, int mode,
                                           bool execute, QStringList* done, QString* message = nullptr);
    static QString GetSettledAmountExpression() { return QStringLiteral("case when F=1 then MY else MYS end"); }
    // Asks how the selected documents of one side (+1 payments, -1 receipts) are settled before
    // step 5 is performed on each: `mode` 0 through the current account, 1 cash on delivery,
    // 2 entered in the settlement dialog (one document with a counterpart); `fundAccount` the
    // account chosen. FALSE when rights are missing, a document is gone or the user cancels.
    static bool ChooseSettlement(CKxDatabase* db, int sign, const QString& accountFilter, QString* unitText,
                                 const CStockDocEngineArray& documents, int* mode, QString* fundAccount);

    // ----- Opening balances (StockOpeningBalances.cpp) -----------------------------------------------
    // Opening rows are class-0 lines without a business kind dated the first day of the year.
    // Reads take a code's sub-codes and a unit's sub-units; a store replaces the rows of the
    // exact unit and code (and warehouse and item), after the right ("64" payable partners,
    // "75" receivable, "05" items), in one transaction (opened or joined). A store is refused
    // without message outside a leaf unit or once a month of the year is closed.
    static double GetCustomerOpeningBalance(CKxDatabase* db, int sign, const QString& unit, const QString& code,
                                            bool* ok = nullptr);
    // Column 2014 of each partner row: the opening balance of its code and the codes below,
    // for display; with several rows a total row "合计" is added. The number of rows, or -1
    // when the balances could not be read.
    static int FillCustomerOpeningBalances(CKxDatabase* db, int sign, const QString& unit, const QString& prefix,
                                           CKxTabArray& rows);
    [[nodiscard]] static bool DeleteCustomerOpeningRows(CKxDatabase* db, int sign, const QString& unit,
                                                        const QString& code);
    // The opening balances of many partners of one side in `unit` (code -> amount owed) in the
    // caller's transaction: their opening rows replaced by one row each (none for a zero amount),
    // in one delete and one insert. For a data conversion, which asks no right.
    [[nodiscard]] static bool ReplaceCustomerOpeningBalances(CKxDatabase* db, int sign, const QString& unit,
                                                             const QHash<QString, double>& amounts,
                                                             QString* message = nullptr);
    [[nodiscard]] static bool SetCustomerOpeningBalance(CKxDatabase* db, int sign, const QString& unit,
                                                        const QString& code, double amount,
                                                        QString* message = nullptr);

    // Column 2011 of each catalogue row: "%lf;%lf;%lf", the opening quantity, amount and tax of
    // its code and the codes below, in the unit's tree, the warehouse, class and category
    // given; with several rows a total row "合计" is added. The number of rows, -1 when the
    // sums could not be read.
    static int FillItemOpeningBalances(CKxDatabase* db, const QString& unit, const QString& warehouse,
                                       const QString& itemClass, const QString& category, CKxTabArray& rows);
    [[nodiscard]] static bool DeleteItemOpeningRows(CKxDatabase* db, const QString& unit, const QString& warehouse,
                                                    const QString& item);
    // The opening lines of exactly this unit, warehouse and item in line order, with a total
    // line (identity "合计") after two or more when `addTotal`; the number of entries, -1 when
    // they could not be read.
    static int ListItemOpeningLines(CKxDatabase* db, const QString& unit, const QString& warehouse,
                                    const QString& item, CItemOpeningLines* lines, bool addTotal);
    // Replaces the item's opening lines in the warehouse, checked by its cost method (which must
    // still be `costMethod`) and its batch and expiry flags; `hasTotal`: the lines end with a
    // total line. A line of batch, expiry or identity that documents use may not change.
    [[nodiscard]] static bool SetItemOpeningBalance(CKxDatabase* db, int costMethod, const QString& unit,
                                                    const QString& warehouse, const QString& item,
                                                    CItemOpeningLines lines, bool hasTotal,
                                                    QString* message = nullptr);
    // While the module posts to the ledger (parameter 1), the ledger's year-begin balance of the
    // account that link kind `linkKind` gives `codes` (or their parents) is computed again from
    // the opening rows: kind 700 for an item (warehouse, category, class), 705 and 706 for a
    // partner (its code). Joins the caller's transaction; FALSE when it could not be written.
    [[nodiscard]] static bool RefreshLinkedYearBegin(CKxDatabase* db, int linkKind, const QString& unit,
                                                     const QString codes[4]);
    // The checks of new opening lines against the catalogue and the item's documents (for an
    // item by identity or with batches or expiries); appends `old` to `lines`.
    static bool CheckOpeningLineChanges(CKxDatabase* db, const CKxTab& item, const QString& itemCode,
                                        CItemOpeningLines& lines, const CItemOpeningLines& old,
                                        QString* message = nullptr);

    // ----- Stock line queries (StockLineQueries.cpp) ----------------------------------------------------
    // Of the ";"-separated item codes, those with a stock line (in the unit's tree and the
    // warehouse; with `useEndDate` up to the second day, or month when no day is given, of
    // `year`), each appended to `out` as an empty voucher line with that code, in the list's
    // order. The number appended; -1 when the lines could not be read.
    static int ListItemsWithMovements(CKxDatabase* db, int mode, bool useEndDate, const QString& year,
                                      const QString months[2], const QString days[2], const QString& unit,
                                      const QString& warehouse, const QString& codes, QList<CVoucherLine>* out);
    // The item ledger's pages of those codes: ListItemsWithMovements under the ledger's name,
    // the ledger kind as its mode.
    static int CountItemLedgerPages(CKxDatabase* db, int ledgerKind, bool period, const QString& year,
                                    const QString months[2], const QString days[2], const QString& unit,
                                    const QString& warehouse, const QString& codes, QList<CVoucherLine>* pages)
    {
        return ListItemsWithMovements(db, ledgerKind, period, year, months, days, unit, warehouse, codes, pages);
    }
    // The distinct items, batches, expiries and identity numbers (lists 0-3, row by row) of the
    // stock lines under the item ledger's conditions: ledger kind, unit, warehouse, class,
    // category, and item, batch, expiry and identity as prefixes; with `endDate` (eight digits:
    // a day, six: a month) only lines up to it. The number of rows, -1 when they could not be
    // read.
    static int ListItemTrackingKeys(CKxDatabase* db, int ledgerKind, const QString& unit, const QString& warehouse,
                                    const QString& itemClass, const QString& category, const QString& item,
                                    const QString& batch, const QString& expiry, const QString& identity,
                                    const QString& endDate, QStringList lists[4]);
    // Of the ";"-separated partner codes of the side (+1 suppliers, -1 customers) found in
    // its table (`match`: an empty entry means all, with `descendants` a code brings the codes
    // below it, else its leaves), those with account documents of the ledger kind (with
    // `openOnly` a balance beyond 0.001; `dated` up to the end of the period), each appended
    // to `out` as a voucher line with that code, in the list's order. The number appended; -1
    // when the partners or documents could not be read.
    static int ListAccountParties(CKxDatabase* db, int sign, int ledgerKind, bool match, bool descendants,
                                  bool openOnly, bool dated, const QString& year, const QString months[2],
                                  const QString days[2], const QString& unit, const QString& codes,
                                  QList<CVoucherLine>* out);
    // The item ledger's row of this line (MakeItemLedgerRow under its other name).
    CBookRow MakeBookRow(bool balanceColumns) const;
    // Folds later lines of one document with the same item, batch and expiry into a line that
    // has an identity number; the new number of lines.
    static int MergeIdentityLines(CStockDocEngineArray& lines);

    // ----- Source links and checks before saving (StockDocSave.cpp) -------------------------------
    bool CheckAndLinkSource(CKxDatabase* db, int docClass, CStockDocEngine* source, bool isNew,
                            const CStockDocEngine& old, QString* message);
    bool CheckEditLock(int docClass, int* headerFlag = nullptr, int* costFlag = nullptr, QString* message = nullptr) const;
    int ValidateBeforeSave(CKxDatabase* db, int docClass, CStockDocEngine* source, bool isNew,
                           const CStockDocEngine& old, QString* message = nullptr);

    // ----- Saving (StockDocSave.cpp) ------------------------------------------------------------
    // One transaction, serialised per book: the number check again, the directory row
    // (exactly one), the lines, the partner documents, the order state and the log. 0 nothing
    // saved (reason in `message`), 1 saved, 2 empty and not kept.
    int SaveDocument(CKxDatabase* db, int docClass, CStockDocEngineArray& lines, CStockDocEngine source, bool isNew,
                     const CStockDocEngine& old, QString* message = nullptr, QString* changeLog = nullptr);
    int PrepareLines(CStockDocEngineArray& lines);
    [[nodiscard]] bool WriteLines(CKxDatabase* db, int docClass, CStockDocEngineArray& lines, bool isNew,
                                  const CStockDocEngine& old);
    [[nodiscard]] bool UpdateLinkedDocuments(CKxDatabase* db, int docClass, const CStockDocEngineArray& lines,
                                             CStockDocEngine source, bool isNew, const CStockDocEngine& old);

    // ----- Grouped summaries and settled documents (StockQueries.cpp) ----------------------------
    // Sums of the lines of a class under `filter` (a BuildDocFilter text, its "?" bound to
    // `params`) grouped by a column of a fixed list (empty values left out), up to the end date:
    // from the start date on into `periodTotals` and in all into `allTotals`, one record per
    // group (its value in KNO), in the same order. The number of groups; -1 for an unknown
    // column, a missing date or a failed statement.
    static int QueryGroupedPeriodTotals(CKxDatabase* db, int docClass, const QString& groupColumn,
                                        const QString dates[2], const QString& filter,
                                        CStockDocEngineArray* periodTotals, CStockDocEngineArray* allTotals,
                                        const QVariantList& params = QVariantList());
    // The decimal columns a grouped query may sum, in the order SetFromColumnSums reads them.
    enum SummedColumn {
        SUM_NU = 1 << 0,
        SUM_MY = 1 << 1,
        SUM_TAX = 1 << 2,
        SUM_MYM = 1 << 3,
        SUM_MYPERCENT = 1 << 4,
        SUM_MYS = 1 << 5,
        SUM_TAXS = 1 << 6,
        SUM_WLK = 1 << 7,
        SUM_KNU0 = 1 << 8,
        SUM_KNU1 = 1 << 9,
        SUM_ALL = (1 << 10) - 1
    };
    // The same per item and group value (in KNO and FNO) up to the end date, summing only the
    // columns in `sums` (SummedColumn flags; the others read 0).
    static int QueryItemColumnTotals(CKxDatabase* db, int docClass, const QString& groupColumn, const QString dates[2],
                                     const QString& filter, CStockDocEngineArray* out, int sums = SUM_ALL);
    // The settled purchases and sales, payments and receipts of one side (step 5 done, by
    // `operators[0]` and reviewed by `operators[1]` when given), one record per document with
    // its header texts, summary, collector and reviewer and the settled amount (WLK) of its
    // lines summed (no other figure is read), in date order; -1 when they could not be read.
    static int LoadSettledDocuments(CKxDatabase* db, int sign, const QString dates[2], int ledgerKind,
                                    const QString& unit, const QString& accountPrefix,
                                    const QString& counterpartPrefix, const QString operators[2],
                                    CStockDocEngineArray* out);

    // Quantity, amount, tax, gross and sales amount and output tax from the sums of the ten
    // decimal columns (in their order) beginning at `first`, with the discount rate derived.
    void SetFromColumnSums(const QList<double>& sums, int first);
    // ----- Accounting link kinds (StockLinks.cpp) --------------------------------------------------
    // 700-716; with `applicableOnly` none without the ledger link and no 701 unless a general
    // taxpayer.
    static QList<int> ListLinkKinds(bool applicableOnly, CKxDatabase* db = nullptr);
    static CToZwLinkSet BuildLinkSet(int kind, CKxDatabase* db = nullptr);
    // Every link of the seventeen kinds, and the voucher marks of the class-0 documents whose
    // voucher is no longer in the ledger, in one transaction (opened or joined); the ledger's
    // vouchers are never touched. FALSE (nothing changed) with the reason.
    [[nodiscard]] static bool RemoveAllLedgerLinks(CKxDatabase* db, QString* message = nullptr);

    // ----- Vouchers of stock documents (StockVoucher.cpp) ----------------------------------------
    // The voucher of `step` (7 cost or accounting, 8 revenue, 9 both) of the class-0 documents
    // whose key texts `keys` holds, all of business kind `kind` and side `sign`: each must be
    // reviewed, not voided, not yet carry that voucher and belong to a year that may change; a
    // transfer within one unit is posted from its transfer-out, with its reviewed transfer-in.
    // `lines` gets the lines of all documents with equal lines merged. 1 done (an empty list
    // gives no lines), 0 refused with the reason in `message`: also when a link that is not
    // required is missing and the lines therefore do not balance.
    int GenerateVoucherLines(CKxDatabase* db, int step, int kind, int sign, const QStringList& keys,
                             QList<CVoucherLine>* lines, QString* message);
    // The lines of the document the record holds appended to `lines`, the whole array merged.
    int BuildDocumentVoucherLines(CKxDatabase* db, int step, QList<CVoucherLine>* lines, QString* message);
    // The record as one document line: `positions` gets the 20 fixed voucher positions (empty
    // accounts where nothing goes); 0 when a required link is missing.
    int ComposeVoucherLines(CKxDatabase* db, int step, QList<CVoucherLine>* positions, QString* message);
    // The account and auxiliary codes of link kind `kind` for the unit and element codes; 0
    // with "未定义%s的会计连接：%s！" when there is none.
    int LookupLinkedAccount(CKxDatabase* db, QString* message, CVoucherLine* line, int kind, const QString& unit,
                            const QString& key0, const QString& key1 = QString(), const QString& key2 = QString(),
                            const QString& key3 = QString());
    // Records the saved voucher (`header`'s TT, CER and maker) as the step's marks on each
    // document (directory and lines) and on the transfer-in of a transfer within one unit; joins
    // the voucher's transaction. Refused (0, nothing written) when a document is gone, no longer
    // reviewed or got that voucher meanwhile.
    int MarkDocumentsVouchered(CKxDatabase* db, int step, int kind, int sign, const QStringList& keys,
                               CVoucherHeader header, QString* message = nullptr);

    // ----- Into the next year (StockCarryOver.cpp) ---------------------------------------
    // Fills the new year's file `next` from `current`: the documents dated in the new year and
    // the orders still open (with their lines) are copied, the stock of every unit, warehouse,
    // class, category, item, batch, expiry and identity and the open amount of every partner up
    // to the old year become opening rows, in one transaction of `next` checked by row counts.
    // A balance whose warehouse, item or partner is gone is left out and named in `notices`
    // (shown when null). The old file gives up its new-year documents only in a carry-forward
    // finisher. FALSE (nothing written) with the reason.
    [[nodiscard]] static bool CarryForwardToNewYear(CKxDatabase* current, CKxDatabase* next, QString* message = nullptr,
                                                    QStringList* notices = nullptr);
    [[nodiscard]] static bool CarryForwardYear(CKxDatabase* current, CKxDatabase* next, QString* message = nullptr)
    {
        return CarryForwardToNewYear(current, next, message);
    }

    // The record's field of a grouping dimension 0-7 (null outside), with its column name.
    QString* GetGroupingDimensionField(int dim, QString* columnName = nullptr);

    // ----- Figures for a line being entered (StockLineInfo.cpp) --------------------------------
    // This record's NU, MY, TAX: the stock of its unit, warehouse, item, batch, expiry and
    // identity (prefixes); when that is nil but there were movements, the inbound sums, else
    // the outbound ones. Without `keep` the stored lines of `edited` do not count. FALSE when
    // the stock could not be read.
    bool LineStockTotals(CKxDatabase* db, bool keep, const CStockDocEngine& edited);
    // The balance per item, batch, expiry and identity on the warehouse ledger before `date`
    // (opening rows always), zero balances included; the first group also into this record.
    // The number of groups, -1 when they could not be read.
    int BatchBalances(CKxDatabase* db, const QString& date, const QString& unit, const QString& itemClass,
                      const QString& category, const QString& warehouse, const QString& item, const QString& batch,
                      const QString& expiry, const QString& identity, CStockDocEngineArray* out);
    // Per record of an order the average unit cost and tax of its item up to `date` (class
    // and category from this record); FALSE when they could not be read (or without a date).
    bool QueryAverageUnitCosts(CKxDatabase* db, const QString& date, const QString& warehouse, const QString& unit,
                               const CStockDocEngineArray& records, QList<double>* unitCosts,
                               QList<double>* unitTaxes) const;
    // Per record the unit price and tax of the last purchase (sign > 0) or sale of its item up
    // to `date`, read for all the items in one statement.
    static bool QueryLastUnitPrices(CKxDatabase* db, int sign, const QString& date,
                                    const CStockDocEngineArray& records, QList<double>* unitPrices,
                                    QList<double>* unitTaxes);
    // The distinct sale prices of the item, at its price decimals (per large unit with
    // `largeUnit`), the most recently used first, with the last date of each; -1 on failure.
    static int QueryRecentSalePrices(CKxDatabase* db, const QString& unit, const CCh& item, bool largeUnit,
                                     QStringList* dates, QList<double>* prices);

    // The tip of an item for a document line: the list price of each price kind ("名称：价格",
    // per big unit with `largeUnit`), then "  当前库存" and the stock of each warehouse the
    // operator may use, and "合计：" over all warehouses when every one is allowed. The number
    // of lines; -1 when the warehouses, price kinds, prices or stock could not be read.
    static int BuildItemStockInfo(CKxDatabase* db, const QString& unit, const CCh& item, bool largeUnit,
                                  QStringList* lines);

    // ----- Document filter (StockQueries.cpp) and item lookup (StockLookup.cpp) ------------------
    // "Where YW=.. And F=.." with the prefixes of the pattern's LNO, FDO, FNO, FNO2 and JNO, the
    // step (null or negative: none) done (by `operatorCode` when one is given) or not done, and
    // the unit with its sub-units.
    static QString BuildDocFilter(int kind, int sign, const CStockDocEngine& pattern, const int* step,
                                  const bool* done, const QString* operatorCode, const QString& unit,
                                  CKxDatabase* db = nullptr);
    // Lookup results and flags.
    static constexpr unsigned kLookupEmpty = 1, kLookupNone = 2, kLookupByCode = 0x10, kLookupByBarCode = 0x14,
                              kLookupByIdentity = 0x18, kLookupFailed = 0x80;
    static constexpr unsigned kLookupBarCode = 4, kLookupIdentity = 8;
    // The item of a typed code (with kLookupBarCode also by bar code; with kLookupIdentity,
    // when none matches, through the stock line of that identity number, which the record then
    // holds) made the current record of `items`; the reason in `message` unless found.
    unsigned LookupItem(CKxDatabase* db, const QString& code, unsigned flags, CCh& items, QString* message);

    // ----- Settling one document (StockSettle.cpp) ------------------------------------------------
    // The record's quantities and amounts become the sum of its stored class-0 lines (read into
    // `lines` when given); the number of lines, -1 when they could not be read.
    int SumDocumentLines(CKxDatabase* db, CStockDocEngineArray* lines = nullptr);
    // Settles the stored document whose header the record holds with the amount entered in
    // WLK: 0 or the whole amount through step 5, any other amount spread over the lines in one
    // transaction. A receipt leaving `customer` owing more than its credit limit is refused
    // (the figures in `message`) unless the operator holds right "86". 1 done, 0 refused.
    // The customer of the side (the window's `customer` is not trusted) and, while an amount is
    // settled, the fund account are read again under the lock in the document's unit: one
    // deleted or moved to another unit since the window read it refuses the settlement, and the
    // credit limit is the stored one.
    int SettlePayment(CKxDatabase* db, const CChKh& customer, QString* message);
    // The customer FNO into `customer` (its kind) and, `withAccount`, the fund account JNO, both
    // of the record's unit HDO; FALSE with "客户<%s>不存在！" / "账户<%s>不存在！" (or the read's
    // error) and the control to correct in `focus`.
    bool LoadSettlementParties(CKxDatabase* db, CChKh* customer, bool withAccount, QString* message,
                               int* focus) const;

    // ----- Receipt and payment settlements (StockSettle.cpp) ---------------------------------------
    // A settlement (kind 7) is one row of PCH0: the amount paid or received in WLK against the
    // customer FNO on the fund account JNO. The entry's own fields: a customer, a number of the
    // book's width (parameter 8 + 4) above zero (padded in place), a summary and an amount.
    // FALSE with the reason in `message` and the control of the field (1052, 1061, 1056, 1058)
    // in `focus`.
    bool CheckSettlementEntry(CKxDatabase* db, QString* message, int* focus = nullptr);
    // Saves the settlement the record holds, new or in place of `stored` (a change: the key of
    // the settlement as it was opened, read again here), in one transaction under the book's
    // save lock: the right of step 5, the entry's fields, the customer and account of the
    // record's unit, a year that may change, neither month closed, the stored settlement still
    // there, unreviewed and made by this operator, the number's place in its series and the
    // day sequence; exactly one row is written and the change logged (735). A new settlement
    // is this operator's and carries no later step. 1 saved, 0 refused (reason in `message`,
    // the field's control in `focus`, 0 for none).
    int SaveSettlement(CKxDatabase* db, bool isNew, CStockDocEngine* stored, QString* message, int* focus = nullptr);

    // ----- Number series (StockNumbering.cpp) ---------------------------------------------------
    // A series: the documents of one class, kind, side, unit and year or month (layout bit 0)
    // and, under layout bit 1, counterpart; in the order of date, day sequence and number they
    // should carry 1, 2, 3 ... at the width of their present numbers. `layout` -1 takes
    // parameter 6 (inbound) or 7. Modes: 0 counts, 1 finds numbers out of place and not above
    // the one before, 2 numbers out of place, 3 as 2 and collects the new numbers. FALSE when
    // the documents could not be read or a series is over its capacity (`result->error`).
    static bool ProcessNumberSeries(CKxDatabase* db, int layout, int docClass, int sign,
                                    const CNumberSeriesRange& range, int mode, CNumberSeriesResult* result);
    static bool ProcessAllNumberSeries(CKxDatabase* db, int layout, int sign, const CNumberSeriesRange& range,
                                       int mode, CNumberSeriesResult* result);
    // Removes the prefix from every DH and fDH of the six tables that begin with it.
    [[nodiscard]] static bool StripDocNumberPrefix(CKxDatabase* db, char prefix);
    // Renumbers the series of the sides in `sides` (bit 0 inbound, bit 1 outbound, each with
    // its layout, -1 the present one) with the source links that name them, in one
    // transaction under the write lock; FALSE (nothing changed, the reason in `message`).
    [[nodiscard]] static bool RenumberSides(CKxDatabase* db, const int layouts[2], int sides, QString* message);
    // The parameters dialog's confirmations: TRUE when the new value may be saved (none to
    // renumber, or renumbered after Yes).
    static bool ChangeNumberingLayout(CKxDatabase* db, int sign, int layout);
    static bool RenumberOutOfDateOrder(CKxDatabase* db);
    static bool RenumberAllDocuments(CKxDatabase* db);
    // Every number of the six tables (DH and fDH) to 4 + `extraDigits` digits, each by its own
    // length, in one transaction under the write lock; refused when a non-zero digit would be
    // dropped. Without `message` a refusal is shown.
    static bool ChangeDocNumberWidth(CKxDatabase* db, int extraDigits, QString* message = nullptr);
    // The side actions of the inventory parameters, run inside the parameter change's
    // transaction. 1 done (or nothing to change), 0 declined or refused (the reason shown).
    // Scheme `value` (parameter 6 inbound, 7 outbound) for the side `sign`.
    static int RenumberForScheme(CKxDatabase* db, int sign, int value);
    // Number length `value` + 4 (parameter 8).
    static int ChangeDocNumberLength(CKxDatabase* db, int value);
    // Numbers in date order on both sides (parameter 9 switched on).
    static int RenumberInTimeOrder(CKxDatabase* db);
    // The ledger link changed (parameter 1): deletes the ledger vouchers the stock documents'
    // marks name (directory, lines, cash-flow rows) and clears those marks, set-based, all or
    // nothing in the transaction it opens or joins.
    static int UnlinkFromLedger(CKxDatabase* db);
    // Installs the side action of SetInventoryParam that dispatches to the calls above.
    static void InstallParamSideActions();
    // Checks of the stored documents: a verdict in `status`, the details in `report` (null:
    // shown, except the date order's). FALSE when a statement failed (never "无单据").
    static bool CountDocuments(CKxDatabase* db, const CNumberSeriesRange& range, QString* status, QString* report);
    static bool CheckNumberContinuity(CKxDatabase* db, const CNumberSeriesRange& range, QString* status,
                                      QString* report);
    static bool CheckNumberDateOrder(CKxDatabase* db, const CNumberSeriesRange& range, QString* status,
                                     QString* report);
    static bool CheckNumberSequence(CKxDatabase* db, const CNumberSeriesRange& range, bool dateOrder,
                                    QString* status, QString* report);
    // `checkKind` 4 the review, any other the transfers the other side has not received.
    static bool CheckPendingDocuments(CKxDatabase* db, int checkKind, const CNumberSeriesRange& range,
                                      QString* status, QString* report);

    // ----- Item ledger (StockItemLedger.cpp) ---------------------------------------------------
    // The summed money of a ledger: 0 "MY", 1 "(MY-TAX)", 2 and above "TAX".
    static QString GetCostAmountExpr(int amountKind);
    // The item ledger: the opening row (when there are records before the start), the lines
    // (or month rows) of the period with their month and year totals, and the carry to the
    // next year. The number of rows, or -1 when a statement failed (`output` left empty).
    static int LoadItemLedger(CKxDatabase* db, const CStockLedgerRequest& request, QList<CBookRow>* output);
    // The start of the period: only its date and month.
    static CBookRow MakeOpeningRow(CKxDatabase* db, const CStockLedgerRequest& request, const QStringList& yearDates);
    // 1 when earlier records were found, 0 none, -1 failed; `row` is written in every case.
    static int LoadItemOpeningBalance(CKxDatabase* db, const CStockLedgerRequest& request,
                                      const QStringList& yearDates, CBookRow* row);
    // Both expect `output` to hold the opening row first when there is one; the rows of
    // `output` afterwards, or -1 when the statement failed.
    static int LoadItemLedgerLines(CKxDatabase* db, const CStockLedgerRequest& request, QStringList yearDates,
                                   QList<CBookRow>* output);
    static int LoadItemLedgerMonths(CKxDatabase* db, const CStockLedgerRequest& request, QStringList yearDates,
                                    QList<CBookRow>* output);
    // A ledger row of the record without amounts: side, kind, dates, number, key and summary.
    CBookRow MakeLedgerRowHeader() const;
    // The record as a ledger row: quantity and amount in the inbound or outbound group, or
    // signed in the balance group (`balance`).
    CBookRow MakeItemLedgerRow(bool balance) const;

    // ----- Account ledger (StockItemLedger.cpp) -------------------------------------------------
    // The ledger of one side's party (`request.party`, `request.sign`): opening row, the
    // documents (a row per line with `lineRows`) or month rows with the totals, or only the
    // open items with running balances. Rows, or -1 when a statement failed.
    static int LoadAccountLedger(CKxDatabase* db, const CStockLedgerRequest& request, QList<CBookRow>* output);
    static int LoadAccountOpeningBalance(CKxDatabase* db, const CStockLedgerRequest& request,
                                         const QStringList& yearDates, CBookRow* row);
    static int LoadAccountLedgerLines(CKxDatabase* db, const CStockLedgerRequest& request, QStringList yearDates,
                                      QList<CBookRow>* output);
    static int LoadAccountLedgerMonths(CKxDatabase* db, const CStockLedgerRequest& request, QStringList yearDates,
                                       QList<CBookRow>* output);
    // Supplier side: settled as debit, quantity and amount as credit; customer side the reverse.
    CBookRow MakeAccountLedgerRow() const;
    // Consecutive lines of one document are added into the first.
    static int MergeDocumentLines(CStockDocEngineArray& records);
    // Lines with an item read "(code)name(spec)"; FALSE when the names could not be read.
    [[nodiscard]] static bool SetItemSummaries(CKxDatabase* db, CStockDocEngineArray& records);

    // ----- Balance and movement queries (StockQueries.cpp) ---------------------------------------
    // Each figure set comes from one grouped statement over the class-0 lines. The outputs are
    // emptied first and filled in parallel (index i of every array belongs to code i); the
    // number of codes, or -1 when the statement failed (the outputs stay empty). Dates are
    // codes of 8 (a day), 6 (a month) or 4 (a year) digits; empty: no bound.
    // "MY" for the inbound side, "MYS" for the outbound one.
    static QString GetAccountAmountColumn(int sign) { return sign > 0 ? QStringLiteral("MY") : QStringLiteral("MYS"); }
    // The documents of one side's counterpart accounts ("Where ..."): openings, kinds 0 and 7,
    // not voided, with the step of `ledgerKind` done; `party` and `fundAccount` are prefixes.
    static QString BuildAccountDocFilter(int ledgerKind, int sign, bool keepEmpty, const QString& unit,
                                         const QString& party, const QString& fundAccount, CKxDatabase* db = nullptr);
    // Stock per item up to `endDate`: quantity, amount and tax in `sums[0..2]`; items whose
    // three sums are all zero are left out.
    static int QueryItemBalances(CKxDatabase* db, const QString& endDate, int ledgerKind, const QString& unit,
                                 const QString& warehouse, const QString& itemClass, const QString& category,
                                 QStringList* items, QList<double> sums[3]);
    // Outstanding amount (document amount less settled) per counterpart up to `endDate`.
    static int QueryAccountBalances(CKxDatabase* db, int sign, const QString& endDate, int ledgerKind,
                                    const QString& unit, const QString& party, QStringList* codes,
                                    QList<double>* amounts);
    // Per counterpart: `sums` 0 opening, 1 debit, 2 credit, 3 closing of the period.
    static int QueryAccountBalanceMovements(CKxDatabase* db, int sign, const QString& startDate,
                                            const QString& endDate, int ledgerKind, const QString& unit,
                                            const QString& party, QStringList* codes, QList<double> sums[4]);
    // Per item the 18 groups of 3 measures (quantity, amount, tax) at `table[group * 3 +
    // measure]`: 0 opening, 1 closing, 2 inbound and 3 outbound in the period, 4 + 2k + d
    // business kind k (0-6) inbound (d 0) or outbound (d 1).
    static constexpr int kItemMovementArrays = 54;
    static int QueryItemBalanceMovements(CKxDatabase* db, const QString& startDate, const QString& endDate,
                                         int ledgerKind, const QString& unit, const QString& warehouse,
                                         const QString& itemClass, const QString& category, QStringList* items,
                                         QList<double> table[kItemMovementArrays]);
    // Quantity per item up to `endDate` (required), zero stock included.
    static int QueryItemStockForLevels(CKxDatabase* db, const QString& endDate, const QString& itemClass,
                                       const QString& category, QStringList* items, QList<double>* quantities);
    // What the counterpart `party` (its code exactly) owes on one side, every stored document
    // counted except the one whose key `document` holds (null: none left out). `ok` FALSE when
    // it could not be read.
    static double QueryAccountOpenAmount(CKxDatabase* db, int sign, const QString& unit, const QString& party,
                                         const CStockDocEngine* document, bool* ok);

    // The stored lines of class `docClass` that the stock line filter keeps (mode 0: not voided,
    // with an item code; the unit with its sub-units and the rows without one; the warehouse,
    // item, batch, expiry and identity as prefixes, each only when given), in the order of time.
    // The number of lines, -1 when they could not be read. Callers that need exactly one item's
    // lines compare the codes (a prefix takes "A1" with "A").
    static int LoadLinesByFilter(CKxDatabase* db, int docClass, const QString& unit, const QString& warehouse,
                                 const QString& item, const QString& batch, const QString& expiry,
                                 const QString& identity, CStockDocEngineArray* records);
    // Without an array: 0 none (or failure), 1 one row, 2 more (the first in the record).
    // With one: the number of rows, the first in the record. `params` bind the condition.
    // `ok` is set FALSE when the query failed (not when it found nothing).
    int LoadRecords(CKxDatabase* db, int docClass, bool directory, const QString& condition, const QString& order,
                    CStockDocEngineArray* records, const QVariantList& params = QVariantList(), bool* ok = nullptr);
    // The lines of a class with F, RD, RN and only the named decimal and text columns (the
    // others stay nil or empty): for a long read whose rows need a few of them. The number of
    // lines; -1 when the statement failed or a name is not one of a line's columns.
    static int LoadLineColumns(CKxDatabase* db, int docClass, const QStringList& decimals, const QStringList& texts,
                               const QString& condition, const QString& order, CStockDocEngineArray* records,
                               const QVariantList& params = QVariantList());

private:
    // SettlePayment's work inside its transaction and locks.
    int SettlePaymentLocked(CKxDatabase* db, int customerKind, QString& message);
};
// Only implicitly shared texts and plain values: a growing array moves its records by memory.
Q_DECLARE_TYPEINFO(CStockDocEngine, Q_RELOCATABLE_TYPE);

// What the series engine found: documents read and counted, a line per series (counts, or
// the series with counted documents), the documents to renumber with their class (the new
// number in NT[0]) and the reason of a failure.
struct CNumberSeriesResult
{
    int total = 0;
    int changed = 0;
    QStringList lines;
    QList<QPair<int, CStockDocEngine>> changes;
    QString error;
};

// ----- Free functions of the type vocabulary ----------------------------------------------------
QString GetDocClassName(int docClass, int kind);
QString GetBusinessGroupName(int docClass, int kind);
QString GetBusinessTypeShortName(int docClass, int kind, int sign);
QString GetDirectionRightName(int sign);
QString GetDocKindName(int docClass, int kind, int sign);
QString GetDirectorySuffix(bool directory);
QString GetDocTableTitle(int docClass, bool directory);
int GetLinkedDocClass(int docClass, int kind);
bool IsValidStockDocType(int docClass, int kind, int sign);
int EncodeDocTypeWithOptions(int sign, int docClass, int kind, const int options[11]);
int GetStockDocTypeIcon(int docClass, int kind, int sign);
QString GetDocTypeRightCode(int docClass, int kind);
QString GetDirectionRightCode(int sign);
QString GetFlowStepRightCode(int step);
QString GetFlowStepRightName(int step);
int GetCustomerKindSign(int kind);
int SignOfFlag(int value);
QString GetPayReceiveChar(int sign);

// Labels of the header columns by type; empty when the type has no such column.
QString GetWarehouseLabel(int docClass, int kind, int sign);
QString GetCounterpartLabel(int docClass, int kind, int sign, int* width = nullptr);
QString GetSecondCounterpartLabel(int docClass, int kind, int sign, int* width = nullptr);

bool IsTextLess(const QString& a, const QString& b);

// The settlement dialogs of the document windows, installed by their library: the entry of one
// document's receipt or payment (TRUE: entered), and the choice of fund account and mode among
// several accounts (TRUE: chosen).
struct StockSettlementDialogs
{
    std::function<bool(CKxDatabase* db, const CStockDocEngine& document)> enter;
    std::function<bool(CKxDatabase* db, int sign, const QString& prompt, int* mode, QString* account)> chooseAccount;
};
// Installs the dialogs; returns the ones in force before.
StockSettlementDialogs SetStockSettlementDialogs(StockSettlementDialogs dialogs);
// The save lock of the stock books, held to the end of the open transaction.
[[nodiscard]] bool LockStockBookForSave(CKxDatabase* db);

// The tracking the catalogue uses: 4 some item valued by identity, 1 some other item kept by
// batch, 2 some other item by expiry only; `db` null: the application's database. -1 when the
// catalogue could not be read.
int GetUsedCostMethods(CKxDatabase* db);

// Gives the partner tables (CChKh) their opening balances from the opening rows, and the
// year-begin refresh of the ledger accounts linked to partners.
void InstallPartnerOpeningBalances();
// Gives the catalogue (CCh) its items' opening balances from the opening rows: one plain line
// each from the catalogue's dialog and import.
void InstallItemOpeningBalances();

// The labels only when the column's code table has rows.
QString GetWarehouseLabelIfUsed(CKxDatabase* db, int docClass, int kind, int sign);
QString GetCounterpartLabelIfUsed(CKxDatabase* db, int docClass, int kind, int sign, int* width = nullptr);
QString GetSecondCounterpartLabelIfUsed(CKxDatabase* db, int docClass, int kind, int sign, int* width = nullptr);
// The counterpart unit of transfers, while the book has at least two accounting units.
QString GetTransferUnitLabel(int kind, int sign);
CKxTab* CreateWarehouseTable(const QString& title, int docClass, int kind, int sign, int* tableKind,
                             bool anyTitle = false);
CKxTab* CreateSecondCounterpartTable(const QString& title, int docClass, int kind, int sign, int* tableKind,
                                     bool anyTitle = false);

void MergeLinesByItem(CStockDocEngineArray& target, const CStockDocEngineArray& source, int factor);
int RemoveEmptyLines(CStockDocEngineArray& records);

// The first day of the first inventory month of the year the new data file `next` holds, and
// that year; empty when it is not a date of 8 digits (or the year could not be read).
QString ReadNewYearStartDate(CKxDatabase* next, int* year);

// ----- Item search (StockLookup.cpp) ----------------------------------------------------------------
// Production documents (kind 1) offer raw materials and semi-finished goods for an issue,
// semi-finished and finished goods for a receipt: the CHZ condition, with " Where " (form 1) or
// " And " (other non-zero forms) before it; empty for other kinds, `none` or form 0.
QString BuildProductionClassCondition(bool none, int kind, int sign, int form);
// "code [bar code] name(spec)" of every item whose code, name, mnemonic, bar code (parameter
// 2) or location (parameter 13) holds the typed text; nothing for less than two bytes (one
// Chinese character is enough). The number of entries, -1 when the read failed.
int SearchItems(CKxDatabase* db, const QString& typed, bool noClassLimit, int kind, int sign, QStringList* out);
// The batch (0), expiry (1) or identity (2) numbers used on the lines of items beginning with
// `itemPrefix` (and of batches beginning with `batchPrefix`, numbers holding `part`), in order;
// -1 when the read failed or the column is unknown.
int QueryDistinctDocColumnValues(CKxDatabase* db, const QString& itemPrefix, int column, QStringList* out,
                                 const QString& batchPrefix = QString(), const QString& part = QString());

// ----- Tables -----------------------------------------------------------------------------------
QString GetStockDocTableName(int docClass, bool directory);
// Group 0 integer, 1 decimal, 2 text columns.
QString GetStockDocFieldList(bool directory, int group);
// The creation statement in the file dialect; with `server` the server's column types.
QString GetStockDocCreateSql(int docClass, bool directory, bool server);
// Creates the table with its indexes in one transaction when it is missing; an existing table
// gets the indexes added since the first books (PCH0's item-led index, every table's day index)
// that it lacks, in one transaction. FALSE when it could not be checked or made.
[[nodiscard]] bool CreateStockDocTable(CKxDatabase* db, int docClass, bool directory);
// The indexes of a table made by GetStockDocCreateSql (a table rebuilt by copying gets them
// after its rows).
[[nodiscard]] bool CreateStockDocIndexes(CKxDatabase* db, int docClass, bool directory);
