#pragma once
// A path checked before the suite makes folders or files there. The path is analysed when
// the checker is made; its status code says what is wrong, and GetStatusText gives the
// message to show. The installer's checks (free space and the user's right to write, current
// and parent folders) set the further codes listed below.

#include <QString>
#include <QStringList>

class CFileNameCheck
{
public:
    // Status codes.
    enum : int {
        StatusValid = 1,
        StatusEmpty = 0,
        StatusExists = 2,        // a file (not a folder) of that name exists
        StatusOtherComputer = 3, // set by the installer's free-space check
        StatusBadDrive = 4,      // a drive letter ("C:") that this system does not have
        StatusNoDrive = 5,       // not an absolute path
        StatusBadChars = -1,
        StatusNoCurrentFolder = -2,
        StatusNoParentFolder = -3,
        StatusNoSpace = -5,
        StatusCannotCreate = -21,
    };

    explicit CFileNameCheck(const QString& path);
    virtual ~CFileNameCheck();
    CFileNameCheck(const CFileNameCheck&) = default;
    CFileNameCheck& operator=(const CFileNameCheck&) = default;

    int GetStatus() const { return m_status; }
    // The path with "/" separators, as analysed.
    const QString& GetPath() const { return m_path; }
    // The computer of a network path ("//server/share/..."); empty for a local path.
    const QString& GetComputer() const { return m_computer; }
    // The folder levels of the path, from the top.
    const QStringList& GetLevels() const { return m_levels; }

    // Sets status 2 when a valid path names an existing file (not a folder); the status.
    int CheckExisting();
    // Creates every missing level of the path in turn; status -21 when a level cannot be made
    // (a network path is never made from here). Returns the status, 1 when the folder is there.
    int CreateFolder();
    // The same for another path, which is analysed first.
    int CreateFolder(const QString& path);
    // The status code, with its message in `text` (empty for a valid path).
    int GetStatusText(QString& text) const;
    static QString StatusText(int status);

    // The installer's check of a target folder: a file of that name gives 2; a network
    // filesystem 3; a read-only or optical one 4; a place where this user cannot create, write
    // and rename a probe file -21; free space not above `megabytesNeeded` -5. Tested on the
    // nearest existing level of the path. Returns the status.
    int CheckFreeSpace(double megabytesNeeded);
    // Free megabytes (rounded down, 64-bit) of the filesystem holding `path`; 0 when unknown.
    static qint64 GetFreeMegabytes(const QString& path);
    // The current folder, or empty with status -2.
    QString GetCurrentFolder();
    // The folder that holds `path` (relative paths are taken from the current folder); empty
    // with status 0 for an empty path, -3 when there is no parent.
    QString GetParentFolder(const QString& path);

    // What CheckFreeSpace learns of a filesystem; tests put their own answer in its place.
    struct StorageFacts
    {
        bool valid = false;
        QString type;
        bool readOnly = false;
        qint64 freeBytes = 0;
    };
    using StorageProbe = StorageFacts (*)(const QString& existingPath);
    static void SetStorageProbe(StorageProbe probe);

protected:
    void Analyse(const QString& path);
    void SetStatus(int status) { m_status = status; }

    QString m_path;
    QString m_computer;
    QStringList m_levels;
    int m_status = StatusEmpty;
};
