#pragma once
// A query object that reads columns by name, binary columns included, and adds rows to
// the table it reads (pictures, archived tables).
//
//   CKxBlobRecordset rs(db);
//   if (rs.Open("Select * From GdImage Where KNO='1'")) {
//       rs.AddNew();
//       rs.SetString("KNO", "2");
//       rs.SetBinary("PIC", bytes);
//       rs.Update();
//   }

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

#include <memory>

class CKxDatabase;
class QSqlQuery;

class CKxBlobRecordset
{
public:
    explicit CKxBlobRecordset(CKxDatabase* db = nullptr);
    ~CKxBlobRecordset();
    CKxBlobRecordset(const CKxBlobRecordset&) = delete;
    CKxBlobRecordset& operator=(const CKxBlobRecordset&) = delete;

    // Shows "执行下列SQL语句时出错！" and gives FALSE when the query fails.
    bool Open(const QString& fileSql, const QString& serverSql = QString());
    bool IsEOF() const { return m_eof; }
    void MoveNext();
    void Close();

    int GetInt(const QString& name) const;
    double GetDouble(const QString& name) const;
    QString GetString(const QString& name) const;
    // FALSE when the column is missing or holds no value.
    bool GetBinary(const QString& name, QByteArray& data) const;

    // Starts a new row for the query's table; Update writes it.
    bool AddNew();
    // FALSE when the query has no such column or no new row is started.
    bool SetInt(const QString& name, int value);
    bool SetDouble(const QString& name, double value);
    bool SetString(const QString& name, const QString& value);
    bool SetBinary(const QString& name, const QByteArray& data);
    bool Update();

private:
    QVariant Value(const QString& name) const;
    bool SetValue(const QString& name, const QVariant& value);

    CKxDatabase* m_db = nullptr;
    std::unique_ptr<QSqlQuery> m_query;
    QString m_table;
    QStringList m_columns;
    bool m_eof = true;
    bool m_adding = false;
    QMap<QString, QVariant> m_new; // column as the query names it -> value
};
