/*
 * Reads the catalogue texts below the setup folder and turns them into the list of programs, with
 * their sample files, that can be installed. Text is cut into tokens, keywords fill one entry at a
 * time, and sample and version lines go into lists of their own. Only when all texts are read does
 * CompleteEntries derive names and folders, drop unusable entries and attach samples, because
 * these lines may stand in another text than the program they belong to. Sizes are a separate,
 * later step on which RemoveEmpty and the space calculation depend.
 */
#include "ProgramCatalogue.h"

#include "KxNumber.h"
#include "KxPath.h"
#include "KxPrompt.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Catalogue paths may be written with "\"; a version folder "6.5版\Tavq" becomes "6.5版/Tavq".
QString CatalogueSlashes(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

// An absolute path is kept, a relative one is placed below the setup folder. Cleaning resolves
// "..", so with "/setup" the path "../x" ends up as "/x"; AddDataFile tests for this when it makes
// the install list.
QString CatalogueFullPath(const QString& setupFolder, const QString& path)
{
    const QString p = CatalogueSlashes(path);
    return p.startsWith(QLatin1Char('/')) ? QDir::cleanPath(p) : QDir::cleanPath(setupFolder + QLatin1Char('/') + p);
}

// A data file of a sample line: description and program list of the line, its own path.
bool CatalogueSamplesAllowed(const CProgramEntry& e)
{
    // The whole version text is compared: "3.5" gets no samples, but "3.5" with an extension such
    // as "b" does. The leading "S" is case-sensitive.
    return e.VersionText != QLatin1String("3.5") && !e.VersionText.startsWith(QLatin1Char('S'));
}

} // namespace

// The data files are not cleared here; ParseText does that itself before the call.
void CProgramEntry::Reset()
{
    PrgNo = PrgDBNo = PrgVerNo = MinorNumber = 0;
    SourceFolder.clear();
    PrgVerNa.clear();
    VersionText.clear();
    PrgVersionEx.clear();
    DisplayName.clear();
    PrgName.clear();
    PrgTitle.clear();
    PrgDataExt.clear();
    PrgDataType.clear();
    PrgNote.clear();
    Selected = 0;
    SizeBytes = 0;
}

// Selected and SizeBytes are left out, so ticking an entry or computing its size does not make it
// a different one.
bool CProgramEntry::operator==(const CProgramEntry& o) const
{
    return DataFiles == o.DataFiles && PrgNo == o.PrgNo && PrgDBNo == o.PrgDBNo && PrgVerNo == o.PrgVerNo
           && SourceFolder == o.SourceFolder && PrgVerNa == o.PrgVerNa && VersionText == o.VersionText
           && MinorNumber == o.MinorNumber && PrgVersionEx == o.PrgVersionEx && DisplayName == o.DisplayName
           && PrgName == o.PrgName && PrgTitle == o.PrgTitle && PrgDataExt == o.PrgDataExt
           && PrgDataType == o.PrgDataType && PrgNote == o.PrgNote;
}

// Works in two ways. Without `install` it only asks whether the path holds a file of this
// program's type, and adds the sample once with its path unchanged. With it, every matching file
// is added with its own path. A folder with three such files gives one item in the first case and
// three in the second.
bool CProgramEntry::AddDataFiles(const QString& setupFolder, const QString& path, const CSampleDataFile& sample,
                                 bool install)
{
    const QString full = CatalogueFullPath(setupFolder, path);
    const QFileInfo info(full);
    if (!info.exists() || info.isSymLink())
        return false;
    if (!info.isDir())
        return AddDataFile(setupFolder, full, sample, install);
    bool added = false;
    const QFileInfoList entries =
        QDir(full).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& e : entries) {
        if (e.isSymLink())
            continue;
        // The call stands to the left of "||" so that it runs even when something was added
        // already; the other way round, later files would be skipped.
        if (e.isDir())
            added = AddDataFiles(setupFolder, e.filePath(), sample, install) || added;
        else
            added = AddDataFile(setupFolder, e.filePath(), sample, install) || added;
        // One match is enough to show the sample, so the probe stops here.
        if (added && !install)
            break;
    }
    return added;
}

bool CProgramEntry::AddDataFile(const QString& setupFolder, const QString& path, const CSampleDataFile& sample,
                                bool install)
{
    if (GetFileExt(path).compare(PrgDataExt, Qt::CaseInsensitive) != 0)
        return false;
    CSampleDataFile copy = sample;
    if (install) {
        const QString full = CatalogueFullPath(setupFolder, path);
        const QString base = QDir::cleanPath(setupFolder);
        // Only files inside the setup folder; compared exactly, as the file system does.
        if (!full.startsWith(base + QLatin1Char('/')))
            return false;
        // With the base "/setup" the file "/setup/demo/a.dat" is stored as "demo/a.dat". The slash
        // in the test above keeps a neighbour such as "/setup2" from passing as inside.
        copy.Path = full.mid(base.size() + 1);
    }
    DataFiles.append(copy);
    return true;
}

void CProgramEntry::ExpandSelectedDataFiles(const QString& setupFolder)
{
    // A copy is needed because AddDataFiles appends to the very list that is being replaced.
    // Samples not selected drop out.
    const QList<CSampleDataFile> chosen = DataFiles;
    DataFiles.clear();
    for (const CSampleDataFile& f : chosen)
        if (f.Selected)
            AddDataFiles(setupFolder, f.Path, f, true);
}

void CProgramEntry::ComputeSize(const QString& setupFolder)
{
    SizeBytes = GetPathSize(CatalogueFullPath(setupFolder, SourceFolder));
    for (CSampleDataFile& f : DataFiles)
        f.SizeBytes = GetPathSize(CatalogueFullPath(setupFolder, f.Path));
}

// Each item is rounded down separately: two chosen samples of 1500 bytes need 2 KB here. Anything
// not selected counts as nothing, and a sample counts without its program.
qint64 CProgramEntry::GetNeededKB() const
{
    qint64 kb = Selected ? SizeBytes / 1024 : 0;
    for (const CSampleDataFile& f : DataFiles)
        kb += f.Selected ? f.SizeBytes / 1024 : 0;
    return kb;
}

// Version "6.5", minor number 12 and extension "A" give "Name(6.5.12A版)". The display name used
// for folders leaves the minor number out.
QString CProgramEntry::GetRowText() const
{
    return PrgName + QLatin1Char('(') + PrgVerNa + QLatin1Char('.') + QString::number(MinorNumber) + PrgVersionEx
           + QStringLiteral("版)");
}

CProgramCatalogue::CProgramCatalogue(const QString& setupFolder)
{
    SetSetupFolder(setupFolder);
}

void CProgramCatalogue::SetSetupFolder(const QString& folder)
{
    // An empty folder stands for the one the running program lies in.
    m_setupFolder = QDir::cleanPath(folder.isEmpty() ? GetParentPath(GetExePath()) : CatalogueSlashes(folder));
}

void CProgramCatalogue::Clear()
{
    m_entries.clear();
    m_dataFiles.clear();
    m_versions.clear();
    m_updateTables.clear();
    m_updateColumns.clear();
}

bool CProgramCatalogue::IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// Returns the next word, or the next quoted text without its quotes, and moves the position past
// it. Comments are skipped on the way. An empty result means the end of the text or an empty pair
// of quotes, so callers must ask AtEnd to tell them apart.
QString CProgramCatalogue::ReadToken(CCatalogueText& file)
{
    enum { Plain, Quoted, LineComment, BlockComment } state = Plain;
    QString token;
    QChar previous;
    while (!file.AtEnd()) {
        const QChar c = file.text.at(file.pos++);
        switch (state) {
        case Plain:
            if (token.isEmpty()) {
                if (IsBlank(c))
                    break;
                // A quote opens a text only at the start of a token; inside a word it is an
                // ordinary character.
                if (c == QLatin1Char('"'))
                    state = Quoted;
                else
                    token += c;
            } else if (token == QLatin1String("/") && (c == QLatin1Char('/') || c == QLatin1Char('*'))) {
                // A comment opens only where a token begins.
                state = c == QLatin1Char('/') ? LineComment : BlockComment;
                token.clear();
            } else if (IsBlank(c)) {
                return token;
            } else {
                token += c;
            }
            break;
        case Quoted:
            if (c == QLatin1Char('"'))
                return token;
            token += c;
            break;
        case BlockComment:
            if (previous == QLatin1Char('*') && c == QLatin1Char('/')) {
                state = Plain;
                token.clear();
                previous = QChar();
                continue;
            }
            break;
        case LineComment:
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                state = Plain;
                token.clear();
            }
            break;
        }
        previous = c;
    }
    // A text that ends inside a comment yields nothing, while an unclosed quote still yields what
    // was read so far.
    return state == LineComment || state == BlockComment ? QString() : token;
}

// Gives 0 for an empty token and -1 for an unknown word. Otherwise the position in the table is
// added to KeyPrgBegin, "PrgDBNo" giving KeyPrgBegin + 2, so the table and the key constants must
// keep the same order.
int CProgramCatalogue::GetKeywordId(const QString& token)
{
    if (token.isEmpty())
        return 0;
    static const char* const keywords[] = {"PrgBegin",    "PrgNo",   "PrgDBNo",     "PrgVerNo",   "PrgVerNa",
                                           "PrgVersionEx", "PrgName", "PrgTitle",    "PrgDataExt", "PrgDataType",
                                           "PrgNote",     "UpdateTab", "DataFile",  "PrgVersion1"};
    for (int i = 0; i < int(std::size(keywords)); ++i)
        if (token.compare(QLatin1String(keywords[i]), Qt::CaseInsensitive) == 0)
            return KeyPrgBegin + i;
    return -1;
}

bool CProgramCatalogue::ParseFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        KxMessageBox(QStringLiteral("安装信息文件“%1”不存在！").arg(path));
        return false;
    }
    // A catalogue is a small text; anything far larger is not one.
    return ParseText(file.read(16 * 1024 * 1024));
}

// Collects values in one entry and stores it when the next PrgBegin or the end of the text is
// reached. An unknown keyword or an absent first value ends the parse at once, without storing the
// entry in progress. An incomplete table, sample or version line only turns the result false, and
// reading goes on.
bool CProgramCatalogue::ParseText(const QByteArray& bytes)
{
    CCatalogueText file{KxDecodeText(bytes), 0};
    CProgramEntry entry;
    // Counts the values read in the whole text and is not reset per program. It keeps the first
    // PrgBegin from storing a blank entry. A text with only sample lines does store one, which
    // CompleteEntries drops for lack of a title.
    int count = 0;
    bool ok = true;
    const auto appendEntry = [&] {
        if (count > 0)
            m_entries.append(entry);
    };
    while (!file.AtEnd()) {
        const int id = GetKeywordId(ReadToken(file));
        if (id < 0)
            return false;
        if (id == 0) {
            // Blanks or a comment after the last value end up here, which is a normal end of the
            // text.
            if (file.AtEnd()) {
                appendEntry();
                return ok;
            }
            continue;
        }
        if (id == KeyPrgBegin) {
            if (count > 0) {
                m_entries.append(entry);
                entry.DataFiles.clear();
                entry.Reset();
            }
            continue;
        }
        // Every keyword but PrgBegin needs at least one value, so an empty pair of quotes makes
        // the whole text fail.
        const QString value = ReadToken(file);
        if (value.isEmpty())
            return false;
        ++count;
        switch (id) {
        case KeyPrgNo:
            entry.PrgNo = TextToInt(value);
            break;
        case KeyPrgDBNo:
            entry.PrgDBNo = TextToInt(value);
            break;
        case KeyPrgVerNo:
            entry.PrgVerNo = TextToInt(value);
            break;
        case KeyPrgVerNa:
            entry.PrgVerNa = value;
            break;
        case KeyPrgVersionEx:
            entry.PrgVersionEx = value;
            break;
        case KeyPrgName:
            entry.PrgName = value;
            break;
        case KeyPrgTitle:
            entry.PrgTitle = value;
            break;
        case KeyPrgDataExt:
            entry.PrgDataExt = value;
            break;
        case KeyPrgDataType:
            entry.PrgDataType = value;
            break;
        case KeyPrgNote:
            entry.PrgNote = value;
            break;
        case KeyUpdateTab: {
            // Tables and columns are two parallel lists: the column at an index belongs to the
            // table at the same index.
            m_updateTables.append(value);
            const QString column = ReadToken(file);
            if (column.isEmpty())
                ok = false;
            else
                m_updateColumns.append(column);
            break;
        }
        case KeyDataFile: {
            // The list of programs is a single token, so several titles must stand in one pair of
            // quotes, separated by blanks. The path "demo\2020" is stored as "demo/2020".
            const QString path = ReadToken(file);
            const QString programs = ReadToken(file);
            if (path.isEmpty() || programs.isEmpty()) {
                ok = false;
            } else {
                CSampleDataFile sample;
                sample.Description = value;
                sample.Path = CatalogueSlashes(path);
                sample.Programs = programs;
                m_dataFiles.append(sample);
            }
            break;
        }
        // Takes title, version name and minor number: "PrgVersion1 Tavq 6.5 12" gives the program
        // Tavq of version 6.5 the minor number 12.
        case KeyPrgVersion1: {
            const QString name = ReadToken(file);
            const QString minor = ReadToken(file);
            if (name.isEmpty() || minor.isEmpty()) {
                ok = false;
            } else {
                CProgramVersion version;
                version.Title = value;
                version.VersionName = name;
                version.MinorNumber = TextToInt(minor);
                m_versions.append(version);
            }
            break;
        }
        default:
            break;
        }
    }
    appendEntry();
    return ok;
}

QString CProgramCatalogue::GetInfoFolder() const
{
    return m_setupFolder + QStringLiteral("/stt");
}

// Stops at the first text that cannot be parsed. Entries read up to then stay in the list but lack
// their derived names, so a false result means the list must not be used.
bool CProgramCatalogue::Load(bool requireSource)
{
    // The parser only appends, so without this a second load would double every list.
    Clear();
    const QDir folder(GetInfoFolder());
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& f : files)
        if (!ParseFile(f.filePath()))
            return false;
    CompleteEntries(requireSource);
    return true;
}

// For installing: a program needs its source folder, and its samples are found by looking at the
// files.
bool CProgramCatalogue::LoadInstallInfo()
{
    return Load(true);
}

// For looking at the catalogue alone: source folders are not required, and samples are matched by
// the titles in their line.
bool CProgramCatalogue::LoadSetupFolder()
{
    return Load(false);
}

void CProgramCatalogue::CompleteEntries(bool requireSource)
{
    // The index advances only for an entry that is kept, since a removal moves the next one into
    // its place.
    for (qsizetype i = 0; i < m_entries.size();) {
        CProgramEntry& e = m_entries[i];
        // Version "6.5" with extension "A" and title "Tavq" gives the version text "6.5A" and the
        // source folder "6.5版/Tavq"; the extension does not appear in the folder.
        e.VersionText = e.PrgVerNa + e.PrgVersionEx;
        e.SourceFolder = e.PrgVerNa + QStringLiteral("版/") + CatalogueSlashes(e.PrgTitle);
        e.DisplayName = e.PrgName + QLatin1Char('(') + e.VersionText + QStringLiteral("版)");
        e.DataFiles.clear();
        // The title and the display name become file and folder names under the program
        // folder: a separator or a parent step in them would place files elsewhere.
        const auto plainName = [](const QString& name) {
            return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && name != QLatin1String("..")
                   && name != QLatin1String(".");
        };
        const bool complete = !e.PrgVerNa.isEmpty() && !e.PrgTitle.isEmpty() && !e.PrgName.isEmpty()
                              && !e.VersionText.isEmpty() && !e.PrgDataExt.isEmpty() && plainName(e.PrgTitle)
                              && plainName(e.DisplayName);
        if (!complete || (requireSource && !QFileInfo(CatalogueFullPath(m_setupFolder, e.SourceFolder)).isDir())) {
            // The reference to the entry is no longer valid after this, so the loop goes on at
            // once.
            m_entries.removeAt(i);
            continue;
        }
        // Stays 0 when no version line fits; of several, the first counts. Letter case is ignored
        // in both names.
        e.MinorNumber = 0;
        for (const CProgramVersion& v : std::as_const(m_versions)) {
            if (v.Title.compare(e.PrgTitle, Qt::CaseInsensitive) == 0
                && v.VersionName.compare(e.PrgVerNa, Qt::CaseInsensitive) == 0) {
                e.MinorNumber = v.MinorNumber;
                break;
            }
        }
        if (CatalogueSamplesAllowed(e)) {
            for (const CSampleDataFile& f : std::as_const(m_dataFiles)) {
                if (f.Path.isEmpty() || f.Description.isEmpty())
                    continue;
                // Here the files decide: a sample belongs to the program if its path holds a file
                // with the program's data extension. The titles in the sample line are not
                // consulted.
                if (requireSource) {
                    e.AddDataFiles(m_setupFolder, f.Path, f, false);
                } else {
                    const QStringList titles = f.Programs.split(QRegularExpression(QStringLiteral("[ \\t\\r\\n]+")),
                                                                Qt::SkipEmptyParts);
                    for (const QString& t : titles) {
                        if (t.compare(e.PrgTitle, Qt::CaseInsensitive) == 0) {
                            e.DataFiles.append(f);
                            // A title repeated in the line must not add the sample twice.
                            break;
                        }
                    }
                }
            }
        }
        ++i;
    }
}

// Has to run after loading and before RemoveEmpty or GetNeededKB, which work from the stored sizes
// and do not look at the disk.
void CProgramCatalogue::ComputeSizes()
{
    for (CProgramEntry& e : m_entries)
        e.ComputeSize(m_setupFolder);
}

qint64 CProgramCatalogue::GetNeededKB() const
{
    qint64 kb = 0;
    for (const CProgramEntry& e : m_entries)
        kb += e.GetNeededKB();
    return kb;
}

bool CProgramCatalogue::RemoveEmpty()
{
    // Backwards, so that a removal does not shift entries still to be visited.
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        CProgramEntry& e = m_entries[i];
        // A program without any bytes goes together with its samples, whatever their size.
        if (e.SizeBytes == 0) {
            m_entries.removeAt(i);
            continue;
        }
        e.DataFiles.removeIf([](const CSampleDataFile& f) { return f.SizeBytes == 0; });
    }
    if (m_entries.isEmpty()) {
        KxMessageBox(QStringLiteral("没有可安装的文件！"), MB_OK | MB_ICONHAND);
        return false;
    }
    return true;
}

int CProgramCatalogue::RemoveDuplicates()
{
    // The earlier of two equal entries survives: A, B, A leaves A, B and returns 2. Title and
    // version name are compared with letter case, and the version extension is not considered. The
    // break is needed because the entry at i has just gone.
    for (qsizetype i = m_entries.size() - 1; i > 0; --i) {
        for (qsizetype j = 0; j < i; ++j) {
            if (m_entries[j].PrgTitle == m_entries[i].PrgTitle && m_entries[j].PrgVerNa == m_entries[i].PrgVerNa) {
                m_entries.removeAt(i);
                break;
            }
        }
    }
    return int(m_entries.size());
}

// Fills the list with distinct version names, keeping the first spelling where only letter case
// differs. The result is an index into the entries, not into the names: the highest version that
// begins with "A" or "a", or -1 if there is none.
int CProgramCatalogue::GetVersionNames(QStringList& names) const
{
    names.clear();
    int best = -1;
    for (int i = 0; i < int(m_entries.size()); ++i) {
        const QString& v = m_entries[i].PrgVerNa;
        if (!names.contains(v, Qt::CaseInsensitive))
            names.append(v);
        // The comparison is by text and not by number, so "A9" ranks above "A10". Among equal
        // names the first entry stays.
        if (v.startsWith(QLatin1Char('A'), Qt::CaseInsensitive) && (best < 0 || v > m_entries[best].PrgVerNa))
            best = i;
    }
    return best;
}

// Looks at programs only; a sample chosen on its own does not make this true.
bool CProgramCatalogue::AnySelected() const
{
    for (const CProgramEntry& e : m_entries)
        if (e.Selected)
            return true;
    return false;
}
