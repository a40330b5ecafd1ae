// The per-user settings of the operating environment and the data-version stamp.

#include "OperatingEnvironment.h"

#include "AppVersion.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxPath.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "RegistryKey.h"
#include "SysCsParam.h"

namespace {

// Limits the recent lists both when they are read and when they are written.
constexpr int kMaxRecentFiles = 6;
// The SysCsParam group of the stamp: number 1 holds the database kind and the version text, number
// 2 the program's name.
constexpr int kEnvStampGroup = 9133;

// A subkey is appended to the application key as it stands, so it must begin with a backslash. The
// result is false when the value could not be read, which callers use to keep a default.
bool ReadSetting(const QString& name, QString& value, const QString& subkey = QString())
{
    return CRegistryKey::GetString(HKEY_CURRENT_USER, GetAppRegistryKey() + subkey, name, value);
}

bool WriteSetting(const QString& name, const QString& value, const QString& subkey = QString())
{
    return CRegistryKey::SetString(HKEY_CURRENT_USER, GetAppRegistryKey() + subkey, name, value);
}

QString ServerSubkey(const QString& server)
{
    return QStringLiteral("\\") + server;
}

// Module 3 and form 12 give "\DocOpenMode\3\12", so each form has a key of its own that can be
// deleted as a whole.
QString OpenModesSubkey(int module, int form)
{
    return QStringLiteral("\\DocOpenMode\\") + QString::number(module) + u'\\' + QString::number(form);
}

// A stamp text "%-4d%d": the version index in its first four characters, the revision after.
void ParseStampValue(const QString& value, int* version, int* revision)
{
    *version = TextToInt(value.left(4));
    *revision = TextToInt(value.mid(4));
}

// Puts version and revision into one number that can be compared: 12 and 34 give 120034. Dividing
// by 10000 gets them back, which needs revisions below 10000.
int StampRank(int version, int revision)
{
    return version * 10000 + revision;
}

// The version is padded on the right to four characters, so 12 and 34 give "12  34" and
// ParseStampValue can split at a fixed place. A version of five digits would shift that split.
QString ProgramStampText()
{
    return FormatString("%-4d%d", KX_DATA_VERSION, KX_DATA_REVISION);
}

QString ProgramStampName()
{
    return FormatString("%s（%s版）", GetProductName(), GetVersionText());
}

} // namespace

// --- Settings of the last log-in ----------------------------------------------------------

bool COperatingEnvironment::LoadSettings()
{
    // A missing value makes the result false but does not stop the reading, so whatever is there
    // is still taken over.
    bool result = true;
    int kind = 0;
    QString value;
    if (ReadSetting(QStringLiteral("DBType"), value))
        kind = TextToInt(value);
    else
        result = false;
    if (ReadSetting(QStringLiteral("Opno"), value))
        m_strOperatorCode = value;
    else
        result = false;
    if (ReadSetting(QStringLiteral("RootDir"), value))
        m_strRootDir = value;
    else if (kind == 0)
        result = false;
    // Any other stored number is treated as the file kind.
    if (kind != 1 && kind != 2 && kind != 3)
        kind = 0;
    // The kind must be set before LoadConnectInfo, which builds its value names from m_nKind.
    SetKind(kind);
    if (kind == 0) {
        if (ReadSetting(QStringLiteral("DataDir"), value))
            m_strDataName = value;
        else
            result = false;
    } else {
        CKxConnectInfo info(0);
        if (!LoadConnectInfo(info))
            result = false;
        // Taken over even after a failed read, when it may hold the server without the user.
        m_connectInfo = info;
    }
    return result;
}

// The server and database are kept per kind ("DSN2", "DATABASE2"), the user under a subkey named
// after the server. The password is not read.
bool COperatingEnvironment::LoadConnectInfo(CKxConnectInfo& info)
{
    QString server;
    if (!ReadSetting(QStringLiteral("DSN%1").arg(m_nKind), server))
        return false;
    info.server = server;
    QString database;
    if (!ReadSetting(QStringLiteral("DATABASE%1").arg(m_nKind), database))
        return false;
    // Set before the user is read, so m_strDataName can change although the result is FALSE. A
    // caller that only wants the connection must keep and restore it, as OpenByName does.
    m_strDataName = database;
    QString user;
    if (!ReadSetting(QStringLiteral("UID"), user, ServerSubkey(server)))
        return false;
    info.server = server;
    info.user = user;
    info.database = database;
    return true;
}

bool COperatingEnvironment::SaveSettings()
{
    if (!WriteSetting(QStringLiteral("DBType"), QString::number(m_nKind))
        || !WriteSetting(QStringLiteral("Opno"), m_strOperatorCode))
        return false;
    // Server kinds end here: the root folder, the data path and the recent lists are written for
    // the file kind only.
    if (m_nKind != 0)
        return SaveConnectInfo(m_connectInfo);
    if (!WriteSetting(QStringLiteral("RootDir"), m_strRootDir) || !WriteSetting(QStringLiteral("DataDir"), m_strDataName))
        return false;
    return UpdateRecentLists();
}

// The database name written is m_strDataName, not the one in `info`, so it must be up to date
// before the call.
bool COperatingEnvironment::SaveConnectInfo(CKxConnectInfo info)
{
    if (!WriteSetting(QStringLiteral("DSN%1").arg(m_nKind), info.server)
        || !WriteSetting(QStringLiteral("DATABASE%1").arg(m_nKind), m_strDataName)
        || !WriteSetting(QStringLiteral("UID"), info.user, ServerSubkey(info.server)))
        return false;
    // The password is never kept in the settings; one left there by an older version goes.
    // (Deleting a value that is not there is no failure.)
    const QString subkey = GetAppRegistryKey() + ServerSubkey(info.server);
    QString stale;
    return !CRegistryKey::GetString(HKEY_CURRENT_USER, subkey, QStringLiteral("PWD"), stale)
        || CRegistryKey::DeleteValue(HKEY_CURRENT_USER, subkey, QStringLiteral("PWD"));
}

// Fills lists[0] with root folders and lists[1] with data files, paired by index, and returns the
// number of pairs. If either key cannot be read, both lists come back empty, as one without the
// other has no meaning.
int COperatingEnvironment::LoadRecentLists(QStringList lists[2])
{
    QStringList rootNames;
    QStringList fileNames;
    lists[0].clear();
    lists[1].clear();
    const QString key = GetAppRegistryKey();
    if (!CRegistryKey::GetValues(HKEY_CURRENT_USER, key + QStringLiteral("\\RecentlyRoot"), rootNames, lists[0], 2)
        || !CRegistryKey::GetValues(HKEY_CURRENT_USER, key + QStringLiteral("\\RecentlyFile"), fileNames, lists[1], 2)) {
        lists[0].clear();
        lists[1].clear();
        return 0;
    }
    // The files decide the count: surplus roots are cut off and missing ones filled with empty
    // texts, so that both lists can be indexed up to `count`.
    const int count = qMin(int(lists[1].size()), kMaxRecentFiles);
    lists[1] = lists[1].mid(0, count);
    lists[0] = lists[0].mid(0, count);
    while (lists[0].size() < count)
        lists[0].append(QString());
    for (int i = 0; i < count; ++i) {
        // A root that does not hold its file gives way to the file's own folder. Paths are
        // compared without case, as the data files of a book may have been named either way.
        const QString root = TrimTrailingChars(lists[0][i], QStringLiteral("/\\")) + QLatin1Char('/');
        // Both sides are compared with forward slashes, and the root ends in one, so that
        // "D:/book" is not taken for the root of "D:/books/2005".
        const QString file = QString(lists[1][i]).replace(u'\\', u'/');
        if (!file.startsWith(QString(root).replace(u'\\', u'/'), Qt::CaseInsensitive))
            lists[0][i] = GetParentPath(lists[1][i]);
    }
    return count;
}

// Moves the current data file with its root to the front. The old lists are read before their keys
// are deleted.
bool COperatingEnvironment::UpdateRecentLists()
{
    QStringList lists[2];
    const int count = LoadRecentLists(lists);
    QStringList roots;
    QStringList files;
    for (int i = 0; i < count; ++i) {
        // An older entry of the current file is dropped whatever its case, so reopening a file
        // moves it up instead of listing it twice.
        if (lists[1][i].compare(m_strDataName, Qt::CaseInsensitive) == 0)
            continue;
        roots.append(lists[0][i]);
        files.append(lists[1][i]);
    }
    // Cutting to five leaves room for the entry put in front, six in total.
    if (files.size() >= kMaxRecentFiles) {
        roots = roots.mid(0, kMaxRecentFiles - 1);
        files = files.mid(0, kMaxRecentFiles - 1);
    }
    roots.prepend(m_strRootDir);
    files.prepend(m_strDataName);
    const QString key = GetAppRegistryKey();
    // The lists are written afresh; a key that was not there is nothing to delete.
    (void)CRegistryKey::DeleteKeyTree(HKEY_CURRENT_USER, key + QStringLiteral("\\RecentlyRoot"));
    (void)CRegistryKey::DeleteKeyTree(HKEY_CURRENT_USER, key + QStringLiteral("\\RecentlyFile"));
    bool ok = true;
    for (int i = 0; i < files.size(); ++i) {
        // Root and file share the value name, "1" being the newest, which keeps the two keys
        // paired. A failed write does not stop the others.
        ok = WriteSetting(QString::number(i + 1), roots[i], QStringLiteral("\\RecentlyRoot")) && ok;
        ok = WriteSetting(QString::number(i + 1), files[i], QStringLiteral("\\RecentlyFile")) && ok;
    }
    return ok;
}

// The value names are the positions in the list. The modes are placed by name because registry
// values come in no fixed order.
int COperatingEnvironment::LoadDocOpenModes(int module, int form, QStringList& modes)
{
    QStringList names;
    QStringList data;
    modes.clear();
    if (!CRegistryKey::GetValues(HKEY_CURRENT_USER, GetAppRegistryKey() + OpenModesSubkey(module, form), names, data, 0))
        return 0;
    const int count = int(names.size());
    for (int i = 0; i < count; ++i)
        modes.append(QString());
    for (int i = 0; i < count; ++i) {
        const int index = TextToInt(names[i]);
        // With three values named 0, 1 and 7, the 7 is out of range and dropped, and position 2
        // stays empty.
        if (index >= 0 && index < count)
            modes[index] = data[i];
    }
    return count;
}

// With an unchanged count only the modes that differ are written. Otherwise the key is deleted
// first: going from five modes to three would leave values 3 and 4 behind, and LoadDocOpenModes
// would still count five.
bool COperatingEnvironment::SaveDocOpenModes(int module, int form, const QStringList& modes)
{
    QStringList stored;
    const int storedCount = LoadDocOpenModes(module, form, stored);
    const bool sameCount = storedCount == modes.size();
    // A key that was not there is nothing to delete.
    if (!sameCount)
        (void)DeleteDocOpenModes(module, form);
    bool result = true;
    for (int i = 0; i < modes.size(); ++i) {
        // The count is tested first, as `stored` may be shorter than `modes`.
        if (sameCount && modes[i] == stored[i])
            continue;
        if (!WriteSetting(QString::number(i), modes[i], OpenModesSubkey(module, form)))
            result = false;
    }
    return result;
}

bool COperatingEnvironment::DeleteDocOpenModes(int module, int form)
{
    return CRegistryKey::DeleteKeyTree(HKEY_CURRENT_USER, GetAppRegistryKey() + OpenModesSubkey(module, form));
}

void COperatingEnvironment::LoadInterfaceSettings(int* recentCount, int* imeAutoChange)
{
    *recentCount = 6;
    *imeAutoChange = 0;
    QString value;
    if (ReadSetting(QStringLiteral("RecentMenuItemNum"), value))
        *recentCount = TextToInt(value);
    if (ReadSetting(QStringLiteral("ImeAutoChange"), value))
        *imeAutoChange = TextToInt(value);
}

bool COperatingEnvironment::SaveInterfaceSettings(int recentCount, int imeAutoChange)
{
    return WriteSetting(QStringLiteral("RecentMenuItemNum"), QString::number(recentCount))
        && WriteSetting(QStringLiteral("ImeAutoChange"), QString::number(imeAutoChange));
}

// `delay` is left untouched when nothing is stored, so the caller must put its default there
// beforehand.
void COperatingEnvironment::LoadToolTipWaitTime(int* delay)
{
    QString value;
    if (ReadSetting(QStringLiteral("ToolTipWaitTime"), value))
        *delay = TextToInt(value);
}

bool COperatingEnvironment::SaveToolTipWaitTime(int delay)
{
    return WriteSetting(QStringLiteral("ToolTipWaitTime"), QString::number(delay));
}

// --- Data-version stamp -------------------------------------------------------------------

bool COperatingEnvironment::StampDataVersion(CKxDatabase* db, int* kind, int* version, int* revision)
{
    if (!db)
        db = GetDatabase();
    // The outputs start as the database's own kind and version 0.0, which is what the caller gets
    // for a file without a stamp.
    const int dbKind = db->GetType();
    if (kind)
        *kind = dbKind;
    if (version)
        *version = 0;
    if (revision)
        *revision = 0;

    if (!CSysCsParam::EnsureTables(db))
        return false;
    QList<CSysCsParam> rows;
    CSysCsParam row1(db);
    const int count1 = row1.LoadList(kEnvStampGroup, 1, std::nullopt, &rows);
    // The newest stamp the file carries decides whether this program may write it.
    int newest = 0;
    // Number 1 may have several rows, so the highest rank among them counts, not just the row that
    // was loaded.
    for (const CSysCsParam& r : rows) {
        int v = 0;
        int rev = 0;
        ParseStampValue(r.CsVal, &v, &rev);
        newest = qMax(newest, StampRank(v, rev));
    }
    bool current = false;
    if (count1 > 0) {
        int v = 0;
        int rev = 0;
        ParseStampValue(row1.CsVal, &v, &rev);
        const int foundKind = TextToInt(row1.CsNa);
        if (kind)
            *kind = foundKind;
        // The version is reported only for a stamp of the same kind, the revision only if the
        // version is also the program's. These are the values found in the file, read before the
        // stamp is rewritten below.
        if (foundKind == dbKind) {
            if (version)
                *version = v;
            if (v == KX_DATA_VERSION) {
                if (revision)
                    *revision = rev;
            }
        }
        // More than one row also counts as not current, so that duplicates are replaced by a
        // single row.
        current = count1 == 1 && foundKind == dbKind && v == KX_DATA_VERSION && rev == KX_DATA_REVISION;
    }
    // This must be decided before the transaction below, which would replace the newer stamp with
    // an older one.
    if (newest > StampRank(KX_DATA_VERSION, KX_DATA_REVISION)) {
        // Written by a newer program: its stamp stays, and the caller learns the version.
        if (count1 > 0 && version && revision) {
            *version = newest / 10000;
            *revision = newest % 10000;
        }
        return false;
    }

    // Both rows are replaced under one transaction that is committed only at the end, so that the
    // stamp and the program name change together.
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    if (!current) {
        CSysCsParam p(db);
        if (!p.Delete(kEnvStampGroup, 1))
            return false;
        p.Set(kEnvStampGroup, 1, QString::number(dbKind), ProgramStampText());
        if (!p.Insert())
            return false;
    }
    CSysCsParam row2(db);
    const int count2 = row2.Load(kEnvStampGroup, 2);
    // The name row is kept only if it is single and matches regardless of case, and it is checked
    // even when the stamp itself is current.
    if (!(count2 == 1 && row2.CsVal.compare(ProgramStampName(), Qt::CaseInsensitive) == 0)) {
        CSysCsParam p(db);
        if (!p.Delete(kEnvStampGroup, 2))
            return false;
        p.Set(kEnvStampGroup, 2, QString(), ProgramStampName());
        if (!p.Insert())
            return false;
    }
    return tx.Commit();
}

// Reads the stamp without creating tables or writing. The result is the number of stamp rows. It
// is 0 without the table or a row, and then the outputs are not touched, so the caller must set
// them beforehand.
int ReadDataVersionStamp(CKxDatabase* db, int* kind, int* version, int* revision)
{
    if (!db || !db->TableExists(CSysCsParam::GetTableName(0)))
        return 0;
    QList<CSysCsParam> rows;
    CSysCsParam p(db);
    const int count = p.LoadSorted(kEnvStampGroup, 1, &rows);
    if (count <= 0)
        return 0;
    int best = 0;
    for (const CSysCsParam& r : rows) {
        // With several rows the last one in sorted order gives the kind, while version and
        // revision come from the highest rank.
        if (kind)
            *kind = TextToInt(r.CsNa);
        int v = 0;
        int rev = 0;
        ParseStampValue(r.CsVal, &v, &rev);
        best = qMax(best, StampRank(v, rev));
    }
    // Splits the rank again: 120034 gives version 12 and revision 34.
    if (version)
        *version = best / 10000;
    if (revision)
        *revision = best % 10000;
    return count;
}
