#pragma once
// Inside of CKxDatabase, shared by the files of this layer only.

#include "KxConnectInfo.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

struct KxDatabaseState
{
    QString connection;  // Qt's connection name; empty while closed
    QString name;        // as given to Open
    QString path;        // kind 0: the data file's absolute path
    CKxConnectInfo info;
    int lockFd = -1;     // kind 0: the shared lock that tells others the file is in use
    int affected = 0;
    int depth = 0;
    QString lastError;

    // Prepared statements of the bound-parameter forms, most recently used last.
    struct Prepared
    {
        QString sql;
        std::unique_ptr<QSqlQuery> query;
    };
    std::vector<Prepared> prepared;
};

class CKxDatabase;

enum ColumnClass { ClassInt = 0, ClassDecimal = 1, ClassText = 2, ClassBinary = 3, ClassOther = -1 };

struct KxColumnInfo
{
    QString name;
    QString type;  // as declared (file) or the catalogue's data type (server)
    int width = 0; // text columns: characters
    ColumnClass cls = ClassOther;
};

// A table's columns in their order; empty when the table cannot be read.
QList<KxColumnInfo> KxReadColumns(CKxDatabase& db, const QString& table);

// Values as the callers read them: NULL is 0 or empty; texts lose their trailing blanks.
int KxValueToInt(const QVariant& v);
double KxValueToDouble(const QVariant& v);
QString KxValueToString(const QVariant& v);
// Trailing blanks off.
QString KxRightTrimmed(const QString& s);
// Table and column names of this layer's own statements: letters, digits and "_", not
// starting with a digit.
bool KxIsPlainIdentifier(const QString& name);
// Names separated by blanks, tabs or line breaks.
QStringList KxSplitNames(const QString& names);
