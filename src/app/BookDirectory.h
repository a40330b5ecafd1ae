#pragma once
// Where the year data files of the books are: the year files below a book root folder, and
// the year databases of a server with the names of their books. The book tree of the log-in
// dialog shows these and turns a selected path back into a data file or a database name.

#include "KxConnectInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

// One folder below the root: its year files ("2005 年"), then its subfolders that hold a year
// file somewhere below them, each list in byte order.
struct KxBookFolder
{
    QString name;
    QString path;
    QStringList years;
    QList<KxBookFolder> folders;
};

// Fills `folder` (name and path set) from the disk; FALSE when no year file lies at or below it.
bool ListBookFolder(KxBookFolder& folder);

// The books of a server: book codes and names in code order, and every year database without
// its "vuz" (book code and year, eight characters) in name order. A book is named by the
// largest NA of SysTab in its newest year database that has that table (empty while not set);
// a year database without it is left out. FALSE when the server could not be reached.
bool ListServerBooks(int kind, const CKxConnectInfo& info, QStringList& codes, QStringList& names,
                     QStringList& years);

// The data file (path or database name) and server of a tree path: the texts from the top
// item down to an item. `kind` 0 the file kind, 1 ODBC (the path begins with "数据源"), 2 a
// server reached directly.
void BuildBookSelection(int kind, const QStringList& path, QString& dataFile, QString& server);
// The tree path of a data file or database: empty when the file lies outside `root`.
QStringList BuildBookPath(int kind, const QString& root, const QString& dataFile, const QString& server);
