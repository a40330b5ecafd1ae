#pragma once
// What every converter of another maker's account set writes into the new data file of a
// year, in the way the suite keeps it: book name, operators, auxiliary chart, chart of
// accounts, year-begin rows, voucher categories and vouchers. Every write runs in the
// caller's transaction; the first failing statement makes every later call refuse, and
// Message() says what failed. Values are bound, never pasted into a statement.

#include "CwPrj.h"
#include "VoucherBook.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <initializer_list>

class CKxDatabase;

class CForeignBookWriter
{
public:
    CForeignBookWriter(CKxDatabase* target, int year);

    bool IsOk() const { return m_message.isEmpty(); }
    const QString& Message() const { return m_message; }

    // The first 40 bytes of the unit name as the book name.
    bool SetBookName(const QString& name);
    // Replaces the operators by the names in order as "101", "102" ...; 101 keeps an empty
    // password (set at the first log-in), the others one nobody knows until the
    // administrator gives theirs.
    bool SetOperators(const QStringList& names);
    // The new code of an operator by name (exact); empty when not among them.
    QString OperatorByName(const QString& name) const;

    // Records kept until WriteCharts: a group (one digit) or item of the auxiliary chart (with
    // the source's identity of the item in its note), and an account of chart 1.
    void AddAuxRecord(const QString& code, const QString& name, const QString& note = QString());
    void AddAccount(const CCwPrj& account);
    // Both charts with their parent codes, then with `classifyByName` the classes of the
    // accounts by their names.
    bool WriteCharts(bool classifyByName);
    // The account of chart 1 (after WriteCharts); null when the chart lacks it.
    const CCwPrj* FindAccount(const QString& code) const;

    // A year-begin row of book 1 (and of the unit `unit`), written only when it is not zero.
    bool AddOpening(const CVoucherLine& line, const QString& unit = QString());

    // The cashier's single-entry book 2: its chart (with parent codes), a year-begin row, and a
    // journal row without voucher (period `period`, day `date`, operator `OPNO` of the line),
    // each written only when its amount is not zero; journal rows are numbered from 0.
    bool WriteCashierChart(QList<CCwPrj> accounts);
    bool AddCashierOpening(const CVoucherLine& line);
    bool AddCashierLine(const CVoucherLine& line, const QString& period, const QString& date);
    // A department of the source as an accounting unit of the file, added to the
    // application's unit list as well.
    bool AddUnit(const QString& code, const QString& name);
    // A foreign currency with its unit of value.
    bool AddCurrency(const QString& code, const QString& name, const QString& unit);
    // The first and last days of the year's twelve months; an empty day keeps the month's own.
    bool SetMonthDates(const QStringList& first, const QStringList& last);
    // A voucher category not yet in the file.
    bool AddCategory(const QString& code, const QString& name);
    // A voucher of book 1: passed over (TRUE) when its unit, period and number exist; else the
    // header and its lines in the engine's summary form. `skipped` counts those passed over.
    bool AddVoucher(CVoucherHeader header, QList<CVoucherLine> lines);
    int SkippedVouchers() const { return m_skipped; }
    // The header of a source voucher: its day code, the month `period` of the year, the
    // number from the word and sequence, maker and reviewer (reviewed when there is one).
    CVoucherHeader MakeHeader(const QString& date, int period, const QString& word, int number, const QString& maker,
                              const QString& reviewer, int attachments) const;

    // Reading the source. Whether it has the table with every column (a missing one gives
    // no rows); the rows of a query column by column (none when it failed); numbers of a
    // source text (0 when it is none); a day serial (days from 30 December 1899, the fraction
    // the time of day) as "yyyyMMdd", empty when out of range.
    static bool SourceHas(CKxDatabase* db, const QString& table, std::initializer_list<const char*> columns);
    static int SourceRows(CKxDatabase* db, const QString& sql, QStringList* columns, int n,
                          const QVariantList& params = {});
    static int ToInt(const QString& text);
    static double ToDouble(const QString& text);
    static QString DayText(const QString& serial);
    // A server's date or date-time text as "yyyyMMdd", read as such rather than as a day number,
    // whose origin differs between the engines; empty when it is none.
    static QString DateText(const QString& text);

private:
    bool Fail(const QString& what);
    bool Run(const QString& sql, const QVariantList& params);
    // One row of book 1 or 2 without voucher.
    bool InsertLine(int book, const QString& unit, const QString& date, const QString& period, const QString& summary,
                    const CVoucherLine& l, const QString& ye, int row);

    CKxDatabase* m_db;
    int m_year;
    QString m_message;
    QStringList m_operatorNames;
    QList<CCwPrj> m_aux;
    QList<CCwPrj> m_accounts;
    QHash<QString, CCwPrj> m_chart;
    QString m_openingPeriod;
    QString m_openingDate;
    QSet<QString> m_categories;
    bool m_categoriesRead = false;
    QSet<QString> m_voucherKeys;
    bool m_vouchersRead = false;
    int m_skipped = 0;
    int m_cashierRows = 0;
};
