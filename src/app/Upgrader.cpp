/*
 * Checks at start-up that the file database driver really works, and starts a separate upgrader
 * program when a suitable one is found. The two jobs share only the registry key of the
 * application. The application's start ends when CheckDatabaseEngine fails, but merely notes that
 * LaunchUpgrader started nothing.
 */
#include "Upgrader.h"

#include "AppVersion.h"
#include "KxNumber.h"
#include "KxPath.h"
#include "KxText.h"
#include "OperatingEnvironment.h"
#include "RegistryKey.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

QString GetUpgradeArguments(const QString& programFolder, int upgradeSetting)
{
    // The letter is used twice, alone and in front of the version name: with version name "9.1",
    // revision 3 and setting 3 the text ends in the fields A, 9.1, A9.1, 3, 3. Each newline leads
    // its field, so an empty field keeps its place.
    const QString letter = QStringLiteral("A");
    return QLatin1Char('\n') + programFolder + QLatin1Char('\n') + QStringLiteral("Tavq") + QLatin1Char('\n')
        + GetProductName() + QLatin1Char('\n') + letter + QLatin1Char('\n') + GetVersionName() + QLatin1Char('\n')
        + letter + GetVersionName() + QLatin1Char('\n') + QString::number(KX_DATA_REVISION) + QLatin1Char('\n')
        + QString::number(upgradeSetting);
}

int GetUpgradeSetting()
{
    QString value;
    if (!CRegistryKey::GetString(HKEY_CURRENT_USER, GetAppRegistryKey(), QStringLiteral("SoftUp"), value))
        return 3;
    return TextToInt(value);
}

QString UpgraderPath(const QString& programFolder)
{
    QDir parent(programFolder);
    // "/opt/kx/bin" leads to "/opt/kx/VrkUp". At the root there is no parent, and the empty result
    // tells LaunchUpgrader to stop.
    if (!parent.cdUp())
        return QString();
    return parent.absoluteFilePath(QStringLiteral("VrkUp"));
}

bool LaunchUpgrader(const QString& programFolder)
{
    const QString folder = QDir(programFolder.isEmpty() ? GetParentPath(GetExePath()) : programFolder).absolutePath();
    const QString path = UpgraderPath(folder);
    if (path.isEmpty())
        return false;
    const QFileInfo file(path);
    // What anybody else could have replaced is not started.
    const QFile::Permissions foreignWrite = QFile::WriteGroup | QFile::WriteOther;
    // The link test is needed separately because isFile and permissions answer for a link's
    // target. Mode 0755 passes, 0775 is refused.
    if (!file.exists() || file.isSymLink() || !file.isFile() || !file.isExecutable()
        || (file.permissions() & foreignWrite))
        return false;
    // The whole text travels as one argument, so its newlines and any spaces in the folder arrive
    // unchanged.
    return QProcess::startDetached(file.absoluteFilePath(), {GetUpgradeArguments(folder, GetUpgradeSetting())},
                                   file.absolutePath());
}

bool CheckDatabaseEngine(QString* message)
{
    const QString key = GetAppRegistryKey();
    const QStringList drivers = QSqlDatabase::drivers();
    bool works = false;
    if (drivers.contains(QStringLiteral("QSQLITE"))) {
        QTemporaryDir dir;
        // A connection name of its own keeps the test away from the default connection.
        const QString name = QStringLiteral("kx_engine_check");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(dir.filePath(QStringLiteral("DaoJet.db")));
            // A listed driver may still fail to load, and SQLite touches the file only when it is
            // used, so a table is created as proof.
            works = dir.isValid() && db.open()
                && QSqlQuery(db).exec(QStringLiteral("CREATE TABLE T(N INTEGER)"));
            db.close();
        }
        // The connection and query objects must be gone before this call, hence the block above;
        // Qt warns when a removed connection is still in use.
        QSqlDatabase::removeDatabase(name);
    }
    if (!CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("DaoJet"), works ? QStringLiteral("1") : QStringLiteral("0")))
        qWarning("DaoJet could not be written");
    QStringList missing;
    if (!works)
        missing.append(QString::fromUtf8("QSQLITE（Debian 软件包 libqt6sql6-sqlite）"));
    // The server drivers are only noted: a file book works without them.
    if (!drivers.contains(QStringLiteral("QPSQL")))
        qInfo("The PostgreSQL driver (libqt6sql6-psql) is not installed");
    if (!drivers.contains(QStringLiteral("QODBC")))
        qInfo("The ODBC driver (libqt6sql6-odbc) is not installed");
    // `message` is left untouched on success, so callers go by the return value.
    if (!works && message)
        *message = FormatString("数据库驱动程序无法正常工作：%s", missing.join(QStringLiteral("，")));
    return works;
}
