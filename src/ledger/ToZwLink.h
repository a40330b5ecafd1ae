#pragma once
// Accounting links: table ToZw maps a combination of up to four sub-ledger item codes to one
// ledger account with its auxiliary codes, per link kind. The sub-ledgers' voucher generators
// find the account of a document line through CToZwLinkSet::LookupAccount.

#include <QList>
#include <QString>
#include <QVariantList>

class CKxDatabase;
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
    // more; with `links`: all rows, the first also into this link. 0 when none (or on failure).
    int Load(CKxDatabase* db, const QString& where, const QString& order = QString(),
             QList<CToZwLink>* links = nullptr);
    // Match modes: 0 exactly the key; 1 the codes and their sub-codes; 2 the links stored for
    // the codes or one of their parents; 3 as 1 and 4 as 2 without the exact key.
    static QString BuildKeyCondition(CKxDatabase* db, int mode, const QString codes[4]);
    static QString BuildWhere(CKxDatabase* db, int kind, int mode, const QString& unit, const QString codes[4]);
    int Find(CKxDatabase* db, int kind, int mode, const QString& unit, const QString codes[4],
             QList<CToZwLink>* links = nullptr);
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

// Creates ToZw when missing. A table of the old layout (column FNO) is kept as ToZw_old
// instead of being dropped, and `message` says so.
[[nodiscard]] bool CreateToZwTable(CKxDatabase* db, const QString& table = QStringLiteral("ToZw"),
                                   QString* message = nullptr);

// The definition of one element of a kind.
struct CToZwElement
{
    QString name;
    bool hasItems = false; // the kind uses this element (its items come from a coded table)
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

    int LB = -1;
    QString name;
    CToZwElement elements[4];
    int propertyPosition = 9;
    int propertyValue = 0;
    CToZwLink link;
    int module = 7;
    QString moduleText = QStringLiteral("01");
    int logItem = 1;
};
