/*
 * Copies the rows of one table with a single select on the source and either a COPY stream or
 * single inserts on the target. The columns are matched first, because the select list, the COPY
 * column list and the insert markers all walk that one list in the same order. On its way each
 * value is converted by the class of its target column. A refused COPY is rolled back and the
 * select is run again from the start, as the first result has already been consumed in part or in
 * whole.
 */
#include "CopyDatabaseTable.h"

#include "KxDatabase.h"
#include "KxDatabaseState.h"
#include "KxPrompt.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>

#include <libpq-fe.h>

namespace {

// A column found on both sides, under the target's spelling of its name.
struct CopyColumn
{
    QString name;
    ColumnClass cls; // of the target column
};

QVariant ConvertForTarget(const QVariant& v, ColumnClass cls, bool trimText)
{
    // A null takes the type of the target column's class, so the insert binds a typed NULL rather
    // than an untyped one.
    if (v.isNull()) {
        switch (cls) {
        case ClassInt: return QVariant(QMetaType::fromType<qlonglong>());
        case ClassDecimal: return QVariant(QMetaType::fromType<double>());
        case ClassBinary: return QVariant(QMetaType::fromType<QByteArray>());
        default: return QVariant(QMetaType::fromType<QString>());
        }
    }
    switch (cls) {
    case ClassInt:
        // A double is rounded to the nearest whole number, so 2.6 goes into an integer column as
        // 3.
        return v.typeId() == QMetaType::Double ? QVariant(qRound64(v.toDouble())) : QVariant(v.toLongLong());
    case ClassDecimal:
        return KxValueToDouble(v);
    case ClassBinary: {
        // An empty value is no NULL: some drivers send a null byte array as NULL.
        const QByteArray b = v.toByteArray();
        return b.isNull() ? QByteArray("", 0) : b;
    }
    default: {
        // A source may hand over a text as bytes; these are read as UTF-8.
        const QString s = v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
        return trimText ? KxRightTrimmed(s) : s;
    }
    }
}

// A value in the text form of COPY.
void AppendCopyField(QByteArray& line, const QVariant& v, ColumnClass cls)
{
    // COPY's text form reads \N as NULL. A stored text of a backslash and an N leaves the escaping
    // below as \\N and so stays a text.
    if (v.isNull()) {
        line += "\\N";
        return;
    }
    switch (cls) {
    case ClassInt:
        line += QByteArray::number(v.toLongLong());
        return;
    case ClassDecimal:
        // Seventeen significant digits bring every finite double back to the same value when it is
        // read again.
        line += QByteArray::number(v.toDouble(), 'g', 17);
        return;
    case ClassBinary:
        // This puts two backslashes and an x on the line: COPY undoes one escape, and the column's
        // input then sees \x and the hex digits. The bytes 01 AB travel as \\x01ab.
        line += "\\\\x";
        line += v.toByteArray().toHex();
        return;
    default:
        break;
    }
    const QByteArray text = v.toString().toUtf8();
    // Tab separates the fields and line feed the rows, so raw ones inside a text would shift the
    // columns. Going byte by byte works because no part of a multi-byte UTF-8 character equals one
    // of these ASCII bytes.
    for (char c : text) {
        switch (c) {
        case '\\': line += "\\\\"; break;
        case '\t': line += "\\t"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        default: line += c;
        }
    }
}

QString Quoted(const QString& name)
{
    // A plain identifier stays bare and follows the engine's own case rules; any other name is put
    // in double quotes with inner ones doubled.
    return KxIsPlainIdentifier(name) ? name : u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// The state of one copy. Prepare comes first, then SetFixedColumn when wanted, then SelectSql and
// ReadRows, and last CopyIn or InsertRows. The databases and the message text are borrowed and
// must outlive it.
class CTableCopier
{
public:
    CTableCopier(CKxDatabase* source, CKxDatabase* target, const QString& table, QString* messages)
        : m_source(source), m_target(target), m_table(table), m_messages(messages)
    {
    }

    // Every copied row gets `value` in `column` instead of the source's.
    void SetFixedColumn(const QString& column, const QVariant& value)
    {
        // This searches the list Prepare has built; before that call no name could match, and the
        // value would go unused.
        m_fixed = -1;
        for (int i = 0; i < m_columns.size(); ++i) {
            if (m_columns[i].name.compare(column, Qt::CaseInsensitive) == 0)
                m_fixed = i;
        }
        m_fixedValue = value;
    }

    // Pairs the columns by name without regard to case, in the source's order, keeping the
    // target's spelling and class. FALSE when the tables share no column.
    bool Prepare()
    {
        const QList<KxColumnInfo> from = KxReadColumns(*m_source, m_table);
        const QList<KxColumnInfo> to = KxReadColumns(*m_target, m_table);
        for (const KxColumnInfo& s : from) {
            for (const KxColumnInfo& t : to) {
                if (s.name.compare(t.name, Qt::CaseInsensitive) == 0)
                    m_columns.append({t.name, t.cls});
            }
        }
        return !m_columns.isEmpty();
    }

    QString SelectSql(const QString& fileWhere, const QString& serverWhere) const
    {
        QStringList names;
        for (const CopyColumn& c : m_columns)
            names.append(Quoted(c.name));
        const QString head = QStringLiteral("Select %1 From %2 ").arg(names.join(u','), m_table);
        // An empty serverWhere passes an empty server text, which makes TranslateSql fall back to
        // the file wording.
        return m_source->TranslateSql(head + fileWhere, serverWhere.isEmpty() ? QString() : head + serverWhere);
    }

    bool ReadRows(const QString& sql, QSqlQuery& rows)
    {
        return m_source->OpenQuery(rows, sql, QVariantList(), true);
    }

    // COPY into PostgreSQL; false (with nothing written) when the server refused the data.
    bool CopyIn(PGconn* pg, QSqlQuery& rows)
    {
        QStringList names;
        for (const CopyColumn& c : m_columns)
            names.append(Quoted(c.name));
        const QByteArray command = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(m_table, names.join(u',')).toUtf8();
        PGresult* res = PQexec(pg, command.constData());
        const bool started = PQresultStatus(res) == PGRES_COPY_IN;
        PQclear(res);
        // Once the status is PGRES_COPY_IN the connection takes copy data and nothing else until
        // PQputCopyEnd.
        if (!started) {
            m_error = QString::fromUtf8(PQerrorMessage(pg));
            return false;
        }
        const bool trim = m_source->IsServer();
        QByteArray buffer;
        buffer.reserve(1 << 17);
        bool ok = true;
        while (ok && rows.next()) {
            for (int i = 0; i < m_columns.size(); ++i) {
                if (i > 0)
                    buffer += '\t';
                AppendCopyField(buffer, ConvertForTarget(Value(rows, i), m_columns[i].cls, trim), m_columns[i].cls);
            }
            buffer += '\n';
            // Rows are gathered to at least 64 KiB a send; the 128 KiB reserved above leave room
            // for the row that crosses the limit.
            if (buffer.size() >= (1 << 16)) {
                ok = PQputCopyData(pg, buffer.constData(), int(buffer.size())) == 1;
                buffer.clear();
            }
        }
        if (ok && !buffer.isEmpty())
            ok = PQputCopyData(pg, buffer.constData(), int(buffer.size())) == 1;
        // A text in place of null makes the server fail the COPY, so a broken send stores no rows.
        // The call is made in either case, as the connection must leave copy mode before the
        // rollback.
        ok = PQputCopyEnd(pg, ok ? nullptr : "copy stopped") == 1 && ok;
        // libpq needs every result fetched up to the null before the next command. Rows the server
        // refuses, such as a duplicate key, show up here.
        while ((res = PQgetResult(pg)) != nullptr) {
            if (PQresultStatus(res) != PGRES_COMMAND_OK) {
                ok = false;
                m_error = QString::fromUtf8(PQresultErrorMessage(res));
            }
            PQclear(res);
        }
        return ok;
    }

    // Row by row, reporting the rows that fail; true when none failed.
    bool InsertRows(QSqlQuery& rows)
    {
        QStringList names, marks;
        for (const CopyColumn& c : m_columns) {
            names.append(Quoted(c.name));
            marks.append(QStringLiteral("?"));
        }
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(m_table, names.join(u','), marks.join(u','));
        const bool trim = m_source->IsServer();
        bool allOk = true;
        bool report = true;
        QVariantList values;
        while (rows.next()) {
            values.clear();
            for (int i = 0; i < m_columns.size(); ++i)
                values.append(ConvertForTarget(Value(rows, i), m_columns[i].cls, trim));
            // Inside the open transaction a server target guards each statement with a savepoint,
            // so a failing row undoes only itself.
            if (m_target->ExecuteNative(sql, values, false))
                continue;
            allOk = false;
            const QString text = QStringLiteral("复制表[%1]出错！\n").arg(m_table) + m_target->LastError();
            if (m_messages) {
                m_messages->append(text + u'\n');
            } else if (report) {
                report = KxMessageBox(text + QStringLiteral("\n继续报错吗？"), MB_YESNO | MB_ICONQUESTION) == IDYES;
            }
        }
        return allOk;
    }

    void ReportTable(const QString& error)
    {
        const QString text = QStringLiteral("复制表[%1]出错！\n").arg(m_table) + error;
        if (m_messages)
            m_messages->append(text + u'\n');
        else
            KxMessageBox(text, MB_OK | MB_ICONHAND);
    }

    QString Error() const { return m_error; }

private:
    // The select still reads the fixed column, which keeps the positions of the others aligned
    // with m_columns.
    QVariant Value(const QSqlQuery& rows, int i) const { return i == m_fixed ? m_fixedValue : rows.value(i); }

    CKxDatabase* m_source;
    CKxDatabase* m_target;
    QString m_table;
    QString* m_messages;
    QList<CopyColumn> m_columns;
    QString m_error;
    int m_fixed = -1;
    QVariant m_fixedValue;
};

} // namespace

bool CopyDatabaseTable(CKxDatabase* source, CKxDatabase* target, const QString& table, const QString& fileWhere,
                       const QString& serverWhere, QString* messages, const QString& setColumn,
                       const QVariant& setValue)
{
    // The table name goes into the SQL unquoted, which is why it must be a plain identifier.
    if (!source || !target || !source->IsOpen() || !target->IsOpen() || !KxIsPlainIdentifier(table)
        || !source->TableExists(table) || !target->TableExists(table))
        return false;
    CTableCopier copier(source, target, table, messages);
    if (!copier.Prepare())
        return false;
    if (!setColumn.isEmpty())
        copier.SetFixedColumn(setColumn, setValue);
    const QString select = copier.SelectSql(fileWhere, serverWhere);

    // Kind 1 goes through ODBC and a data file has no libpq handle, so both skip COPY and start
    // with the inserts.
    if (PGconn* pg = target->GetType() == 1 ? nullptr : KxPgHandle(target->Connection())) {
        QSqlQuery rows;
        if (!copier.ReadRows(select, rows) || !target->BeginTrans())
            return false;
        if (copier.CopyIn(pg, rows))
            return target->CommitTrans();
        // The failed COPY has aborted the transaction, and PostgreSQL takes no insert before this
        // rollback.
        target->Rollback();
        qWarning().noquote() << "COPY refused, copying row by row:" << copier.Error();
    }

    QSqlQuery rows;
    if (!copier.ReadRows(select, rows) || !target->BeginTrans())
        return false;
    const bool ok = copier.InsertRows(rows);
    // The rows that went in are committed even if others failed; ok then tells the caller that the
    // copy is incomplete.
    if (!target->CommitTrans()) {
        copier.ReportTable(target->LastError());
        return false;
    }
    return ok;
}
