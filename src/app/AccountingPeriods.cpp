/*
 * Lays stored month rows over calendar months and writes changed months back, for one period type
 * at a time. GetYearDates builds a list of 24 dates from the calendar and then replaces what the
 * table holds; WriteYearDates does the reverse and drops months that equal the calendar. The
 * larger operations read such a list, change it and hand it back inside a transaction of their
 * own, so that several years or types change together. They keep the months joined: when a
 * boundary moves, the day before or after it goes to the neighbouring month. The look-ups by date
 * only compare code texts against such a list.
 */
#include "AccountingPeriods.h"

#include "KxClock.h"
#include "KxContext.h"
#include "KxDataType.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxNumber.h"
#include "KxLogTask.h"
#include "KxRecordset.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "OperatingEnvironment.h"
#include "SysCsParam.h"

#include <algorithm>

namespace {

// Month m has its first day at index m - 1 and its last day at m + 11, so March is at 2 and 14.
constexpr int kDateCount = 24;
// The parameter group in which old data files kept their month boundaries.
constexpr int kOldPeriodGroup = 4;

QString TwoDigits(int n)
{
    return ZeroPadInt(n, 2);
}

QString YearText(int year)
{
    return ZeroPadInt(year, 4);
}

// Only lengthens the list. Elements already there stay, so a caller that asks GetYearDates for one
// month keeps the other months it passed in.
void EnsureDateCount(QStringList& dates)
{
    while (dates.size() < kDateCount)
        dates.append(QString());
}

// The calendar month's first and last day.
QString CalendarFirstDay(const QString& year, int month)
{
    return year + TwoDigits(month) + QStringLiteral("01");
}

// A month has 28 to 31 days, so the day needs no padding: "2024" and 2 give "20240229".
QString CalendarLastDay(const QString& year, int month)
{
    return year + TwoDigits(month) + QString::number(GetDaysInMonth(TextToInt(year), month));
}

} // namespace

// The database is borrowed: the destructor does not close or delete it, so it must outlive this
// object. Null means the application's database, looked up anew at each use.
CAccountingPeriods::CAccountingPeriods(CKxDatabase* db, int type) : m_nType(type), m_pDb(db) {}

CAccountingPeriods::~CAccountingPeriods() = default;

CKxDatabase* CAccountingPeriods::GetDatabase() const
{
    return m_pDb ? m_pDb : KxContext().GetDatabase();
}

int CAccountingPeriods::GetCurrentAccountingYear()
{
    const int year = GetAppEnvironment().m_nPY;
    // Without an open book the calendar year stands in.
    return year > 0 ? year : KxClock::Today().year();
}

// An existing table counts as done, so the call can be repeated. Execute gets two wordings of the
// statement that differ only in the type of nType.
bool CAccountingPeriods::CreateTable()
{
    CKxDatabase* db = GetDatabase();
    if (!db)
        return false;
    if (db->TableExists(QStringLiteral("VRKMONTH")))
        return true;
    const QString head = QStringLiteral("CREATE TABLE VRKMONTH(");
    const QString tail = QStringLiteral("YY Char(4),MM Char(2),T0 Char(8),T1 Char(8))");
    return db->Execute(head + QStringLiteral("nType Long,") + tail, head + QStringLiteral("nType INT,") + tail)
        && db->Execute(QStringLiteral("CREATE INDEX VRKMONTH ON VRKMONTH(nType,YY,MM)"));
}

// The calendar days go in first, so a month without a row, or a failed read, still leaves usable
// texts. A six-character code fills two elements only: "202403" sets 2 and 14.
bool CAccountingPeriods::GetYearDates(const QString& code, QStringList& dates)
{
    EnsureDateCount(dates);
    const QString year = code.left(4);
    const QString filter = code.size() == 6 ? code.mid(4) : QString();
    const int only = filter.isEmpty() ? 0 : TextToInt(filter);
    for (int m = 1; m <= 12; ++m) {
        if (!filter.isEmpty() && m != only)
            continue;
        dates[m - 1] = CalendarFirstDay(year, m);
        dates[m + 11] = CalendarLastDay(year, m);
    }
    if (m_nType == kCalendarType)
        return true;
    CKxDatabase* db = GetDatabase();
    if (!db)
        return false;
    QString sql = QStringLiteral("Select rtrim(MM),rtrim(T0),rtrim(T1) From VRKMONTH Where nType=? And YY=?");
    QVariantList params{m_nType, year};
    if (!filter.isEmpty()) {
        sql += QStringLiteral(" And MM=?");
        // Compared as text, so the month must have two digits, as WriteYearDates stores it.
        params.append(filter);
    }
    CKxRecordset rs(0, 0, 3, db);
    if (!rs.Open(sql, QString(), params))
        return false;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const int m = TextToInt(rs.GetString(0));
        // A stored month outside 1 to 12 would index past the list.
        if (m < 1 || m > 12)
            continue;
        dates[m - 1] = rs.GetString(1);
        dates[m + 11] = rs.GetString(2);
    }
    return true;
}

// A list that is too short is refused before the old rows are deleted. The year's rows are then
// written afresh, so the list must hold the whole year and not just one month.
bool CAccountingPeriods::WriteYearDates(const QString& year, const QStringList& dates)
{
    CKxDatabase* db = GetDatabase();
    if (!db || dates.size() < kDateCount)
        return false;
    // Delete and insert together: a failure keeps the year's old rows.
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    if (!db->Execute(QStringLiteral("Delete From VRKMONTH Where nType=? And YY=?"), QString(), {m_nType, year}))
        return false;
    for (int i = 1; i <= 12; ++i) {
        const QString& first = dates[i - 1];
        const QString& last = dates[i + 11];
        // Both days must match for the row to be left out. February 2024 from 20240201 to 20240229
        // stores nothing; the same month starting on 20240126 gets a row.
        if (first == CalendarFirstDay(year, i) && last == CalendarLastDay(year, i))
            continue;
        if (!db->Execute(QStringLiteral("Insert Into VRKMONTH(nType,YY,MM,T0,T1) Values(?,?,?,?,?)"), QString(),
                         {m_nType, year, TwoDigits(i), first, last}))
            return false;
    }
    return tx.Commit();
}

// Only types with at least one row are carried forward; for a type without rows the next year is
// made of calendar months anyway.
bool CAccountingPeriods::AddNextYear()
{
    CKxDatabase* db = GetDatabase();
    if (!db)
        return false;
    QList<int> types;
    {
        CKxRecordset rs(1, 0, 0, db);
        if (!rs.Open(QStringLiteral("Select distinct nType From VRKMONTH")))
            return false;
        for (; !rs.IsEOF(); rs.MoveNext())
            types.append(rs.GetInt(0));
    }
    bool read = false;
    const int year = db->QueryIntAndCount(QStringLiteral("Max(PY) From SysTab"), QString(), QVariantList(), nullptr, &read);
    if (!read)
        return false;
    // A file without a book year has no year to follow.
    if (year <= 0)
        return true;
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    for (int type : types) {
        CAccountingPeriods periods(db, type);
        QStringList dates;
        if (!periods.GetYearDates(YearText(year), dates))
            return false;
        QStringList next(dates);
        // The new year starts on the day after the old one ends. Below, only the last days are
        // moved by a year, and each first day follows from the last day before it, so no gap or
        // overlap can arise.
        QString first = GetNextDateCode(dates[23]);
        for (int i = 0; i < 12; ++i) {
            int y = 0;
            int m = 0;
            int d = 0;
            ParseDateCode(dates[12 + i], y, m, d);
            ++y;
            // A leap day has no match in the next year: 20240229 becomes 20250228, and month 3
            // then begins on 20250301.
            d = std::min(d, GetDaysInMonth(y, m));
            next[i] = first;
            next[12 + i] = MakeYmdText(y, m, d);
            first = GetNextDateCode(next[12 + i]);
        }
        if (!periods.WriteYearDates(YearText(year + 1), next))
            return false;
    }
    return tx.Commit();
}

// The old rows are read before their group is deleted, and both steps share one transaction with
// the new rows, so a failure further down does not lose the boundaries.
bool CAccountingPeriods::ConvertOldPeriods()
{
    CKxDatabase* db = GetDatabase();
    if (!db)
        return false;
    CKxTransaction tx(db);
    if (!tx.IsActive() || !CreateTable())
        return false;
    QStringList boundaries[1];
    bool read = false;
    db->QueryStringColumns(QStringLiteral("Select CsVal From SysCsTab Where Cs=? Order By CsN,CsNa,CsVal"), QString(),
                           {kOldPeriodGroup}, boundaries, 1, &read);
    CSysCsParam p(db);
    if (!read || !p.DeleteGroup(kOldPeriodGroup))
        return false;
    const QStringList& rows = boundaries[0];
    // Only exactly thirteen rows are converted. With another count the group is still emptied and
    // no period rows are written.
    if (rows.size() == 13) {
        QStringList dates;
        EnsureDateCount(dates);
        for (int i = 0; i < 12; ++i) {
            dates[i] = TrimChars(rows[i]);
            const QString end = TrimChars(rows[i + 1]);
            // A boundary is the first day of the following month, so the month ends one day
            // earlier: 20240101 and 20240201 give 20240101 to 20240131. The thirteenth boundary is
            // already the year's last day and is taken as it stands.
            dates[i + 12] = i < 11 ? GetPrevDateCode(end) : end;
        }
        const int year = db->QueryIntAndCount(QStringLiteral("Max(PY) From SysTab"), QString(), QVariantList(), nullptr,
                                              &read);
        if (!read)
            return false;
        const QString start = GetNextDateCode(dates[23]);
        for (int type : {1, 2}) {
            CAccountingPeriods periods(db, type);
            if (!periods.WriteYearDates(YearText(year), dates))
                return false;
            QStringList next;
            if (!periods.GetYearDates(YearText(year + 1), next))
                return false;
            // The next year keeps its other dates, but its first month must join the converted
            // year: an end on 20241225 makes it begin on 20241226.
            next[0] = start;
            if (!periods.WriteYearDates(YearText(year + 1), next))
                return false;
        }
    }
    return tx.Commit();
}

// Gives an empty text for a month outside 1 to 12. The result of GetYearDates is not checked, so
// after a failed read the answer is the calendar day.
QString CAccountingPeriods::GetMonthDateByCode(const QString& monthCode, int which)
{
    QStringList dates;
    GetYearDates(monthCode.left(6), dates);
    const int m = TextToInt(monthCode.mid(4, 2));
    if (m < 1 || m > 12)
        return QString();
    return dates[(which ? 12 : 0) + m - 1];
}

QString CAccountingPeriods::GetMonthDate(int year, int month, int which)
{
    if (year < 0)
        year = GetCurrentAccountingYear();
    return GetMonthDateByCode(MakeYmdText(year, month, -1), which);
}

// For a month outside 1 to 12 the two texts of `range` stay as the caller passed them.
void CAccountingPeriods::GetMonthRange(int year, int month, QString range[2])
{
    if (year < 0)
        year = GetCurrentAccountingYear();
    QStringList dates;
    GetYearDates(MakeYmdText(year, month, -1), dates);
    if (month < 1 || month > 12)
        return;
    range[0] = dates[month - 1];
    range[1] = dates[month + 11];
}

// Walks the months in order and stops at the first that ends on or after the date and has begun by
// then. With 2024 as the current year, 20240310 passes months 1 and 2 and gives "202403". Both
// arguments may be changed.
int CAccountingPeriods::GetMonthOfDate(QString& date, QString& monthCode)
{
    monthCode.clear();
    const int year = GetCurrentAccountingYear();
    QStringList blocks[2];
    for (int k = 0; k < 2; ++k) {
        for (int j = 1; j <= 12; ++j) {
            QStringList& dates = blocks[k];
            // The next year is read only when the current one gave no answer.
            if (dates.isEmpty())
                GetYearDates(QString::number(year + k), dates);
            const QString& first = dates[j - 1];
            const QString& last = dates[j + 11];
            if (date > last) {
                if (k == 1 && j == 12) {
                    date = last;
                    monthCode = QString::number(year + 1) + QStringLiteral("12");
                    return 1;
                }
                continue;
            }
            if (date >= first) {
                monthCode = QString::number(year + k) + TwoDigits(j);
                return 0;
            }
            // Only a date before the very first month is moved forward. Before a later month it
            // lies in a gap: the loop runs on and the code stays empty.
            if (k == 0 && j == 1) {
                date = first;
                monthCode = QString::number(year) + QStringLiteral("01");
                return -1;
            }
        }
    }
    return 0;
}

// Needs no database. If month 1 runs from 20231226 and month 6 ends on 20240625, the date 20231230
// gives "202401". With a short list, or a date in a gap, `monthCode` keeps the caller's value.
void CAccountingPeriods::FindMonthOfDate(QString& date, QString& monthCode, const QStringList& dates)
{
    if (dates.size() < kDateCount)
        return;
    // The accounting year is the one the middle of the year lies in: month 1 may begin in
    // the December before, and month 12 may end in the January after.
    const QString year = dates[17].left(4);
    if (date < dates[0]) {
        date = dates[0];
        monthCode = year + QStringLiteral("01");
        return;
    }
    if (date > dates[23]) {
        date = dates[23];
        monthCode = year + QStringLiteral("12");
        return;
    }
    for (int i = 1; i <= 12; ++i) {
        if (dates[i - 1] <= date && date <= dates[i + 11]) {
            monthCode = year + TwoDigits(i);
            return;
        }
    }
}

bool CAccountingPeriods::ModifyMonth(const QString& year, const QString& month, const QString newDates[2])
{
    CKxDatabase* db = GetDatabase();
    if (!db)
        return false;
    QStringList dates;
    if (!GetYearDates(year, dates))
        return false;
    const int d = TextToInt(month);
    const int y = TextToInt(year);
    if (d < 1 || d > 12)
        return false;
    const QString oldFirst = dates[d - 1];
    const QString oldLast = dates[d + 11];
    // An unchanged month succeeds without asking the module, writing or logging.
    if (newDates[0] == oldFirst && newDates[1] == oldLast)
        return true;

    CKxDataType* module = FindModuleDataType(m_nType, false);
    // Moving the end of a month also moves the start of the next, so both are asked about. If
    // month 3 ends on 20240325 instead of 20240331, month 4 is checked with 20240326 against
    // 20240401. For month 12 the second question carries month 13.
    if (module
        && (!module->CanChangePeriod(d, newDates[0], oldFirst)
            || !module->CanChangePeriod(d + 1, GetNextDateCode(newDates[1]), GetNextDateCode(oldLast))))
        return false;
    const int current = GetCurrentAccountingYear();

    dates[d - 1] = newDates[0];
    dates[d + 11] = newDates[1];
    // Index d + 10 is the last day of month d - 1, and index d the first day of month d + 1.
    if (d > 1)
        dates[d + 10] = GetPrevDateCode(newDates[0]);
    if (d < 12)
        dates[d] = GetNextDateCode(newDates[1]);

    // The year and its neighbour change together or not at all.
    CKxTransaction tx(db);
    if (!tx.IsActive() || !WriteYearDates(year, dates))
        return false;
    // Month 1 reaches back into the year before for any year, but month 12 reaches forward only
    // from the current accounting year.
    if (y == current && d == 12) {
        QStringList next;
        if (!GetYearDates(YearText(y + 1), next))
            return false;
        next[0] = GetNextDateCode(newDates[1]);
        if (!WriteYearDates(YearText(y + 1), next))
            return false;
    } else if (d == 1) {
        QStringList previous;
        if (!GetYearDates(YearText(y - 1), previous))
            return false;
        previous[23] = GetPrevDateCode(newDates[0]);
        if (!WriteYearDates(YearText(y - 1), previous))
            return false;
    }
    // The module adjusts its dated data to the stored dates, within the same change.
    if (module && y == current && d == 1 && !module->OnPeriodChanged(d, newDates[0], oldFirst))
        return false;
    // The log entry is made after the commit, so a change that failed is never logged.
    if (!tx.Commit())
        return false;

    QString name;
    // Without a module the -1 divides to 0, and the name in the log text stays empty.
    const int operation = module ? module->GetMonthSetting(&name) : -1;
    CKxLogTask(m_nType, operation / 100,
               FormatString("修改%s：%s～%s --> %s～%s", name, oldFirst, oldLast, newDates[0], newDates[1]));
    return true;
}

// A part is taken from the text only when the text is long enough to hold it. With 2024 as the
// current year, "20230231" becomes 20240229.
QString CAccountingPeriods::NormalizeDateCode(const QString& text)
{
    const QDate today = KxClock::Today();
    int year = today.year() % 100;
    int month = today.month();
    int day = today.day();
    if (text.size() >= 4)
        year = TextToInt(text.left(4));
    if (text.size() >= 6)
        month = TextToInt(text.mid(4, 2));
    if (text.size() >= 8)
        day = TextToInt(text.mid(6, 2));
    const int current = GetCurrentAccountingYear();
    year = std::clamp(year, current, current + 1);
    month = std::clamp(month, 1, 12);
    // Must come after the year and month are bounded, because the length of the month depends on
    // both.
    day = std::clamp(day, 1, GetDaysInMonth(year, month));
    return MakeYmdText(year, month, day);
}
