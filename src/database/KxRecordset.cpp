/*
 * Runs a query and keeps its current row as three typed lists: integers, decimals and texts. Open
 * translates the SQL, takes the engine's own row reader where there is one and a QSqlQuery
 * otherwise, then calls MoveNext, which steps the active source and lets Load fill the lists. Init
 * and Open both pass through Close, so a new query starts without the old source or its values.
 * The getters read the lists alone and do not go back to the engine.
 */
#include "KxRecordset.h"

#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDatabaseState.h"

#include <QSqlQuery>
#include <QSqlRecord>

CKxRecordset::CKxRecordset(int ints, int decimals, int texts, CKxDatabase* db)
{
    Init(ints, decimals, texts, db);
}

CKxRecordset::~CKxRecordset() = default;

void CKxRecordset::Init(int ints, int decimals, int texts, CKxDatabase* db)
{
    Close();
    // The application's database may be null as well; Open then returns false.
    m_db = db ? db : KxContext().GetDatabase();
    m_intCount = qMax(0, ints);
    m_doubleCount = qMax(0, decimals);
    m_textCount = qMax(0, texts);
}

bool CKxRecordset::Open(const QString& fileSql, const QString& serverSql)
{
    return Open(fileSql, serverSql, QVariantList());
}

bool CKxRecordset::Open(const QString& fileSql, const QString& serverSql, const QVariantList& params)
{
    Close();
    if (!m_db)
        return false;
    const QString sql = m_db->TranslateSql(fileSql, serverSql);
    bool native = false;
    m_rows = m_db->OpenRows(sql, params, true, &native);
    if (native) {
        // With `native` set, null rows mean that the query failed; Qt's driver is not tried after
        // that.
        if (!m_rows)
            return false;
        m_columns = m_rows->Columns();
    } else {
        m_query = std::make_unique<QSqlQuery>();
        if (!m_db->OpenQuery(*m_query, sql, params, true)) {
            m_query.reset();
            return false;
        }
        m_columns = m_query->record().count();
    }
    // A query without rows still opens with true, and IsEOF is true at once.
    MoveNext();
    return true;
}

bool CKxRecordset::IsOpen() const
{
    return m_rows || m_query;
}

void CKxRecordset::MoveNext()
{
    const bool row = m_rows ? m_rows->Next() : m_query && m_query->next();
    if (!row) {
        // The source stays open at its end, so IsOpen remains true while the getters give 0 or an
        // empty text.
        m_eof = true;
        m_ints.clear();
        m_doubles.clear();
        m_texts.clear();
        return;
    }
    m_eof = false;
    Load();
}

void CKxRecordset::Load()
{
    const int columns = m_columns;
    m_ints.resize(m_intCount);
    m_doubles.resize(m_doubleCount);
    m_texts.resize(m_textCount);
    int c = 0;
    // `c` runs on through all three loops: with counts 2, 1, 1 the integers are columns 0 and 1,
    // the decimal column 2, the text column 3. Places beyond the select list read as 0 or empty.
    for (int i = 0; i < m_intCount; ++i, ++c)
        m_ints[i] = c < columns ? KxValueToInt(Value(c)) : 0;
    for (int i = 0; i < m_doubleCount; ++i, ++c)
        m_doubles[i] = c < columns ? KxValueToDouble(Value(c)) : 0.0;
    for (int i = 0; i < m_textCount; ++i, ++c)
        m_texts[i] = c < columns ? KxValueToString(Value(c)) : QString();
}

QVariant CKxRecordset::Value(int column) const
{
    return m_rows ? m_rows->Value(column) : m_query->value(column);
}

void CKxRecordset::Close()
{
    m_rows.reset();
    m_query.reset();
    m_eof = true;
    m_ints.clear();
    m_doubles.clear();
    m_texts.clear();
}

int CKxRecordset::GetInt(int n) const
{
    return n >= 0 && n < m_ints.size() ? m_ints[n] : 0;
}

double CKxRecordset::GetDouble(int n) const
{
    return n >= 0 && n < m_doubles.size() ? m_doubles[n] : 0.0;
}

// The reference points into the current row's list, so it holds until the next MoveNext, Open or
// Close.
const QString& CKxRecordset::GetString(int n) const
{
    // Static, so that the reference returned for an index out of range outlives the call.
    static const QString empty;
    return n >= 0 && n < m_texts.size() ? m_texts[n] : empty;
}
