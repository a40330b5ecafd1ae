#pragma once
// The chart of accounts on the coded-table framework. One class serves three charts, chosen
// by the book number the framework passes as its variant: 1 the double-entry chart CWPRG10,
// 2 the single-entry chart CWPRG20, -1 the auxiliary chart CWPRG11 (its one-digit first-level
// codes are the auxiliary-accounting groups, the records below them the auxiliary accounts).
//
// An account keeps its category and properties as digits of LB (positions 0-19; positions 0
// and 9 hold 0-99 with their tens digit at 12 and 11) and up to five auxiliary groups in CK,
// one digit or blank per position 0-4; voucher lines carry the auxiliary codes of position i
// in column Ki. Group 9 (departments and units) may only stand at position 4.

#include "KxTab.h"

#include <QHash>

#include <array>

class CCwPrj : public CKxTab
{
public:
    // Copies made by the framework keep the book, which decides the module whose rights
    // guard the chart.
    CKxTab* CreateObject() const override { return new CCwPrj(m_nBook); }
    CKxTab* Clone() const override { return new CCwPrj(*this); }

    // `book` 0: not known; the rights are then those of the module owning the shared tables.
    explicit CCwPrj(int book = 0);
    CCwPrj(const CCwPrj& other) = default;
    CCwPrj& operator=(const CCwPrj& other) = default;
    explicit CCwPrj(const CKxTab& other);

private:
    // The chart's columns are the same in every record: one record laid out once lends its
    // layout and blank values to each new one, which then parses no column declaration.
    struct LayoutMaker
    {
    };
    explicit CCwPrj(LayoutMaker);
    static const CCwPrj& Blank();

public:

    // The module of the book: its own number, or for the auxiliary chart the module owning it.
    int GetModule() const;
    int m_nBook = 0;

    // Column ids.
    static constexpr int kDirection = 0;
    static constexpr int kLevel = 1;
    static constexpr int kCode = 2000;
    static constexpr int kParent = 2001;
    static constexpr int kName = 2002;
    static constexpr int kProperties = 2003;
    static constexpr int kQuantityUnit = 2004;
    static constexpr int kCurrency = 2005;
    static constexpr int kSummaryAccount = 2006;
    static constexpr int kGroups = 2007;
    static constexpr int kAddress = 2008;
    static constexpr int kNote = 2009;
    static constexpr int kUnit = 2010;

    // Property positions.
    enum {
        P_INTERFACE = 0, P_CATEGORY = 1, P_KEEP_YEARS = 3, P_QUANTITY = 6, P_FOREIGN = 7, P_CURRENT = 8,
        P_ROLE = 9, P_PAGE = 10, P_ROLE_TENS = 11, P_INTERFACE_TENS = 12, P_INFO_ROOT = 13
    };

    int& Direction() { return IntValue(kDirection); }
    int Direction() const { return IntValue(kDirection); }
    QString& Text(int id) { return TextValue(id); }
    const QString& Text(int id) const { return TextValue(id); }

    // ----- Property digits and auxiliary groups -----------------------------------------
    int GetProperty(int position) const;
    // 0 (nothing changed) for a position outside 0-19, a value outside 0-99, or above 9 at a
    // position other than 0 and 9.
    int SetProperty(int position, int value);
    int GetAuxGroup(int position) const;
    int SetAuxGroup(int position, int group);
    int GetAuxGroupCount() const;
    int FindAuxGroup(int group) const;
    int GetFirstAuxPosition() const;
    bool SameAuxGroups(const CCwPrj& other) const;
    bool AuxGroupsKeptBy(const CCwPrj& other) const;
    bool HasNoDuplicateGroups() const;
    void CopyAuxGroupsFrom(const CCwPrj& other, bool all);

    // The values and texts offered for a property position; their number.
    static int GetPropertyChoices(int book, int position, QList<int>* values, QStringList* texts);
    // The text of `value` (negative: the record's own) at the position; empty when none.
    QString GetPropertyText(int book, int position, int value = -1) const;
    static QString PropertyText(int book, int position, int value);
    static int FindPropertyChoice(int book, int position, const QString& text);

    // "code\aux0\aux1..." without trailing separators, and back.
    static QString MakeAccountText(const QString& code, const QStringList& aux);
    static void SplitAccountText(const QString& text, QString* code, QStringList* aux);

    // ----- The framework's operations -----------------------------------------------------
    QString GetTableName(int book) const override;
    QString GetCaption(int book) const override;
    int GetOption(QObject* context, int question) const override;
    bool IsUnitRestricted() const override { return true; }
    bool HasOpeningBalance(int book) const override { return book != -1; }
    QString GetTemplateWord(int book, const QString& key) const override;
    int DeclareIntColumns(QStringList* defs) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    QString GetCodeColumn(QString* widths = nullptr, int* flags = nullptr) const override;
    bool HasClassLevel(int book) const override { return book == -1; }
    QString GetParentColumn() const override { return QStringLiteral("FNO"); }
    int GetReferenceAction(int book, const QString& table) const override;
    bool PropagatesInto(int book, const QString& table) const override;
    [[nodiscard]] bool OnChildDeleted(CKxDatabase* db, int book, const CKxTab& deleted) override;
    bool HasParentColumn(CKxDatabase* db, int book, QString* message) override;
    bool CheckAgainstParent(CKxDatabase* db, int book, const CKxTab& parent, QString* message) override;
    bool BeforeSave(CKxDatabase* db, int book, int flag, const CKxTab* old, QString* message) override;
    bool CheckBeforeModify(CKxDatabase* db, int book, const CKxTab& parent, bool newRecord, CKxTab* old,
                           QString* message) override;
    [[nodiscard]] bool AfterInsert(CKxDatabase* db, int book) override;
    [[nodiscard]] bool AfterModify(CKxDatabase* db, int book, const CKxTab& old) override;
    [[nodiscard]] bool OnCodeChanged(CKxDatabase* db, int book, const CKxTab& old) override;
    bool CanDelete(CKxDatabase* db, int book, QString* message) override;
    bool CanConvertRecord(CKxDatabase* db, int book, const CKxTab& other, QString* message) override;
    bool CanConvert(CKxDatabase* db, int book, QString* message) override;
    void GetValueText(QString& text, CKxDatabase* db, int book, int id, bool separators, int reserved1 = 0,
                      int reserved2 = 0) const override;
    int CollectNames(CKxDatabase* db, int book, QStringList& captions, QList<int>& ids, QList<int>& required,
                     int option) override;
    bool SetColumnText(CKxDatabase* db, int book, int row, const QString& caption, int id, const QString& text,
                       void* extra) override;
    [[nodiscard]] bool ImportRows(CKxDatabase* db, int book, int row, bool leaf, const QStringList& captions,
                                  const QList<int>& ids, const QList<int>& mapping, const QStringList& fields,
                                  void* extra, int option) override;
    // A row without a direction of its own takes the one its class gives (and a first-level
    // account of the double-entry chart without a category the class of its first digit), so
    // that liabilities, equity and revenue are not kept as negative debits.
    bool SetImportedValues(CKxDatabase* db, int book, int row, const QStringList& captions, const QList<int>& ids,
                           const QList<int>& mapping, const QStringList& fields, void* extra, int option) override;

    // The balance direction of a class (category): assets, common, costs and expenses 1 (借),
    // liabilities, equity, net assets and revenue -1 (贷). Profit and loss goes by the code:
    // below 64 revenue and gains, from 64 on expenses.
    static int DirectionOfCategory(int category, const QString& code);
    // The category the first digit of a code gives in the enterprise chart (1 assets,
    // 2 liabilities, 3 common, 4 equity, 5 costs, 6 profit and loss); -1 for any other.
    static int CategoryOfCode(const QString& code);
    // Set by SetImportedValues when the row brings no direction: the insert check gives the
    // direction of the class (a sub-account's is its parent's).
    bool m_bDirectionFromClass = false;

    // ----- Chart queries ----------------------------------------------------------------------
    // Whether voucher lines of the book use the account text within the unit; `ok` FALSE when
    // that could not be read (no voucher engine, or a failed count).
    static bool IsUsedInVouchers(CKxDatabase* db, int book, const QString& accountText, const QString& unit,
                                 bool skipYearBegin, bool* ok = nullptr);
    // 1 a leaf account, 2 it has sub-accounts, 0 empty or missing (or unreadable); the reason
    // in `message`. Code and unit default to the record's.
    int CheckLeafAccount(CKxDatabase* db, int book, const QString* code = nullptr, const QString* unit = nullptr,
                         bool inUnit = false, QString* message = nullptr);
    int CheckAuxAccount(CKxDatabase* db, int book, const QString* code, const QString* unit, QString* message);
    // Many codes' records and whether each has descendants, in one statement (per 200 codes):
    // a record matched on the code alone (recordUnitMode -1) or in `unit` (0), as SelectWhere
    // finds it; descendants as CountWhere(MATCH_DESCENDANTS, unit, descendantUnitMode) counts
    // them. Codes without a record are left out. FALSE when the read failed.
    [[nodiscard]] static bool ReadCodes(CKxDatabase* db, int book, const QStringList& codes, const QString& unit,
                                        int recordUnitMode, int descendantUnitMode,
                                        QHash<QString, QPair<CCwPrj, bool>>* found);
    // The account with its parents and sub-accounts: 0 no such account (an empty code, or one
    // the chart does not hold even when accounts above or below it exist), 1 only the account,
    // 2 one sub-account at the first sub-level, 3 two or more.
    int LoadAccountFamily(CKxDatabase* db, int book, const QString& code, bool namePath, int* parents);
    // Gives an old book's chart (and the auxiliary chart) the code-only indexes at its next
    // opening: one transaction, stamped in SysCsTab only when done.
    [[nodiscard]] static bool EnsureCodeOnlyIndexes(CKxDatabase* db, int book, QString* message = nullptr);
    // Element g the first-level record of group g of the auxiliary chart, or empty.
    static int GetAuxGroups(CKxDatabase* db, QList<CCwPrj>& groups);
    QString GetAuxGroupText(const QList<CCwPrj>& groups) const;
    // The shortest code among the account and its parents holding `value` at the position.
    QString GetFirstAccountByProperty(CKxDatabase* db, int book, const QString& code, int position, int value,
                                      const QString* unit = nullptr);
    int LoadByProperty(CKxDatabase* db, int book, int position, int value, const QString* prefix,
                       const QString* unit, CKxTabArray* records);
    int CountAuxAccounts(CKxDatabase* db, int book);
    // 10 × the highest digit at `position` among the account's parents + the highest among
    // its sub-accounts.
    int GetFamilyProperty(CKxDatabase* db, int book, const QString& code, int position, const QString* unit = nullptr);
    // 1 quantities, 2 foreign currency, 4 groups somewhere in the account and its sub-accounts.
    int GetSubtreeAccountingFlags(CKxDatabase* db, int book, const QString& code);
    // The children of `code` (the first level for none) in the current unit, those with a
    // debit or no direction first; the number of those.
    int LoadColumnAccounts(CKxDatabase* db, int book, const QString& code, CKxTabArray* records);
    // The account of the unit for `code`: 1 an existing leaf, 2 a temporary sub-account
    // prepared (not stored) below the deepest existing prefix, 0 none.
    int FindOrMakeTemporaryAccount(CKxDatabase* db, int book, const QString& unit, const QString& code);
    // Mode 2: keeps only the accounts that keep groups and the accounts above them.
    static void KeepAuxBranches(int mode, CKxTabArray& records);
    // The name an entry line shows for the account and its auxiliary codes.
    static QString GetEntryDisplayName(CKxDatabase* db, int book, const QString& code, const QString& unit,
                                       const QStringList& aux);

    // The key under which modules list, for a chart, the tables of account lines: the table
    // and the prefix of its columns (prefix+"NO" the account, prefix+"0".."4" the auxiliary
    // codes), in the table and column lists of AddCodeReferences.
    static QString AccountLineKey(int book);

    bool HasQuantity() const { return GetProperty(P_QUANTITY) != 0; }
    bool HasForeign() const { return GetProperty(P_FOREIGN) != 0; }

    // --- ledger windows ---
    // Units of a summary set (items of auxiliary group 9) and the checks before their data is
    // merged (CwPrjUnits.cpp). An address is a folder (file kind: absolute, or relative to the
    // open data file's folder, holding "<year>.<ext>") or a four-digit account-set number
    // (server kinds).
    //
    // The leaf accounts at or below each of the ";"-joined codes, in code order; the count.
    static int LoadLeafAccounts(CKxDatabase* db, int book, const QString& codes, CKxTabArray* records);
    // Opens the unit's data file into `target` (read-only); 1 opened, 0 not.
    static int FindUnitDataFile(CKxDatabase* target, bool report, const CCwPrj& unitItem, CKxDatabase* open = nullptr);
    // The newest backup of the unit's data file in `folder`, or empty.
    static QString FindLatestUnitBackup(CKxDatabase* unitDb, const QString& folder);
    [[nodiscard]] static bool BackupUnitDataFile(CKxDatabase* unitDb, const QString& folder);
    // 0 when no backup is found.
    [[nodiscard]] static int RestoreUnitDataFile(CKxDatabase* unitDb, const QString& folder);
    static bool CheckConsolidationAux(int book, const QString& unitName, QString* usedGroups, CKxDatabase* summary,
                                      CKxDatabase* unitDb);
    static bool CheckConsolidationSubAccounts(const QString& unitName, const QString& usedGroups,
                                              CKxDatabase* summary, CKxDatabase* unitDb);
    static void GetUsedAuxGroups(CKxDatabase* db, int book, int used[10]);
    // An account entry "code\aux0\aux1..." checked against the chart; the reason in `message`.
    bool CheckAccountEntry(CKxDatabase* db, int book, bool leaf, const QString& entry, const QString& unit,
                           QString* message = nullptr);
    bool CheckLeafAccountEntry(CKxDatabase* db, int book, const QString& entry, const QString& unit,
                               QString* message = nullptr)
    {
        return CheckAccountEntry(db, book, true, entry, unit, message);
    }
    // The account's display texts, one "caption：text" line each; empty for no account.
    virtual QString DescribeAccount(CKxDatabase* db, int book, const QString& unit, const QString& code);
    // Fixed-width level codes for exports: each record's NT becomes the own code parts of it
    // and its loaded ancestors, each padded with zeros to its level's widest part, behind the
    // group digit of `prefixSource` on the auxiliary chart. `widths` gets the level widths.
    static void BuildPaddedCodes(CKxDatabase* db, int book, const QString& prefixSource, CKxTabArray* records,
                                 QList<int>* widths);
    // The record whose code is `code` becomes current and `code` its padded code; its index,
    // or -1.
    int LookupPaddedCode(QString& code, const CKxTabArray& records);
    // Every account's FNO becomes the longest code among its existing ancestors, in one
    // transaction; FALSE when a write failed (nothing changed then).
    [[nodiscard]] static bool RebuildParentCodes(CKxDatabase* db, int book);
    // The account-set name as a file name part: characters a file name cannot hold become "_".
    static QString SafeFileNamePart(const QString& name);

private:
    // Loads the first level of the auxiliary chart.
    static int LoadGroupRecords(CKxDatabase* db, CKxTabArray* records);
    bool CheckGroupsDefined(const CKxTabArray& groups, QString* message, bool* quantity, bool* foreign) const;
    int CountSubAccounts(CKxDatabase* db, int book, bool* ok) const;
    // The sub-accounts of the record's code in its unit tree; `join` as BuildWhere takes it.
    QString DescendantsWhere(CKxDatabase* db, int join = 1) const;
};

// Leaf checks remembered for one operation (opening, browsing or checking a voucher's rows):
// the chart does not change within it, and a voucher names the same accounts again and again.
// Keep one only as long as the operation lasts.
class CLeafAccountCache
{
public:
    // As account.CheckLeafAccount(db, book, &code, &unit, false, message), `account` left as
    // that call leaves it; asked of the chart once per book, unit and code.
    int CheckLeaf(CKxDatabase* db, int book, CCwPrj& account, const QString& code, const QString& unit,
                  QString* message = nullptr);
    // The checks of all `codes` read at once, so that the operation's CheckLeaf calls on them
    // ask the chart nothing more. FALSE when the read failed: nothing is remembered, and the
    // checks ask one by one and report their own failures.
    bool Preload(CKxDatabase* db, int book, const QStringList& codes, const QString& unit);
    // How many checks are remembered.
    qsizetype Size() const { return m_entries.size(); }
    // Whether the check of `code` is remembered.
    bool Holds(int book, const QString& unit, const QString& code) const
    {
        return m_entries.contains(Key(book, unit, code));
    }
    // Takes the checks `kept` remembered of `db` that this cache has not (a copy kept while
    // the chart is known unchanged).
    void Adopt(CKxDatabase* db, const CLeafAccountCache& kept);

private:
    // A check's book, unit and code: compared and hashed as they are, without a text made of
    // them at every look-up.
    struct CKey
    {
        int book = 0;
        QString unit;
        QString code;
        friend bool operator==(const CKey& a, const CKey& b)
        {
            return a.book == b.book && a.code == b.code && a.unit == b.unit;
        }
        friend size_t qHash(const CKey& key, size_t seed = 0) { return qHashMulti(seed, key.book, key.unit, key.code); }
    };
    static CKey Key(int book, const QString& unit, const QString& code) { return CKey{book, unit, code}; }
    struct CEntry
    {
        int result = 0;
        CCwPrj record;
        QString message;
    };
    const CKxDatabase* m_db = nullptr;
    QHash<CKey, CEntry> m_entries;
};

// The record of the balance line an import fills beside an account: direction, amount,
// quantity and foreign amount.
struct CCwImportBalance
{
    double amount = 0;
    double quantity = 0;
    double foreignAmount = 0;
};
