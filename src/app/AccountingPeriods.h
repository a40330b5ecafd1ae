#pragma once
// The accounting months of a year and their first and last days, kept per period type (the
// module number) in the period table VRKMONTH. A month without a row is its calendar month;
// only months that differ are stored. Dates are eight-digit codes "YYYYMMDD", months
// six-digit codes "YYYYMM"; codes compare as text, which orders them by date.
//
// A year's months travel as 24 texts: 0-11 the first days of months 1-12, 12-23 their last
// days. Modules make one object on the stack for their own period type:
//
//   CAccountingPeriods periods(nullptr, 1);      // the application's database, the ledger
//   QString month;
//   QString date = "20240310";
//   periods.GetMonthOfDate(date, month);          // "202403" for calendar months
//
// "The current accounting year" is the year of the application's environment.

#include <QString>
#include <QStringList>

class CKxDatabase;

class CAccountingPeriods
{
public:
    // Fixed assets keep calendar months: the table is never read for this type.
    static constexpr int kCalendarType = 21;

    CAccountingPeriods(CKxDatabase* db = nullptr, int type = 1);
    virtual ~CAccountingPeriods();

    int GetType() const { return m_nType; }
    CKxDatabase* GetDatabase() const;

    // Creates VRKMONTH with its index when it is missing; FALSE when it could not.
    [[nodiscard]] bool CreateTable();
    // An old data file kept its thirteen month boundaries in parameter group 4: they become
    // the rows of the file's year and the next for the two ledgers, and the group is
    // emptied, in one transaction (VRKMONTH made when missing). FALSE when a read or write failed.
    [[nodiscard]] bool ConvertOldPeriods();

    // The dates of a year ("YYYY") or, for a month code ("YYYYMM"), only that month's two
    // elements; `dates` is made 24 long. FALSE when the stored dates could not be read: `dates`
    // then hold calendar days, which a caller that writes or checks must not take for the book's.
    bool GetYearDates(const QString& code, QStringList& dates);
    // Replaces the year's rows of this type, in one transaction; calendar months store nothing.
    [[nodiscard]] bool WriteYearDates(const QString& year, const QStringList& dates);
    // For every period type of the table, writes the year after the data file's year, in one
    // transaction; FALSE when a read or write failed (nothing is written).
    [[nodiscard]] bool AddNextYear();

    // First day (which 0) or last day (which 1) of a month "YYYYMM".
    QString GetMonthDateByCode(const QString& monthCode, int which);
    // The same for a year and month; a negative year means the current accounting year.
    QString GetMonthDate(int year, int month, int which);
    void GetMonthRange(int year, int month, QString range[2]);

    // The month code of the accounting month that holds `date`, searched over the current
    // accounting year and the next. 0 found (or the date lies in a gap between months: the code
    // stays empty); -1 before the first month (the date moves to its first day, month 01 of
    // the current year); 1 after the last (the date moves to the next year's last day,
    // month 12 of the next year).
    int GetMonthOfDate(QString& date, QString& monthCode);
    // The same over one year's dates: a date before the first month moves to its first day
    // and gives month 01, one after the last moves to its last day and gives month 12. The
    // year of the code is the accounting year of `dates`, also when month 1 begins in the
    // December before.
    static void FindMonthOfDate(QString& date, QString& monthCode, const QStringList& dates);

    // Changes the first and last day of one month and moves the neighbouring boundaries,
    // within the year and across to the year before (month 1) or after (month 12 of the
    // current year), in one transaction. The owning module is asked first (month d with the
    // new and old first day, month d + 1 with the days after the new and old last day); when
    // month 1 of the current year moved, it is told after the dates are stored and before
    // the commit. FALSE when the module refuses or fails, or a write failed.
    [[nodiscard]] bool ModifyMonth(const QString& year, const QString& month, const QString newDates[2]);

    // A full or partial date code completed with today's parts, the year kept between the
    // current accounting year and the next, the day cut to the month's length.
    static QString NormalizeDateCode(const QString& text);

    // The current accounting year (the application's environment).
    static int GetCurrentAccountingYear();

private:
    int m_nType;
    CKxDatabase* m_pDb;
};
