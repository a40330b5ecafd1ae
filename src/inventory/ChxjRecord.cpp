/*
 * Keeps two kinds of dated tables, selling prices (kind 0) and planned stock (kind 1); the rows
 * that share one T form a table in force from that day until a later row replaces them. Reading
 * picks the newest row per item and key up to a date. OPR0 is the table's maker and OPR1 its
 * reviewer, and a filled OPR1 closes the table to editing. Deleting, redating and reviewing whole
 * tables go through WriteLogged, which repeats their checks under the lock, while SaveTable runs
 * its own transaction. CarryForward condenses the old year into an opening table for the new one.
 */
#include "ChxjRecord.h"

#include "AccountingPeriods.h"
#include "CopyDatabaseTable.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxGbk.h"
#include "KxInsertRows.h"
#include "KxLogTask.h"
#include "KxNumber.h"
#include "KxRecordset.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "OperatingEnvironment.h"
#include "StockDocEngine.h"
#include "VoucherBook.h"

#include <QRegularExpression>
#include <QSet>

#include <functional>

namespace {

// Any number above 0 means planned stock and the rest means prices, so the names, rights and log
// numbers built on this cannot disagree about a kind.
int KindOf(int kind) { return kind > 0 ? 1 : 0; }

// Returns false in every case, so a refusal is a single return statement. A null `message` simply
// drops the text.
bool RefuseWith(QString* message, const QString& text)
{
    if (message)
        *message = text;
    return false;
}

// ReadRow reads by position, so the two must change together. The texts are trimmed because CHAR
// columns come back filled up with blanks, which would spoil the comparisons of codes and dates.
QString SelectColumns()
{
    return QStringLiteral("Select PR,rtrim(KNO),rtrim(CHZ),rtrim(CHD),rtrim(DW),rtrim(T),rtrim(CHX),rtrim(OPR0),rtrim(OPR1) From ");
}

// The positions count numbers and texts apart: PR is number 0 and KNO is text 0, although KNO is
// the second column. The recordsets are opened to match, with one number and eight texts.
void ReadRow(const CKxRecordset& rs, CChxjRecord& r)
{
    r.PR = rs.GetDouble(0);
    r.KNO = rs.GetString(0);
    r.CHZ = rs.GetString(1);
    r.CHD = rs.GetString(2);
    r.DW = TextToInt(rs.GetString(3));
    r.T = rs.GetString(4);
    r.CHX = rs.GetString(5);
    r.OPR[0] = rs.GetString(6);
    r.OPR[1] = rs.GetString(7);
}

} // namespace

// ListDates depends on this: it fills only T and the two OPR fields, and the rest must not keep
// values of an earlier row.
void CChxjRecord::Clear()
{
    KNO.clear();
    CHZ.clear();
    CHD.clear();
    DW = 0;
    T.clear();
    CHX.clear();
    PR = 0;
    OPR[0].clear();
    OPR[1].clear();
}

QString CChxjRecord::GetTableName(int kind) { return KindOf(kind) ? QStringLiteral("Chnum") : QStringLiteral("Chxj"); }

QString CChxjRecord::GetCaption(int kind, bool withTable)
{
    return (KindOf(kind) ? QStringLiteral("计划储量") : QStringLiteral("销售价格")) + (withTable ? QStringLiteral("表") : QString());
}

// Prices give 80, or 81 to operate; planned stock gives 82, or 83 to operate. GetLogOperation uses
// the same 81 and 83.
QString CChxjRecord::GetRightCode(int kind, bool operate)
{
    return QString::number(80 + 2 * KindOf(kind) + (operate ? 1 : 0));
}

int CChxjRecord::GetLogOperation(int kind) { return KindOf(kind) ? 83 : 81; }

int CChxjRecord::GetIconId(int kind) { return KindOf(kind) ? 561 : 532; }

// The text begins with " And", so it must follow an existing Where condition. The class must match
// exactly, while the category also takes in every category that begins with it. When both are
// empty nothing is added, and a delete or update that uses it covers the whole date.
QString CChxjRecord::BuildClassCondition(const QString& itemClass, const QString& category, CKxDatabase* db)
{
    QString text;
    if (!itemClass.isEmpty())
        text += QStringLiteral(" And CHZ=") + KxSqlLiteral(itemClass, db);
    if (!category.isEmpty())
        text += QStringLiteral(" And CHD Like ") + KxLikePrefix(category, db);
    return text;
}

// An existing table is left as it is and counts as success; `ok` keeps a failed lookup from being
// taken for a missing table. An empty `table` means the kind's own name.
bool CChxjRecord::CreateTable(CKxDatabase* db, int kind, const QString& table)
{
    const QString name = table.isEmpty() ? GetTableName(kind) : table;
    bool ok = true;
    if (db->TableExists(name, &ok))
        return true;
    if (!ok)
        return false;
    const QString sql = QStringLiteral("CREATE TABLE ") + name
                        + QStringLiteral("(KNO CHAR(30),CHZ CHAR(30),CHD CHAR(30),DW CHAR(1),T CHAR(8),Chx CHAR(2),"
                                         "PR Double,OPR0 CHAR(3),OPR1 CHAR(3))");
    // The second form of the statement stores PR with six decimals, the same precision to which
    // AppendInsertValues rounds.
    QString server = sql;
    server.replace(QStringLiteral("PR Double"), QStringLiteral("PR Numeric(16,6)"));
    // Table and index are made in one transaction. Otherwise a failed index would leave a table
    // that the next call accepts as complete.
    CKxTransaction tx(db);
    return tx.IsActive() && db->Execute(sql, server)
           && db->Execute(QStringLiteral("Create Index ") + name + QStringLiteral(" On ") + name + QStringLiteral("(KNO)"))
           && tx.Commit();
}

namespace {

// This order is shared with AppendInsertValues and with the nine question marks in Insert; a
// column added in one place must be added in all, or values land in the wrong column.
const QStringList& ChxjInsertColumns()
{
    static const QStringList columns{QStringLiteral("KNO"), QStringLiteral("CHZ"),  QStringLiteral("CHD"),
                                     QStringLiteral("DW"),  QStringLiteral("T"),    QStringLiteral("CHX"),
                                     QStringLiteral("PR"),  QStringLiteral("OPR0"), QStringLiteral("OPR1")};
    return columns;
}

// Refused rather than cut: a cut code would name another item.
bool FitsItsColumns(const CChxjRecord& r)
{
    // The widths repeat those of CREATE TABLE. The entries only refer to the record's texts, so
    // the list must not outlive `r`.
    const struct
    {
        const QString& text;
        int width;
    } texts[] = {{r.KNO, 30}, {r.CHZ, 30}, {r.CHD, 30}, {r.T, 8}, {r.CHX, 2}, {r.OPR[0], 3}, {r.OPR[1], 3}};
    for (const auto& t : texts) {
        // Lengths are counted in GBK, where a Chinese character takes two bytes: a column of 30
        // holds fifteen of them.
        if (GbkLength(t.text) > t.width || !KxIsKeepableText(t.text))
            return false;
    }
    return true;
}

// The values of a row in the order of ChxjInsertColumns.
void AppendInsertValues(const CChxjRecord& r, QVariantList& values)
{
    // Any DW other than 0 is stored as 1, so the searches by DW need to look for only two values.
    // PR is rounded to six decimals: 1.23456789 becomes 1.234568.
    values << r.KNO << r.CHZ << r.CHD << QString::number(r.DW ? 1 : 0) << r.T << r.CHX << RoundDouble(r.PR, 6)
           << r.OPR[0] << r.OPR[1];
}

} // namespace

// A record that does not fit is refused before the database is touched, so in that case the
// database holds no error text for it.
bool CChxjRecord::Insert(CKxDatabase* db, int kind, int options) const
{
    if (!FitsItsColumns(*this))
        return false;
    QVariantList values;
    AppendInsertValues(*this, values);
    return db->Execute(QStringLiteral("Insert Into ") + GetTableName(kind) + u'(' + ChxjInsertColumns().join(u',')
                           + QStringLiteral(") Values(?,?,?,?,?,?,?,?,?)"),
                       QString(), values, options, true);
}

// With `records` all rows are returned and this object takes the first. Without it the object
// takes the only row and the result is 0, 1 or 2, where 2 means more than one. `ok` turns true
// only once the query has opened, which tells no rows from a failed read.
int CChxjRecord::Select(CKxDatabase* db, int kind, const QString& where, const QString& order, CChxjRecordArray* records,
                        bool* ok)
{
    if (records)
        records->clear();
    if (ok)
        *ok = false;
    CKxRecordset rs(0, 1, 8, db);
    if (!rs.Open(SelectColumns() + GetTableName(kind) + u' ' + where + u' ' + order))
        return 0;
    if (ok)
        *ok = true;
    int count = 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        // A second row is enough to know that the match is not unique; the object keeps the first
        // row and the rest is not read.
        if (!records && count == 1)
            return 2;
        CChxjRecord r;
        ReadRow(rs, r);
        if (records)
            records->append(r);
        else
            *this = r;
        ++count;
    }
    // With no rows found, this object keeps its former values.
    if (records && !records->isEmpty())
        *this = records->first();
    return count;
}

// Splits the rows in force at `date`: records[0] takes those dated on that very day, records[1]
// the newest earlier row of each key. With rows of 20240101, 20240201 and 20240301 for one key and
// the date 20240301, the last goes to records[0], 20240201 to records[1], and 20240101 is skipped.
// A key can therefore stand in both lists, which CarryForward has to sort out.
bool CChxjRecord::ReadAtDate(CKxDatabase* db, int kind, const QString& itemClass, const QString& category,
                             const QString& date, CChxjRecordArray records[2])
{
    records[0].clear();
    records[1].clear();
    const bool prices = KindOf(kind) == 0;
    CKxRecordset rs(0, 1, 8, db);
    // The sort must group by the same key that the loop compares, with the newest date first;
    // otherwise the first row met for a key would not be the one in force.
    const QString sql = SelectColumns() + GetTableName(kind) + QStringLiteral(" Where T<=")
                        + KxSqlLiteral(date, db) + BuildClassCondition(itemClass, category, db)
                        + (prices ? QStringLiteral(" Order By KNO,DW,CHX,T DESC") : QStringLiteral(" Order By KNO,CHX,T DESC"));
    if (!rs.Open(sql))
        return false;
    CChxjRecord r;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        ReadRow(rs, r);
        // Brought to 0 or 1 before the comparison, so the key and the callers see only these two
        // values.
        r.DW = r.DW != 0 ? 1 : 0;
        // Each list is compared with its own last row, so a row of the day itself does not hide
        // the earlier one.
        CChxjRecordArray& target = records[r.T == date ? 0 : 1];
        if (!target.isEmpty()) {
            const CChxjRecord& last = target.last();
            // DW belongs to the key for prices only; for planned stock, rows that differ in DW
            // alone count as the same key.
            if (last.KNO == r.KNO && (!prices || last.DW == r.DW) && last.CHX == r.CHX)
                continue;
        }
        target.append(r);
    }
    return true;
}

// Returns one row for each CHX of the item, the newest up to `date`, or the newest of all when
// `date` is empty. For prices `unit` must be 0 or 1, because it is compared with DW as stored.
// After a failed read the result is 0 with `ok` false. The inner Select also loads the first row
// into this object.
int CChxjRecord::LookupItem(CKxDatabase* db, int kind, const QString& item, int unit, const QString& date,
                            CChxjRecordArray* records, bool* ok)
{
    QString where = QStringLiteral("Where KNO=") + KxSqlLiteral(item, db);
    if (KindOf(kind) == 0)
        where += QStringLiteral(" And DW=") + KxSqlLiteral(QString::number(unit), db);
    if (!date.isEmpty())
        where += QStringLiteral(" And T<=") + KxSqlLiteral(date, db);
    CChxjRecordArray rows;
    Select(db, kind, where, QStringLiteral("Order By CHX,T DESC"), &rows, ok);
    CChxjRecordArray found;
    // Within one CHX the newest date comes first, so the first row is taken and the older ones are
    // passed over.
    for (const CChxjRecord& r : std::as_const(rows))
        if (found.isEmpty() || found.last().CHX != r.CHX)
            found.append(r);
    if (records)
        *records = found;
    return found.size();
}

// Answers whether the kind has a table for `date` and, if so, loads its date, maker and reviewer.
// `ok` must be looked at to tell a missing table from a failed read; in both cases the object
// stays unchanged. Because of max, a single row with a reviewer makes the whole table count as
// reviewed.
bool CChxjRecord::ReadMakers(CKxDatabase* db, int kind, const QString& date, bool* ok)
{
    QStringList columns[3];
    bool read = true;
    db->QueryStringColumns(QStringLiteral("Select Count(*),rtrim(max(OPR0)),rtrim(max(OPR1)) From ") + GetTableName(kind)
                               + QStringLiteral(" Where T=?"),
                           QString(), {date}, columns, 3, &read);
    if (ok)
        *ok = read;
    // Count(*) gives one row even when nothing matches, so the number itself has to be tested and
    // not just the presence of a row.
    if (!read || columns[0].isEmpty() || TextToInt(columns[0].first()) == 0)
        return false;
    T = date;
    OPR[0] = columns[1].value(0).trimmed();
    OPR[1] = columns[2].value(0).trimmed();
    return true;
}

// Gives one record per date, with only T and the two OPR fields filled. `condition` must bring its
// own Where and a given `order` its own Order By. Afterwards this object holds the last date
// listed, or is empty when there is none.
int CChxjRecord::ListDates(CKxDatabase* db, int kind, const QString& condition, const QString& order,
                           CChxjRecordArray* records)
{
    QStringList columns[3];
    db->QueryStringColumns(QStringLiteral("Select rtrim(T),rtrim(max(OPR0)),rtrim(max(OPR1)) From ") + GetTableName(kind) + u' '
                               + condition + QStringLiteral(" Group By T ")
                               + (order.isEmpty() ? QStringLiteral("Order By T") : order),
                           QString(), QVariantList(), columns, 3);
    Clear();
    if (records)
        records->clear();
    for (int i = 0; i < columns[0].size(); ++i) {
        T = columns[0][i];
        OPR[0] = columns[1].value(i);
        OPR[1] = columns[2].value(i);
        if (records)
            records->append(*this);
    }
    return int(columns[0].size());
}

// With `includeAll` false the table of `date` is left out, which answers what the newest other
// table is. An empty result means there is none, provided `ok` is true.
QString CChxjRecord::GetLatestDate(CKxDatabase* db, int kind, bool includeAll, const QString& date, bool* ok)
{
    QString sql = QStringLiteral("rtrim(max(T)) From ") + GetTableName(kind);
    QVariantList params;
    if (!includeAll) {
        sql += QStringLiteral(" Where T<>?");
        params.append(date);
    }
    return db->QueryStringAndCount(sql, QString(), params, nullptr, 255, ok).trimmed();
}

namespace {

// The operate right of the kind, checked where the change runs.
bool MayOperate(int kind, QString* message)
{
    return RequireRight(7, CChxjRecord::GetRightCode(kind, true), message);
}

// A reviewed table is frozen.
bool RefuseReviewed(CKxDatabase* db, int kind, const QString& date, QString* message)
{
    // Here true means refused, the opposite of the other helpers; hence the negation of
    // RefuseWith, which returns false.
    CChxjRecord makers;
    bool read = false;
    const bool found = makers.ReadMakers(db, kind, date, &read);
    // A table that could not be read is not taken for one nobody reviewed.
    if (!read)
        return !RefuseWith(message, db->LastError());
    if (found && !makers.OPR[1].isEmpty())
        return !RefuseWith(message, FormatString("此日%s已经复核！", CChxjRecord::GetCaption(kind, true)));
    return false;
}

} // namespace

// Removes only the rows that fit the class and category, but the review is tested for the date as
// a whole. The rules on the newest table, its maker and closed months are kept by
// DeleteNewestTable.
bool CChxjRecord::DeleteDate(CKxDatabase* db, int kind, const QString& itemClass, const QString& category,
                             const QString& date, QString* message)
{
    if (!MayOperate(kind, message) || RefuseReviewed(db, kind, date, message))
        return false;
    return db->Execute(QStringLiteral("Delete From ") + GetTableName(kind) + QStringLiteral(" Where T=")
                           + KxSqlLiteral(date, db) + BuildClassCondition(itemClass, category, db),
                       QString(), QVariantList(), 128, true);
}

// Moves only the rows that fit the class and category to the new date; the others stay at
// `oldDate`. The review is tested on the table they leave.
bool CChxjRecord::ChangeDate(CKxDatabase* db, int kind, const QString& itemClass, const QString& category,
                             const QString& oldDate, const QString& newDate, QString* message)
{
    if (!MayOperate(kind, message) || RefuseReviewed(db, kind, oldDate, message))
        return false;
    return db->Execute(QStringLiteral("Update ") + GetTableName(kind) + QStringLiteral(" Set T=")
                           + KxSqlLiteral(newDate, db) + QStringLiteral(" Where T=") + KxSqlLiteral(oldDate, db)
                           + BuildClassCondition(itemClass, category, db),
                       QString(), QVariantList(), 128, true);
}

// Cancelling writes an empty reviewer, which is what the other methods read as not reviewed. The
// rules on who may cancel are in ReviewTable.
bool CChxjRecord::SetReviewer(CKxDatabase* db, int kind, const QString& date, bool review, QString* message)
{
    if (!MayOperate(kind, message))
        return false;
    return db->Execute(QStringLiteral("Update ") + GetTableName(kind) + QStringLiteral(" Set OPR1=? Where T=?"), QString(),
                       {review ? KxContext().GetOperatorCode() : QString(), date}, 128, true);
}

// Tests in turn that the date is well formed, lies in the accounting year, is not in a closed
// month and belongs to a year that may be edited. The later tests need the accounting month that
// the second one finds.
bool CChxjRecord::CheckDate(CKxDatabase* db, const QString& date, QString* message)
{
    QString text = date;
    if (ValidateDateText(text) != 0)
        return RefuseWith(message, QStringLiteral("启用时间不正确！"));
    CAccountingPeriods periods(db, 7);
    QString day = date;
    QString month;
    // The month comes from the accounting periods and not from the first six digits of the date,
    // since a period need not begin on the first of the calendar month.
    if (periods.GetMonthOfDate(day, month) != 0 || month.size() != 6)
        return RefuseWith(message, QStringLiteral("启用时间不在账套年度内！"));
    const COperatingEnvironment& env = GetAppEnvironment();
    // With m_nPY 2024 and m_nMM 3, month 202403 is refused as closed and 202404 passes. A month of
    // another year is not caught here but goes on to CanEditYearData.
    if (TextToInt(month.left(4)) == env.m_nPY && TextToInt(month.mid(4)) <= env.m_nMM)
        return RefuseWith(message, FormatString("%s已作月结！", FormatDateText(month)));
    QString reason;
    if (!CanEditYearData(month.left(4), &reason))
        return RefuseWith(message, reason);
    return true;
}

namespace {

// Runs `write` and the log row in one transaction under the table's write lock; the lock is
// taken (and given back) here only when the caller does not hold it.
bool WriteLogged(CKxDatabase* db, int kind, const QString& operation, const QString& note,
                 const std::function<bool()>& checks, const std::function<bool()>& write, QString* message)
{
    // Remembers whether the caller already held the lock, so that a lock taken further out is not
    // given back here.
    const bool locked = db->HoldsWriteLock();
    if (!locked && !db->LockExclusiveWrite(CChxjRecord::GetTableName(kind), operation))
        return RefuseWith(message, operation + QStringLiteral("：数据文件未能锁定！"));
    bool done = false;
    {
        // The block ends the transaction before the lock is released, so no other holder of the
        // lock meets a half-finished change.
        CKxTransaction tx(db);
        // The checks run only now, under the lock and inside the transaction, so the maker,
        // reviewer and newest date they read still hold when the write follows.
        if (!tx.IsActive()) {
            RefuseWith(message, db->LastError());
        } else if (checks()) {
            // A write that fails keeps its own message, or the database's.
            const QString before = message ? *message : QString();
            // An unchanged `message` shows that the write gave no reason of its own, and only then
            // is the database's error used.
            if (!write()) {
                if (message && *message == before)
                    *message = db->LastError();
            } else {
                // Logged before the commit, so that the entry and the change stand or fall
                // together.
                CKxLogTask(7, CChxjRecord::GetLogOperation(kind), note);
                done = tx.Commit();
                if (!done)
                    RefuseWith(message, db->LastError());
            }
        }
    }
    if (!locked)
        db->UnlockExclusiveWrite();
    // On success the caller gets the log note as its message.
    if (done && message)
        *message = note;
    return done;
}

// The table of `date` must have rows, read without doubt: FALSE with the reason otherwise.
bool ReadExistingTable(CKxDatabase* db, int kind, const QString& date, CChxjRecord* makers, QString* message)
{
    // The rows are counted first so that a failed read and a table that has gone get different
    // messages.
    bool ok = true;
    const int rows = db->QueryInt(QStringLiteral("Select Count(*) From ") + CChxjRecord::GetTableName(kind)
                                      + QStringLiteral(" Where T=?"),
                                  QString(), {date}, &ok);
    if (!ok)
        return RefuseWith(message, db->LastError());
    if (rows < 1 || !makers->ReadMakers(db, kind, date))
        return RefuseWith(message, FormatString("启用时间为%s的%s已经不存在！", FormatDateText(date),
                                                CChxjRecord::GetCaption(kind, true)));
    return true;
}

} // namespace

// Deletes all rows of a date, whatever their class. The table must be the newest of its kind, made
// by the current operator, not reviewed and in an open month. The right is tested before the lock
// is taken, the rest under it.
bool CChxjRecord::DeleteNewestTable(CKxDatabase* db, int kind, const QString& date, QString* message)
{
    if (!MayOperate(kind, message))
        return false;
    const QString caption = GetCaption(kind, true);
    const auto checks = [&] {
        if (!CheckDate(db, date, message))
            return false;
        bool latestRead = false;
        // Asks for the newest table other than this one. With tables of 20240101 and 20240301,
        // deleting the first finds 20240301 and is refused, while deleting the second finds
        // 20240101 and goes on. Dates of eight digits sort as text just as they do in time.
        const QString latest = GetLatestDate(db, kind, false, date, &latestRead);
        if (!latestRead)
            return RefuseWith(message, db->LastError());
        if (!latest.isEmpty() && latest >= date)
            return RefuseWith(message, FormatString("不是末张%s！", caption));
        CChxjRecord makers;
        if (!ReadExistingTable(db, kind, date, &makers, message))
            return false;
        if (makers.OPR[0] != KxContext().GetOperatorCode())
            return RefuseWith(message, FormatString("此%s不是你制作的！", caption));
        if (!makers.OPR[1].isEmpty())
            return RefuseWith(message, FormatString("此%s已经被复核！", caption));
        return true;
    };
    return WriteLogged(
        db, kind, FormatString("删除%s", caption), FormatString("删除启用时间为%s的%s", date, caption), checks,
        [&] {
            return db->Execute(QStringLiteral("Delete From ") + GetTableName(kind) + QStringLiteral(" Where T=?"),
                               QString(), {date}, 128, true);
        },
        message);
}

// The table of `date` itself is included in the search, so a date that already has one is refused
// as well. When the kind has no table yet, any date that passes CheckDate will do.
bool CChxjRecord::CheckNewTableDate(CKxDatabase* db, int kind, const QString& date, QString* message)
{
    if (!CheckDate(db, date, message))
        return false;
    bool latestRead = false;
    const QString latest = GetLatestDate(db, kind, true, date, &latestRead);
    if (!latestRead)
        return RefuseWith(message, db->LastError());
    if (!latest.isEmpty() && latest >= date)
        return RefuseWith(message, FormatString("启用时间应在末张%s的启用时间%s之后！", GetCaption(kind, true),
                                                FormatDateText(latest)));
    return true;
}

// The table's own date is left out of the comparison, and the new date must lie after every other
// table. With tables of 20240101 and 20240301, the second may move to 20240201 but not to
// 20240101.
bool CChxjRecord::RedateNewestTable(CKxDatabase* db, int kind, const QString& oldDate, const QString& newDate,
                                    QString* message)
{
    if (!MayOperate(kind, message))
        return false;
    const QString caption = GetCaption(kind, true);
    const auto checks = [&] {
        if (!CheckDate(db, newDate, message))
            return false;
        bool latestRead = false;
        const QString latest = GetLatestDate(db, kind, false, oldDate, &latestRead);
        if (!latestRead)
            return RefuseWith(message, db->LastError());
        if (!latest.isEmpty() && latest >= newDate)
            return RefuseWith(message, FormatString("启用时间应在末张%s的启用时间%s之后！", caption,
                                                    FormatDateText(latest)));
        CChxjRecord makers;
        if (!ReadExistingTable(db, kind, oldDate, &makers, message))
            return false;
        if (makers.OPR[0] != KxContext().GetOperatorCode())
            return RefuseWith(message, FormatString("此%s不是你制作的，不能修改它的启用时间！", caption));
        if (!makers.OPR[1].isEmpty())
            return RefuseWith(message, FormatString("此%s已经被复核！", caption));
        return true;
    };
    // An unchanged date still runs all the checks, so the caller learns whether the table may be
    // edited, but nothing is locked, written or logged and `message` comes back empty.
    if (newDate == oldDate) {
        if (!checks())
            return false;
        if (message)
            message->clear();
        return true;
    }
    return WriteLogged(
        db, kind, FormatString("操作%s", caption), FormatString("修改%s的启用时间%s～%s", caption, oldDate, newDate),
        checks,
        [&] {
            return db->Execute(QStringLiteral("Update ") + GetTableName(kind) + QStringLiteral(" Set T=? Where T=?"),
                               QString(), {newDate, oldDate}, 128, true);
        },
        message);
}

// Sets or cancels the review of a whole table. Setting needs a table without a reviewer;
// cancelling needs one, and only that reviewer may do it.
bool CChxjRecord::ReviewTable(CKxDatabase* db, int kind, const QString& date, bool review, QString* message)
{
    if (!MayOperate(kind, message))
        return false;
    const QString caption = GetCaption(kind, true);
    // The same text names the operation for the lock and serves as the log note.
    const QString action = review ? QStringLiteral("复核") + FormatDateText(date) + caption
                                  : QStringLiteral("取消") + FormatDateText(date) + caption + QStringLiteral("的复核");
    const QString me = KxContext().GetOperatorCode();
    const auto checks = [&] {
        if (!CheckDate(db, date, message))
            return false;
        CChxjRecord makers;
        if (!ReadExistingTable(db, kind, date, &makers, message))
            return false;
        if (review && !makers.OPR[1].isEmpty())
            return RefuseWith(message, FormatString("此%s已经被复核！", caption));
        if (!review && makers.OPR[1].isEmpty())
            return RefuseWith(message, FormatString("此%s还没有复核！", caption));
        if (!review && makers.OPR[1] != me)
            return RefuseWith(message, FormatString("此%s不是你复核的！", caption));
        return true;
    };
    return WriteLogged(
        db, kind, action, action, checks,
        [&] {
            return db->Execute(QStringLiteral("Update ") + GetTableName(kind) + QStringLiteral(" Set OPR1=? Where T=?"),
                               QString(), {review ? me : QString(), date}, 128, true);
        },
        message);
}

// Replaces the rows of `date` that fit the class and category by `rows`. The new rows are stored
// with their own T, CHZ, CHD and OPR values, so the caller must fill these to agree with the
// arguments; rows outside them would not be found again by the next save.
bool CChxjRecord::SaveTable(CKxDatabase* db, int kind, const QString& itemClass, const QString& category,
                            const QString& date, const CChxjRecordArray& rows, QString* message)
{
    if (!MayOperate(kind, message) || !CheckDate(db, date, message))
        return false;
    const QString caption = GetCaption(kind, true);
    CChxjRecord makers;
    bool read = false;
    const bool found = makers.ReadMakers(db, kind, date, &read);
    if (!read)
        return RefuseWith(message, db->LastError());
    // A date without a table has no maker or reviewer to respect. An existing table with an empty
    // maker may be edited by any operator who holds the right.
    if (found) {
        if (!makers.OPR[1].isEmpty())
            return RefuseWith(message, FormatString("此日%s已经复核！", caption));
        // Only the maker edits a table.
        if (!makers.OPR[0].isEmpty() && makers.OPR[0] != KxContext().GetOperatorCode())
            return RefuseWith(message, FormatString("此%s不是你制作的！", caption));
    }
    bool latestRead = false;
    const QString latest = GetLatestDate(db, kind, true, date, &latestRead);
    if (!latestRead)
        return RefuseWith(message, db->LastError());
    // Only a later table blocks the save. The table of the date itself may be saved again, and an
    // empty `latest` sorts before every date, so the first table passes.
    if (latest > date)
        return RefuseWith(message, FormatString("此%s启用日之后的%s已经有价格表！", caption, FormatDateText(latest)));
    // Every row is checked before anything is deleted.
    QVariantList values;
    values.reserve(rows.size() * ChxjInsertColumns().size());
    for (const CChxjRecord& r : rows) {
        if (!FitsItsColumns(r))
            return RefuseWith(message, FormatString("“%s”的数据超长或无法保存！", r.KNO));
        AppendInsertValues(r, values);
    }
    const QString note = FormatString("保存%s的%s", FormatDateText(date), caption);
    // Deleting and inserting share one transaction, so a failed insert does not cost the rows that
    // were there before.
    CKxTransaction tx(db);
    if (!tx.IsActive()
        || !db->Execute(QStringLiteral("Delete From ") + GetTableName(kind) + QStringLiteral(" Where T=")
                            + KxSqlLiteral(date, db) + BuildClassCondition(itemClass, category, db),
                        QString(), QVariantList(), 128, true)
        || !KxInsertRows(db, GetTableName(kind), ChxjInsertColumns(), values))
        return RefuseWith(message, db->LastError());
    CKxLogTask(7, GetLogOperation(kind), note);
    if (!tx.Commit())
        return RefuseWith(message, db->LastError());
    if (message)
        *message = note;
    return true;
}

// Builds the new year's opening table from the values in force on its first day and copies the
// later rows as they are. With the start 20240101, an item priced on 20230301 and again on
// 20240101 keeps only the second price; one priced only on 20230601 is carried over and dated
// 20240101.
bool CChxjRecord::CarryForward(CKxDatabase* oldDb, CKxDatabase* newDb, int kind, QString* message)
{
    // The day comes from the new file, since the old one does not decide where the new year
    // begins.
    const QString start = ReadNewYearStartDate(newDb, nullptr);
    if (start.isEmpty())
        return RefuseWith(message, QStringLiteral("从新年度账套中取得的年初日错误，不能结转账簿！"));
    const QString table = GetTableName(kind);
    CChxjRecordArray around[2];
    CChxjRecord reader;
    // Nothing read must not become an empty table in the new year.
    if (!reader.ReadAtDate(oldDb, kind, QString(), QString(), start, around))
        return RefuseWith(message, oldDb->LastError());
    const bool prices = KindOf(kind) == 0;
    // A value in force before the first day is kept unless the first day has its own.
    const auto key = [prices](const CChxjRecord& r) {
        // The key must hold the same parts as the grouping in ReadAtDate. The line breaks keep the
        // parts apart: without them item 11 with CHX 2 and item 1 with CHX 12 would look alike for
        // planned stock.
        return r.KNO + u'\n' + (prices ? QString::number(r.DW ? 1 : 0) : QString()) + u'\n' + r.CHX;
    };
    QSet<QString> onTheDay;
    for (const CChxjRecord& same : std::as_const(around[0]))
        onTheDay.insert(key(same));
    CChxjRecordArray rows;
    for (const CChxjRecord& earlier : std::as_const(around[1]))
        if (!onTheDay.contains(key(earlier)))
            rows.append(earlier);
    rows.append(around[0]);
    QVariantList values;
    values.reserve(rows.size() * ChxjInsertColumns().size());
    // Taken by value, because each copy is given a new date and new makers.
    for (CChxjRecord r : std::as_const(rows)) {
        r.T = start;
        // With OPR1 filled, the opening table counts as reviewed, so SaveTable and the other
        // editing methods refuse to change it until the review is cancelled.
        r.OPR[0] = r.OPR[1] = QStringLiteral("101");
        // All rows are tested before the transaction starts, so one that does not fit leaves the
        // new file untouched.
        if (!FitsItsColumns(r))
            return RefuseWith(message, FormatString("“%s”的数据超长或无法保存！", r.KNO));
        AppendInsertValues(r, values);
    }
    CKxTransaction tx(newDb);
    // The rows after the first day and the opening rows are written in one transaction, so the new
    // file does not end up with only one of the two. The literal is built for the old database
    // because the condition is applied to its table.
    if (!tx.IsActive()
        || !CopyDatabaseTable(oldDb, newDb, table, QStringLiteral("Where T>") + KxSqlLiteral(start, oldDb))
        || !KxInsertRows(newDb, table, ChxjInsertColumns(), values))
        return RefuseWith(message, newDb->LastError());
    return tx.Commit() || RefuseWith(message, newDb->LastError());
}
