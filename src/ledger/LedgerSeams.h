#pragma once
// What the ledger core asks of the voucher engine and of the cash-flow items, which are built
// apart. The chart and the descriptors call these seams; the voucher engine installs its
// book context factory and the cash-flow items their implementation at start-up. Until one
// is installed, the calls that need it refuse (or, for checks that read nothing, pass) so
// that nothing is taken for done that was not.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CKxDatabase;

// The engine object of one ledger book on one database (book 1 double-entry, 2 single-entry,
// -1 the auxiliary accounts' cards). It caches nothing between operations.
class ILedgerBookContext
{
public:
    virtual ~ILedgerBookContext();

    // Creates the book's missing voucher tables: lines CWBOOK<n>, directory CWDIR<n>, the
    // cash-flow lines and the categories.
    [[nodiscard]] virtual bool CreateVoucherTables() = 0;
    // AUTDIR, AUTCER and CWBZ (book 1 only).
    [[nodiscard]] virtual bool CreateTemplateTables() = 0;
    // BookCardTop<n> and BookCard<n> (BookCardTop1_ and BookCard1_ for -1).
    [[nodiscard]] virtual bool CreateBookCardTable() = 0;
    // The default carry-over flags of a new data file.
    [[nodiscard]] virtual bool InitCarryOverFlags() = 0;

    // " Where ..." of the book's lines of the account `code` with the auxiliary codes `aux`
    // (five, empty for any) within `unit`; values written through the quoting seam.
    virtual QString BuildAccountWhere(const QString& code, const QStringList& aux, const QString& unit) = 0;
    // Saves one year-begin balance of the account (direction `direction`) with its auxiliary
    // codes in `unit`: amount, quantity and foreign amount.
    [[nodiscard]] virtual bool SaveYearBeginBalance(const QString& unit, const QString& code, const QStringList& aux,
                                                    int direction, double amount, double quantity,
                                                    double foreignAmount) = 0;

    // The checks before the books are carried into a new year; FALSE with the finding in
    // `message`.
    virtual bool FixAccountingModes() = 0;
    virtual bool ReportUnreviewed(const QString& lastPeriod, QString* message) = 0;
    virtual bool CheckNumberContinuity(const QString& period, QString* message) = 0;
    // All units; `opening`: the year-begin rows and those before the first month of `period`.
    virtual bool FindUnbalancedUnits(const QString& period, bool opening, QString* message) = 0;
    virtual bool CheckCarryOverTemplates(QString* message) = 0;
    // This context is on the new year's database; the balances come from `source`.
    [[nodiscard]] virtual bool CarryForwardToNewYear(CKxDatabase* source, QString* message) = 0;
};

using KxLedgerBookContextFactory = std::function<std::unique_ptr<ILedgerBookContext>(CKxDatabase* db, int book)>;
// Installs the voucher engine's factory; returns the one it replaced.
KxLedgerBookContextFactory SetLedgerBookContextFactory(KxLedgerBookContextFactory factory);
// A context for the database (null: the application's) and book; null without a factory.
std::unique_ptr<ILedgerBookContext> MakeLedgerBookContext(CKxDatabase* db, int book);

// The cash-flow items (tables CashFlow and CashFlowPrg) as the ledger core needs them.
class ICashFlowItems
{
public:
    virtual ~ICashFlowItems();
    // The item table and its account-link table, when missing.
    [[nodiscard]] virtual bool CreateTable(CKxDatabase* db) = 0;
    [[nodiscard]] virtual bool InsertDefaultItems(CKxDatabase* db) = 0;
    // The chooser of an item for a formula argument; the chosen code, or `current`.
    virtual QString ChooseItem(const QString& current) = 0;

    // --- cash-flow rows ---
    // What the voucher windows, the directory, the books and the statement ask of the items.
    // Without an implementation of its own an object answers as a book without cash flow:
    // no rows, refusals with a reason.
    // The rows of one voucher: `lines` in (with `extra` appended), rows out; 1 success, 0
    // failure with the reason in `message` (shown when null). `quiet`: the save's assignment
    // (counter lines only; a book without links has no rows).
    virtual int BuildVoucherCashFlow(CKxDatabase* db, bool quiet, QList<class CVoucherLine>& lines,
                                     const QList<class CVoucherLine>* extra, QString* message);
    // The rows of the chosen vouchers (cash lines kept); 1, or 0 with the reason.
    virtual int BuildCashFlowForVouchers(CKxDatabase* db, const QList<class CVoucherHeader>& headers,
                                         QList<class CVoucherLine>& out, QString* message);
    // Rebuilds the cash-flow rows of book 1 (asks first, reports at the end); 1 done.
    virtual int RegenerateCashFlow(CKxDatabase* db);
    // The amount of `item` and its sub-items over rows, outflows turned positive.
    virtual double SumAmount(const QString& item, const QList<class CVoucherLine>& rows);
    // The links of `item` and its sub-items ("0": the cash accounts); -1 when unreadable.
    virtual int LoadItemLinksFor(CKxDatabase* db, const QString& item, QList<class CVoucherLine>& links);
    // The item amounts of rows in the cash-flow item dialog.
    virtual void ShowItemAmounts(const QList<class CVoucherLine>& rows);

    // --- cash-flow sums ---
    // What the cash-flow statement's sums read besides the links (LoadItemLinksFor above).
    // Every item (the item table's records, in code order); their number, -1 when unreadable.
    // Without an implementation: no items.
    virtual int LoadAllItems(CKxDatabase* db, class CKxTabArray& items);
    // --- end cash-flow sums ---
    // --- old cash-flow upgrade ---
    // What the upgrade of an item table of the older form (the item of each account kept in
    // the chart) needs. Without an implementation of its own an object knows no default items
    // and stores no link, so that such a file is refused, not half converted.
    // The default frame items as item records; their number.
    virtual int BuildDefaultItems(class CKxTabArray& records);
    // One link of `item` to `account` with the index `side` (-1: an empty index) and the
    // auxiliary codes `aux` (empty ones widen the link).
    [[nodiscard]] virtual bool InsertItemLinks(CKxDatabase* db, const QString& item, int side, const QString& account,
                                               const QStringList& aux);
    // --- end old cash-flow upgrade ---
};
ICashFlowItems* CashFlowItems();
ICashFlowItems* SetCashFlowItems(ICashFlowItems* items);

// What the single-entry ledger needs of the cashier's slips, banks and fund accounts.
class ILedgerCashier
{
public:
    virtual ~ILedgerCashier();
    // The bank table XmBank, the fund accounts YsBank and the slips YsMoney, when missing.
    [[nodiscard]] virtual bool CreateTables(CKxDatabase* db) = 0;
    [[nodiscard]] virtual bool InsertDefaultBanks(CKxDatabase* db) = 0;
    // Rewrites the numbers of the stored slips of type `slipType` (0-6) to `digits` digits;
    // FALSE with the reason in `message` refuses the change.
    [[nodiscard]] virtual bool SetYsMoneyNumberLength(CKxDatabase* db, int slipType, int digits, QString* message) = 0;
};
ILedgerCashier* LedgerCashier();
ILedgerCashier* SetLedgerCashier(ILedgerCashier* cashier);

// --- book-table hooks ---
// Work that belongs with a book's voucher tables (the period sums and their triggers):
// run by CreateVoucherTables after the book's tables exist, inside its transaction, so a
// failure of any hook fails the creation. Books 1 and 2 only.
using KxBookTablesHook = std::function<bool(CKxDatabase* db, int book)>;
// Adds a hook under a name; a second hook of the same name replaces the first.
void AddBookTablesHook(const QString& name, KxBookTablesHook hook);
void RemoveBookTablesHook(const QString& name);
// Every hook in the order added; FALSE at the first that fails.
[[nodiscard]] bool RunBookTablesHooks(CKxDatabase* db, int book);
