// The schema queries and changes of CKxDatabase.

#include "KxDatabase.h"

#include "KxDatabaseState.h"
#include "KxSqlTranslator.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace {

// The upper-cased declaration is searched for fragments, so lengths and prefixes do not matter:
// "varchar(20)" holds CHAR and is text, "VARBINARY(16)" holds BINARY and is binary. The first test
// that hits wins. A type with no known fragment, such as DATETIME, is ClassOther, which makes
// GetColumns give up on the whole table.
ColumnClass ClassOfFileType(const QString& declared)
{
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("INT")))
        return ClassInt;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT")) || t.contains(QLatin1String("CLOB")))
        return ClassText;
    if (t.contains(QLatin1String("BLOB")) || t.contains(QLatin1String("BINARY")) || t.contains(QLatin1String("IMAGE")))
        return ClassBinary;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB"))
        || t.contains(QLatin1String("NUMERIC")) || t.contains(QLatin1String("DECIMAL")))
        return ClassDecimal;
    return ClassOther;
}

// information_schema spells types out in lower case and without a length, so whole names are
// compared: "character varying", not "varchar(20)". Types outside these lists, boolean and the
// timestamps among them, become ClassOther.
ColumnClass ClassOfServerType(const QString& dataType)
{
    if (dataType == QLatin1String("integer") || dataType == QLatin1String("smallint") || dataType == QLatin1String("bigint"))
        return ClassInt;
    if (dataType == QLatin1String("double precision") || dataType == QLatin1String("real")
        || dataType == QLatin1String("numeric"))
        return ClassDecimal;
    if (dataType == QLatin1String("character") || dataType == QLatin1String("character varying")
        || dataType == QLatin1String("text"))
        return ClassText;
    if (dataType == QLatin1String("bytea"))
        return ClassBinary;
    return ClassOther;
}

// The width in a declared type such as "CHAR(20)"; 0 without one.
int DeclaredWidth(const QString& declared)
{
    // Takes the digits after an opening bracket, blanks between them allowed: "VARCHAR( 40 )"
    // gives 40.
    static const QRegularExpression width(QStringLiteral("\\(\\s*(\\d+)"));
    const auto m = width.match(declared);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

} // namespace

QList<KxColumnInfo> KxReadColumns(CKxDatabase& db, const QString& table, bool* ok)
{
    QList<KxColumnInfo> out;
    // FALSE until a query has opened, so the early returns need not set it. A missing table opens
    // the query and yields no rows: the list is empty but `ok` is TRUE.
    if (ok)
        *ok = false;
    if (!KxIsPlainIdentifier(table))
        return out;
    QSqlQuery q;
    if (!db.IsServer()) {
        if (!db.OpenQuery(q, QStringLiteral("SELECT name, type FROM pragma_table_info(?) ORDER BY cid"), {table}, false))
            return out;
        if (ok)
            *ok = true;
        while (q.next()) {
            KxColumnInfo c{q.value(0).toString(), q.value(1).toString()};
            c.cls = ClassOfFileType(c.type);
            // Only text columns take a width from the declaration; "DECIMAL(10,2)" would otherwise
            // report 10.
            c.width = c.cls == ClassText ? DeclaredWidth(c.type) : 0;
            out.append(c);
        }
        return out;
    }
    // character_maximum_length is NULL for numbers and for text without a limit; coalesce turns
    // that into the width 0 that stands for "none".
    if (!db.OpenQuery(q,
                      QStringLiteral("SELECT column_name, data_type, coalesce(character_maximum_length, 0) "
                                     "FROM information_schema.columns WHERE table_schema = current_schema() "
                                     "AND lower(table_name) = lower(?) ORDER BY ordinal_position"),
                      {table}, false))
        return out;
    if (ok)
        *ok = true;
    while (q.next()) {
        KxColumnInfo c{q.value(0).toString(), q.value(1).toString(), q.value(2).toInt()};
        c.cls = ClassOfServerType(c.type);
        out.append(c);
    }
    return out;
}

namespace {

// Indexes of a table that cover a column: name and, on the file engine, the statement that
// made it.
QList<QPair<QString, QString>> ColumnIndexes(CKxDatabase& db, const QString& table, const QString& column)
{
    QList<QPair<QString, QString>> out;
    QSqlQuery q;
    if (!db.IsServer()) {
        // SQLite keeps no statement for the indexes it makes itself for UNIQUE and PRIMARY KEY
        // constraints, and it refuses to drop them, so rows with a NULL sql are left out. The
        // EXISTS part also finds indexes over several columns when this column is one of them.
        if (!db.OpenQuery(q,
                          QStringLiteral("SELECT m.name, m.sql FROM sqlite_master m WHERE m.type = 'index' "
                                         "AND lower(m.tbl_name) = lower(?) AND m.sql IS NOT NULL AND EXISTS "
                                         "(SELECT 1 FROM pragma_index_info(m.name) i WHERE lower(i.name) = lower(?))"),
                          {table, column}, false))
            return out;
    } else if (!db.OpenQuery(q,
                             QStringLiteral("SELECT DISTINCT i.relname, '' FROM pg_index x "
                                            "JOIN pg_class t ON t.oid = x.indrelid JOIN pg_class i ON i.oid = x.indexrelid "
                                            "JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = ANY(x.indkey) "
                                            "WHERE t.relnamespace = current_schema()::regnamespace "
                                            "AND lower(t.relname) = lower(?) AND lower(a.attname) = lower(?) "
                                            "AND NOT x.indisprimary"),
                             {table, column}, false)) {
        return out;
    }
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

// Doubles quotes inside the name: a"b becomes "a""b". Index names come from the catalogue and not
// from a checked argument, so they may hold characters that KxIsPlainIdentifier refuses; on the
// server the quotes also keep their case.
QString QuotedName(const QString& name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace

bool CKxDatabase::TableExists(const QString& table, bool* ok)
{
    if (ok)
        *ok = KxIsPlainIdentifier(table);
    if (!KxIsPlainIdentifier(table))
        return false;
    QSqlQuery q;
    const QString sql = IsServer()
        ? QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema() "
                         "AND table_type = 'BASE TABLE' AND lower(table_name) = lower(?)")
        : QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)");
    // count(*) gives one row even when nothing matches, so a missing row means that the read
    // failed. FALSE with `ok` TRUE therefore means "no such table", FALSE with `ok` FALSE means
    // "not known".
    const bool read = OpenQuery(q, sql, {table}, false) && q.next();
    if (ok)
        *ok = read;
    return read && q.value(0).toInt() > 0;
}

bool CKxDatabase::IndexExists(const QString& table, const QString& index, bool* ok)
{
    if (ok)
        *ok = KxIsPlainIdentifier(table) && KxIsPlainIdentifier(index);
    if (!KxIsPlainIdentifier(table) || !KxIsPlainIdentifier(index))
        return false;
    // The name the statement translator gives the index on every kind.
    const QString stored = CKxSqlTranslator::IndexName(index, table);
    QSqlQuery q;
    // The stored name already carries the table's name, so no condition on the table is needed. On
    // the server only the bound value is lowered: names created without quotes are stored there in
    // lower case.
    const QString sql = IsServer()
        ? QStringLiteral("SELECT count(*) FROM pg_indexes WHERE schemaname = current_schema() AND indexname = lower(?)")
        : QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND lower(name) = lower(?)");
    const bool read = OpenQuery(q, sql, {stored}, false) && q.next();
    if (ok)
        *ok = read;
    return read && q.value(0).toInt() > 0;
}

// An empty list gives TRUE. `ok` is not asked for, so a table whose lookup failed counts as
// missing.
bool CKxDatabase::TablesExist(const QStringList& tables)
{
    for (const QString& t : tables) {
        if (!TableExists(t))
            return false;
    }
    return true;
}

bool CKxDatabase::ColumnExists(const QString& table, const QString& column, int* width, bool* ok)
{
    bool read = false;
    const QList<KxColumnInfo> columns = KxReadColumns(*this, table, &read);
    if (ok)
        *ok = read;
    // A refused name never reaches the engine, so the reason is recorded here.
    if (!read && !KxIsPlainIdentifier(table))
        m_state->lastError = QStringLiteral("table name refused: ") + table;
    for (const KxColumnInfo& c : columns) {
        if (c.name.compare(column, Qt::CaseInsensitive) == 0) {
            // Text columns report their characters, integers 4, decimals 8 and the other classes
            // 0. When the column is not found `width` keeps the caller's value.
            if (width)
                *width = c.cls == ClassText ? c.width : c.cls == ClassInt ? 4 : c.cls == ClassDecimal ? 8 : 0;
            return true;
        }
    }
    return false;
}

int CKxDatabase::ListTables(QStringList* tables)
{
    QSqlQuery q;
    // "_" is a wildcard of LIKE, so it is escaped: "sqlite_sequence" is left out, while a table
    // named "sqliteX" is still listed.
    const QString sql = IsServer()
        ? QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() "
                         "AND table_type = 'BASE TABLE' ORDER BY table_name")
        : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                         "ORDER BY name");
    // Names are appended and the list is not cleared first, so the returned size includes whatever
    // the caller had in it.
    if (OpenQuery(q, sql, {}, false)) {
        while (q.next())
            tables->append(q.value(0).toString());
    }
    return int(tables->size());
}

int CKxDatabase::GetColumns(const QString& table, QStringList* ints, QStringList* decimals, QStringList* texts,
                            QStringList* binaries)
{
    const QList<KxColumnInfo> columns = KxReadColumns(*this, table);
    // The ColumnClass values 0 to 3 index this array, so its order must follow the enum.
    QStringList* lists[] = {ints, decimals, texts, binaries};
    for (QStringList* l : lists) {
        if (l)
            l->clear();
    }
    for (const KxColumnInfo& c : columns) {
        // ClassOther is -1 and must not reach the array below. One such column empties all lists
        // and returns 0, so the caller gets either every column sorted or none.
        if (c.cls == ClassOther) {
            for (QStringList* l : lists) {
                if (l)
                    l->clear();
            }
            return 0;
        }
        // A caller may pass null for a class it does not need; those columns still count in the
        // result.
        if (lists[c.cls])
            lists[c.cls]->append(c.name);
    }
    return int(columns.size());
}

bool CKxDatabase::ChangeColumnWidth(const QString& table, const QString& column, int width)
{
    if (!KxIsPlainIdentifier(table) || !KxIsPlainIdentifier(column) || width <= 0)
        return false;
    KxColumnInfo info;
    bool found = false;
    for (const KxColumnInfo& c : KxReadColumns(*this, table)) {
        if (c.name.compare(column, Qt::CaseInsensitive) == 0) {
            info = c;
            found = true;
        }
    }
    if (!found || info.cls != ClassText)
        return false;
    // Keeps the kind of the column: with width 30 both "VARCHAR(20)" and "character varying"
    // become VARCHAR(30), while "CHAR(20)" becomes CHAR(30).
    const bool varying = info.type.contains(QLatin1String("VAR"), Qt::CaseInsensitive)
        || info.type.contains(QLatin1String("varying"), Qt::CaseInsensitive);
    const QString type = QStringLiteral("%1(%2)").arg(varying ? QStringLiteral("VARCHAR") : QStringLiteral("CHAR"), QString::number(width));

    bool ok = false;
    if (IsServer()) {
        ok = Execute(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3").arg(table, column, type));
    } else {
        // The file engine cannot change a column: the values move through a temporary column
        // while the column is made again, and the indexes on it are made again afterwards.
        const auto indexes = ColumnIndexes(*this, table, column);
        const QString temp = QStringLiteral("kx_width_tmp");
        const bool began = BeginTrans();
        ok = began;
        // The indexes go first, since SQLite refuses to drop a column that an index uses. From
        // here on `ok` short-circuits: after the first failure no later statement runs.
        for (const auto& ix : indexes)
            ok = ok && RunStatementForSchema(QStringLiteral("DROP INDEX %1").arg(QuotedName(ix.first)));
        // SQLite does not enforce a declared length, so both copies carry the values whole. ADD
        // COLUMN appends, so the remade column ends up last in the table's order.
        const QString steps[] = {
            QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, temp, type),
            QStringLiteral("UPDATE %1 SET %2 = %3").arg(table, temp, column),
            QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table, column),
            QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, type),
            QStringLiteral("UPDATE %1 SET %2 = %3").arg(table, column, temp),
            QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table, temp),
        };
        for (const QString& s : steps)
            ok = ok && RunStatementForSchema(s);
        for (const auto& ix : indexes)
            ok = ok && RunStatementForSchema(ix.second);
        if (ok)
            ok = CommitTrans();
        else if (began)
            Rollback(); // undoes only what this change began
    }
    // Inside a caller's transaction the depth is still above 0 after the inner commit, and the
    // reopening is left out. Otherwise its outcome becomes the result.
    if (ok && GetTransDepth() == 0)
        ok = Reopen();
    return ok;
}

// Names cannot be bound as values, so they stand in the text itself: callers check them with
// KxIsPlainIdentifier or pass them through QuotedName first.
bool CKxDatabase::RunStatementForSchema(const QString& sql)
{
    return RunStatement(sql, QVariantList(), true, nullptr);
}

bool CKxDatabase::DropColumnIndexes(const QString& table, const QString& column)
{
    if (!KxIsPlainIdentifier(table) || !KxIsPlainIdentifier(column))
        return false;
    bool ok = true;
    // The call stands before "&& ok", so the remaining indexes are still dropped after one fails;
    // the result is TRUE only when all went.
    for (const auto& ix : ColumnIndexes(*this, table, column))
        ok = RunStatementForSchema(QStringLiteral("DROP INDEX %1").arg(QuotedName(ix.first))) && ok;
    return ok;
}

// The table's indexes carry its name (CKxSqlTranslator::IndexName): they are renamed with it
// so that "Drop Index X On NewName" still finds them.
bool CKxDatabase::RenameObject(const QString& oldName, const QString& newName)
{
    if (!KxIsPlainIdentifier(oldName) || !KxIsPlainIdentifier(newName))
        return false;
    // Without an index name this yields the part that the table's index names begin with. Indexes
    // named otherwise are not collected below and keep their names.
    const QString prefix = CKxSqlTranslator::IndexName(QString(), oldName);
    QStringList indexes;
    QSqlQuery q;
    const QString list = IsServer()
        ? QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() "
                         "AND lower(tablename) = lower(?)")
        : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND lower(tbl_name) = lower(?) "
                         "AND sql IS NOT NULL");
    if (OpenQuery(q, list, {oldName}, false)) {
        while (q.next()) {
            if (q.value(0).toString().startsWith(prefix, Qt::CaseInsensitive))
                indexes.append(q.value(0).toString());
        }
    }
    // Lets go of the catalogue query before the schema changes: SQLite refuses to drop an index
    // while a statement on the connection is still reading.
    q = QSqlQuery();
    bool ok = BeginTrans() && RunStatementForSchema(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(oldName, newName));
    for (const QString& name : indexes) {
        // Cuts off the old prefix and builds the name anew: with a prefix of 6 characters and a
        // name of 9, the last 3 are passed on.
        const QString renamed = CKxSqlTranslator::IndexName(name.mid(prefix.size()), newName);
        if (IsServer()) {
            // The old name is quoted as the catalogue spells it. The new one is not, so the server
            // folds it to lower case, the form IndexExists looks for.
            ok = ok && RunStatementForSchema(QStringLiteral("ALTER INDEX %1 RENAME TO %2").arg(QuotedName(name), renamed));
        } else {
            // The file engine renames no index: it is made again under the new name, from the
            // statement the rename has just pointed at the new table.
            QSqlQuery m;
            QString statement;
            if (OpenQuery(m, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?"), {name}, false)
                && m.next())
                statement = m.value(0).toString();
            // Only one row was fetched, so the query is still active and would block the DROP
            // INDEX below.
            m = QSqlQuery();
            // The index name stands before the table and columns in CREATE INDEX, so the first
            // match is the one to replace; later text that happens to contain it stays. No match,
            // or no statement read, ends the change as failed.
            const int at = statement.indexOf(name);
            ok = ok && at >= 0;
            if (ok)
                statement.replace(at, name.size(), renamed);
            ok = ok && RunStatementForSchema(QStringLiteral("DROP INDEX %1").arg(QuotedName(name)))
                && RunStatementForSchema(statement);
        }
    }
    if (ok)
        return CommitTrans();
    if (GetTransDepth() > 0)
        Rollback();
    return false;
}
