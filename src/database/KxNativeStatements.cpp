// Statements run straight through the engines' own APIs under the Qt connections: bound
// statements stay prepared, and on PostgreSQL the savepoint that keeps a failing statement
// from spoiling the transaction travels with the statement in one round trip.

#include "KxDatabaseState.h"
#include "KxDatabase.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QTime>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <charconv>
#include <vector>

sqlite3* KxSqliteHandle(const QSqlDatabase& db)
{
    if (!db.isValid() || db.driverName() != QLatin1String("QSQLITE"))
        return nullptr;
    const QVariant h = db.driver()->handle();
    if (qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(h.data());
}

// --- SQLite ------------------------------------------------------------------------------

namespace {

bool BindSqlite(sqlite3_stmt* st, const QVariantList& params)
{
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(st, i + 1);
        } else {
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Bool:
            case QMetaType::Short:
            case QMetaType::UShort:
                rc = sqlite3_bind_int64(st, i + 1, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(st, i + 1, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QString: {
                const QString& s = *static_cast<const QString*>(v.constData());
                rc = sqlite3_bind_text16(st, i + 1, s.utf16(), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QString s = v.toString();
                rc = sqlite3_bind_text16(st, i + 1, s.utf16(), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT);
            }
            }
        }
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

QString SqliteError(sqlite3* db)
{
    return QString::fromUtf16(static_cast<const char16_t*>(sqlite3_errmsg16(db)));
}

// A statement that leaves the read transaction of a scope open: one that reads only (no
// write, and no transaction control, attach or pragma, which the engine also counts as
// reading).
bool KeepsReadTransaction(sqlite3_stmt* stmt)
{
    if (!sqlite3_stmt_readonly(stmt))
        return false;
    const char* text = sqlite3_sql(stmt);
    if (!text)
        return false;
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n' || *text == '(')
        ++text;
    for (const char* word : {"select", "with", "values"}) {
        const size_t n = strlen(word);
        if (qstrnicmp(text, word, n) == 0 && !isalnum(uchar(text[n])) && text[n] != '_')
            return true;
    }
    return false;
}

} // namespace

namespace {

// Ends the read transaction of a scope before a statement that may write.
bool ReadyToRun(KxDatabaseState& st, sqlite3_stmt* stmt)
{
    return !st.readOpen || KeepsReadTransaction(stmt) || KxEndReadTransaction(st);
}

bool PrepareSqlite(KxDatabaseState& st, sqlite3* db, const QString& sql, sqlite3_stmt** stmt)
{
    *stmt = nullptr;
    if (sqlite3_prepare16_v2(db, sql.utf16(), int(sql.size() * sizeof(QChar)), stmt, nullptr) == SQLITE_OK && *stmt)
        return true;
    st.lastError = *stmt || sqlite3_errcode(db) != SQLITE_OK ? SqliteError(db) : QStringLiteral("empty statement");
    sqlite3_finalize(*stmt);
    *stmt = nullptr;
    return false;
}

// Keeps a bound statement for the next call with the same text.
void KeepSqlite(KxDatabaseState& st, const QString& sql, sqlite3_stmt* stmt)
{
    if (st.nativePrepared.size() >= 64)
        KxReleaseNative(st);
    st.nativePrepared.insert(sql, stmt);
}

// Runs a kept statement without values (BEGIN, COMMIT, ROLLBACK), prepared once per connection.
bool StepKept(KxDatabaseState& st, const QString& sql)
{
    auto* stmt = static_cast<sqlite3_stmt*>(st.nativePrepared.value(sql));
    if (!stmt) {
        if (!PrepareSqlite(st, st.sqlite, sql, &stmt))
            return false;
        // Kept beside the limit, never by emptying the cache: it runs in the middle of another
        // kept statement's run (a write ending the read transaction), which must stay alive.
        st.nativePrepared.insert(sql, stmt);
    }
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc == SQLITE_DONE)
        return true;
    st.lastError = SqliteError(st.sqlite);
    return false;
}

} // namespace

bool KxBeginReadTransaction(KxDatabaseState& st)
{
    if (!st.sqlite || st.readOpen || !sqlite3_get_autocommit(st.sqlite))
        return false;
    // Deferred: the file's shared lock is taken at the first read and kept to the end.
    st.readOpen = StepKept(st, QStringLiteral("BEGIN"));
    return st.readOpen;
}

bool KxEndReadTransaction(KxDatabaseState& st)
{
    if (!st.readOpen)
        return true;
    if (!st.sqlite || sqlite3_get_autocommit(st.sqlite)) {
        st.readOpen = false;
        return true;
    }
    if (StepKept(st, QStringLiteral("COMMIT")) || sqlite3_get_autocommit(st.sqlite)) {
        st.readOpen = false;
        return true;
    }
    st.lastError = QStringLiteral("the read transaction could not be ended: ") + st.lastError;
    qWarning().noquote() << st.lastError;
    // Nothing was written in it (every write ends it first): rolled back, it lets the file go
    // at once. One that holds a write stays open, so that whatever would run next inside it
    // fails instead.
    if (sqlite3_txn_state(st.sqlite, nullptr) != SQLITE_TXN_WRITE && StepKept(st, QStringLiteral("ROLLBACK")))
        st.readOpen = false;
    return false;
}

bool KxRunSqlite(KxDatabaseState& st, sqlite3* db, const QString& sql, const QVariantList& params)
{
    sqlite3_stmt* stmt = nullptr;
    const bool cache = !params.isEmpty();
    if (cache)
        stmt = static_cast<sqlite3_stmt*>(st.nativePrepared.value(sql));
    if (!stmt) {
        if (!PrepareSqlite(st, db, sql, &stmt))
            return false;
        if (cache)
            KeepSqlite(st, sql, stmt);
    }
    const bool ready = ReadyToRun(st, stmt);
    bool ok = ready && BindSqlite(stmt, params);
    int rc = ok ? sqlite3_step(stmt) : SQLITE_MISUSE;
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(stmt);
    ok = ok && rc == SQLITE_DONE;
    if (ok)
        st.affected = sqlite3_stmt_readonly(stmt) ? 0 : sqlite3_changes(db);
    else if (ready)
        st.lastError = SqliteError(db);
    if (cache) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    } else {
        sqlite3_finalize(stmt);
    }
    return ok;
}

// A statement a reader steps: taken out of the cache while it is in use, so that a read
// nested in it (the same text again) gets a statement of its own.
struct KxFileCursor
{
    KxDatabaseState* owner = nullptr; // null once given back or finalized
    sqlite3_stmt* stmt = nullptr;
    QString sql;
    bool cache = false;
};

namespace {

// Takes the statement for `sql` (kept or newly prepared) with its values bound.
bool CheckOutSqlite(KxDatabaseState& st, sqlite3* db, const QString& sql, const QVariantList& params,
                    KxFileCursor& read)
{
    read.cache = !params.isEmpty() || st.keepUnbound;
    read.sql = sql;
    read.stmt = read.cache ? static_cast<sqlite3_stmt*>(st.nativePrepared.take(sql)) : nullptr;
    if (!read.stmt && !PrepareSqlite(st, db, sql, &read.stmt))
        return false;
    read.owner = &st;
    st.reads.push_back(&read);
    if (!ReadyToRun(st, read.stmt))
        return false;
    if (BindSqlite(read.stmt, params))
        return true;
    st.lastError = SqliteError(db);
    return false;
}

// Gives the statement back: kept for the next read of its text, unless another is kept by now.
void CheckInSqlite(KxFileCursor& read)
{
    if (!read.owner)
        return;
    KxDatabaseState& st = *read.owner;
    st.reads.erase(std::remove(st.reads.begin(), st.reads.end(), &read), st.reads.end());
    sqlite3_reset(read.stmt);
    sqlite3_clear_bindings(read.stmt);
    if (read.cache && !st.nativePrepared.contains(read.sql))
        KeepSqlite(st, read.sql, read.stmt);
    else
        sqlite3_finalize(read.stmt);
    read.owner = nullptr;
    read.stmt = nullptr;
}

} // namespace

void KxCloseReads(KxDatabaseState& st)
{
    for (KxFileCursor* read : std::as_const(st.reads)) {
        sqlite3_finalize(read->stmt);
        read->stmt = nullptr;
        read->owner = nullptr;
    }
    st.reads.clear();
}

namespace {

class CFileRow final : public CKxRowValues
{
public:
    explicit CFileRow(sqlite3_stmt* stmt) : m_stmt(stmt) {}
    bool IsNull(int column) const override { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    QStringView Text(int column) const override
    {
        // The pointer first, then its length in bytes, as the engine asks.
        const void* text = sqlite3_column_text16(m_stmt, column);
        const int bytes = sqlite3_column_bytes16(m_stmt, column);
        if (!text)
            return QStringView();
        return QStringView(static_cast<const char16_t*>(text), qsizetype(bytes / 2));
    }
    double Double(int column) const override { return sqlite3_column_double(m_stmt, column); }
    int Int(int column) const override { return sqlite3_column_int(m_stmt, column); }

private:
    sqlite3_stmt* m_stmt;
};

} // namespace

bool KxReadSqlite(KxDatabaseState& st, sqlite3* db, const QString& sql, const QVariantList& params,
                  const std::function<bool(const CKxRowValues&)>& row)
{
    KxFileCursor read;
    bool ok = CheckOutSqlite(st, db, sql, params, read);
    const CFileRow values(read.stmt);
    int rc = ok ? sqlite3_step(read.stmt) : SQLITE_MISUSE;
    while (rc == SQLITE_ROW) {
        if (!row(values)) {
            rc = SQLITE_DONE;
            break;
        }
        rc = sqlite3_step(read.stmt);
    }
    if (ok && rc != SQLITE_DONE) {
        ok = false;
        st.lastError = SqliteError(db);
    }
    st.affected = 0;
    CheckInSqlite(read);
    return ok;
}

namespace {

// Values as Qt's SQLite driver gives them: by the stored value's type, never the column's.
class CFileRows final : public CKxNativeRows
{
public:
    ~CFileRows() override { CheckInSqlite(m_read); }
    // Steps to the first row, as the driver does when it runs the statement.
    bool Start(KxDatabaseState& st, sqlite3* db, const QString& sql, const QVariantList& params)
    {
        if (!CheckOutSqlite(st, db, sql, params, m_read))
            return false;
        const int rc = sqlite3_step(m_read.stmt);
        // Counted after the first step: a kept statement is prepared anew there when the
        // tables changed, and "*" may stand for more columns now.
        m_columns = sqlite3_column_count(m_read.stmt);
        if (rc == SQLITE_ROW) {
            m_pending = true;
            return true;
        }
        if (rc == SQLITE_DONE) {
            CheckInSqlite(m_read);
            return true;
        }
        st.lastError = SqliteError(db);
        return false;
    }
    bool Next() override
    {
        if (m_pending) {
            m_pending = false;
            return true;
        }
        if (!m_read.owner)
            return false;
        const int rc = sqlite3_step(m_read.stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE) {
            m_read.owner->lastError = SqliteError(sqlite3_db_handle(m_read.stmt));
            qWarning().noquote() << "Reading rows failed:" << m_read.owner->lastError;
        }
        // At the end the statement goes back at once, as the driver resets it.
        CheckInSqlite(m_read);
        return false;
    }
    int Columns() const override { return m_columns; }
    QVariant Value(int column) const override
    {
        sqlite3_stmt* stmt = m_read.stmt;
        if (!stmt)
            return QVariant();
        switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER:
            return QVariant(qint64(sqlite3_column_int64(stmt, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(stmt, column));
        case SQLITE_NULL:
            return QVariant(QMetaType::fromType<QString>());
        case SQLITE_BLOB: {
            const char* data = static_cast<const char*>(sqlite3_column_blob(stmt, column));
            return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, column)));
        }
        default: {
            // The pointer first, then its length in bytes, as the engine asks.
            const void* text = sqlite3_column_text16(stmt, column);
            const int bytes = sqlite3_column_bytes16(stmt, column);
            return QVariant(QString(static_cast<const QChar*>(text), bytes / int(sizeof(QChar))));
        }
        }
    }

private:
    KxFileCursor m_read;
    int m_columns = 0;
    bool m_pending = false;
};

} // namespace

std::unique_ptr<CKxNativeRows> KxOpenSqliteRows(KxDatabaseState& st, sqlite3* db, const QString& sql,
                                                const QVariantList& params)
{
    auto rows = std::make_unique<CFileRows>();
    st.affected = 0;
    if (!rows->Start(st, db, sql, params))
        return nullptr;
    return rows;
}

// --- PostgreSQL --------------------------------------------------------------------------

namespace {

// "?" outside literals and quoted names becomes $1, $2, ...
QByteArray PgPlaceholders(const QString& sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    QChar quote;
    int n = 0;
    for (QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            out += u'$' + QString::number(++n);
            continue;
        }
        out += c;
    }
    return out.toUtf8();
}

struct PgParams
{
    std::vector<QByteArray> data;
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;

    explicit PgParams(const QVariantList& params)
    {
        const size_t n = size_t(params.size());
        data.resize(n);
        values.resize(n);
        lengths.resize(n);
        formats.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const QVariant& v = params[qsizetype(i)];
            formats[i] = 0;
            if (v.isNull()) {
                values[i] = nullptr;
                continue;
            }
            switch (v.typeId()) {
            case QMetaType::Double:
            case QMetaType::Float:
                data[i] = QByteArray::number(v.toDouble(), 'g', 17);
                break;
            case QMetaType::Bool:
                data[i] = v.toBool() ? "1" : "0";
                break;
            case QMetaType::QByteArray:
                data[i] = v.toByteArray();
                formats[i] = 1; // raw bytes
                break;
            default:
                data[i] = v.toString().toUtf8();
            }
            values[i] = data[i].constData();
            lengths[i] = int(data[i].size());
        }
    }
};

bool PgOk(PGresult* r)
{
    const ExecStatusType s = PQresultStatus(r);
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

// Reads the results of one query of a pipeline; keeps its error.
bool PgTake(PGconn* pg, KxDatabaseState& st)
{
    bool ok = true;
    while (PGresult* r = PQgetResult(pg)) {
        if (!PgOk(r)) {
            ok = false;
            if (PQresultStatus(r) != PGRES_PIPELINE_ABORTED || st.lastError.isEmpty())
                st.lastError = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        }
        PQclear(r);
    }
    return ok;
}

} // namespace

namespace {
bool PgPipeline(KxDatabaseState& st, PGconn* pg, const QString& sql, const QVariantList& params,
                const std::function<bool(const CKxRowValues&)>* row, PGresult** keep, bool retried = false);
} // namespace

bool KxRunPg(KxDatabaseState& st, PGconn* pg, const QString& sql, const QVariantList& params)
{
    return PgPipeline(st, pg, sql, params, nullptr, nullptr);
}

namespace {

// Values of a result in the text form; texts are decoded into a buffer kept for the row.
class CPgRow final : public CKxRowValues
{
public:
    void Start(const PGresult* result, int row)
    {
        m_result = result;
        m_row = row;
        m_offsets.resize(size_t(PQnfields(result)));
        m_lengths.resize(m_offsets.size());
        std::fill(m_offsets.begin(), m_offsets.end(), qsizetype(-1));
        m_buffer.clear();
        // Room for every text of the row, so that views given out stay where they are.
        qsizetype bytes = 0;
        for (int c = 0; c < int(m_offsets.size()); ++c)
            bytes += PQgetlength(m_result, row, c);
        if (m_buffer.capacity() < size_t(bytes))
            m_buffer.reserve(size_t(bytes) * 2);
    }
    bool IsNull(int column) const override { return PQgetisnull(m_result, m_row, column) != 0; }
    QStringView Text(int column) const override
    {
        qsizetype& offset = m_offsets[size_t(column)];
        const int length = PQgetlength(m_result, m_row, column);
        if (offset < 0) {
            offset = qsizetype(m_buffer.size());
            const char* text = PQgetvalue(m_result, m_row, column);
            const QByteArrayView bytes(text, length);
            if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; })) {
                m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
                m_lengths[size_t(column)] = length;
            } else {
                // UTF-8 gives at most one UTF-16 unit a byte.
                const QString decoded = QString::fromUtf8(bytes);
                m_buffer.insert(m_buffer.end(), decoded.utf16(), decoded.utf16() + decoded.size());
                m_lengths[size_t(column)] = int(decoded.size());
            }
        }
        return QStringView(m_buffer.data() + offset, m_lengths[size_t(column)]);
    }
    double Double(int column) const override
    {
        const char* text = PQgetvalue(m_result, m_row, column);
        double value = 0;
        if (std::from_chars(text, text + PQgetlength(m_result, m_row, column), value).ec != std::errc())
            return 0;
        return value;
    }
    int Int(int column) const override
    {
        const char* text = PQgetvalue(m_result, m_row, column);
        const char* end = text + PQgetlength(m_result, m_row, column);
        int value = 0;
        const auto r = std::from_chars(text, end, value);
        if (r.ec != std::errc())
            return 0;
        if (r.ptr != end) // a decimal column: its whole part
            return int(Double(column));
        return value;
    }

private:
    const PGresult* m_result = nullptr;
    int m_row = 0;
    mutable std::vector<qsizetype> m_offsets;
    mutable std::vector<int> m_lengths;
    mutable std::vector<char16_t> m_buffer;
};

} // namespace

namespace {

// The results of the main statement of a pipeline: rows one by one to `row` (single-row
// mode), the whole result to `keep`, or the count of rows changed.
bool PgTakeMain(PGconn* pg, KxDatabaseState& st, const std::function<bool(const CKxRowValues&)>* row, PGresult** keep,
                QByteArray* state)
{
    if (row)
        PQsetSingleRowMode(pg);
    CPgRow values;
    bool ok = true;
    bool wanted = true;
    while (PGresult* r = PQgetResult(pg)) {
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_SINGLE_TUPLE || (status == PGRES_TUPLES_OK && row)) {
            // The rest is read and let go: a cancel request could reach the statement after
            // this one.
            for (int i = 0; wanted && i < PQntuples(r); ++i) {
                values.Start(r, i);
                wanted = (*row)(values);
            }
        } else if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
            st.affected = keep ? 0 : QByteArray(PQcmdTuples(r)).toInt();
            if (keep && status == PGRES_TUPLES_OK && !*keep) {
                *keep = r;
                continue;
            }
        } else if (wanted) {
            ok = false;
            if (status != PGRES_PIPELINE_ABORTED || st.lastError.isEmpty())
                st.lastError = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
            if (const char* code = PQresultErrorField(r, PG_DIAG_SQLSTATE))
                *state = code;
        }
        PQclear(r);
    }
    if (row)
        st.affected = 0;
    return ok;
}

// One statement in one round trip. Inside a transaction it runs between a savepoint and its
// release, so that its failure undoes it alone and the transaction stays usable; a bound
// statement is prepared (in the same trip) the first time and kept for the next.
bool PgPipeline(KxDatabaseState& st, PGconn* pg, const QString& sql, const QVariantList& params,
                const std::function<bool(const CKxRowValues&)>* row, PGresult** keep, bool retried)
{
    const PgParams p(params);
    const int n = int(params.size());
    const bool bound = n > 0 || st.keepUnbound;
    QByteArray name = bound ? st.pgPrepared.value(sql) : QByteArray();
    const bool prepare = bound && name.isEmpty();
    // The text only when the server is to read it: a kept statement goes by its name.
    const QByteArray text = prepare ? PgPlaceholders(sql) : bound ? QByteArray() : sql.toUtf8();
    if (prepare)
        name = "kxs" + QByteArray::number(++st.pgCounter);
    const bool guard = st.depth > 0;
    st.lastError.clear();
    st.affected = 0;

    if (PQenterPipelineMode(pg) != 1) {
        st.lastError = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
        return false;
    }
    if (guard)
        PQsendQueryParams(pg, "SAVEPOINT kx_stmt", 0, nullptr, nullptr, nullptr, nullptr, 0);
    if (prepare)
        PQsendPrepare(pg, name.constData(), text.constData(), n, nullptr);
    if (bound)
        PQsendQueryPrepared(pg, name.constData(), n, p.values.data(), p.lengths.data(), p.formats.data(), 0);
    else
        PQsendQueryParams(pg, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    if (guard)
        PQsendQueryParams(pg, "RELEASE SAVEPOINT kx_stmt", 0, nullptr, nullptr, nullptr, nullptr, 0);
    PQpipelineSync(pg);

    bool ok = !guard || PgTake(pg, st);
    bool prepared = true;
    if (prepare)
        ok = (prepared = PgTake(pg, st)) && ok;
    QByteArray state;
    ok = PgTakeMain(pg, st, row, keep, &state) && ok;
    const bool released = !guard || PgTake(pg, st);
    if (PGresult* sync = PQgetResult(pg))
        PQclear(sync);
    PQexitPipelineMode(pg);
    if (!released) {
        // The statement failed: undo it alone.
        PQclear(PQexec(pg, "ROLLBACK TO SAVEPOINT kx_stmt; RELEASE SAVEPOINT kx_stmt"));
        ok = false;
    }
    if (prepare && prepared)
        st.pgPrepared.insert(sql, name);
    if (!ok && keep && *keep) {
        PQclear(*keep);
        *keep = nullptr;
    }
    // A kept statement whose tables changed their columns since it was prepared: once more,
    // prepared anew.
    if (!ok && bound && !prepare && !retried && state == "0A000") {
        st.pgPrepared.remove(sql);
        PQclear(PQexec(pg, ("DEALLOCATE " + name).constData()));
        return PgPipeline(st, pg, sql, params, row, keep, true);
    }
    return ok;
}

} // namespace

int KxRunPgTogether(KxDatabaseState& st, PGconn* pg, QList<CKxBatchStatement>& statements, int count)
{
    st.lastError.clear();
    st.affected = 0;
    if (count <= 0)
        return -1;
    std::vector<PgParams> values;
    values.reserve(size_t(count));
    std::vector<QByteArray> names(static_cast<size_t>(count));
    std::vector<bool> prepare(size_t(count), false);
    // A text twice in the run is prepared once.
    QHash<QString, QByteArray> preparedHere;
    if (PQenterPipelineMode(pg) != 1) {
        st.lastError = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        const CKxBatchStatement& s = statements.at(i);
        values.emplace_back(s.params);
        const PgParams& p = values.back();
        const int n = int(s.params.size());
        QByteArray& name = names[size_t(i)];
        if (n > 0) {
            name = st.pgPrepared.value(s.sql);
            if (name.isEmpty())
                name = preparedHere.value(s.sql);
            if (name.isEmpty()) {
                name = "kxs" + QByteArray::number(++st.pgCounter);
                prepare[size_t(i)] = true;
                preparedHere.insert(s.sql, name);
            }
        }
        PQsendQueryParams(pg, "SAVEPOINT kx_stmt", 0, nullptr, nullptr, nullptr, nullptr, 0);
        if (prepare[size_t(i)])
            PQsendPrepare(pg, name.constData(), PgPlaceholders(s.sql).constData(), n, nullptr);
        if (n > 0) {
            PQsendQueryPrepared(pg, name.constData(), n, p.values.data(), p.lengths.data(), p.formats.data(), 0);
        } else {
            const QByteArray text = s.sql.toUtf8();
            PQsendQueryParams(pg, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
        }
        PQsendQueryParams(pg, "RELEASE SAVEPOINT kx_stmt", 0, nullptr, nullptr, nullptr, nullptr, 0);
    }
    PQpipelineSync(pg);

    int failed = -1;
    QByteArray failedState;
    for (int i = 0; i < count; ++i) {
        CKxBatchStatement& s = statements[i];
        bool ok = PgTake(pg, st);
        bool prepared = true;
        if (prepare[size_t(i)])
            ok = (prepared = PgTake(pg, st)) && ok;
        QByteArray state;
        ok = PgTakeMain(pg, st, s.row ? &s.row : nullptr, nullptr, &state) && ok;
        s.affected = failed < 0 ? st.affected : 0;
        ok = PgTake(pg, st) && ok;
        if (prepare[size_t(i)] && prepared)
            st.pgPrepared.insert(s.sql, names[size_t(i)]);
        if (!ok && failed < 0) {
            failed = i;
            // Kept only when a statement of its own prepared it.
            if (!prepare[size_t(i)])
                failedState = state;
        }
    }
    if (PGresult* sync = PQgetResult(pg))
        PQclear(sync);
    PQexitPipelineMode(pg);
    if (failed < 0)
        return -1;
    // The failed statement alone is undone; those after it did not run.
    PQclear(PQexec(pg, "ROLLBACK TO SAVEPOINT kx_stmt; RELEASE SAVEPOINT kx_stmt"));
    // A kept statement whose tables changed their columns since it was prepared: from it on,
    // one by one, where it is prepared anew.
    const CKxBatchStatement& first = statements.at(failed);
    if (failedState == "0A000" && !first.params.isEmpty()) {
        const QByteArray name = st.pgPrepared.take(first.sql);
        if (!name.isEmpty())
            PQclear(PQexec(pg, ("DEALLOCATE " + name).constData()));
        for (int i = failed; i < count; ++i) {
            CKxBatchStatement& s = statements[i];
            if (!PgPipeline(st, pg, s.sql, s.params, s.row ? &s.row : nullptr, nullptr))
                return i;
            s.affected = st.affected;
        }
        return -1;
    }
    return failed;
}

namespace {

// Values as Qt's PostgreSQL driver gives them, by the column's type.
QVariant PgValue(const PGresult* result, int row, int column, Oid type)
{
    if (PQgetisnull(result, row, column))
        return QVariant();
    const char* val = PQgetvalue(result, row, column);
    switch (type) {
    case 16: // bool
        return QVariant(bool(val[0] == 't'));
    case 20: // int8
        return val[0] == '-' ? QVariant(QByteArray::fromRawData(val, qsizetype(qstrlen(val))).toLongLong())
                             : QVariant(QByteArray::fromRawData(val, qsizetype(qstrlen(val))).toULongLong());
    case 21: // int2
    case 23: // int4
    case 24: // regproc
    case 26: // oid
    case 28: // xid
    case 29: // cid
        return QVariant(atoi(val));
    case 700:  // float4
    case 701:  // float8
    case 1700: { // numeric
        bool ok = false;
        double value = QByteArray::fromRawData(val, qsizetype(qstrlen(val))).toDouble(&ok);
        if (!ok) {
            if (qstricmp(val, "NaN") == 0)
                value = qQNaN();
            else if (qstricmp(val, "Infinity") == 0)
                value = qInf();
            else if (qstricmp(val, "-Infinity") == 0)
                value = -qInf();
            else
                return QVariant();
        }
        return QVariant(value);
    }
    case 702:  // abstime
    case 703:  // reltime
    case 1082: // date
        return QVariant(QDate::fromString(QString::fromLatin1(val), Qt::ISODate));
    case 1083: // time
    case 1266: // timetz
        return QVariant(QTime::fromString(QString::fromLatin1(val), Qt::ISODate));
    case 1114:   // timestamp
    case 1184: { // timestamptz
        QString text = QString::fromLatin1(val);
        if (text.size() < 10)
            return QVariant(QDateTime());
        const QChar sign = text[text.size() - 3];
        if (sign == u'-' || sign == u'+')
            text += QLatin1String(":00");
        return QVariant(QDateTime::fromString(text, Qt::ISODate).toLocalTime());
    }
    case 17: { // bytea
        size_t length = 0;
        unsigned char* data = PQunescapeBytea(reinterpret_cast<const unsigned char*>(val), &length);
        const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(length));
        PQfreemem(data);
        return QVariant(bytes);
    }
    default:
        return QVariant(QString::fromUtf8(val, PQgetlength(result, row, column)));
    }
}

class CPgRows final : public CKxNativeRows
{
public:
    explicit CPgRows(PGresult* result)
        : m_result(result), m_rows(PQntuples(result)), m_types(size_t(PQnfields(result)))
    {
        for (int c = 0; c < int(m_types.size()); ++c)
            m_types[size_t(c)] = PQftype(result, c);
    }
    ~CPgRows() override { PQclear(m_result); }
    bool Next() override { return ++m_row < m_rows; }
    int Columns() const override { return int(m_types.size()); }
    QVariant Value(int column) const override
    {
        if (m_row < 0 || m_row >= m_rows || column < 0 || column >= Columns())
            return QVariant();
        return PgValue(m_result, m_row, column, m_types[size_t(column)]);
    }

private:
    PGresult* m_result;
    int m_row = -1;
    int m_rows;
    std::vector<Oid> m_types;
};

} // namespace

bool KxReadPg(KxDatabaseState& st, PGconn* pg, const QString& sql, const QVariantList& params,
              const std::function<bool(const CKxRowValues&)>& row)
{
    return PgPipeline(st, pg, sql, params, &row, nullptr);
}

std::unique_ptr<CKxNativeRows> KxOpenPgRows(KxDatabaseState& st, PGconn* pg, const QString& sql,
                                            const QVariantList& params)
{
    PGresult* result = nullptr;
    if (!PgPipeline(st, pg, sql, params, nullptr, &result))
        return nullptr;
    // A statement without rows (null result) reads as no rows, as through Qt's driver.
    return std::make_unique<CPgRows>(result);
}

// Finalizes the kept statements; those readers have taken are theirs until they give them back.
void KxReleaseNative(KxDatabaseState& st)
{
    for (void* stmt : std::as_const(st.nativePrepared))
        sqlite3_finalize(static_cast<sqlite3_stmt*>(stmt));
    st.nativePrepared.clear();
}
