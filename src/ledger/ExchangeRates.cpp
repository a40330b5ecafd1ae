// Exchange rates: reading, storing and replacing the rows of WBR and the rate of an account at
// a date. A rate is stored with its duplicate check in one transaction, and on the server the
// writers of rates queue on the voucher saves' transaction lock, so that two machines storing
// the same currency and date keep one row.

#include "ExchangeRate.h"

#include "CwPrj.h"
#include "KxDatabase.h"
#include "KxRecordset.h"
#include "KxTransaction.h"
#include "VoucherBook.h"

#include <cmath>

namespace {

// The voucher engine's transaction-scoped lock of book 1, taken for a rate write.
class CRateWriteLock : public CVoucherBook
{
public:
    // Derives from the voucher book to reach LockBookForSave. Constructing the object takes no
    // lock; Take does, and callers do so once their transaction is active.
    explicit CRateWriteLock(CKxDatabase* db) : CVoucherBook(db, 1) {}
    bool Take() { return LockBookForSave(); }
};

// Inserts the rate and checks its date in the open transaction; FALSE with `taken` when the
// date is used twice now.
bool InsertRateRow(CKxDatabase* db, const QString& currency, const CExchangeRate& rate, bool* taken)
{
    // Inserts first and counts afterwards. The index on WNO and T is not unique, so the database
    // itself would accept a second row for a date.
    if (!db->Execute(QStringLiteral("Insert Into Wbr(WNO,T,MY1,MY2) Values(?,?,?,?)"), QString(),
                     BoundValues({currency, rate.T, rate.MY1, rate.MY2}), 1, true))
        return false;
    bool ok = true;
    const int n = db->QueryInt(QStringLiteral("Select Count(*) From Wbr Where WNO=? And T=?"), QString(),
                               BoundValues({currency, rate.T}), &ok);
    if (!ok)
        return false;
    // The count includes the row just inserted, so 2 means the date was already in use. The caller
    // then returns without Commit.
    if (n >= 2) {
        if (taken)
            *taken = true;
        return false;
    }
    return true;
}

} // namespace

void CExchangeRate::Clear()
{
    T.clear();
    MY1 = 0;
    MY2 = 0;
}

// Returns the size of the whole list, which includes rows the caller had in it before. A failed
// query leaves `rates` and this record untouched.
int CExchangeRate::Load(const QString& where, const QString& order, QList<CExchangeRate>& rates, CKxDatabase* db,
                        const QVariantList& params, bool* ok)
{
    CKxRecordset rs(0, 2, 1, db);
    const bool opened = rs.Open(QStringLiteral("Select MY1,MY2,rtrim(T) From Wbr %1 %2").arg(where, order), QString(),
                                BoundValues(params));
    if (ok)
        *ok = opened;
    if (!opened)
        return 0;
    while (!rs.IsEOF()) {
        // Column numbers count per type: T is third in the query but the first text.
        MY1 = rs.GetDouble(0);
        MY2 = rs.GetDouble(1);
        T = rs.GetString(0);
        rates.append(*this);
        rs.MoveNext();
    }
    return int(rates.size());
}

// Reads through a separate record, so this one stays unchanged when no row is found.
int CExchangeRate::LoadAtDate(const QString& currency, const QString& date, CKxDatabase* db, bool* ok)
{
    QList<CExchangeRate> rates;
    CExchangeRate reader;
    const int n = reader.Load(QStringLiteral("Where WNO=? And T=?"), QString(), rates, db, {currency, date}, ok);
    if (n > 0)
        *this = rates.first();
    return n;
}

// `ok` is set before the test for an empty code, so a 0 from that case does not look like a failed
// query.
int CExchangeRate::LoadOfCurrency(const QString& currency, QList<CExchangeRate>& rates, CKxDatabase* db, bool* ok)
{
    if (ok)
        *ok = true;
    if (currency.isEmpty())
        return 0;
    return Load(QStringLiteral("Where WNO=?"), QStringLiteral("Order By T"), rates, db, {currency}, ok);
}

// The order matters: the transaction opens, the lock is taken inside it, and then the row is
// written and counted, so the count cannot miss another writer's row.
bool CExchangeRate::Insert(const QString& currency, CKxDatabase* db, bool* taken)
{
    if (taken)
        *taken = false;
    CKxTransaction tx(db);
    CRateWriteLock lock(db);
    if (!tx.IsActive() || !lock.Take() || !InsertRateRow(db, currency, *this, taken))
        return false;
    return tx.Commit();
}

// The old row is deleted before the new one is counted. Keeping the same date therefore finds one
// row and succeeds, while moving onto another rate's date finds two and the deletion is not
// committed.
bool CExchangeRate::Replace(const QString& currency, const QString& oldDate, CKxDatabase* db, bool* taken)
{
    if (taken)
        *taken = false;
    CKxTransaction tx(db);
    CRateWriteLock lock(db);
    if (!tx.IsActive() || !lock.Take()
        || !db->Execute(QStringLiteral("Delete From Wbr Where WNO=? And T=?"), QString(),
                        BoundValues({currency, oldDate}), 128, true)
        || !InsertRateRow(db, currency, *this, taken))
        return false;
    return tx.Commit();
}

bool CreateExchangeRateTable(CKxDatabase* db)
{
    bool ok = true;
    if (db->TableExists(QStringLiteral("WBR"), &ok))
        return true;
    // Without this test a failed lookup would be taken for a missing table.
    if (!ok)
        return false;
    return db->ExecuteWithOptions(QStringLiteral("CREATE TABLE WBR(WNO CHAR(30),T CHAR(8),MY1 DOUBLE,MY2 DOUBLE)"),
                       QStringLiteral("CREATE TABLE WBR(WNO CHAR(30),T CHAR(8),MY1 Numeric(14,6),MY2 Numeric(14,6))"),
                       128, true)
        && db->ExecuteWithOptions(QStringLiteral("CREATE INDEX WBR ON WBR(WNO,T)"), QString(), 128, true);
}

// Opens no transaction of its own, so DeleteExchangeRates can call it for several dates within
// one.
bool DeleteExchangeRate(const QString& currency, const QString& date, CKxDatabase* db)
{
    return db->Execute(QStringLiteral("Delete From Wbr Where WNO=? And T=?"), QString(), BoundValues({currency, date}),
                       128, true);
}

bool DeleteExchangeRates(const QString& currency, const QStringList& dates, CKxDatabase* db)
{
    CKxTransaction tx(db);
    CRateWriteLock lock(db);
    if (!tx.IsActive() || !lock.Take())
        return false;
    for (const QString& date : dates) {
        if (!DeleteExchangeRate(currency, date, db))
            return false;
    }
    return tx.Commit();
}

// Returns 0 as well for an unknown account, one not marked as foreign currency or one without a
// currency code.
double GetExchangeRate(int book, const QString& date, const QString& account, CKxDatabase* db)
{
    if (account.isEmpty())
        return 0;
    CCwPrj prj(book);
    if (prj.LoadByKey(db, book, account, nullptr, 0, nullptr, 0) <= 0)
        return 0;
    const QString currency = prj.Text(CCwPrj::kCurrency).trimmed();
    if (prj.GetProperty(CCwPrj::P_FOREIGN) == 0 || currency.isEmpty())
        return 0;
    return GetCurrencyRate(currency, date, db);
}

// With 100 = 712 from 20240101 and 100 = 718 from 20240201, the date 20240115 finds the January
// row and gives 7.12. Dates compare as text, so they must be written yyyymmdd. A failed query also
// gives 0.
double GetCurrencyRate(const QString& currency, const QString& date, CKxDatabase* db)
{
    if (currency.isEmpty())
        return 0;
    bool ok = true;
    int count = 0;
    const QString latest = db->QueryStringAndCount(QStringLiteral("Max(T) From Wbr Where WNO=? And T<=?"), QString(),
                                                   BoundValues({currency, date}), &count, 255, &ok)
                               .trimmed();
    if (!ok || latest.isEmpty())
        return 0;
    CExchangeRate rate;
    // A foreign amount of practically zero counts as no rate, which keeps the division below
    // defined.
    if (rate.LoadAtDate(currency, latest, db) <= 0 || std::fabs(rate.MY1) <= 1e-7)
        return 0;
    return rate.MY2 / rate.MY1;
}
