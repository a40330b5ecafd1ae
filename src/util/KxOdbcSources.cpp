// The ODBC headers define Windows-style names of their own; this file stays out of the
// unity batches so that they meet no other code.
#include "KxPlatform.h"

#include <sql.h>
#include <sqlext.h>

int GetOdbcDataSources(QStringList& names, const QString& driver)
{
    names.clear();
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return 0;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
    SQLCHAR description[1024];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT descriptionLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDataSources(env, direction, name, sizeof name, &nameLength, description,
                                        sizeof description, &descriptionLength))) {
        direction = SQL_FETCH_NEXT;
        const QString source = QString::fromUtf8(reinterpret_cast<const char*>(name));
        const QString sourceDriver = QString::fromUtf8(reinterpret_cast<const char*>(description));
        if (sourceDriver.compare(driver, Qt::CaseInsensitive) == 0 && !names.contains(source))
            names << source;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return int(names.size());
}
