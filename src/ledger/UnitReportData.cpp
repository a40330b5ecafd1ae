// External units' reported auxiliary-ledger data: report files out, units' data in, their
// deletion and the backups of the units' own files.

#include "UnitReportData.h"

#include "CopyDatabaseTable.h"
#include "CwPrj.h"
#include "KxDatabase.h"
#include "KxDatabaseState.h"
#include "KxDate.h"
#include "KxLogTask.h"
#include "KxRights.h"
#include "KxTabArray.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"
#include "LedgerSums.h"
#include "OperatingEnvironment.h"
#include "SystemTables.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <filesystem>

namespace {

// Tests against the ASCII range, so digits of other scripts fail, and an empty text is FALSE:
// "202403" passes, "" and "2024a" do not.
bool AllDigits(const QString& text)
{
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return !text.isEmpty();
}

// The names are lowered so that the catalogues of two different databases can be compared as sets.
// After a failed read the set means nothing; callers look at `ok` before they use it.
QSet<QString> ColumnNames(CKxDatabase* db, const QString& table, bool* ok)
{
    QSet<QString> names;
    for (const KxColumnInfo& c : KxReadColumns(*db, table, ok))
        names.insert(c.name.toLower());
    return names;
}

// The unit's file as a CWPRG11 item, for the set-address lookup.
CCwPrj UnitItem(const CUnitReportFile& unit)
{
    CCwPrj item(-1);
    item.CodeValue() = unit.code;
    item.NameValue() = unit.name;
    item.Text(CCwPrj::kAddress) = unit.path;
    return item;
}

} // namespace

// Any book number other than 2 works as book 1, so m_book can go into table names without a
// further range check.
CUnitReportData::CUnitReportData(CKxDatabase* db, int book) : m_db(db), m_book(book == 2 ? 2 : 1) {}

// Returns FALSE so that a caller can refuse in one expression, as in `done || Refuse(text,
// message)`. A null `message` drops the text and still refuses.
bool CUnitReportData::Refuse(const QString& text, QString* message) const
{
    if (message)
        *message = text;
    return false;
}

bool CUnitReportData::CheckRight(QString* message) const
{
    return RequireRight(m_book, QStringLiteral("33"), message);
}

// The shared check gets no message pointer; its reason is replaced by this class's own wording.
bool CUnitReportData::CheckLeafUnit(QString* message) const
{
    return CheckCurrentUnitIsLeaf(nullptr) || Refuse(QStringLiteral("应选择一个末级单位！"), message);
}

QString CUnitReportData::UnreadableUnitsText() const
{
    // Reads the database's last error at the moment of the call, so it has to be built straight
    // after the failed read, before another statement can change that error.
    return QStringLiteral("读取外部单位失败！\n") + m_db->LastError();
}

// The month stands directly before the extension because FindReportFiles takes the last six
// characters of the base name as the period: a name part X and month 202403 give X202403.ckrpt.
QString CUnitReportData::GetReportFilePath(const QString& folder, const QString& month) const
{
    const QString name = CCwPrj::SafeFileNamePart(GetSysTabNA(GetAppEnvironment()).trimmed());
    return QDir(folder).filePath(name + month + QStringLiteral(".ckrpt"));
}

// Everything that can refuse comes first (right, the state of both books, the target path). Then
// the report is built in a staging folder, closed, and renamed to `path`, so an existing report
// stays as it was until the last step.
bool CUnitReportData::WriteReportFile(const QString& path, const QString& month, bool replace, QString* message)
{
    if (!CheckRight(message))
        return false;
    // The book's own data must be complete up to the month before it is reported.
    for (int book : {1, 2}) {
        bool read = true;
        // Both books are checked whichever dialog runs, because the file carries both. A book
        // without a directory table has nothing to check and is skipped, while a catalogue that
        // could not be read refuses.
        if (!m_db->TableExists(QStringLiteral("CwDir") + QString::number(book), &read)) {
            if (!read)
                return Refuse(m_db->LastError(), message);
            continue;
        }
        CLedgerBookContext ctx(m_db, book);
        QString status, detail;
        if (!ctx.ReportUnreviewed(nullptr, book, month, QString(), &status, &detail))
            return Refuse(status + detail, message);
        // Debit and credit balance is asked of book 1 alone; the 0 asks for the check that is not
        // the opening one.
        if (book == 1 && !ctx.FindUnbalancedUnits(nullptr, month, QString(), 0, &status, &detail))
            return Refuse(status + detail, message);
    }

    const QFileInfo target(path);
    // A folder refuses even with `replace`, since the rename at the end is meant to replace a
    // file.
    if (target.isDir())
        return Refuse(QStringLiteral("报表文件：%1\n是一个已存在的文件夹，").arg(path)
                          + QStringLiteral("请删除此文件夹，或改变备份件存放位置！"),
                      message);
    // The refusal is worded as a question: a caller can show it and call again with `replace` set.
    if (target.exists() && !replace)
        return Refuse(QStringLiteral("报表文件：%1\n已存在，要替换它吗？").arg(path), message);
    const QString failed = QStringLiteral("创建下列报表文件失败！\n%1").arg(path);
    if (!QFileInfo(target.absolutePath()).isDir())
        return Refuse(failed, message);

    // Built beside its final place, so that the last step is one rename on the same disk.
    QTemporaryDir staging(QDir(target.absolutePath()).filePath(QStringLiteral(".ckrpt-XXXXXX")));
    // The staging folder is deleted together with its QTemporaryDir on every return, so an
    // interrupted build takes its partial file with it.
    const QString temp = staging.filePath(QStringLiteral("report.ckrpt"));
    QString errors;
    {
        // The inner block ends the life of the database object before the rename below.
        CKxDatabase file(0);
        if (!staging.isValid() || !file.CreateDatabase(temp))
            return Refuse(failed, message);
        CLedgerBookContext book1(&file, 1);
        CLedgerBookContext book2(&file, 2);
        bool ok = CSystemTables::CreateBookTable(&file) && CCwPrj(-1).CreateTable(&file, -1)
                  && CCwPrj(1).CreateTable(&file, 1) && CCwPrj(2).CreateTable(&file, 2) && book1.CreateVoucherTables()
                  && book2.CreateVoucherTables();
        if (!ok)
            return Refuse(failed + u'\n' + file.LastError(), message);
        const QString unit = GetCurrentUnitCode();
        // "1=1" gives the appended unit condition something to follow. Without a current unit the
        // condition is empty and the tables are copied whole.
        const QString where = unit.isEmpty() ? QString() : QStringLiteral("Where 1=1") + AppendUnitTreeCondition(2, &unit);
        // SysTab is copied without the unit filter; FindReportFiles later reads its AN to tell
        // whose report the file is.
        ok = CopyDatabaseTable(m_db, &file, QStringLiteral("SysTab"), QString(), QString(), &errors);
        for (const char* table : {"CWPRG11", "CWPRG10", "CWPRG20", "CWBOOK1", "CWBOOK2"}) {
            bool read = true;
            // A table the book does not have is skipped. A failed look-up clears `ok`, and from
            // then on the remaining tables are passed over without being touched.
            if (!ok || !m_db->TableExists(QString::fromLatin1(table), &read)) {
                ok = ok && read;
                continue;
            }
            ok = CopyDatabaseTable(m_db, &file, QString::fromLatin1(table), where, QString(), &errors);
            if (ok && CopyHook())
                CopyHook()(QString::fromLatin1(table));
        }
        if (!ok)
            return Refuse(failed + u'\n' + (errors.isEmpty() ? m_db->LastError() : errors), message);
        // Closed explicitly so that the file is complete and no longer open when it is renamed.
        file.Close();
    }
    std::error_code ec;
    // The rename replaces an existing file of that name, which is how `replace` takes effect. With
    // the error code it reports failure instead of throwing.
    std::filesystem::rename(std::filesystem::path(temp.toStdString()), std::filesystem::path(path.toStdString()), ec);
    return !ec || Refuse(failed, message);
}

// A function-local static, so one hook serves the whole process. It is empty until set, and the
// copy loop tests it before calling.
std::function<void(const QString&)>& CUnitReportData::CopyHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

// Compares column names only, without regard to case; further columns in `db` do no harm. For book
// 1 the tables are CwPrg10, CWPRG11 and CwBook1.
bool CUnitReportData::HasUnitTables(CKxDatabase* db, int book, CKxDatabase* reference, bool* ok)
{
    if (ok)
        *ok = true;
    const QString n = QString::number(book);
    bool read = true;
    const QSet<QString> sys = ColumnNames(db, QStringLiteral("SysTab"), &read);
    if (!read || !sys.contains(QStringLiteral("py"))) {
        // A missing SysTab is a plain FALSE; `ok` is cleared only when the table is there but its
        // columns could not be read.
        if (ok && !read && db->TableExists(QStringLiteral("SysTab")))
            *ok = false;
        return false;
    }
    for (const QString& table : {QStringLiteral("CwPrg") + n + u'0', QStringLiteral("CWPRG11"), QStringLiteral("CwBook") + n}) {
        bool exists = true;
        // `exists` receives whether the catalogue could be read, not whether the table is there. A
        // table that is simply missing returns FALSE and leaves `ok` alone.
        if (!db->TableExists(table, &exists) || !reference->TableExists(table)) {
            if (ok && !exists)
                *ok = false;
            return false;
        }
        // What the import reads of the table: the columns this book keeps in it.
        const QSet<QString> has = ColumnNames(db, table, &read);
        // The second catalogue is asked only after the first was read, so one flag serves both.
        const QSet<QString> wanted = read ? ColumnNames(reference, table, &read) : QSet<QString>();
        if (!read) {
            if (ok)
                *ok = false;
            return false;
        }
        if (!has.contains(wanted))
            return false;
    }
    return true;
}

bool CUnitReportData::OpenReportFile(CKxDatabase* target, const QString& path)
{
    // Report files and units' data files are of kind 0, whatever kind `target` was set up for.
    if (target->GetType() != 0)
        target->SetType(0);
    return QFileInfo(path).isFile() && target->OpenReadOnly(path);
}

QList<CUnitReportFile> CUnitReportData::LoadAllUnits(bool* ok) const
{
    QList<CUnitReportFile> units;
    CCwPrj reader(-1);
    CKxTabArray records;
    const QString unit = GetCurrentUnitCode();
    bool read = true;
    // Reads the leaf items below "9" for the current unit; `read` tells a failed read from a unit
    // that has none.
    reader.LoadByKey(m_db, -1, QStringLiteral("9"), &records, CKxTab::MATCH_LEAVES, &unit, 0, QString(), &read);
    if (ok)
        *ok = read;
    if (!read)
        return units;
    for (int i = 0; i < records.GetSize(); ++i) {
        const CCwPrj item(records[i]);
        // The root item "9" has no unit code behind its first character, so a code needs at least
        // two: "9" is skipped, "9012" is kept.
        if (!item.CodeValue().startsWith(u'9') || item.CodeValue().size() < 2)
            continue;
        CUnitReportFile u;
        u.code = item.CodeValue();
        u.name = item.NameValue();
        u.path = item.Text(CCwPrj::kAddress).trimmed();
        units.append(u);
    }
    return units;
}

// Walks `codes` outside and the units inside, which keeps the caller's order; a code listed twice
// gives its unit twice. After a failed read `all` is empty, and so is the result.
QList<CUnitReportFile> CUnitReportData::LoadUnits(const QStringList& codes, bool* ok) const
{
    const QList<CUnitReportFile> all = LoadAllUnits(ok);
    QList<CUnitReportFile> units;
    for (const QString& code : codes) {
        for (const CUnitReportFile& u : all) {
            if (u.code == code)
                units.append(u);
        }
    }
    return units;
}

QList<CUnitReportFile> CUnitReportData::FindReportFiles(const QString& folder, bool* ok) const
{
    // Here `path` is the file found, not the set address.
    QList<CUnitReportFile> candidates = LoadAllUnits(ok);
    // From here an empty path means that no file has been found for the unit yet, so the set
    // address has to go first.
    for (CUnitReportFile& u : candidates)
        u.path.clear();
    const int year = GetAppEnvironment().m_nPY;
    const QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*.ckrpt")}, QDir::Files | QDir::Hidden, QDir::Name)) {
        // The base name runs to the last dot: "X202403.ckrpt" gives the title "X202403" and the
        // period "202403".
        const QString title = info.completeBaseName();
        QString period = title.right(6);
        // right(6) returns a shorter title whole, so the length is tested too; "2024" alone is no
        // period.
        if (!AllDigits(period) || title.size() < 6)
            period.clear();
        if (!period.isEmpty()) {
            // With a book year of 2024 the periods 202401 and 202512 are looked at, 202312 and
            // 202601 are not. This runs before the file is opened, which spares opening files of
            // other years.
            const int y = period.left(4).toInt();
            if (y < year || y > year + 1)
                continue;
        }
        CKxDatabase file(0);
        // No `ok` is asked for here: a file whose catalogue cannot be read is passed over like one
        // without the tables.
        if (!OpenReportFile(&file, info.absoluteFilePath()) || !HasUnitTables(&file, m_book, m_db))
            continue;
        bool read = true;
        const QString an = file.QueryStringAndCount(QStringLiteral("max(AN) From SysTab"), QString(), QVariantList(),
                                                    nullptr, 255, &read)
                               .trimmed();
        if (!read || an.isEmpty())
            continue;
        for (CUnitReportFile& u : candidates) {
            // CWPRG11 keeps a unit as "9" and its own code, SysTab just the code, so "9012"
            // belongs to the file whose AN is "012".
            if (u.code.mid(1) != an)
                continue;
            // The greatest period wins; a file without one only where none was found.
            if (u.path.isEmpty() || (!period.isEmpty() && (u.period.isEmpty() || period > u.period))) {
                // All three fields change together, since `period` is what the next file is
                // measured against. Six digits compare as text in the order of time: "202404"
                // replaces "202403", and an equal period leaves the first file in name order.
                u.path = info.absoluteFilePath();
                u.title = title;
                u.period = period;
            }
        }
    }
    QList<CUnitReportFile> found;
    for (const CUnitReportFile& u : std::as_const(candidates)) {
        if (!u.path.isEmpty())
            found.append(u);
    }
    return found;
}

// Each book is taken over on its own. A failure in one does not stop the other, so FALSE can come
// back although one book's rows were taken over; the reasons of the failed books are joined by
// line breaks.
bool CUnitReportData::ImportUnit(const CUnitReportFile& unit, const QString& month, CKxDatabase* unitDb,
                                 const QString& logMonth, QString* message)
{
    if (!CheckRight(message))
        return false;
    QString reasons;
    int imported = 0;
    bool failed = false;
    // The books the file and this book keep; a file with neither is refused by the check.
    QList<int> books;
    // Looks at both books, not just m_book, because one file may hold both.
    for (int book : {1, 2}) {
        if (HasUnitTables(unitDb, book, m_db))
            books.append(book);
    }
    if (books.isEmpty())
        books.append(m_book);
    for (int book : std::as_const(books)) {
        CLedgerBookContext ctx(m_db, book);
        QString why;
        if (ctx.CheckUnitDataFile(month, unit.code, unit.name, unitDb, &why)) {
            ++imported;
        } else {
            failed = true;
            if (!why.isEmpty())
                reasons += (reasons.isEmpty() ? QString() : QStringLiteral("\n")) + why;
        }
    }
    // One book taken over is enough for a log entry, even when the other failed.
    if (imported > 0) {
        const QString note = logMonth.isEmpty()
                                 ? QStringLiteral("导入%1辅助账报表").arg(unit.name)
                                 : QStringLiteral("导入%1%2辅助账报表").arg(unit.name, FormatDateText(logMonth));
        CKxLogTask(m_book, 20, note);
    }
    if (message)
        *message = reasons;
    // TRUE needs at least one book taken over and none failed.
    return imported > 0 && !failed;
}

void CUnitReportData::ImportFromAddresses(const QStringList& codes, const QString& month, QStringList* done,
                                          QStringList* failed, QString* messages)
{
    // A refusal here concerns the whole batch: it goes to `messages`, and `done` and `failed` stay
    // untouched.
    QString refusal;
    if (!CheckRight(&refusal) || !CheckLeafUnit(&refusal)) {
        if (messages)
            *messages = refusal;
        return;
    }
    bool read = true;
    const QList<CUnitReportFile> units = LoadUnits(codes, &read);
    if (!read) {
        if (messages)
            *messages = UnreadableUnitsText();
        return;
    }
    for (const CUnitReportFile& unit : units) {
        // A fresh database object for each unit, so nothing of one unit's file is left open for
        // the next.
        CKxDatabase unitDb(m_db->GetType());
        // Stays empty when the unit's file is not found; the unit then appears in `failed` without
        // a line in `messages`.
        QString why;
        const bool ok = CCwPrj::FindUnitDataFile(&unitDb, false, UnitItem(unit), m_db)
                        && ImportUnit(unit, month, &unitDb, month, &why);
        (ok ? done : failed)->append(unit.name);
        if (messages && !why.isEmpty())
            *messages += why + u'\n';
    }
}

void CUnitReportData::ImportFiles(const QList<CUnitReportFile>& files, QStringList* done, QStringList* failed,
                                  QString* messages)
{
    QString refusal;
    if (!CheckRight(&refusal) || !CheckLeafUnit(&refusal)) {
        if (messages)
            *messages = refusal;
        return;
    }
    for (const CUnitReportFile& unit : files) {
        CKxDatabase file(0);
        QString why;
        // `path` is the report file itself here. The empty months take every period and log the
        // entry without one.
        const bool ok = OpenReportFile(&file, unit.path) && ImportUnit(unit, QString(), &file, QString(), &why);
        (ok ? done : failed)->append(unit.name);
        if (messages && !why.isEmpty())
            *messages += why + u'\n';
    }
}

bool CUnitReportData::ImportFile(const QString& code, const QString& path, const QString& month, QString* message)
{
    if (!CheckRight(message) || !CheckLeafUnit(message))
        return false;
    bool read = true;
    const QList<CUnitReportFile> units = LoadUnits({code}, &read);
    if (!read)
        return Refuse(UnreadableUnitsText(), message);
    // The list holds leaf units alone, so a code that has units below it comes back empty and is
    // refused here as well.
    if (units.isEmpty())
        return Refuse(QStringLiteral("应在列表框中选择一个末级数据接收单位！"), message);
    CKxDatabase file(0);
    if (!OpenReportFile(&file, path))
        return Refuse(QStringLiteral("打开数据文件“%1”失败！").arg(path), message);
    // The extension decides how much is taken: a ".vuz" file, in any letter case, is limited to
    // `month`, any other file is not. The month goes into the log either way.
    const bool dataFile = QFileInfo(path).suffix().compare(QStringLiteral("vuz"), Qt::CaseInsensitive) == 0;
    return ImportUnit(units.first(), dataFile ? month : QString(), &file, month, message);
}

bool CUnitReportData::DeleteReportedRows(const QString& period, const QStringList& codes, QString* message)
{
    if (!CheckRight(message) || !CheckLeafUnit(message))
        return false;
    QStringList list;
    for (const QString& code : codes) {
        if (!code.trimmed().isEmpty())
            list.append(code.trimmed());
    }
    // Without a usable code nothing is deleted and no lock is taken; this counts as success.
    if (list.isEmpty())
        return true;
    CLedgerBookContext ctx(m_db, m_book);
    const QString table = QStringLiteral("CwBook") + QString::number(m_book);
    // A caller may already hold the write lock. It is taken, and released below, only when this
    // method took it itself.
    const bool ownLock = !m_db->HoldsWriteLock();
    if (ownLock && !m_db->LockExclusiveWrite(table, QStringLiteral("删除外部单位数据")))
        return Refuse(m_db->LastError(), message);
    bool ok;
    {
        // The block ends the transaction, committed or not, before the lock is given back.
        CKxTransaction tx(m_db);
        const QString unit = GetCurrentUnitCode();
        ok = tx.IsActive() && ctx.DeleteExternalAuxRows(period, list.join(u';'), &unit) && tx.Commit();
    }
    // Kept before the unlock, which may change the last error.
    const QString error = m_db->LastError();
    if (ownLock)
        m_db->UnlockExclusiveWrite();
    return ok || Refuse(error, message);
}

bool CUnitReportData::LoadUnitsToWork(const QStringList& codes, QList<CUnitReportFile>* units, QString* message) const
{
    if (!CheckRight(message) || !CheckLeafUnit(message))
        return false;
    bool read = true;
    *units = LoadUnits(codes, &read);
    return read || Refuse(UnreadableUnitsText(), message);
}

bool CUnitReportData::BackupUnits(const QStringList& codes, const QString& folder, QStringList* done,
                                  QStringList* failed, QString* message)
{
    QList<CUnitReportFile> units;
    if (!LoadUnitsToWork(codes, &units, message))
        return false;
    // A unit that fails does not stop the others, and the result is TRUE all the same; the caller
    // learns of it from `failed`.
    for (const CUnitReportFile& unit : std::as_const(units)) {
        CKxDatabase unitDb(m_db->GetType());
        const bool ok = CCwPrj::FindUnitDataFile(&unitDb, false, UnitItem(unit), m_db)
                        && CCwPrj::BackupUnitDataFile(&unitDb, folder);
        (ok ? done : failed)->append(unit.name);
    }
    return true;
}

bool CUnitReportData::RestoreUnits(const QStringList& codes, const QString& folder, const QString& saveFolder,
                                   QStringList* done, QStringList* failed, QString* message)
{
    QList<CUnitReportFile> units;
    if (!LoadUnitsToWork(codes, &units, message))
        return false;
    for (const CUnitReportFile& unit : std::as_const(units)) {
        CKxDatabase unitDb(m_db->GetType());
        // A unit without a backup in `folder` fails here, before its data file is opened for
        // writing.
        bool ok = CCwPrj::FindUnitDataFile(&unitDb, false, UnitItem(unit), m_db)
                  && !CCwPrj::FindLatestUnitBackup(&unitDb, folder).isEmpty();
        if (ok) {
            // Writable now; a server database is reached with the user's own log-in file, never
            // with this session's password.
            CKxConnectInfo info = m_db->GetConnectInfo();
            info.password.clear();
            // The name is kept because the same object is about to be opened again under it.
            const QString name = unitDb.GetDatabaseName();
            // The order matters: the restore runs only once the current content has been saved, so
            // a failed save leaves the unit's data as it was. A restore result other than 1 counts
            // as a failure.
            ok = unitDb.Open(name, info) && CCwPrj::BackupUnitDataFile(&unitDb, saveFolder)
                 && CCwPrj::RestoreUnitDataFile(&unitDb, folder) == 1;
        }
        (ok ? done : failed)->append(unit.name);
    }
    return true;
}

QString CUnitReportData::FormatResultReport(const QStringList& done, const QStringList& failed)
{
    // Each list first takes up to 50 names. Above 50 together, the processed ones are held to 35
    // and the failed ones get the rest: 60 and 30 show 35 and 15, 20 and 40 show 20 and 30.
    int ok = int(qMin<qsizetype>(done.size(), 50));
    int bad = int(qMin<qsizetype>(failed.size(), 50));
    if (ok + bad > 50) {
        ok = qMin(ok, 35);
        bad = qMin(bad, 50 - ok);
    }
    const QString indent(4, u' ');
    auto names = [&](const QStringList& list, int shown) {
        QString text;
        // Even positions end with a tab, odd ones with a line break. After an odd count the line
        // is still open, and the line break that starts the failed list's heading closes it.
        for (int i = 0; i < shown; ++i)
            text += indent + list.at(i) + (i % 2 == 0 ? u'\t' : u'\n');
        if (shown < list.size())
            text += indent + QStringLiteral("……… ………\n");
        return text;
    };
    QString report;
    if (!done.isEmpty())
        report += QStringLiteral("下列%1个单位数据已被成功处理：\n").arg(done.size()) + names(done, ok);
    // The headings give the full sizes of the lists, not the numbers of names shown.
    if (!failed.isEmpty())
        report += QStringLiteral("\n下列%1个单位数据无法处理：\n").arg(failed.size()) + names(failed, bad);
    return report;
}

// Two empty lists also give the short text.
QString CUnitReportData::FormatImportReport(const QStringList& done, const QStringList& failed)
{
    return failed.isEmpty() ? QStringLiteral("数据导入完毕！") : FormatResultReport(done, failed);
}
