#pragma once
// The typed query object of every module. It is built with the numbers of integer, decimal
// and text columns; the select list fills the integer columns first, then the decimal ones,
// then the text ones, each in select order, and GetInt/GetDouble/GetString read column n of
// their kind (counted from 0 within the kind) in the current row. Texts come back without
// trailing blanks; NULL reads as 0 or an empty text.
//
//   CKxRecordset rs(1, 1, 1, db);
//   if (rs.Open("Select PY,Sum(MY),rtrim(NA) From ...")) {
//       for (; !rs.IsEOF(); rs.MoveNext()) ...
//   }

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class CKxDatabase;
class CKxNativeRows;
class QSqlQuery;

class CKxRecordset
{
public:
    // A null database means the application's (KxContext()).
    CKxRecordset(int ints, int decimals, int texts, CKxDatabase* db = nullptr);
    ~CKxRecordset();
    CKxRecordset(const CKxRecordset&) = delete;
    CKxRecordset& operator=(const CKxRecordset&) = delete;

    // Closes and binds the object anew.
    void Init(int ints, int decimals, int texts, CKxDatabase* db = nullptr);
    // Columns are read by position on every engine here; the name is not needed.
    void SetFieldName(int, int, const QString&) {}

    // Runs the query (after the layer's failure message: FALSE) and stands on the first row.
    bool Open(const QString& fileSql, const QString& serverSql = QString());
    bool Open(const QString& fileSql, const QString& serverSql, const QVariantList& params);
    bool IsOpen() const;
    bool IsEOF() const { return m_eof; }
    void MoveNext();
    void Close();

    int GetInt(int n) const;
    double GetDouble(int n) const;
    const QString& GetString(int n) const;
    const QList<double>& GetDoubleValues() const { return m_doubles; }

private:
    void Load();
    QVariant Value(int column) const;

    CKxDatabase* m_db = nullptr;
    int m_intCount = 0;
    int m_doubleCount = 0;
    int m_textCount = 0;
    // The rows through the engine's own API (SQLite, PostgreSQL), else through Qt's driver.
    std::unique_ptr<CKxNativeRows> m_rows;
    std::unique_ptr<QSqlQuery> m_query;
    int m_columns = 0; // of the open query, taken once: building its record for every row costs
    bool m_eof = true;
    QList<int> m_ints;
    QList<double> m_doubles;
    QStringList m_texts;
};
