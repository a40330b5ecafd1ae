/*
 * Creates a data file for a year: fresh, from an example, by carrying the previous year forward,
 * by copying a book or by converting one between storage kinds. Initialise proposes location, year
 * and examples; Create then checks, asks, makes the database with the module tables and branches
 * by mode. m_strNewFile is the shared marker: it names the new database once that exists and is
 * emptied when Abandon gives it up, so later steps can tell whether a file still stands. In a
 * carry-forward the previous year is changed last, after the new one is complete.
 */
#include "NewDataFile.h"

#include "AppVersion.h"
#include "CopyDatabaseTable.h"
#include "FileNameCheck.h"
#include "KxClock.h"
#include "KxDataType.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxOperaters.h"
#include "KxPath.h"
#include "KxPrompt.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"
#include "ModuleBroadcasts.h"
#include "OperatingEnvironment.h"
#include "RegistryKey.h"
#include "SysCsParam.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <filesystem>

namespace {

// The write lock's rows belong to the sessions of the file they were made in.
bool IsSessionTable(const QString& table)
{
    return table.compare(QLatin1String("KxExcusive"), Qt::CaseInsensitive) == 0;
}

// The highest server database name that begins with `prefix` and is `length` long; empty
// when there is none. FALSE without a connection.
bool HighestDatabaseName(int kind, const CKxConnectInfo& info, const QString& prefix, int length, QString* name)
{
    // max() compares text, which agrees with numeric order only because the wanted names have
    // equal length and end in zero-padded digits; the length condition keeps other names out.
    CKxDatabase master(kind);
    if (!master.Open(QStringLiteral("master"), info))
        return false;
    *name = master.QueryStringAndCount(
        QStringLiteral("max(datname) From pg_database Where substr(datname,1,?)=? And char_length(datname)=?"), QString(),
        QVariantList{int(prefix.size()), prefix.toLower(), length});
    // TRUE with an empty name means connected but nothing found, which callers treat differently
    // from no connection.
    return true;
}

// Empties the listed tables that the file has; a table a module names but this file lacks
// holds nothing to clear.
bool ClearListedTables(CKxDatabase* db, const QString& tables)
{
    for (const QString& table : tables.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        if (db->TableExists(table) && !db->ClearTables(table))
            return false;
    }
    return true;
}

bool AskYes(const QString& text)
{
    // Cancel counts as No: only an explicit Yes goes on.
    return KxMessageBox(text, MB_YESNOCANCEL | MB_ICONQUESTION) == IDYES;
}

// The pending finishers of the carry-forward that runs now (one at a time per process).
QList<QPair<QString, KxCarryForwardFinisher>>& Finishers()
{
    static QList<QPair<QString, KxCarryForwardFinisher>> list;
    return list;
}

} // namespace

void AddCarryForwardFinisher(const QString& name, KxCarryForwardFinisher finisher)
{
    // A finisher registered again under the same name replaces the earlier one but keeps its
    // place, so it runs once, in the order of first registration.
    for (auto& f : Finishers()) {
        if (f.first == name) {
            f.second = std::move(finisher);
            return;
        }
    }
    Finishers().append({name, std::move(finisher)});
}

void ClearCarryForwardFinishers() { Finishers().clear(); }

bool RunCarryForwardFinishers(CKxDatabase* previous, QString* message)
{
    // The list is copied and emptied before the first call, so a finisher that registers another
    // does not disturb the loop, and a failure leaves nothing pending. Finishers that ran before
    // the failure have already done their work, so the caller wraps this in a transaction.
    const auto pending = Finishers();
    Finishers().clear();
    for (const auto& f : pending) {
        if (!f.second(previous, message))
            return false;
    }
    return true;
}

// The source starts with the same kind and connection as the target; a conversion from another
// kind needs both set before Create.
CNewDataFile::CNewDataFile(int kind, const QString& currentPath, const CKxConnectInfo& info, bool automatic)
    : m_nKind(kind), m_nSourceKind(kind), m_strCurrentPath(currentPath), m_info(info), m_sourceInfo(info),
      m_bAutomatic(automatic)
{
}

CKxConnectInfo CNewDataFile::MasterInfo(const CKxConnectInfo& info) const
{
    CKxConnectInfo master = info;
    master.database = QStringLiteral("master");
    return master;
}

// The year closes the name in both forms: "<folder>/2025.<ext>" for a file, "<ext>00032025" for
// book 0003 on a server. Other methods cut names apart by these positions, so the layout must not
// change on its own.
QString CNewDataFile::MakeDataName(const QString& year) const
{
    if (m_nKind == 0)
        return FormatString("%s/%s.%s", TrimTrailingChars(m_strLocation, QStringLiteral("/\\")), year, GetDataFileExt());
    return GetDataFileExt() + m_strLocation + year;
}

void CNewDataFile::Initialise()
{
    QString folder;
    // Without a chosen folder the examples that come with the program are offered.
    if (!CRegistryKey::GetString(HKEY_CURRENT_USER, GetAppRegistryKey(), QStringLiteral("ExamplePath"), folder))
        folder = QFileInfo(GetProgramExampleFolder()).isDir() ? GetProgramExampleFolder() : GetDefaultDataFolder();
    m_strExampleFolder = folder;
    if (m_nKind == 0) {
        m_strLocation = QFileInfo(m_strCurrentPath).isDir() ? m_strCurrentPath : GetParentPath(m_strCurrentPath);
        // A conversion into a file starts from a server name, whose last four characters are the
        // year; in the other direction the file's base name is the year.
        if (m_nMode == ModeConvert)
            m_strYear = m_strSource.right(4);
    } else {
        const int ext = int(GetDataFileExt().size());
        // The book number is the four characters after the extension prefix; without a current
        // database a new number is proposed.
        m_strLocation = m_strCurrentPath.isEmpty() ? NextFreeBookNumber() : m_strCurrentPath.mid(ext, 4);
        if (m_nMode == ModeConvert)
            m_strYear = GetFileBaseName(m_strSource);
    }
    if (m_nMode != ModeConvert)
        ProposeYear();
    FillExamples();
}

QString CNewDataFile::NextFreeBookNumber()
{
    const QString ext = GetDataFileExt();
    QString name;
    if (!HighestDatabaseName(m_nKind, MasterInfo(m_info), ext, int(ext.size()) + 8, &name))
        return QString();
    if (name.isEmpty())
        return QStringLiteral("0001");
    // One above the highest book, so gaps are not filled: a highest name "<ext>00072024" gives
    // "0008".
    return ZeroPadInt(TextToInt(name.mid(ext.size(), 4)) + 1, 4);
}

void CNewDataFile::ProposeYear()
{
    m_bPreviousExists = false;
    const QString thisYear = QString::number(KxClock::Today().year());
    if (m_nKind == 0) {
        const QString folder = TrimTrailingChars(m_strLocation, QStringLiteral("/\\"));
        long highest = -1;
        const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.") + GetDataFileExt()}, QDir::Files);
        for (const QFileInfo& f : files) {
            const QString base = f.completeBaseName();
            if (base.size() != 4 && !IsDigitsOnly(base))
                continue;
            highest = qMax(highest, TextToLong(base));
        }
        // -1 means that no file counted; otherwise a highest year of 2024 proposes 2025 and marks
        // the book as having a previous year.
        if (highest >= 0) {
            m_strYear = QString::number(highest + 1);
            m_bPreviousExists = true;
        } else {
            m_strYear = thisYear;
        }
    } else {
        const QString ext = GetDataFileExt();
        QString name;
        // Without a connection the year is left blank and m_bPreviousExists stays false.
        if (!HighestDatabaseName(m_nKind, MasterInfo(m_info), ext + m_strLocation, int(ext.size()) + 8, &name)) {
            m_strYear.clear();
        } else if (!name.isEmpty()) {
            m_strYear = ZeroPadInt(TextToInt(name.right(4)) + 1, 4);
            m_bPreviousExists = true;
        } else {
            m_strYear = thisYear;
        }
    }
    // Examples serve the first year of a book only.
    m_bExamplesEnabled = m_nMode == ModeNew && !m_bPreviousExists;
}

void CNewDataFile::FillExamples()
{
    CKxBusyCursor busy;
    // Entry 0 of the three parallel lists stands for no example, so m_nExample 0 is the neutral
    // choice and UseExample accepts only indexes from 1 up.
    m_examplePaths = QStringList{QString::fromUtf8("不使用范例作为新建模板")};
    m_exampleYears = QStringList{QString()};
    m_exampleTexts = QStringList{QString()};
    m_nExample = 0;
    const QString ext = GetDataFileExt();
    QDirIterator it(m_strExampleFolder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        if (f.suffix().compare(ext, Qt::CaseInsensitive) != 0 || f.completeBaseName().size() != 4
            || !IsDigitsOnly(f.completeBaseName()))
            continue;
        // Examples are opened as files (kind 0) even when the new book goes to a server.
        CKxDatabase example(0);
        if (!example.Open(f.absoluteFilePath()) || !example.TableExists(QStringLiteral("SysTab"))
            || !example.TableExists(CSysCsParam::GetTableName(0)))
            continue;
        CSysCsParam stamp(&example);
        // The first four characters of the stored value must equal this program's data version, so
        // an example of another version is not offered.
        if (stamp.Load(9133, 1) <= 0 || TextToInt(stamp.CsVal.left(4)) != KX_DATA_VERSION)
            continue;
        const int year = example.QueryIntAndCount(QStringLiteral("Max(PY) From SysTab"));
        const QString unit = example.QueryStringAndCount(QStringLiteral("max(NA) From SysTab"));
        m_examplePaths.append(f.absoluteFilePath());
        m_exampleYears.append(QString::number(year));
        m_exampleTexts.append(FormatString("%s(%d)", unit, year));
    }
}

bool CNewDataFile::Fail(int control, const QString& message)
{
    // The result is FALSE in every case, so that callers can write `return Fail(...)`. An empty
    // message sets only the focus.
    m_nFocus = control;
    if (!message.isEmpty())
        KxMessageBox(message, MB_OK | MB_ICONHAND);
    return false;
}

bool CNewDataFile::Abandon(CKxDatabase& next, const QString& message)
{
    // An open connection would stand in the way of the drop. The name is copied because
    // m_strNewFile is cleared before the messages are built.
    next.Close();
    const QString name = m_strNewFile;
    const bool dropped = CKxDatabase(m_nKind).DropDatabase(name, m_info);
    m_strNewFile.clear();
    // A half-made file that could not be dropped is named, so that nobody takes it for a book.
    if (!dropped)
        return Fail(kYearControl, FormatString("下列数据文件未能完成，也未能删除，请勿使用：\n%s！", name));
    // The text passed in is not shown; it only decides whether the failure is reported. A failed
    // drop is reported above in either case.
    if (message.isEmpty())
        return false;
    return Fail(kYearControl, FormatString("创建下列数据文件失败：\n%s！", name));
}

bool CNewDataFile::CheckAdministrator(CKxDatabase* db, const QString& fileName, const QString& prompt)
{
    CKxOperaters admin;
    if (admin.LoadByKeyDefault(db, QStringLiteral("101"), nullptr, 0, nullptr, -1) <= 0)
        return Fail(kYearControl, FormatString("上年度数据文件“%s”无系统管理员！", fileName));
    // No password: nothing to prove.
    if (admin.VerifyPassword(QString()))
        return true;
    // m_passwordCheck, when set, decides alone, and the prompt below is not reached.
    if (m_passwordCheck)
        return m_passwordCheck(prompt, admin);
    for (;;) {
        QString typed;
        if (!KxPrompt().AskText(QString::fromUtf8("密码校验"), prompt, typed, true))
            return false;
        if (admin.VerifyPassword(typed))
            return true;
        KxMessageBox(QString::fromUtf8("密码不正确，请重新录入！"), MB_OK | MB_ICONHAND);
    }
}

// The target's tables must exist beforehand, as tables missing there are skipped without an error.
// A failure leaves the tables copied so far, so the callers abandon the new database.
bool CNewDataFile::CopyEveryTable(CKxDatabase* source, CKxDatabase* target)
{
    QStringList tables;
    source->ListTables(&tables);
    for (const QString& table : std::as_const(tables)) {
        // A table no module of this program makes is left behind, as is the lock's state.
        if (IsSessionTable(table) || !target->TableExists(table))
            continue;
        if (!CopyDatabaseTable(source, target, table, QString()))
            return false;
    }
    return true;
}

// Until CreateDatabase succeeds there is no new database to remove, so failures return through
// Fail; after that they go through Abandon. TRUE does not by itself promise a file: a
// carry-forward that was stopped also ends in TRUE, with m_strNewFile empty.
bool CNewDataFile::Create()
{
    m_nFocus = 0;
    m_strNewFile.clear();
    const int y = TextToInt(m_strYear);
    if (y < 1900)
        return Fail(kYearControl, QString::fromUtf8("年度有误！"));
    const QString year = ZeroPadInt(y, 4);
    const QString previousYear = ZeroPadInt(y - 1, 4);
    if (m_nKind != 0) {
        const int book = TextToInt(m_strLocation);
        if (book < 1)
            return Fail(kLocationControl, QString::fromUtf8("序号有误！"));
        // Padded before the names are built: "3" becomes "0003", which gives the fixed width that
        // the name searches rely on.
        m_strLocation = ZeroPadInt(book, 4);
    }
    const QString newFile = MakeDataName(year);
    const QString previous = MakeDataName(previousYear);

    CKxDatabase probe(m_nKind);
    if (m_nKind != 0) {
        // Tested first so that an unreachable server is reported as such and not taken for a
        // missing database.
        CKxDatabase master(m_nKind);
        if (!master.Open(QStringLiteral("master"), MasterInfo(m_info)))
            return Fail(0, FormatString("无法连接到数据源：%s！", m_info.server));
    }
    if (probe.DatabaseExists(newFile, m_info))
        return Fail(kYearControl, FormatString("下列数据文件已存在：\n%s！", newFile));
    // Only ModeNew looks for a predecessor, and m_bStandaloneYear suppresses that, so an existing
    // previous year is then neither opened nor carried.
    const bool previousExists = m_nMode == ModeNew && !m_bStandaloneYear && probe.DatabaseExists(previous, m_info);
    if (m_bAutomatic && !previousExists)
        return Fail(kLocationControl, QString::fromUtf8("应该选择一个存在的账套！"));

    // The source: the previous year, or the file to convert or copy.
    QString source;
    int sourceKind = m_nKind;
    CKxConnectInfo sourceInfo = m_info;
    if (m_nMode == ModeNew && previousExists) {
        source = previous;
    } else if (m_nMode != ModeNew) {
        source = m_strSource;
        sourceKind = m_nSourceKind;
        sourceInfo = m_sourceInfo;
    }
    CKxDatabase sourceDb(sourceKind);
    if (!source.isEmpty()) {
        if (!sourceDb.Open(source, sourceInfo))
            return Fail(kLocationControl, FormatString("打开源数据文件“%s” 失败！", source));
        if (sourceDb.IsServer() && !sourceDb.CheckExclusiveServer(true))
            return Fail(kLocationControl, QString());
    }

    if (m_nMode != ModeConvert && !m_bStandaloneYear) {
        const QString question = m_bAutomatic
            ? FormatString("真的要创建新年度文件“%s” ，并执行%s─→%s年数据结转吗？", newFile, previousYear, year)
            : QString::fromUtf8("真的要创建吗？");
        if (!AskYes(question))
            return false;
    }
    // Carrying a year, and copying a book, need its administrator.
    if (m_nMode == ModeNew && previousExists
        && !CheckAdministrator(&sourceDb, previous, FormatString("请录入%s年度系统管理员的密码：", previousYear)))
        return false;
    if (m_nMode == ModeCopy
        && !CheckAdministrator(&sourceDb, source,
                               FormatString("请录入%s年度系统管理员的密码：",
                                            sourceKind == 0 ? GetFileBaseName(source) : source.right(4))))
        return false;

    CKxBusyCursor busy;
    if (m_nKind == 0 && CFileNameCheck(m_strLocation).CreateFolder() != 1)
        return Fail(kLocationControl, FormatString("创建下列数据文件失败：\n%s！", newFile));
    CKxDatabase next(m_nKind);
    if (!next.CreateDatabase(newFile, m_info))
        return Fail(kYearControl, FormatString("创建下列数据文件失败：\n%s！", newFile));
    // Set only now, because Abandon drops whatever this names.
    m_strNewFile = newFile;
    if (!CreateAllModuleTables(&next))
        return Abandon(next, QStringLiteral("create"));
    if (!next.Reopen())
        return Abandon(next, QStringLiteral("reopen"));

    // A conversion takes the rows as they are: the year and the data tables are not touched
    // afterwards.
    if (m_nMode == ModeConvert) {
        if (!CopyEveryTable(&sourceDb, &next))
            return Abandon(next, QStringLiteral("copy"));
        KxInfo(QString::fromUtf8("转换完毕！"));
        return true;
    }
    // The order matters: the year is set and the data tables are emptied on the rows just copied,
    // so the copy has to come first.
    if (m_nMode == ModeCopy) {
        // The operators keep their passwords: a copy is made by its administrator.
        if (!CopyEveryTable(&sourceDb, &next)
            || !next.Execute(QStringLiteral("Update SysTab Set PY=?"), QString(), QVariantList{y})
            || !ClearListedTables(&next, CollectClearedTables()))
            return Abandon(next, QStringLiteral("copy"));
        KxInfo(FormatString("数据文件“%s” 创建成功！", newFile));
        return true;
    }
    if (previousExists) {
        CarryForward(sourceDb, next, previousYear);
        return true;
    }
    const int example = UseExample(next) ? 1 : 0;
    // UseExample returns FALSE in two cases. If the file still stands, no example was used and the
    // defaults follow; an empty m_strNewFile means that the file was given up.
    if (example == 0 && m_strNewFile.isEmpty())
        return false;
    if (example == 0 && !InitialiseFirstYear(next))
        return Abandon(next, QStringLiteral("init"));
    if (m_bAskToOpen)
        m_bOpenNow = AskYes(FormatString("数据文件“%s” 创建成功！要立即打开进行初始设置吗？", newFile));
    return true;
}

bool CNewDataFile::InitialiseFirstYear(CKxDatabase& next)
{
    // Stamped last: a file whose defaults failed carries no stamp.
    if (!InitNewDataFile(&next, TextToInt(m_strYear)))
        return false;
    COperatingEnvironment env;
    env.AttachDatabase(&next);
    return env.StampDataVersion(&next);
}

void CNewDataFile::CarryForward(CKxDatabase& previous, CKxDatabase& next, const QString& previousYear)
{
    // Declining keeps the new file as a first year without carried data. In automatic mode Create
    // has already asked this question.
    if (!m_bAutomatic
        && !AskYes(FormatString("年度文件“%s” 创建成功！\n\n要执行%s─→%s年数据结转吗？", m_strNewFile, previousYear,
                                ZeroPadInt(TextToInt(m_strYear), 4)))) {
        if (!InitialiseFirstYear(next))
            Abandon(next, QStringLiteral("init"));
        return;
    }
    // The previous year is safeguarded before anything of it is read for the new one.
    next.Close();
    COperatingEnvironment source;
    source.AttachDatabase(&previous);
    source.m_nPY = TextToInt(previousYear);
    source.m_connectInfo = previous.GetConnectInfo();
    const bool safe = source.BackupBeforeOperation();
    const bool reopened = next.Open(m_strNewFile, m_info);

    // The new file is opened again whatever the backup gave, but carrying needs both to have
    // succeeded.
    bool carry = safe && reopened;
    QList<int> numbers;
    QStringList names;
    QStringList tables;
    if (carry) {
        SetCurrentUnit(QString());
        CollectCarryItems(numbers, names, tables);
        QString report;
        bool refused = false;
        bool warned = false;
        // The first round asks each item for objections, so that they all appear in one report
        // before any item is carried. A negative answer refuses, a positive one warns and 0
        // passes. Number 7003 means item 3 of module type 7.
        for (int i = 0; i < numbers.size(); ++i) {
            CKxDataType* module = FindModuleDataType(numbers[i] / 1000, false);
            if (!module)
                continue;
            QString message;
            const int answer = module->CheckCarryForward(numbers[i] % 100, names[i], tables[i], 0, &next, &message);
            if (answer != 0) {
                report += FormatString("<%s模块>\n%s\n\n", module->m_strName, message);
                refused = refused || answer < 0;
                warned = warned || answer > 0;
            }
        }
        // A refusal outweighs warnings; in automatic mode warnings alone neither stop the run nor
        // raise a question.
        if (refused) {
            KxMessageBox(FormatString("%s不能执行结转！", report), MB_OK | MB_ICONHAND);
            carry = false;
        } else if (warned && !m_bAutomatic) {
            carry = AskYes(report + QString::fromUtf8("继续吗？"));
        }
    }
    if (carry && !m_bAutomatic)
        carry = AskYes(QString::fromUtf8("执行结转后，上年度账将被加锁，永远不能再作修改。")
                       + QString::fromUtf8("其实在上年度数据中可以接着做下年度的账务，过一段时间后，")
                       + QString::fromUtf8("若上年度的账务确定没什么问题了，再作年度结转！\n")
                       + QString::fromUtf8("你真的要执行年度数据结转吗？"));
    if (carry) {
        QString failures;
        // Finishers left over from an earlier run would otherwise act on this previous year.
        ClearCarryForwardFinishers();
        for (int i = 0; i < numbers.size(); ++i) {
            CKxDataType* module = FindModuleDataType(numbers[i] / 1000, false);
            if (!module)
                continue;
            QString message;
            // A message counts as a failure even when the call returned TRUE. The loop goes on
            // after a failure so that the report names all the items concerned.
            if (!module->CarryToNewYear(numbers[i] % 100, &previous, &next, &message) || !message.isEmpty()) {
                if (message.isEmpty())
                    message = QString::fromUtf8("结转失败！");
                failures += FormatString("<%s模块>\n%s：%s\n\n", module->m_strName, names[i], message);
            }
        }
        // The new year is stamped once it holds everything, and the previous year is locked
        // only then.
        if (failures.isEmpty()) {
            COperatingEnvironment stamp;
            stamp.AttachDatabase(&next);
            if (!stamp.StampDataVersion(&next))
                failures = FormatString("%s\n\n", next.LastError());
        }
        // The previous year changes last, all at once: what the modules left for it (posting
        // marks, removing what moved into the new year) and the closing of its last month.
        if (failures.isEmpty()) {
            QString message;
            // A write lock already held is used and left in place; only one taken here is
            // released.
            const bool locked = previous.HoldsWriteLock();
            bool done = locked || previous.LockExclusiveWrite(QStringLiteral("SysTab"), QString::fromUtf8("年度结转"));
            if (done) {
                {
                    // The inner block ends the transaction before the lock is released. MM=12
                    // marks all twelve months as closed and is committed together with the
                    // finishers' changes or not at all.
                    CKxTransaction tx(&previous);
                    done = tx.IsActive() && RunCarryForwardFinishers(&previous, &message)
                           && previous.Execute(QStringLiteral("Update SysTab Set MM=12")) && tx.Commit();
                }
                if (!locked)
                    previous.UnlockExclusiveWrite();
            }
            // The only exit that keeps a carried file; refusals, declined questions and failures
            // run on to the end, where the previous year is closed and the new database dropped.
            if (done) {
                KxInfo(QString::fromUtf8("结转完毕！"));
                return;
            }
            failures = FormatString("%s\n\n", message.isEmpty() ? previous.LastError() : message);
        }
        // When a module or the stamp failed, finishers already registered were not run and are
        // still pending.
        ClearCarryForwardFinishers();
        KxMessageBox(FormatString("%s不能执行结转！", failures), MB_OK | MB_ICONHAND);
    }
    previous.Close();
    Abandon(next, QString());
}

bool CNewDataFile::UseExample(CKxDatabase& next)
{
    if (!m_bExamplesEnabled || m_nExample <= 0 || m_nExample >= m_examplePaths.size())
        return false;
    const QString path = m_examplePaths[m_nExample];
    if (!AskYes(FormatString("想使用＜%s＞作为新建数据文件的模板吗？", path)))
        return false;
    CKxDatabase example(0);
    // On a server the example's rows are copied into the tables already made; a file database is
    // replaced as a whole instead.
    if (m_nKind != 0) {
        if (!example.Open(path)) {
            KxMessageBox(FormatString("打开模板数据文件“%s” 失败，", path) + QString::fromUtf8("模板未被使用！"),
                         MB_OK | MB_ICONHAND);
            return false;
        }
        if (!CopyEveryTable(&example, &next)) {
            Abandon(next, QStringLiteral("copy"));
            return false;
        }
    } else {
        // A consistent copy of the example takes the new file's place in one step.
        next.Close();
        // The clone is made beside the target, so the rename stays within one folder, and until it
        // succeeds the newly created file is untouched.
        const QString copy = m_strNewFile + QStringLiteral(".new");
        std::error_code ec;
        bool copied = example.Open(path) && example.CloneDatabase(copy);
        example.Close();
        if (copied)
            std::filesystem::rename(std::filesystem::path(copy.toStdString()),
                                    std::filesystem::path(m_strNewFile.toStdString()), ec);
        copied = copied && !ec;
        if (!copied) {
            QFile::remove(copy);
            KxMessageBox(QString::fromUtf8("执行下列文件拷贝失败，模板未被使用！\n")
                             + FormatString("%s --> %s", path, m_strNewFile),
                         MB_OK | MB_ICONHAND);
        }
        // Opened again after a failed copy too: the file made by Create is still there, and Create
        // goes on with the first-year defaults. Only a failed open abandons it.
        if (!next.Open(m_strNewFile, m_info)) {
            Abandon(next, QStringLiteral("open"));
            return false;
        }
        if (!copied)
            return false;
    }
    // The operators keep the passwords the example gives them.
    if (!next.Execute(QStringLiteral("Update SysTab Set PY=?"), QString(), QVariantList{TextToInt(m_strYear)})
        || !ClearListedTables(&next, CollectClearedTables())) {
        // By now the example's rows are in the new database, so falling back to the first-year
        // defaults is no longer possible and the file is dropped.
        Abandon(next, QStringLiteral("example"));
        return false;
    }
    return true;
}
