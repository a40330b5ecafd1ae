#pragma once
// Exchange rates (WBR): per currency the rates set from a date on, each stored as a foreign
// amount and the base amount it is worth. The voucher entry proposes the rate of a
// foreign-currency account at a voucher's date through GetExchangeRate.

#include <QList>
#include <QString>
#include <QVariantList>

class CKxDatabase;

class CExchangeRate
{
public:
    CExchangeRate() { Clear(); }
    void Clear();

    QString T;       // the date from which the rate applies, yyyymmdd
    double MY1 = 0;  // foreign amount
    double MY2 = 0;  // base amount worth MY1

    // Rows of a program condition ("Where ...", values in `params`) and order, appended to
    // `rates`; the last row read stays in this record. The array's count; 0 (and `ok` FALSE)
    // when the query failed.
    int Load(const QString& where, const QString& order, QList<CExchangeRate>& rates, CKxDatabase* db,
             const QVariantList& params = QVariantList(), bool* ok = nullptr);
    // The rows of the currency at that date (the first kept in this record); their count.
    int LoadAtDate(const QString& currency, const QString& date, CKxDatabase* db, bool* ok = nullptr);
    // The currency's rates in date order; 0 without a query for an empty code.
    int LoadOfCurrency(const QString& currency, QList<CExchangeRate>& rates, CKxDatabase* db, bool* ok = nullptr);
    // Stores this rate for the currency: FALSE (nothing stored) when the currency already has a
    // rate at this date or the write failed, `taken` telling which.
    [[nodiscard]] bool Insert(const QString& currency, CKxDatabase* db, bool* taken = nullptr);
    // Replaces the rate of `oldDate` by this one in one transaction; when this date is taken by
    // another rate nothing changes (`taken` TRUE).
    [[nodiscard]] bool Replace(const QString& currency, const QString& oldDate, CKxDatabase* db,
                               bool* taken = nullptr);
};

// Creates WBR with its index when missing; FALSE when it could not.
[[nodiscard]] bool CreateExchangeRateTable(CKxDatabase* db);
[[nodiscard]] bool DeleteExchangeRate(const QString& currency, const QString& date, CKxDatabase* db);
// Deletes the rates of these dates in one transaction.
[[nodiscard]] bool DeleteExchangeRates(const QString& currency, const QStringList& dates, CKxDatabase* db);
// The rate (base per foreign unit) of a foreign-currency account of `book` at `date`: the
// latest setting of the account's currency not after the date; 0 when there is none.
double GetExchangeRate(int book, const QString& date, const QString& account, CKxDatabase* db);
// The rate of a currency at `date`: its latest setting not after the date; 0 when there is none.
double GetCurrencyRate(const QString& currency, const QString& date, CKxDatabase* db);
