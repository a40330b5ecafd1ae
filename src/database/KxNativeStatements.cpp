// Statements that return no rows, run straight through the engines' own APIs under the Qt
// connections: bound statements stay prepared, and on PostgreSQL the savepoint that keeps a
// failing statement from spoiling the transaction travels with the statement in one round
// trip.

#include "KxDatabaseState.h"
#include "KxDatabase.h"

#include <QSqlDatabase>
#include <QSqlDriver>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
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

} // namespace

bool KxRunSqlite(KxDatabaseState& st, sqlite3* db, const QString& sql, const QVariantList& params)
{
    sqlite3_stmt* stmt = nullptr;
    const bool cache = !params.isEmpty();
    if (cache)
        stmt = static_cast<sqlite3_stmt*>(st.nativePrepared.value(sql));
    if (!stmt) {
        if (sqlite3_prepare16_v2(db, sql.utf16(), int(sql.size() * sizeof(QChar)), &stmt, nullptr) != SQLITE_OK || !stmt) {
            st.lastError = stmt ? SqliteError(db) : (sqlite3_errcode(db) == SQLITE_OK ? QStringLiteral("empty statement")
                                                                                        : SqliteError(db));
            sqlite3_finalize(stmt);
            return false;
        }
        if (cache) {
            if (st.nativePrepared.size() >= 64)
                KxReleaseNative(st);
            st.nativePrepared.insert(sql, stmt);
        }
    }
    bool ok = BindSqlite(stmt, params);
    int rc = ok ? sqlite3_step(stmt) : SQLITE_MISUSE;
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(stmt);
    ok = ok && rc == SQLITE_DONE;
    if (!ok)
        st.lastError = SqliteError(db);
    else
        st.affected = sqlite3_stmt_readonly(stmt) ? 0 : sqlite3_changes(db);
    if (cache) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    } else {
        sqlite3_finalize(stmt);
    }
    return ok;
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
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare16_v2(db, sql.utf16(), int(sql.size() * sizeof(QChar)), &stmt, nullptr) != SQLITE_OK || !stmt) {
        st.lastError = stmt || sqlite3_errcode(db) != SQLITE_OK ? SqliteError(db) : QStringLiteral("empty statement");
        sqlite3_finalize(stmt);
        return false;
    }
    bool ok = BindSqlite(stmt, params);
    const CFileRow values(stmt);
    int rc = ok ? sqlite3_step(stmt) : SQLITE_MISUSE;
    while (rc == SQLITE_ROW) {
        if (!row(values)) {
            rc = SQLITE_DONE;
            break;
        }
        rc = sqlite3_step(stmt);
    }
    ok = ok && rc == SQLITE_DONE;
    if (!ok)
        st.lastError = SqliteError(db);
    st.affected = 0;
    sqlite3_finalize(stmt);
    return ok;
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

// Reads the results of one query of a pipeline; keeps the main one's count and error.
bool PgTake(PGconn* pg, KxDatabaseState& st, bool main)
{
    bool ok = true;
    while (PGresult* r = PQgetResult(pg)) {
        if (!PgOk(r)) {
            ok = false;
            if (PQresultStatus(r) != PGRES_PIPELINE_ABORTED || st.lastError.isEmpty())
                st.lastError = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        } else if (main) {
            st.affected = QByteArray(PQcmdTuples(r)).toInt();
        }
        PQclear(r);
    }
    return ok;
}

} // namespace

bool KxRunPg(KxDatabaseState& st, PGconn* pg, const QString& sql, const QVariantList& params)
{
    const PgParams p(params);
    const int n = int(params.size());
    const bool bound = n > 0;
    QByteArray name = bound ? st.pgPrepared.value(sql) : QByteArray();
    const bool prepare = bound && name.isEmpty();
    const QByteArray text = bound ? PgPlaceholders(sql) : sql.toUtf8();
    if (prepare)
        name = "kxs" + QByteArray::number(++st.pgCounter);
    st.lastError.clear();

    if (st.depth == 0) {
        bool ok = true;
        if (prepare) {
            PGresult* r = PQprepare(pg, name.constData(), text.constData(), n, nullptr);
            ok = PgOk(r);
            if (!ok)
                st.lastError = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
            PQclear(r);
        }
        if (!ok)
            return false;
        PGresult* r = bound ? PQexecPrepared(pg, name.constData(), n, p.values.data(), p.lengths.data(), p.formats.data(), 0)
                            : PQexecParams(pg, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
        ok = PgOk(r);
        if (ok)
            st.affected = QByteArray(PQcmdTuples(r)).toInt();
        else
            st.lastError = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
        if (prepare)
            st.pgPrepared.insert(sql, name);
        return ok;
    }

    // Inside a transaction: savepoint, (prepare,) statement and release in one round trip.
    if (PQenterPipelineMode(pg) != 1) {
        st.lastError = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
        return false;
    }
    PQsendQueryParams(pg, "SAVEPOINT kx_stmt", 0, nullptr, nullptr, nullptr, nullptr, 0);
    if (prepare)
        PQsendPrepare(pg, name.constData(), text.constData(), n, nullptr);
    if (bound)
        PQsendQueryPrepared(pg, name.constData(), n, p.values.data(), p.lengths.data(), p.formats.data(), 0);
    else
        PQsendQueryParams(pg, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    PQsendQueryParams(pg, "RELEASE SAVEPOINT kx_stmt", 0, nullptr, nullptr, nullptr, nullptr, 0);
    PQpipelineSync(pg);

    bool ok = PgTake(pg, st, false);
    bool prepared = true;
    if (prepare)
        ok = (prepared = PgTake(pg, st, false)) && ok;
    ok = PgTake(pg, st, true) && ok;
    const bool released = PgTake(pg, st, false);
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
    return ok;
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

bool KxReadPg(KxDatabaseState& st, PGconn* pg, const QString& sql, const QVariantList& params,
              const std::function<bool(const CKxRowValues&)>& row)
{
    const PgParams p(params);
    const int n = int(params.size());
    const QByteArray text = n > 0 ? PgPlaceholders(sql) : sql.toUtf8();
    st.lastError.clear();
    st.affected = 0;
    // Row by row, so that a large read is never held whole in memory.
    if (!PQsendQueryParams(pg, text.constData(), n, nullptr, p.values.data(), p.lengths.data(), p.formats.data(), 0)) {
        st.lastError = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
        return false;
    }
    PQsetSingleRowMode(pg);
    CPgRow values;
    bool ok = true;
    bool wanted = true;
    while (PGresult* r = PQgetResult(pg)) {
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_SINGLE_TUPLE) {
            if (wanted) {
                values.Start(r, 0);
                // The rest is read and let go: a cancel request could reach the statement
                // after this one.
                wanted = row(values);
            }
        } else if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && wanted) {
            ok = false;
            st.lastError = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        }
        PQclear(r);
    }
    return ok;
}

void KxReleaseNative(KxDatabaseState& st)
{
    for (void* stmt : std::as_const(st.nativePrepared))
        sqlite3_finalize(static_cast<sqlite3_stmt*>(stmt));
    st.nativePrepared.clear();
}
