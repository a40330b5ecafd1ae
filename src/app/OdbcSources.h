#pragma once
// The ODBC data sources that stand for server books: sources of the PostgreSQL ODBC driver,
// added, configured and removed with unixODBC's odbcinst in the user's odbc.ini.

#include <QString>
#include <QStringList>

// The name of a new source: "MQIS" when there is none, else "MQIS%d" one above the largest
// number after an "MQIS" among them (a name without digits counting 0).
QString NewOdbcSourceName(const QStringList& existing);
// Whether a source name may be handed to odbcinst: letters, digits, "_", "-" and blanks.
bool IsPlainOdbcSourceName(const QString& name);
// Writes the source (a new one, or the same name again to change it) for the first installed
// PostgreSQL driver; FALSE with the reason in `error`.
[[nodiscard]] bool WriteOdbcSource(const QString& name, const QString& host, int port, QString* error = nullptr);
// The host and port a source points at; FALSE when the source cannot be read.
bool ReadOdbcSource(const QString& name, QString& host, int& port);
[[nodiscard]] bool RemoveOdbcSource(const QString& name, QString* error = nullptr);
// The server books' sources, in the driver manager's order.
QStringList ListServerOdbcSources();
