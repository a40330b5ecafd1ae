#pragma once
// The operating environment: which data source, book and year are open, the open database,
// the values of the book's system table SysTab, the logged-in operator with the rights and
// withheld menu items, and the log switch. The application holds one (GetAppEnvironment);
// a second one made on the stack serves for another data file (the previous year's, a copy's
// source).
//
// The per-user settings of the last log-in (back-end kind, operator, folders, connection,
// recent files, interface numbers, open modes of forms, backup schedule) live under the
// application's settings key. No server password is ever written there: the log-in dialog or
// the server's own password file supplies it.

#include "KxConnectInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class CKxDatabase;

class COperatingEnvironment
{
public:
    COperatingEnvironment();
    // Copies every value; the copy gets a fresh, closed database of the same back-end kind.
    COperatingEnvironment(const COperatingEnvironment& other);
    COperatingEnvironment& operator=(const COperatingEnvironment& other);
    virtual ~COperatingEnvironment();

    // Kind 0, default connection, texts emptied, PY and MM 0, no withheld items, the default
    // data folder as root and the log switch on.
    void Reset();

    // The database the environment works on: its own, or the one attached (the application's).
    CKxDatabase* GetDatabase() const;
    // Works on `db` (owned elsewhere) from now on; null returns to its own database.
    void AttachDatabase(CKxDatabase* db);
    int GetKind() const { return m_nKind; }
    // Sets the back-end kind and the database's with it.
    void SetKind(int kind);

    // ===== Opening a data file ==============================================================
    // Checks a year data file's path (completed in place: a missing extension is added) and
    // gives its folder and year. FALSE with the code's message when asked.
    bool ValidateDataFileName(QString& path, QString* bookDir, int* year, bool showMessages);
    // Opens the data file or server database `dataName` with `info`, checks its name and
    // SysTab and loads the operator `operatorCode`. An operator that is not in the file leaves
    // the environment without an operator (the caller lists the file's operators; nobody is
    // logged in by default); a file without operators fails.
    bool Open(const CKxConnectInfo& info, const QString& dataName, const QString& operatorCode, bool showMessages);
    // Open with the kind's default connection; on a server kind `server` names the server and
    // the saved connection of the kind (its password kept from the environment's) completes it.
    bool OpenByName(const QString& server, const QString& dataName, const QString& operatorCode, bool showMessages);
    // Opens the environment's data file again with its connection, path and operator, checking
    // its name and SysTab as a first open does.
    [[nodiscard]] bool ReopenDataFile(bool showMessages = false);
    // Whether a server database name is "vuz", a four-digit book and a four-digit year.
    static bool IsYearDatabaseName(const QString& name);

    // ===== SysTab ==========================================================================
    // Reads PY, MM, NA, KJ, AN, JT, T1 and T13 and the log switch. A failure reports its code
    // (ReportOpenError) when `showMessages`; a PY other than the environment's (taken from
    // the file name) takes the table's year and fails. With `checkYear` false the table's
    // year is taken as it is (a file opened without its name being checked).
    bool LoadSystemTable(CKxDatabase* db = nullptr, bool showMessages = false, bool checkYear = false);
    // Replaces the SysTab row and the log-switch parameter with the environment's values, in
    // one transaction (a failure keeps the old row).
    [[nodiscard]] bool WriteSystemTable(CKxDatabase* db = nullptr);
    [[nodiscard]] bool SaveSystemTable(CKxDatabase* db = nullptr) { return WriteSystemTable(db); }
    // Shows the message of an open or validation error code when asked; always 0.
    int ReportOpenError(int code, bool showMessages) const;
    // PY; with `reload` the table is read again first.
    int GetCurrentYear(bool reload = false);

    QString GetOperatorCode() const { return m_strOperatorCode; }
    QString GetOperatorName() const { return m_strOperatorName; }
    QString GetOperatorPassword() const { return m_strOperatorPassword; }
    QString GetRightsText() const { return m_strRights; }
    // Whether the operator has no password: his stored one is empty or proves the empty text.
    bool OperatorHasNoPassword() const;
    void SetOperatorCode(const QString& code) { m_strOperatorCode = code; }
    void SetOperatorName(const QString& name) { m_strOperatorName = name; }
    void SetOperatorPassword(const QString& password) { m_strOperatorPassword = password; }
    CKxConnectInfo GetConnectInfo() const { return m_connectInfo; }
    QString GetDataPath() const { return m_strDataName; }
    void SetDataPath(const QString& path) { m_strDataName = path; }
    bool IsLogOn() const { return m_nLogSwitch != 0; }

    // ===== Settings of the last log-in =====================================================
    bool LoadSettings();
    [[nodiscard]] bool SaveSettings();
    // Server, database and user of the current kind; the password is not kept in the settings
    // and stays as `info` had it.
    bool LoadConnectInfo(CKxConnectInfo& info);
    [[nodiscard]] bool SaveConnectInfo(CKxConnectInfo info);
    // The recent book roots and data files, "1" the most recent; the number of pairs.
    int LoadRecentLists(QStringList lists[2]);
    [[nodiscard]] bool UpdateRecentLists();
    int LoadDocOpenModes(int module, int form, QStringList& modes);
    [[nodiscard]] bool SaveDocOpenModes(int module, int form, const QStringList& modes);
    [[nodiscard]] bool DeleteDocOpenModes(int module, int form);
    void LoadInterfaceSettings(int* recentCount, int* imeAutoChange);
    [[nodiscard]] bool SaveInterfaceSettings(int recentCount, int imeAutoChange);
    void LoadToolTipWaitTime(int* delay);
    [[nodiscard]] bool SaveToolTipWaitTime(int delay);

    // ===== Data-version stamp ==============================================================
    // Makes the file's stamp this program's. A file stamped by a newer version keeps its
    // stamp (it is never lowered); the stamp found is given back in the three outputs.
    // FALSE when the file carries a newer stamp or the stamp could not be written.
    [[nodiscard]] bool StampDataVersion(CKxDatabase* db = nullptr, int* kind = nullptr, int* version = nullptr,
                          int* revision = nullptr);

    // ===== Backups =========================================================================
    // Mode 1 automatic, 0 manual; period 0 daily, 1 weekly, 2 monthly; the backup folder.
    // Saving is FALSE when a setting could not be written.
    void LoadBackupSettings(int* mode, int* period, QString* folder);
    [[nodiscard]] bool SaveBackupSettings(int mode, int period, const QString& folder);
    // Writes a backup archive of the data file into the backup folder, scheduled (when due)
    // or before an operation. TRUE when an archive was written, or when the first scheduled
    // check only recorded the date. The message goes to `message` when given, else it is
    // shown.
    [[nodiscard]] bool BackupDataFile(bool scheduled, QString* message = nullptr);
    // Safeguards the data file before an operation that rewrites it in bulk: exclusive use, a
    // plain copy of the file and a backup archive. TRUE when the caller may go on.
    [[nodiscard]] bool BackupBeforeOperation();
    [[nodiscard]] bool PrepareRiskyOperation() { return BackupBeforeOperation(); }
    // The backup file name for the book name, the moment and the year.
    static QString MakeBackupFileName(const QString& folder, const QString& bookName, int year);

    // ===== Operator and rights =============================================================
    bool LoadOperator();
    bool LoadFirstOperator();
    // FALSE when the rights could not be read.
    bool LoadRightsText();
    // The number of withheld items; -1 when they could not be read.
    int LoadMenuRights(CKxDatabase* db = nullptr, const QString& operatorCode = QString(),
                       QStringList* items = nullptr);
    // The path or database name of the previous or next year of the same book when it
    // exists, else empty.
    QString GetAdjacentYearFile(bool previous);

    // ----- Members --------------------------------------------------------------------------
    QString m_strRootDir;
    int m_nKind = 0;
    CKxConnectInfo m_connectInfo;
    QString m_strBookDir;
    QString m_strDataName;
    QString m_strNA;
    QString m_strKJ;
    int m_nPY = 0;
    int m_nMM = 0;
    QString m_strOperatorCode;
    QString m_strOperatorName;
    QString m_strAN;
    QString m_strOperatorPassword;
    QString m_strRights;
    QStringList m_menuRights;
    QString m_strJT;
    QString m_strT1;
    QString m_strT13;
    int m_nLogSwitch = 1;

private:
    std::unique_ptr<CKxDatabase> m_ownDb;
    CKxDatabase* m_attachedDb = nullptr;
};

// The application's environment (never null: a plain one serves until the application
// installs its own) and its replacement; returns the previous one.
COperatingEnvironment& GetAppEnvironment();
COperatingEnvironment* SetAppEnvironment(COperatingEnvironment* environment);

// The connection of the application's environment.
CKxConnectInfo GetEnvironmentConnectInfo();
// The settings key of the application: "Software\zuzedad\" and the product's key.
QString GetAppRegistryKey();
// The stamp rows (9133, 1) of a data file: the kind of the last row, the highest version and
// its revision; the number of rows (0 leaves the outputs alone).
int ReadDataVersionStamp(CKxDatabase* db, int* kind, int* version, int* revision);
// The unit's name (NA) to print: the current unit's when one is chosen and `insist` is not
// set, else the book's; with `reload` SysTab is read first.
QString GetSysTabNA(COperatingEnvironment& env, bool reload = false, bool insist = false);
QString GetSysTabKJ(COperatingEnvironment& env, bool reload = false, bool insist = false);
