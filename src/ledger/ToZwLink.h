#pragma once
// Accounting links: table ToZw maps a combination of up to four sub-ledger item codes to one
// ledger account with its auxiliary codes, per link kind. The sub-ledgers' voucher generators
// find the account of a document line through CToZwLinkSet::LookupAccount.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class CDataInfoItem;
class CKxDatabase;
class CKxTab;
class CVoucherLine;

// One row of ToZw without its kind.
class CToZwLink
{
public:
    CToZwLink() { Clear(); }
    void Clear();
    bool IsSameKey(const CToZwLink& other) const;
    bool IsSameLink(const CToZwLink& other) const;

    // Reads links of `where` (values written through the quoting seam); without an order the public links and the
    // shorter codes come first. Without `links`: the first row into this link, 2 when there are
    // more; with `links`: all rows, the first also into this link. 0 when none (or on failure,
    // with `ok` FALSE).
    int Load(CKxDatabase* db, const QString& where, const QString& order = QString(),
             QList<CToZwLink>* links = nullptr, bool* ok = nullptr);
    // Match modes: 0 exactly the key; 1 the codes and their sub-codes; 2 the links stored for
    // the codes or one of their parents; 3 as 1 and 4 as 2 without the exact key.
    static QString BuildKeyCondition(CKxDatabase* db, int mode, const QString codes[4]);
    static QString BuildWhere(CKxDatabase* db, int kind, int mode, const QString& unit, const QString codes[4]);
    int Find(CKxDatabase* db, int kind, int mode, const QString& unit, const QString codes[4],
             QList<CToZwLink>* links = nullptr, bool* ok = nullptr);
    [[nodiscard]] bool Insert(CKxDatabase* db, int kind, int options = 128) const;
    [[nodiscard]] bool UpdateAccount(CKxDatabase* db, int kind, const QString& unit, const QString codes[4],
                                     int options = 128) const;
    [[nodiscard]] bool Delete(CKxDatabase* db, int kind, const QString& unit, const QString codes[4],
                              int options = 128) const;

    QString HDO;
    QString KNO[4];
    QString ZNO;
    QString Z[5];
};

// The links of one kind that one unit sees (its own and the public ones), read in one query
// for a run that looks up the accounts of many document lines: each lookup is then answered
// from memory, as CToZwLink::Find answers match modes 2 and 4.
class CToZwLinkIndex
{
public:
    // FALSE when the links could not be read (the index is then empty).
    [[nodiscard]] bool Load(CKxDatabase* db, int kind, const QString& unit);
    bool IsLoaded() const { return m_loaded; }
    // 0 none, 1 one link, 2 several; the first in the order of CToZwLink::Load into `first`.
    int Find(int mode, const QString codes[4], CToZwLink* first) const;

private:
    bool m_loaded = false;
    QList<CToZwLink> m_links;
    // Rows of m_links by their first code.
    QMultiHash<QString, int> m_byFirstCode;
};

// Creates ToZw when missing. A table of the old layout (column FNO) is kept as ToZw_old
// instead of being dropped, and `message` says so.
[[nodiscard]] bool CreateToZwTable(CKxDatabase* db, const QString& table = QStringLiteral("ToZw"),
                                   QString* message = nullptr);

// The definition of one element of a kind.
struct CToZwElement
{
    QString name;
    bool hasItems = false; // the kind uses this element (its items come from a coded table)
    // A record of the element's item table; the codes of a link are looked up in it before a
    // save. Without one the codes are taken as they are given.
    std::shared_ptr<const CKxTab> itemClass;
    int tableParameter = 0;
    int elementNumber = 2;
    bool inUse = false;
    int master = -1;
    int masterColumn = -1;
    QString documentColumn;
};

// The definition of one link kind with its current link.
class CToZwLinkSet
{
public:
    CToZwLinkSet() { Clear(); }
    void Clear();
    // The names of the elements in use, joined by "×".
    QString GetElementNames() const;
    // "应付工资：工资部门(01)×员工(0005)", or the kind's name alone.
    QString GetKeysText(const QString codes[4]) const;
    // Puts the account of the first covering link into `line`: 1 one link, 2 several (the
    // first is used), 0 none with "未定义%s的会计连接：%s！".
    int LookupAccount(CKxDatabase* db, QString* message, CVoucherLine* line, int mode, const QString& unit,
                      const QString codes[4]);
    // A run of lookups in one unit (a sub-ledger's voucher generation) reads the kind's links
    // once: until EndLookupRun, LookupAccount in modes 2 and 4 for that unit asks no query.
    // FALSE when the links could not be read (lookups then query as before).
    [[nodiscard]] bool BeginLookupRun(CKxDatabase* db, const QString& unit);
    void EndLookupRun();
    // The account's code and name when the current link serves every item of the kind,
    // otherwise the element names.
    QString GetCaption(CKxDatabase* db) const;
    // Deletes every link of the kind and takes the kind's tag off the ledger accounts, in one
    // transaction.
    [[nodiscard]] bool DeleteAllLinks(CKxDatabase* db);
    // Tags the accounts of the kind's links that lack the tag; the number changed (-1 when a
    // write failed; the changes are then undone).
    int MarkLinkedAccounts(CKxDatabase* db);
    // For each element whose item table is `table`: the where-used entry of the kind's links
    // (reference text, columns, caption "模块(种类)会计连接", condition "LB=%d").
    void AddWhereUsedEntries(const QString& table, QStringList& references, QStringList& columns,
                             QStringList& captions, QStringList& conditions) const;

    // ----- Balances of the linked documents against the ledger -------------------------------
    // The signed sum of this year's documents that the current link's account covers in the
    // unit and its sub-units, before the period (`begin`) or up to its end; an empty period
    // means the latest balance. `ok` FALSE when the query failed.
    double SumLinkedDocuments(CKxDatabase* db, bool begin, const QString& period, const QString& unit,
                              bool* ok = nullptr);
    double SumLinkedYearBegin(CKxDatabase* db, const QString& unit, bool* ok = nullptr);
    // 1 when every linked account of every leaf unit agrees with the ledger within 0.001;
    // otherwise 0 with "不一致" and one line per mismatching unit (in `detail`, or shown when
    // no text is asked for).
    int CompareBalances(CKxDatabase* db, const QString& unit, const QString& period, bool begin,
                        QString* result = nullptr, QString* detail = nullptr);
    QString DiagnoseMismatch(CKxDatabase* db, const QString& unit, const QString& period, bool begin);
    // The year-begin, month-begin, month-end and latest comparisons as information lines.
    void ReportBalanceComparison(CKxDatabase* db, const QString& unit, const QString& period,
                                 QList<CDataInfoItem>* items);
    // Writes the ledger's year-begin balance of the current link's account from the opening
    // documents, for stock-like kinds (tag position 0, a tag value) and leaf units only.
    [[nodiscard]] bool RefreshYearBeginBalance(CKxDatabase* db, const QString& unit);
    [[nodiscard]] bool RefreshYearBeginBalances(CKxDatabase* db, const QString& unit);
    [[nodiscard]] bool RefreshYearBeginForItem(CKxDatabase* db, const QString& unit, const QString codes[4]);
    [[nodiscard]] bool RefreshAllYearBeginBalances(CKxDatabase* db);
    [[nodiscard]] bool RefreshYearBeginAllUnits(CKxDatabase* db);

    // ----- Saving links -----------------------------------------------------------------------
    // Marks the elements the kind's first stored link carries as in use and prepares the
    // current link for the current unit.
    void LoadElementUsage(CKxDatabase* db);
    // Before a code of element `index` is looked up in `record`'s table: the record's unit and
    // the master element's code it belongs to.
    void PresetMasterColumn(int index, CKxTab& record);
    // 1 when the current link (one code per element) may be stored; `stored` gets the link it
    // replaces (without an account when none is stored). 0 refused, with the reason.
    int CheckLinkBeforeSave(CKxDatabase* db, CToZwLink* stored, QString* message);
    // Stores the current link, one link per combination of its ";"-separated codes, with the
    // tags of the accounts, the year-begin refresh and the log, all in one transaction: every
    // combination is stored or none. 1 done, 0 refused or failed (the reason in `message`).
    int SaveLink(CKxDatabase* db, QString* message);
    // Links of every kind on the account (code and auxiliary codes) or below it; `ok` FALSE
    // when the count failed.
    int CountLinksOnAccount(CKxDatabase* db, const QString& accountText, bool* ok = nullptr);
    // This year's documents the current link covers (with `withVoucher` only those that have a
    // voucher); 0 for kinds that are not stock-like.
    int CountLinkedDocuments(CKxDatabase* db, bool withVoucher, bool* ok = nullptr);

    int LB = -1;
    QString name;
    CToZwElement elements[4];
    int propertyPosition = 9;
    int propertyValue = 0;
    CToZwLink link;
    int module = 7;
    // The right of `module` that changing the kind's links takes; empty: none asked.
    QString rightCode;
    QString moduleText = QStringLiteral("01");
    int logItem = 1;

    // The module's documents: table, signed amount, period (six digits), the text naming a
    // document, the columns of its voucher's period and number, the opening documents and the
    // filter of the kind's documents. Program texts of the module, never read from data.
    QString documentTable;
    QString amountExpression;
    QString periodColumn;
    QString documentTextExpression;
    QString voucherPeriodColumn;
    QString voucherNumberColumn;
    QString openingCondition;
    QString documentFilter;

private:
    std::shared_ptr<CToZwLinkIndex> m_runIndex;
    CKxDatabase* m_runDb = nullptr;
    QString m_runUnit;

    // The sub-query condition "ZNO Like ... And KNO... cover the document" of the current link.
    QString CoverCondition(CKxDatabase* db, const QString& unit, bool withKind) const;
};

// The link sets of one run of voucher lines over many documents: each kind's links are read
// once per unit met. A kind without a set given gets an empty one (no account found).
class CToZwLinkRun
{
public:
    explicit CToZwLinkRun(const QList<CToZwLinkSet>& sets = {});
    // The set of `kind`, ready to look up accounts of `unit`.
    CToZwLinkSet& For(CKxDatabase* db, int kind, const QString& unit);

private:
    struct Entry
    {
        CToZwLinkSet set;
        bool started = false;
        QString unit;
    };
    QList<Entry> m_entries;
};
