#pragma once
// The schema upgrade of one ledger book of a data file (book 1 double-entry, 2 single-entry).
// The preparation of a data file runs UpgradeOldTables before the current tables are made and
// RunAfterCreation after. Every step looks at the file itself (a table, a column, an old
// parameter row) and does nothing when the file is already in the newer shape. Each step is
// one transaction: a failing statement undoes the step, the step's name and the database's
// message come back in Message(), and the caller stops, so that the data version is not
// stamped and the next opening tries again.

#include <QString>
#include <QStringList>

class CKxDatabase;

class CLedgerUpgrade
{
public:
    CLedgerUpgrade(CKxDatabase* db, int book);
    virtual ~CLedgerUpgrade();
    CLedgerUpgrade(const CLedgerUpgrade&) = delete;
    CLedgerUpgrade& operator=(const CLedgerUpgrade&) = delete;

    // The tables of the oldest ledger layout (SUBT or XM beside no chart) cannot be converted
    // by this version: the step refuses, and the file stays as it was.
    [[nodiscard]] bool UpgradeOldTables();
    [[nodiscard]] bool ConvertOldLedger();
    // Book 1: AutDir gets its balance basis PH.
    [[nodiscard]] bool AddTemplateBalanceBasis();
    // The unit columns HDO; book 1: the voucher categories' account lists and colour, the
    // voucher numbers widened to the category followed by four digits, AUTDIR's cls.
    [[nodiscard]] bool AddUnitAndCategoryColumns();
    // MergeAuxiliaryAccounts, AddCashierColumn, UpgradeCashFlowItems, AddLinkThirdAccount.
    [[nodiscard]] bool UpgradeChartAndLinks();
    // Charts with formula columns: unused auxiliary groups removed, the single-entry book's
    // groups merged into the shared auxiliary chart (refused when the free digits do not
    // suffice), property digits derived from the groups.
    [[nodiscard]] bool MergeAuxiliaryAccounts();
    // The old numbering and maker rows (Cs 4012, 4013 with CsN 1) become ledger parameters 0
    // and 1 of both ledgers; the directory gets its cashier column OPC.
    [[nodiscard]] bool AddCashierColumn();
    [[nodiscard]] bool UpgradeCashFlowItems();
    // Book 1: ToZw gets KNO3; with the old setting Cs 4060 the payroll links' KNO1 moves there.
    [[nodiscard]] bool AddLinkThirdAccount();
    // Card marks of the accounts, the source-document column DH of the line tables, and in
    // book 2 the fund accounts' bank column.
    [[nodiscard]] bool AddSourceDocumentColumns();
    // Every step after the current tables exist, in order; FALSE at the first that fails.
    [[nodiscard]] bool RunAfterCreation();

    // Book 1: the class digit (and with `directions` the balance direction) of the accounts
    // from the names of the first-level accounts.
    [[nodiscard]] bool ClassifyAccountsByName(int directions);
    // The class (and a direction other than 0) of the account with the code and all below it.
    [[nodiscard]] bool SetAccountClass(const QString& prefix, int accountClass, int direction);
    [[nodiscard]] bool SetClassForAccounts(const QStringList& codes, int accountClass, int direction);

    // The failed step's name and the reason.
    const QString& Message() const { return m_message; }

private:
    // Runs `work` in one transaction as the step `name`.
    template <typename Work>
    bool Step(const char16_t* name, Work work);
    bool Run(const QString& sql);
    bool HasColumn(const QString& table, const QString& column);
    bool HasTable(const QString& table);
    // The first-level accounts of book 1 that `where` selects, in code order.
    QStringList Search(const QString& where);
    bool ConvertVoucherNumbers();
    // The one-digit group codes of an auxiliary table, in code order.
    QStringList GroupDigits(const QString& table, bool* ok);
    // Accounts, lines, links and cash-flow links that use the group's digit.
    int CountGroupUse(const QString& chart, const QString& digit, bool* ok);
    // The stored form definitions of a template, when the file keeps any.
    bool DeleteForms(int flag);

    CKxDatabase* m_db;
    int m_nBook;
    QString m_message;
    QString m_step;
};

// The double-entry ledger's balance check at log-in, once a day: the date of the last check
// is kept in SysCsTab (Cs 4012, CsN 2), "today" comes from KxClock. The year-begin position
// of the open year is checked first, then every row; a finding is shown. -1 when the date
// could not be read or stored, 0 when the check already ran today, 1 when the books
// balance, 2 when the finding was shown.
int RunDailyBalanceCheck(CKxDatabase* db);
