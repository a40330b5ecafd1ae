/*
 * Reads the rows of a query by column name and adds rows to the table named in its text. Opening
 * already stands on the first row, so a loop reads, moves on and stops at the end mark. A new row
 * is gathered in memory and goes out as one insert, which does not change the rows being read.
 */
#include "KxBlobRecordset.h"

#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDatabaseState.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

// The database is borrowed, not owned; without one, the current context's is used.
CKxBlobRecordset::CKxBlobRecordset(CKxDatabase* db) : m_db(db ? db : KxContext().GetDatabase()) {}

CKxBlobRecordset::~CKxBlobRecordset() = default;

bool CKxBlobRecordset::Open(const QString& fileSql, const QString& serverSql)
{
    Close();
    if (!m_db)
        return false;
    const QString sql = m_db->TranslateSql(fileSql, serverSql);
    m_query = std::make_unique<QSqlQuery>();
    if (!m_db->OpenQuery(*m_query, sql, QVariantList(), true)) {
        m_query.reset();
        return false;
    }
    // The first plain name after From becomes the table that AddNew writes to. When nothing
    // matches, m_table is empty and AddNew refuses.
    static const QRegularExpression from(QStringLiteral("\\bfrom\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = from.match(sql);
    m_table = m.hasMatch() ? m.captured(1) : QString();
    const QSqlRecord rec = m_query->record();
    for (int i = 0; i < rec.count(); ++i)
        m_columns.append(rec.fieldName(i));
    MoveNext();
    return true;
}

void CKxBlobRecordset::MoveNext()
{
    m_eof = !m_query || !m_query->next();
}

void CKxBlobRecordset::Close()
{
    m_query.reset();
    m_columns.clear();
    m_table.clear();
    m_eof = true;
    m_adding = false;
    m_new.clear();
}

QVariant CKxBlobRecordset::Value(const QString& name) const
{
    // The end of the rows, an unknown column and a NULL all give a null variant, which the number
    // getters turn into 0.
    if (m_eof || !m_query)
        return QVariant();
    const int i = m_query->record().indexOf(name);
    return i < 0 ? QVariant() : m_query->value(i);
}

int CKxBlobRecordset::GetInt(const QString& name) const
{
    return KxValueToInt(Value(name));
}

double CKxBlobRecordset::GetDouble(const QString& name) const
{
    return KxValueToDouble(Value(name));
}

QString CKxBlobRecordset::GetString(const QString& name) const
{
    return KxValueToString(Value(name));
}

bool CKxBlobRecordset::GetBinary(const QString& name, QByteArray& data) const
{
    const QVariant v = Value(name);
    // A NULL leaves the caller's data untouched.
    if (v.isNull())
        return false;
    data = v.toByteArray();
    return true;
}

bool CKxBlobRecordset::AddNew()
{
    if (!m_query || m_table.isEmpty())
        return false;
    m_adding = true;
    m_new.clear();
    return true;
}

bool CKxBlobRecordset::SetValue(const QString& name, const QVariant& value)
{
    if (!m_adding)
        return false;
    for (const QString& c : m_columns) {
        if (c.compare(name, Qt::CaseInsensitive) == 0) {
            // The key is the query's own spelling, so two writes that differ only in case meet in
            // one entry and the later wins.
            m_new.insert(c, value);
            return true;
        }
    }
    return false;
}

bool CKxBlobRecordset::SetInt(const QString& name, int value)
{
    return SetValue(name, value);
}

bool CKxBlobRecordset::SetDouble(const QString& name, double value)
{
    return SetValue(name, value);
}

bool CKxBlobRecordset::SetString(const QString& name, const QString& value)
{
    return SetValue(name, value);
}

bool CKxBlobRecordset::SetBinary(const QString& name, const QByteArray& data)
{
    return SetValue(name, data);
}

bool CKxBlobRecordset::Update()
{
    if (!m_adding || m_new.isEmpty())
        return false;
    QStringList marks;
    QVariantList values;
    // keys() and this loop both follow the map's key order, which keeps names and values paired.
    for (auto it = m_new.cbegin(); it != m_new.cend(); ++it) {
        marks.append(QStringLiteral("?"));
        values.append(it.value());
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(m_table, QStringList(m_new.keys()).join(u','), marks.join(u','));
    // The gathered row is given up before the insert runs, so after a failure the caller starts
    // again with AddNew.
    m_adding = false;
    m_new.clear();
    return m_db->ExecuteNative(sql, values, true);
}
