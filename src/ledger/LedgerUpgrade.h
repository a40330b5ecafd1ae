#pragma once
// The schema upgrade of one ledger book of a data file (book 1 double-entry, 2 single-entry).
// The preparation of a data file runs UpgradeOldTables before the current tables are made and
// RunAfterCreation after. Every step looks at the file itself (a table, a column, an old
// parameter row) and does nothing when the file is already in the newer shape. Each step is
// one transaction: a failing statement undoes the step, the step's name and the database's
// message come back in Message(), and the caller stops, so that the data version is not
// stamped and the next opening tries again.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class CKxDatabase;

class CLedgerUpgrade
{
public:
    CLedgerUpgrade(CKxDatabase* db, int book);
    virtual ~CLedgerUpgrade();
    CLedgerUpgrade(const CLedgerUpgrade&) = delete;
    CLedgerUpgrade& operator=(const CLedgerUpgrade&) = delete;

    // The oldest ledger layout (SUBT or XM beside no chart): UpgradeOldTables completes the old
    // tables before the current ones are made, ConvertOldLedger copies them into the current
    // tables, recodes the accounts and drops the old tables. Each is one transaction.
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
    // The directory's unique index of period, number and unit (the last step: the conversions
    // before it may change numbers). A directory that already holds a number twice is left as
    // it is and the step refuses, naming the numbers, so the book is not stamped as upgraded.
    [[nodiscard]] bool AddUniqueVoucherNumbers();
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
    // FALSE with the numbers `table` holds more than once per period (and `unit` column, when
    // given), or with the failed read, in Message(); `year` goes before periods kept as months.
    bool RefuseDuplicateNumbers(const QString& table, const QString& unit, const QString& year = QString());
    // The one-digit group codes of an auxiliary table, in code order.
    QStringList GroupDigits(const QString& table, bool* ok);
    // Accounts, lines, links and cash-flow links that use the group's digit.
    int CountGroupUse(const QString& chart, const QString& digit, bool* ok);
    // The stored form definitions of a template, when the file keeps any.
    bool DeleteForms(int flag);
    // The item table of the older form becomes the item tree with its link table
    // (LedgerOldCashFlow.cpp); inside UpgradeCashFlowItems' transaction.
    bool ConvertOldCashFlowItems();

    CKxDatabase* m_db;
    int m_nBook;
    QString m_message;
    QString m_step;

    // --- old layout ---
public:
    // Parts of UpgradeOldTables: the units become auxiliary group 9; the old lines get their
    // operator column. Parts of ConvertOldLedger: the vouchers, and the account codes inside
    // formulas and transfer templates. They run inside their step's transaction.
    [[nodiscard]] bool MoveUnitsToAuxGroup();
    [[nodiscard]] bool AddLineOperator();
    [[nodiscard]] bool ConvertOldVouchers();
    [[nodiscard]] bool ConvertOldCodesInFormulas();
    // "1001-1" with the level widths 4, 2 is "100101": each "-" segment a number padded to
    // its level's width; segments beyond the widths are dropped.
    static QString RecodeByLevels(const QList<int>& widths, const QString& code);
    // The names of the ten old auxiliary groups (SysCsTab 9011) and ten flags, all 0.
    [[nodiscard]] bool LoadOldGroupNames(QStringList& names, QList<int>& flags);

private:
    bool OldStep(const char16_t* name, const std::function<bool()>& work);
    bool RunBoth(const QString& fileSql, const QString& serverSql);
    // Adds the column when the table lacks it, then fills it with `fill` (none when empty).
    bool AddOldColumn(const QString& table, const QString& column, const QString& type, const QString& fill);
    bool Exists(const QString& table, bool* ok);
    // Runs `insert` and checks that it added as many rows to `target` as `source` holds.
    bool CopyCounted(const QString& target, const QString& insert, const QString& source, int extra = 0);
    // The level widths of the old codes of the book's chart.
    bool OldLevelWidths(QList<int>* widths, QStringList* codes);
};

// The double-entry ledger's balance check at log-in, once a day: the date of the last check
// is kept in SysCsTab (Cs 4012, CsN 2), "today" comes from KxClock. The year-begin position
// of the open year is checked first, then every row; a finding is shown. -1 when the date
// could not be read or stored, 0 when the check already ran today, 1 when the books
// balance, 2 when the finding was shown.
int RunDailyBalanceCheck(CKxDatabase* db);
