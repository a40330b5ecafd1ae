/*
 * Manages the data sources of server books by running odbcinst as a child process and waiting for
 * it, so callers block until it ends or a time limit passes. Writing, reading and removing first
 * test the source name, because it becomes a program argument or a section header. Writing and
 * removing share one runner that turns a failure into a message, while the queries run their own
 * process because they need its output.
 */
#include "OdbcSources.h"

#include "KxNumber.h"
#include "KxPlatform.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

// The order is a preference: WriteOdbcSource takes the first of these that is installed, and
// ListServerOdbcSources gathers their sources in this order.
const QStringList& ServerDrivers()
{
    static const QStringList drivers{QStringLiteral("PostgreSQL Unicode"), QStringLiteral("PostgreSQL ANSI")};
    return drivers;
}

bool RunOdbcinst(const QStringList& arguments, const QByteArray& input, QString* error)
{
    QProcess process;
    process.start(QStringLiteral("odbcinst"), arguments);
    if (!process.waitForStarted(10000)) {
        if (error)
            *error = QString::fromUtf8("找不到 odbcinst 程序！");
        return false;
    }
    if (!input.isEmpty())
        process.write(input);
    // Closing standard input gives odbcinst its end of file; with -r it reads the entry up to
    // there and would otherwise wait until the time limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error)
            *error = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

} // namespace

QString NewOdbcSourceName(const QStringList& existing)
{
    if (existing.isEmpty())
        return QStringLiteral("MQIS");
    long highest = 0;
    for (const QString& name : existing) {
        // The prefix matches in either case: MQIS and mqis7 count 0 and 7, so the new name is
        // MQIS8. A list holding only other names gives MQIS1.
        if (name.left(4).compare(QLatin1String("MQIS"), Qt::CaseInsensitive) == 0)
            highest = qMax(highest, TextToLong(name.mid(4)));
    }
    return QStringLiteral("MQIS%1").arg(highest + 1);
}

bool IsPlainOdbcSourceName(const QString& name)
{
    // At most 32 characters, the first neither a blank nor a hyphen, so that odbcinst can't take
    // the name for an option.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_ -]{0,31}$"));
    return plain.match(name).hasMatch();
}

QStringList ListServerOdbcSources()
{
    QStringList servers;
    for (const QString& driver : ServerDrivers()) {
        QStringList names;
        GetOdbcDataSources(names, driver);
        for (const QString& name : names)
            if (!servers.contains(name, Qt::CaseInsensitive))
                servers.append(name);
    }
    return servers;
}

bool WriteOdbcSource(const QString& name, const QString& host, int port, QString* error)
{
    static const QRegularExpression plainHost(QStringLiteral("^[A-Za-z0-9_.:-]{1,253}$"));
    if (!IsPlainOdbcSourceName(name) || !plainHost.match(host).hasMatch() || port <= 0 || port > 65535) {
        if (error)
            *error = QString::fromUtf8("数据源的名称、服务器或端口不合适！");
        return false;
    }
    QProcess query;
    query.start(QStringLiteral("odbcinst"), {QStringLiteral("-q"), QStringLiteral("-d")});
    QString driver;
    // A missing odbcinst or a time-out leaves the driver empty and ends in the same message as a
    // missing driver.
    if (query.waitForFinished(10000)) {
        const QString installed = QString::fromLocal8Bit(query.readAllStandardOutput());
        // The brackets make the whole section name match, not a part of a longer driver name.
        for (const QString& candidate : ServerDrivers())
            if (driver.isEmpty() && installed.contains(QLatin1Char('[') + candidate + QLatin1Char(']')))
                driver = candidate;
    }
    if (driver.isEmpty()) {
        if (error)
            *error = QString::fromUtf8("未安装 PostgreSQL 的 ODBC 驱动程序！");
        return false;
    }
    const QByteArray entry = QStringLiteral("[%1]\nDriver=%2\nDescription=%3\nServername=%4\nPort=%5\nDatabase=postgres\n")
                                 .arg(name, driver, QString::fromUtf8("SQL Server 数据源"), host, QString::number(port))
                                 .toUtf8();
    return RunOdbcinst({QStringLiteral("-i"), QStringLiteral("-s"), QStringLiteral("-h"), QStringLiteral("-r")}, entry,
                       error);
}

bool RemoveOdbcSource(const QString& name, QString* error)
{
    if (!IsPlainOdbcSourceName(name)) {
        if (error)
            *error = QString::fromUtf8("数据源的名称不合适！");
        return false;
    }
    return RunOdbcinst({QStringLiteral("-u"), QStringLiteral("-s"), QStringLiteral("-h"), QStringLiteral("-n"), name},
                       QByteArray(), error);
}

bool ReadOdbcSource(const QString& name, QString& host, int& port)
{
    if (!IsPlainOdbcSourceName(name))
        return false;
    QProcess query;
    query.start(QStringLiteral("odbcinst"), {QStringLiteral("-q"), QStringLiteral("-s"), QStringLiteral("-h"),
                                             QStringLiteral("-n"), name});
    if (!query.waitForFinished(10000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return false;
    // Set only after the query succeeded, so on FALSE the caller's values stay untouched. An entry
    // without Servername and Port reads as localhost and 5432.
    host = QStringLiteral("localhost");
    port = 5432;
    const QStringList lines = QString::fromLocal8Bit(query.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // Lines with nothing before the equals sign, or without one such as the [name] header, are
        // passed over. Only the first sign splits the line, so a value may contain more.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key.compare(QLatin1String("Servername"), Qt::CaseInsensitive) == 0 && !value.isEmpty())
            host = value;
        else if (key.compare(QLatin1String("Port"), Qt::CaseInsensitive) == 0)
            port = TextToInt(value, 5432);
    }
    return true;
}
