// Opening a year data file or a server year database on the environment, with the checks of
// its name and system table.

#include "OperatingEnvironment.h"

#include "AppVersion.h"
#include "KxDatabase.h"
#include "KxPath.h"

#include <QFileInfo>

namespace {

// Accepts the ASCII digits 0 to 9 alone, so digits of other scripts fail, and an empty text is no
// number.
bool AllDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

// The name is the data file extension in either case followed by exactly eight digits: with an
// extension "abc", "ABC00012005" passes and "abc2005" does not.
bool COperatingEnvironment::IsYearDatabaseName(const QString& name)
{
    const QString ext = GetDataFileExt();
    return name.size() == ext.size() + 8 && name.left(ext.size()).compare(ext, Qt::CaseInsensitive) == 0
        && AllDigits(name.mid(ext.size()));
}

// Completes `path` in place, so the caller's text may have gained an extension even when a later
// check fails. `year` and `bookDir` are set only after the last check has passed.
bool COperatingEnvironment::ValidateDataFileName(QString& path, QString* bookDir, int* year, bool showMessages)
{
    if (path.isEmpty())
        return ReportOpenError(-2, showMessages) != 0;
    const QString ext = GetDataFileExt();
    // A dot before the last separator belongs to a folder: "/a.b/2005" has no extension yet and
    // gets one.
    const int slash = int(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))));
    const int dot = int(path.lastIndexOf(QLatin1Char('.')));
    if (dot <= slash)
        path += QLatin1Char('.') + ext;
    else if (dot == path.size() - 1)
        path += ext;
    else if (path.mid(dot + 1).compare(ext, Qt::CaseInsensitive) != 0)
        return ReportOpenError(-3, showMessages) != 0;

    const QFileInfo info(path);
    if (!info.exists())
        return ReportOpenError(-1, showMessages) != 0;
    if (info.isDir())
        return ReportOpenError(-4, showMessages) != 0;
    if (!info.isWritable())
        return ReportOpenError(-5, showMessages) != 0;
    if (info.isHidden())
        return ReportOpenError(-7, showMessages) != 0;
    const QString title = info.completeBaseName();
    // Nine digits at most keep toInt within an int. completeBaseName cuts at the last dot only, so
    // a title such as "2005.1" still holds its dot and fails the digit test.
    if (!AllDigits(title) || title.size() > 9 || title.toInt() < 1990)
        return ReportOpenError(-8, showMessages) != 0;
    if (year)
        *year = title.toInt();
    if (bookDir)
        *bookDir = info.absolutePath() + QLatin1Char('/');
    return true;
}

// Expects m_nKind to be set already, as it decides whether `dataName` is a file path or a database
// name. A bad name is refused while the earlier database is still open.
bool COperatingEnvironment::Open(const CKxConnectInfo& info, const QString& dataName, const QString& operatorCode,
                                 bool showMessages)
{
    QString name = dataName;
    CKxConnectInfo connection = info;
    if (m_nKind == 0) {
        QString folder;
        int year = 0;
        if (!ValidateDataFileName(name, &folder, &year, showMessages))
            return false;
        m_strBookDir = folder;
        m_nPY = year;
    } else {
        // The name is checked before anything reaches the server.
        if (!IsYearDatabaseName(name))
            return ReportOpenError(-1, showMessages) != 0;
        // The last four of the eight digits are the year: "00012005" gives 2005.
        m_nPY = name.right(4).toInt();
        connection.database = name;
    }

    // From here the earlier database is closed, and a failure further down leaves none open in its
    // place.
    CKxDatabase* db = GetDatabase();
    db->Close();
    db->SetType(m_nKind);
    if (!db->Open(name, connection))
        return ReportOpenError(m_nKind == 0 ? -13 : -2, showMessages) != 0;
    m_strDataName = name;
    m_connectInfo = connection;
    m_strOperatorCode = operatorCode;
    if (!LoadSystemTable(db, showMessages, true)) {
        db->Close();
        return false;
    }
    // Looks for the code just stored in the database just opened, so both must be in place first.
    // An empty or unknown code still lets the open succeed, with the operator fields left empty.
    if (!LoadOperator()) {
        // Nobody is taken as logged in: the first operator only shows that the file has any.
        if (!LoadFirstOperator()) {
            db->Close();
            return false;
        }
        m_strOperatorCode.clear();
        m_strOperatorName.clear();
        m_strOperatorPassword.clear();
    }
    return true;
}

bool COperatingEnvironment::OpenByName(const QString& server, const QString& dataName, const QString& operatorCode,
                                       bool showMessages)
{
    CKxConnectInfo info(0);
    if (m_nKind != 0) {
        // The current connection is reused whole only for the same, named server. For another
        // server just the user name is taken from the settings, and only if they were saved for
        // that server.
        if (m_connectInfo.server.compare(server, Qt::CaseInsensitive) == 0 && !server.isEmpty()) {
            info = m_connectInfo;
        } else {
            info = CKxConnectInfo(m_nKind);
            info.server = server;
            CKxConnectInfo saved = info;
            // LoadConnectInfo overwrites m_strDataName with the saved database name, so the
            // current one is put back afterwards.
            const QString keptName = m_strDataName;
            if (LoadConnectInfo(saved) && saved.server.compare(server, Qt::CaseInsensitive) == 0) {
                info.user = saved.user;
            }
            m_strDataName = keptName;
        }
    }
    return Open(info, dataName, operatorCode, showMessages);
}

bool COperatingEnvironment::ReopenDataFile(bool showMessages)
{
    // Open replaces the kept values as it goes: it works on copies.
    const CKxConnectInfo info = m_connectInfo;
    const QString name = m_strDataName;
    const QString code = m_strOperatorCode;
    return Open(info, name, code, showMessages);
}
