/*
 * Keeps small settings as rows of two numbers, a name, a value and a printer, in one of two tables
 * of the same shape; the kind given at construction picks the table. An object is both one row and
 * the way into its table: Insert writes its fields, and loads fill them from the first match, hand
 * back a list, or both. Loads go through LoadRows, which binds values as parameters. EnsureTable
 * has to succeed before the rest can rely on the table and its LPO column.
 */
#include "SysCsParam.h"

#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDatabaseState.h"
#include "KxRecordset.h"
#include "KxText.h"

namespace {

// " And LPO=?" with its value, when a printer is named.
QString PrinterCondition(const std::optional<QString>& lpo, QVariantList& params)
{
    // No value leaves the printer out of the condition, while an empty text still adds it. The
    // value joins params last, so the returned text has to follow the other placeholders.
    if (!lpo)
        return QString();
    params.append(KxTextValue(lpo->left(CSysCsParam::PrinterWidth)));
    return QStringLiteral(" And LPO=?");
}

} // namespace

CSysCsParam::CSysCsParam(CKxDatabase* db, int kind) : m_db(db), m_kind(kind == 1 ? 1 : 0) {}

CKxDatabase* CSysCsParam::GetDatabase() const
{
    return m_db ? m_db : KxContext().GetDatabase();
}

QString CSysCsParam::GetTableName(int kind)
{
    return kind == 1 ? QStringLiteral("SYSPRTCS") : QStringLiteral("SYSCSTAB");
}

bool CSysCsParam::EnsureTable(bool* created)
{
    if (created)
        *created = false;
    CKxDatabase* db = GetDatabase();
    if (!db || !db->IsOpen())
        return false;
    const QString table = GetTableName();
    if (db->TableExists(table)) {
        if (db->ColumnExists(table, QStringLiteral("LPO")))
            return true;
        // Another user may add it at the same moment: then the column is there all the same.
        return db->ExecuteWithOptions(QStringLiteral("Alter Table %1 Add LPO Char(%2)").arg(table, QString::number(PrinterWidth)),
                           QString(), 128, false)
            || db->ColumnExists(table, QStringLiteral("LPO"));
    }
    // Another user may make it at the same moment: then the table is there all the same.
    const QString sql = QStringLiteral("Create Table %1(Cs Long,CsN Long,CsNa Char(%2),CsVal Char(%2),LPO Char(%3))")
                            .arg(table, QString::number(TextWidth), QString::number(PrinterWidth));
    const bool made = db->ExecuteWithOptions(sql, QString(), 128, false);
    if (created)
        *created = made;
    // The error is shown only when the table is still absent; when another user made it, the call
    // succeeds with created left false.
    if (made || db->TableExists(table))
        return true;
    CKxDatabase::ShowSqlError(sql);
    return false;
}

bool CSysCsParam::EnsureTables(CKxDatabase* db)
{
    return CSysCsParam(db, 0).EnsureTable() && CSysCsParam(db, 1).EnsureTable();
}

void CSysCsParam::Set(int cs, int csn, const QString& csna, const QString& csval, const QString& lpo)
{
    Cs = cs;
    CsN = csn;
    CsNa = csna;
    CsVal = csval;
    LPO = lpo;
}

bool CSysCsParam::Insert(int options, bool showError)
{
    CKxDatabase* db = GetDatabase();
    if (!db)
        return false;
    // Texts are cut to the widths EnsureTable gives the columns, so an overlong one is stored
    // shortened.
    return db->Execute(QStringLiteral("Insert Into %1(Cs,CsN,CsNa,CsVal,LPO) Values(?,?,?,?,?)").arg(GetTableName()),
                       QString(),
                       {Cs, CsN, KxTextValue(CsNa.left(TextWidth)), KxTextValue(CsVal.left(TextWidth)),
                        KxTextValue(LPO.left(PrinterWidth))}, options,
                       showError);
}

bool CSysCsParam::InsertAll(const QList<CSysCsParam>& rows, CKxDatabase* db, bool showError)
{
    for (const CSysCsParam& row : rows) {
        // The copy keeps the row's own kind, so one list can fill both tables. The first failure
        // ends the loop without taking back rows already inserted, so a caller wanting all or none
        // needs a transaction around the call.
        CSysCsParam copy(db ? db : row.GetDatabase(), row.m_kind);
        copy.Set(row.Cs, row.CsN, row.CsNa, row.CsVal, row.LPO);
        if (!copy.Insert(128, showError))
            return false;
    }
    return true;
}

bool CSysCsParam::DeleteRows(const QString& where, const QVariantList& params)
{
    CKxDatabase* db = GetDatabase();
    // The condition brings its own "Where"; an empty one would delete every row of the table.
    return db && db->Execute(QStringLiteral("Delete From %1 %2").arg(GetTableName(), where), QString(), params);
}

bool CSysCsParam::Delete(int cs, int csn, const std::optional<QString>& lpo)
{
    QVariantList params{cs, csn};
    // With a printer the condition becomes "Where Cs=? And CsN=? And LPO=?", and params holds cs,
    // csn and the printer in that order.
    const QString printer = PrinterCondition(lpo, params);
    return DeleteRows(QStringLiteral("Where Cs=? And CsN=?") + printer, params);
}

bool CSysCsParam::DeleteGroup(int cs, const std::optional<QString>& lpo)
{
    QVariantList params{cs};
    const QString printer = PrinterCondition(lpo, params);
    return DeleteRows(QStringLiteral("Where Cs=?") + printer, params);
}

bool CSysCsParam::DeleteWhere(const QString& fileWhere, const QString& serverWhere, const QVariantList& params)
{
    CKxDatabase* db = GetDatabase();
    if (!db)
        return false;
    const QString table = GetTableName();
    // Both conditions share params, so their placeholders must agree in number and order.
    return db->Execute(QStringLiteral("Delete From %1 %2").arg(table, fileWhere),
                       serverWhere.isEmpty() ? QString() : QStringLiteral("Delete From %1 %2").arg(table, serverWhere),
                       params);
}

int CSysCsParam::LoadRows(const QString& where, const QVariantList& params, const QString& order,
                          QList<CSysCsParam>* rows, bool loadFirst, bool* ok)
{
    // No rows and a failed open both return 0; ok tells them apart, turning true once the
    // recordset is open.
    if (ok)
        *ok = false;
    CKxDatabase* db = GetDatabase();
    if (!db)
        return 0;
    CKxRecordset rs(2, 0, 3, db);
    if (!rs.Open(QStringLiteral("Select Cs,CsN,CsNa,CsVal,LPO From %1 %2 %3").arg(GetTableName(), where, order),
                 QString(), params))
        return 0;
    if (ok)
        *ok = true;
    int count = 0;
    for (; !rs.IsEOF(); rs.MoveNext(), ++count) {
        CSysCsParam row(m_db, m_kind);
        // Numbers and texts are indexed apart: CsNa is the third column but text 0.
        row.Set(rs.GetInt(0), rs.GetInt(1), rs.GetString(0), rs.GetString(1), rs.GetString(2));
        // Without a match the object's fields keep their earlier values, so callers have to look
        // at the count before using them.
        if (count == 0 && loadFirst)
            Set(row.Cs, row.CsN, row.CsNa, row.CsVal, row.LPO);
        if (rows)
            rows->append(row);
    }
    return count;
}

int CSysCsParam::Load(int cs, int csn, int)
{
    return LoadRows(QStringLiteral("Where Cs=? And CsN=?"), {cs, csn}, QString(), nullptr, true);
}

int CSysCsParam::LoadList(int cs, int csn, const std::optional<QString>& lpo, QList<CSysCsParam>* rows)
{
    QVariantList params{cs, csn};
    const QString printer = PrinterCondition(lpo, params);
    return LoadRows(QStringLiteral("Where Cs=? And CsN=?") + printer, params, QString(), rows, true);
}

int CSysCsParam::LoadGroup(int cs, QList<CSysCsParam>* rows, const std::optional<QString>& lpo)
{
    QVariantList params{cs};
    const QString printer = PrinterCondition(lpo, params);
    return LoadRows(QStringLiteral("Where Cs=?") + printer, params, QStringLiteral("Order By CsN,CsNa,CsVal"), rows,
                    false);
}

int CSysCsParam::LoadSorted(int cs, int csn, QList<CSysCsParam>* rows, const std::optional<QString>& lpo, bool* ok)
{
    QVariantList params{cs, csn};
    const QString printer = PrinterCondition(lpo, params);
    return LoadRows(QStringLiteral("Where Cs=? And CsN=?") + printer, params, QStringLiteral("Order By CsNa,CsVal"),
                    rows, false, ok);
}

QString CSysCsParam::GetValueByName(int cs, int csn, const QString& csna)
{
    // A separate object takes the row, leaving this one's fields alone. The name is cut as Insert
    // cuts it, so an overlong name still finds its row.
    CSysCsParam row(m_db, m_kind);
    return row.LoadRows(QStringLiteral("Where Cs=? And CsN=? And CsNa=?"), {cs, csn, KxTextValue(csna.left(TextWidth))}, QString(),
                        nullptr, true) > 0
        ? row.CsVal
        : QString();
}

int CSysCsParam::GetValueList(CKxDatabase* db, QStringList* names)
{
    CSysCsParam param(db, 0);
    QList<CSysCsParam> rows;
    param.LoadRows(QStringLiteral("Where Cs=?"), {PrinterGroup}, QStringLiteral("Order By CsVal"), &rows, false);
    QStringList found;
    for (const CSysCsParam& row : rows)
        found.append(row.CsVal);
    // Keeps the current printer within the list: with A and B stored and C current, A becomes
    // current; with an empty list the name is emptied.
    if (!found.contains(KxContext().GetPrinterName()))
        KxContext().SetPrinterName(found.isEmpty() ? QString() : found.first());
    if (names)
        names->append(found);
    return int(found.size());
}

int CSysCsParam::CountValue(CKxDatabase* db, const QString& name)
{
    QStringList names;
    // This call can also change the current printer, so counting is not a pure read.
    GetValueList(db, &names);
    return int(names.count(TrimChars(name)));
}
