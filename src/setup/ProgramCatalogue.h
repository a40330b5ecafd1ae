#pragma once
// The program catalogue of a setup medium: the install-information files (keywords and values)
// of its folder "stt", read into program entries, sample data files, version minor numbers and
// the date columns of the sample books. The upgrader reads its server's version list with the
// same reader (ParseText) and uses only the versions.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class CSampleDataFile
{
public:
    QString Path;        // relative to the setup folder, "/" separated
    QString Description;
    QString Programs;    // program titles separated by blanks
    int Selected = 0;
    qint64 SizeBytes = 0;

    bool operator==(const CSampleDataFile& o) const
    {
        return Path == o.Path && Description == o.Description && Programs == o.Programs;
    }
    bool operator!=(const CSampleDataFile& o) const { return !(*this == o); }
};

class CProgramVersion
{
public:
    QString Title;
    QString VersionName;
    int MinorNumber = 0;

    bool operator==(const CProgramVersion& o) const
    {
        return Title == o.Title && VersionName == o.VersionName && MinorNumber == o.MinorNumber;
    }
    bool operator!=(const CProgramVersion& o) const { return !(*this == o); }
};

class CProgramEntry
{
public:
    int PrgNo = 0;
    int PrgDBNo = 0;
    int PrgVerNo = 0;
    QString SourceFolder; // PrgVerNa + "版/" + PrgTitle, relative to the setup folder
    QString PrgVerNa;
    QString VersionText;  // PrgVerNa + PrgVersionEx
    int MinorNumber = 0;
    QString PrgVersionEx;
    QString DisplayName;  // PrgName(VersionText版)
    QString PrgName;
    QString PrgTitle;
    QString PrgDataExt;
    QString PrgDataType;
    QString PrgNote;
    int Selected = 0;
    qint64 SizeBytes = 0; // 64-bit: a program folder may pass 4 GB
    QList<CSampleDataFile> DataFiles;

    // Numbers and texts back to their empty values; DataFiles stays.
    void Reset();
    // Selected and SizeBytes are not compared.
    bool operator==(const CProgramEntry& o) const;
    bool operator!=(const CProgramEntry& o) const { return !(*this == o); }

    // Offers the file or folder `path` (relative to `setupFolder` or full) as sample data of
    // this program. In the catalogue mode (install false) the first data file found attaches
    // `sample` as it stands; in the install mode every data file below the path is attached
    // with its own path relative to the setup folder. TRUE when something was attached.
    bool AddDataFiles(const QString& setupFolder, const QString& path, const CSampleDataFile& sample, bool install);
    bool AddDataFile(const QString& setupFolder, const QString& path, const CSampleDataFile& sample, bool install);
    // Replaces DataFiles by the data files of the selected ones, for the installation.
    void ExpandSelectedDataFiles(const QString& setupFolder);
    void ComputeSize(const QString& setupFolder);
    qint64 GetNeededKB() const;
    // The program list's row: PrgName(PrgVerNa.MinorNumber PrgVersionEx版).
    QString GetRowText() const;
};

// A catalogue file's text, read one character at a time.
struct CCatalogueText
{
    QString text;
    qsizetype pos = 0;
    bool AtEnd() const { return pos >= text.size(); }
};

class CProgramCatalogue
{
public:
    // Keyword numbers, in the order of the keyword table.
    enum Keyword : int {
        KeyPrgBegin = 10,
        KeyPrgNo,
        KeyPrgDBNo,
        KeyPrgVerNo,
        KeyPrgVerNa,
        KeyPrgVersionEx,
        KeyPrgName,
        KeyPrgTitle,
        KeyPrgDataExt,
        KeyPrgDataType,
        KeyPrgNote,
        KeyUpdateTab,
        KeyDataFile,
        KeyPrgVersion1,
    };

    // `setupFolder`: the folder the medium's paths are relative to; empty takes the running
    // program's folder (never the current folder).
    explicit CProgramCatalogue(const QString& setupFolder = QString());

    const QString& GetSetupFolder() const { return m_setupFolder; }
    void SetSetupFolder(const QString& folder);

    // Reads every file of the information folder and completes the entries; FALSE when a file
    // could not be read (the installer then ends).
    bool LoadInstallInfo();
    // One file; "安装信息文件“%s”不存在！" when it cannot be opened.
    bool ParseFile(const QString& path);
    // The bytes of one file (BOM, UTF-8 or GBK); FALSE on an unknown keyword or a missing value.
    bool ParseText(const QByteArray& bytes);
    static QString ReadToken(CCatalogueText& file);
    static bool IsBlank(QChar c);
    // 0 for an empty token, 10 to 23 for the keywords (any letter case), -1 otherwise.
    static int GetKeywordId(const QString& token);
    QString GetInfoFolder() const;
    void ComputeSizes();
    qint64 GetNeededKB() const;
    // Drops programs of size 0 and their empty sample files; "没有可安装的文件！" when none is left.
    bool RemoveEmpty();
    // The second loader: "stt" of the setup folder, source folders not required, sample data
    // attached by the program titles of its line.
    bool LoadSetupFolder();
    int RemoveDuplicates();
    int GetVersionNames(QStringList& names) const;
    bool AnySelected() const;
    // Empties every list.
    void Clear();

    QList<CProgramEntry>& Entries() { return m_entries; }
    const QList<CProgramEntry>& Entries() const { return m_entries; }
    QList<CSampleDataFile>& DataFiles() { return m_dataFiles; }
    const QList<CSampleDataFile>& DataFiles() const { return m_dataFiles; }
    const QList<CProgramVersion>& Versions() const { return m_versions; }
    QStringList& UpdateTables() { return m_updateTables; }
    QStringList& UpdateColumns() { return m_updateColumns; }
    const QStringList& UpdateTables() const { return m_updateTables; }
    const QStringList& UpdateColumns() const { return m_updateColumns; }

private:
    bool Load(bool requireSource);
    void CompleteEntries(bool requireSource);

    QList<CProgramEntry> m_entries;
    QList<CSampleDataFile> m_dataFiles;
    QList<CProgramVersion> m_versions;
    QStringList m_updateTables;
    QStringList m_updateColumns;
    QString m_setupFolder;
};
