/*
 * Reads, sums, inserts and copies payroll rows of the table GzBook, and builds the Where clauses
 * that select them. Conditions are collected as pieces starting with " And"; the first of these is
 * turned into the Where at the end. The period T starts with year and month and may carry further
 * characters, so ranges compare its leading part while sheet operations match it whole. Copying a
 * sheet or carrying it into a new year inserts the rows under the new period first and then prunes
 * those that do not belong there.
 */
#include "GzBook.h"

#include "CopyDatabaseTable.h"
#include "GzEmpl.h"
#include "ImageStore.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxInsertRows.h"
#include "KxNumber.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxTabArray.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// ReadRows fetches these by position, so a change of order here has to be made there too.
const QString kSelectColumns = QStringLiteral(
    "my,rtrim(T),rtrim(HDO),rtrim(KNO),rtrim(DW),rtrim(XM),rtrim(XMC),rtrim(BANK),rtrim(BNO),rtrim(SY)");

// " And col Like 'code*'" for a hierarchy, " And col='code'" for a flat list; nothing for an
// empty code.
QString CodeCondition(const QString& column, const QString& code, bool prefix, CKxDatabase* db)
{
    if (code.isEmpty())
        return QString();
    // The prefix form also takes the codes below the given one; the flat form takes that code
    // alone.
    return QStringLiteral(" And ") + column + (prefix ? QStringLiteral(" Like ") + KxLikePrefix(code, db)
                                                      : u'=' + KxSqlLiteral(code, db));
}

QString FilterConditions(const QString& unit, const QString& employee, const QString& departments,
                         const QString& item, const QString& style, const QString& agency, CKxDatabase* db)
{
    QString text;
    if (!unit.isEmpty())
        text += AppendUnitTreeCondition(2, &unit);
    text += CodeCondition(QStringLiteral("KNO"), employee, false, db);
    QStringList terms;
    // "01; 02" gives two DW terms joined by Or. The brackets added below are needed because And
    // binds tighter than Or: without them the second department would escape the other conditions.
    // A list of nothing but blanks and semicolons sets no restriction.
    for (const QString& d : departments.split(u';', Qt::SkipEmptyParts)) {
        if (!d.trimmed().isEmpty())
            terms.append(QStringLiteral("DW Like ") + KxLikePrefix(d.trimmed(), db));
    }
    if (!terms.isEmpty())
        text += QStringLiteral(" And (") + terms.join(QStringLiteral(" Or ")) + u')';
    text += CodeCondition(QStringLiteral("XM"), item, false, db);
    text += CodeCondition(QStringLiteral("XMC"), style, false, db);
    text += CodeCondition(QStringLiteral("BANK"), agency, true, db);
    return text;
}

// " Where" and the conditions without their first " And"; empty for none.
QString WhereOf(const QString& conditions)
{
    // Drops the four characters of " And": " And T='202401'" becomes " Where T='202401'". Whatever
    // condition comes first must therefore start with exactly that text.
    return conditions.isEmpty() ? QString() : QStringLiteral(" Where") + conditions.mid(4);
}

// Appends to `rows` without clearing it, and the result counts the rows already there. A query
// that fails to open returns 0, which looks like an empty result unless the caller passes `ok`.
int ReadRows(CKxDatabase* db, const QString& sql, QList<CGzBookRow>& rows, bool sums, bool byPeriod, bool* ok)
{
    QSqlQuery q;
    const bool opened = db->OpenQuery(q, db->TranslateSql(sql), QVariantList(), true);
    if (ok)
        *ok = opened;
    if (!opened)
        return 0;
    while (q.next()) {
        CGzBookRow r;
        r.My = q.value(0).toDouble();
        if (sums) {
            // The grouping column lands in KNO whatever it was: grouped by DW, KNO holds the
            // department code. The fields not read in this branch keep their defaults.
            r.KNO = q.value(1).toString().trimmed();
            (byPeriod ? r.T : r.XM) = q.value(2).toString().trimmed();
            r.BANK = q.value(3).toString().trimmed();
            r.BNO = q.value(4).toString().trimmed();
            r.SY = q.value(5).toString().trimmed();
        } else {
            r.T = q.value(1).toString().trimmed();
            r.HDO = q.value(2).toString().trimmed();
            r.KNO = q.value(3).toString().trimmed();
            r.DW = q.value(4).toString().trimmed();
            r.XM = q.value(5).toString().trimmed();
            r.XMC = q.value(6).toString().trimmed();
            r.BANK = q.value(7).toString().trimmed();
            r.BNO = q.value(8).toString().trimmed();
            r.SY = q.value(9).toString().trimmed();
        }
        rows.append(std::move(r));
    }
    return int(rows.size());
}

} // namespace

int CGzBookRow::SelectRows(CKxDatabase* db, const QString& where, const QString& order, QList<CGzBookRow>& rows,
                           bool* ok)
{
    return ReadRows(db, QStringLiteral("Select ") + kSelectColumns + QStringLiteral(" From GzBook ") + where + u' ' + order,
                    rows, false, false, ok);
}

// `groupColumn` goes into the SQL as it stands, so it must be a column name and not user text.
// BANK, BNO and SY are not grouped on; a group with several values shows the greatest of each.
int CGzBookRow::SumRows(CKxDatabase* db, const QString& groupColumn, bool byPeriod, bool agencyOnly,
                        const QString& where, QList<CGzBookRow>& rows, bool* ok)
{
    const QString second = byPeriod ? QStringLiteral("T") : QStringLiteral("XM");
    QString clause = where;
    // `where` is either blank or a complete clause with its own Where, which decides how the
    // agency test is joined on.
    if (agencyOnly)
        clause += (clause.trimmed().isEmpty() ? QStringLiteral(" Where ") : QStringLiteral(" And ")) + QStringLiteral("BANK<>''");
    // Sorting by agency and account number has to use the aggregates, since neither column is in
    // the Group By.
    const QString order = agencyOnly ? QStringLiteral("max(BANK),max(BNO),") + second : groupColumn + u',' + second;
    const QString sql = QStringLiteral("Select sum(my),rtrim(") + groupColumn + QStringLiteral("),rtrim(") + second
                        + QStringLiteral("),max(BANK),max(BNO),max(SY) From GzBook ") + clause
                        + QStringLiteral(" Group By ") + groupColumn + u',' + second + QStringLiteral(" Order By ") + order;
    return ReadRows(db, sql, rows, true, byPeriod, ok);
}

int CGzBookRow::SumByEmployeeAndItem(CKxDatabase* db, bool agencyOnly, const QString& from, const QString& to,
                                     const QString& unit, const QString& item, const QString& style,
                                     const QString& agency, const QString& departments, QList<CGzBookRow>& rows,
                                     bool* ok)
{
    // The employee argument is left empty because the grouping by KNO already separates the
    // employees.
    const QString where = BuildGzBookRangeWhere(false, from, to, unit, QString(), departments, item, style, agency, db);
    return SumRows(db, QStringLiteral("KNO"), false, agencyOnly, where, rows, ok);
}

bool CGzBookRow::Insert(CKxDatabase* db, int options)
{
    return db->Execute(QStringLiteral("Insert Into GzBook(T,HDO,KNO,DW,XM,XMC,BANK,BNO,SY,my) Values(?,?,?,?,?,?,?,?,?,?)"),
                       QString(), {T, HDO, KNO, DW, XM, XMC, BANK, BNO, SY, RoundDouble(My, 2)}, options);
}

bool CGzBookRow::InsertAll(CKxDatabase* db, const QList<CGzBookRow>& rows)
{
    // One flat list of ten values per row, in the order of the column names below. A column added
    // to one must be added to the other at the same place, and to the reserve factor.
    QVariantList values;
    values.reserve(rows.size() * 10);
    for (const CGzBookRow& r : rows)
        values << r.T << r.HDO << r.KNO << r.DW << r.XM << r.XMC << r.BANK << r.BNO << r.SY << RoundDouble(r.My, 2);
    return KxInsertRows(db, QStringLiteral("GzBook"),
                          {QStringLiteral("T"), QStringLiteral("HDO"), QStringLiteral("KNO"), QStringLiteral("DW"),
                           QStringLiteral("XM"), QStringLiteral("XMC"), QStringLiteral("BANK"), QStringLiteral("BNO"),
                           QStringLiteral("SY"), QStringLiteral("my")},
                          values);
}

bool CreateGzBookTable(CKxDatabase* db, const QString& table)
{
    const QString name = table.isEmpty() ? QStringLiteral("GzBook") : table;
    bool ok = true;
    if (db->TableExists(name, &ok))
        return true;
    // A false from TableExists means a missing table only while `ok` is true; after a failed
    // lookup nothing is created.
    if (!ok)
        return false;
    const QString create = QStringLiteral("CREATE TABLE ") + name
                           + QStringLiteral("(T Char(8),HDO CHAR(14),KNO Char(10),DW Char(20),XM Char(4),XMC Char(4),"
                                            "BANK Char(10),BNO Char(40),My Double,SY Char(40))");
    // The server form keeps amounts as decimals with two places, the precision to which the
    // inserts round.
    QString server = create;
    server.replace(QStringLiteral("Double"), QStringLiteral("Numeric(14,2)"));
    return db->Execute(create, server)
           && db->Execute(QStringLiteral("CREATE INDEX ") + name + QStringLiteral(" ON ") + name + QStringLiteral("(HDO,T)"));
}

QString BuildGzBookWhere(bool prefix, const QString& period, const QString& unit, const QString& employee,
                         const QString& departments, const QString& item, const QString& style, const QString& agency,
                         CKxDatabase* db)
{
    QString text;
    // An exact period "202401" leaves out a sheet "20240102"; with `prefix` set, "2024" takes the
    // periods of the whole year.
    if (!period.isEmpty())
        text += prefix ? QStringLiteral(" And T Like ") + KxLikePrefix(period, db) : QStringLiteral(" And T=") + KxSqlLiteral(period, db);
    text += FilterConditions(unit, employee, departments, item, style, agency, db);
    return WhereOf(text);
}

QString BuildGzBookRangeWhere(bool prefix, const QString& from, const QString& to, const QString& unit,
                              const QString& employee, const QString& departments, const QString& item,
                              const QString& style, const QString& agency, CKxDatabase* db)
{
    Q_UNUSED(prefix);
    // The file engine's own substr: its Left is a function of the program, called row by row.
    CKxDatabase* engine = db ? db : KxContext().GetDatabase();
    const bool file = engine && engine->GetType() == 0;
    // Cuts T to the length of the bound, so that an upper bound includes what it begins. For the
    // bound "202403" the period "20240302" is compared as "202403" and is in the range; compared
    // whole it would be greater and drop out.
    const auto head = [file](const QString& bound) {
        const QString n = QString::number(bound.size());
        return file ? QStringLiteral("substr(T,1,") + n + u')' : QStringLiteral("Left(T,") + n + u')';
    };
    QString periods;
    if (!from.isEmpty())
        periods += QStringLiteral(" And ") + head(from) + QStringLiteral(">=") + KxSqlLiteral(from, db);
    if (!to.isEmpty())
        periods += QStringLiteral(" And ") + head(to) + QStringLiteral("<=") + KxSqlLiteral(to, db);
    const QString filters = FilterConditions(unit, employee, departments, item, style, agency, db);
    // Either part may be empty or come first, because both consist of pieces starting with " And".
    return WhereOf(filters + periods);
}

int SelectEmployeesWithRows(CKxDatabase* db, const QString& from, const QString& to, const QString& unit,
                            const QString& item, const QString& style, const QString& agency,
                            const QString& departments, CKxTabArray* employees)
{
    const QString where = BuildGzBookRangeWhere(false, from, to, unit, QString(), departments, item, style, agency, db);
    CGzEmpl empl;
    // The row conditions stay inside the subquery, so an employee with many matching rows is still
    // selected once.
    return empl.SelectRecords(db, 0, QStringLiteral("Where KNO In (Select KNO From GzBook") + where + u')', QString(),
                              employees);
}

// Opens no transaction of its own; both callers here run it within theirs.
bool PruneGzSheet(CKxDatabase* db, const QString& month)
{
    const QString m = month.left(6);
    // An item whose bCOPY is Null needs its own test, because a comparison with Null is not true.
    // Rows whose item is not in GzXm at all are kept.
    return db->Execute(QStringLiteral("Delete From GzBook Where T=? And XM In (Select KNO From GzXm Where bCOPY Is Null Or "
                                      "bCOPY<>'1')"),
                       QString(), {month})
           && db->Execute(QStringLiteral("Delete From GzBook Where T=? And KNO In (Select KNO From GzEmpl Where (TT0<>'' "
                                         "And TT0>?) Or (TT1<>'' And TT1<=?))"),
                          QString(), {month, m, m});
}

bool CopyGzSheet(CKxDatabase* db, const QString& source, const QString& target)
{
    // The chain stops at the first failure and so never reaches the commit. Rows already in the
    // target period are not cleared beforehand; they stay beside the copies and are pruned with
    // them.
    CKxTransaction tx(db);
    return tx.IsActive()
           && db->Execute(QStringLiteral("Insert Into GzBook(T,HDO,KNO,BANK,BNO,DW,XM,XMC,SY,MY) Select ?,HDO,KNO,BANK,BNO,DW,"
                                         "XM,XMC,SY,MY From GzBook Where T=?"),
                          QString(), {target, source})
           && PruneGzSheet(db, target) && tx.Commit();
}

// The year and month tests look at `from` alone, which is enough because a range of more than one
// period is read-only anyway. The current unit must also be a leaf.
bool IsGzSheetReadOnly(const QString& from, const QString& to)
{
    if (!HasModuleRight(6, QStringLiteral("04")))
        return true;
    const QString year = from.left(4);
    QString reason;
    if (!CanEditYearData(year, &reason))
        return true;
    const COperatingEnvironment& env = GetAppEnvironment();
    if (TextToInt(year) == env.m_nPY && TextToInt(from.mid(4, 2)) <= env.m_nMM)
        return true;
    if (from != to)
        return true;
    return !CheckCurrentUnitIsLeaf(nullptr);
}

bool CarryGzBookIntoNewYear(CKxDatabase* source, CKxDatabase* target, QString* message)
{
    const auto fail = [&](CKxDatabase* db) {
        if (message)
            *message = db->LastError();
        return false;
    };
    bool ok = true;
    // A source without the table has nothing to carry, which counts as success; only a failed
    // lookup is an error.
    if (!source->TableExists(QStringLiteral("GzBook"), &ok))
        return ok || fail(source);
    // T is text with the year first, so its maximum is the latest period. An empty result means
    // there are no sheets to carry.
    const QString p = source->QueryStringAndCount(QStringLiteral("max(T) From GzBook"), QString(), QVariantList(), nullptr,
                                                  255, &ok)
                          .trimmed();
    if (!ok)
        return fail(source);
    if (p.isEmpty())
        return true;
    const int y = target->QueryInt(QStringLiteral("Select Max(PY) From SysTab"), QString(), QVariantList(), &ok);
    if (!ok || y <= 0)
        return fail(target);
    // Puts the latest sheet into January and keeps what follows its month: with year 2024,
    // "20231202" becomes "20240102", and `m` is "202401".
    const QString n = QString::number(y) + QStringLiteral("01") + p.mid(6);
    const QString m = n.left(6);

    if (!CreateGzBookTable(target) || !CGzEmpl().CreateTable(target, 0) || !CImageStore::CreateTable(target, 6))
        return fail(target);
    // True when the source already holds sheets of the new year or later. With year 2024, a latest
    // period 202312 is copied and re-dated, while 202403 makes the rows from 2024 on move over
    // under their own periods.
    const bool moving = TextToInt(p.left(4)) >= y;
    {
        CKxTransaction tx(target);
        if (!tx.IsActive())
            return fail(target);
        const QString paid = CGzEmpl::PaidInMonthClause(source, m);
        // CopyDatabaseTable is given `message` itself, so its failures return directly instead of
        // going through `fail`.
        if (!CopyDatabaseTable(source, target, QStringLiteral("GzEmpl"), paid, QString(), message))
            return false;
        // The picture table may be absent from the source, and its rows are limited to the
        // employees being copied.
        if (source->TableExists(QStringLiteral("GzImage"))
            && !CopyDatabaseTable(source, target, QStringLiteral("GzImage"),
                                  QStringLiteral("Where KNO In (Select KNO From GzEmpl ") + paid + u')', QString(), message))
            return false;
        if (!moving) {
            // The last month of the old year becomes January of the new one.
            // Only the employees the new file gets: rows of the others would have no employee.
            if (!CopyDatabaseTable(source, target, QStringLiteral("GzBook"),
                                   QStringLiteral("Where T=") + KxSqlLiteral(p, source)
                                       + QStringLiteral(" And KNO In (Select KNO From GzEmpl ") + paid + u')',
                                   QString(), message))
                return false;
            // Re-dating comes before the pruning, which finds the rows by the new period and
            // judges the employees by its month.
            if (!target->Execute(QStringLiteral("Update GzBook Set T=? Where T=?"), QString(), {n, p})
                || !PruneGzSheet(target, n))
                return fail(target);
        } else if (!CopyDatabaseTable(source, target, QStringLiteral("GzBook"),
                                      QStringLiteral("Where Left(T,4)>=") + KxSqlLiteral(QString::number(y), source),
                                      QString(), message)) {
            return false;
        }
        // The target is committed before the source is touched, so a failure up to this point
        // leaves the source rows in place.
        if (!tx.Commit())
            return fail(target);
    }
    // Only rows that reached the new file leave the old one, the very rows copied.
    if (moving && !source->Execute(QStringLiteral("Delete From GzBook Where Left(T,4)>=?"), QString(), {QString::number(y)}))
        return fail(source);
    return true;
}

// Rebuilds `records` in the order in which the employees appear in `rows`. Records without a row
// drop out, and rows without a record add nothing.
int OrderRecordsByRows(CKxTabArray& records, const CGzBookRowArray& rows)
{
    CKxTabArray taken = records;
    records.RemoveAll();
    std::vector<bool> used(size_t(taken.GetSize()), false);
    for (int i = 0; i < rows.size(); ++i) {
        // Skips to the last row of a run with the same KNO, so rows of A, A, B lead to two
        // searches.
        if (i + 1 < rows.size() && rows[i + 1].KNO == rows[i].KNO)
            continue;
        for (int k = 0; k < taken.GetSize(); ++k) {
            // The flag keeps a record from being added again when its KNO returns in a later run.
            if (!used[size_t(k)] && taken[k].CodeValue() == rows[i].KNO) {
                used[size_t(k)] = true;
                records.Add(taken[k]);
                break;
            }
        }
    }
    return records.GetSize();
}

// A `kind` outside the table is clamped to its nearest end, so 7 gives the last title. Year kind 0
// has an empty prefix and yields the plain title.
QString GetGzSheetTitle(int kind, bool yearKind)
{
    if (!yearKind) {
        static const char16_t* titles[] = {u"工资表", u"代发工资表", u"部门工资汇总表", u"代发工资汇总表", u"样式汇总表"};
        return QString::fromUtf16(titles[qBound(0, kind, 4)]);
    }
    static const char16_t* prefixes[] = {u"", u"年度", u"复式", u"年度单项"};
    return QString::fromUtf16(prefixes[qBound(0, kind, 3)]) + QStringLiteral("工资表");
}
