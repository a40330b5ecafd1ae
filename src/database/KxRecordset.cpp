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
    m_query = std::make_unique<QSqlQuery>();
    if (!m_db->OpenQuery(*m_query, m_db->TranslateSql(fileSql, serverSql), params, true)) {
        m_query.reset();
        return false;
    }
    m_columns = m_query->record().count();
    MoveNext();
    return true;
}

bool CKxRecordset::IsOpen() const
{
    return m_query != nullptr;
}

void CKxRecordset::MoveNext()
{
    if (!m_query || !m_query->next()) {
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
    for (int i = 0; i < m_intCount; ++i, ++c)
        m_ints[i] = c < columns ? KxValueToInt(m_query->value(c)) : 0;
    for (int i = 0; i < m_doubleCount; ++i, ++c)
        m_doubles[i] = c < columns ? KxValueToDouble(m_query->value(c)) : 0.0;
    for (int i = 0; i < m_textCount; ++i, ++c)
        m_texts[i] = c < columns ? KxValueToString(m_query->value(c)) : QString();
}

void CKxRecordset::Close()
{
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

const QString& CKxRecordset::GetString(int n) const
{
    static const QString empty;
    return n >= 0 && n < m_texts.size() ? m_texts[n] : empty;
}
