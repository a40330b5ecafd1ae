/*
 * Runs the whole conversion of one account set: it checks the right and the target, converts each
 * year into a temporary folder under the target, then swaps that folder into the book's place.
 * Convert calls ConvertYear once per year and gathers reasons and notes; ReplaceBook runs only
 * when no year failed. ConvertYear opens the source, creates the year's file and lets the set's
 * own converter fill it inside one transaction. The application's year, operator and unit list are
 * shared state that each year overwrites, so a guard puts them back.
 */
#include "ForeignConversion.h"

#include "FileNameCheck.h"
#include "ForeignDesktopSource.h"
#include "ForeignSetFinder.h"
#include "KxDatabase.h"
#include "KxText.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxTabState.h"
#include "KxTabArray.h"
#include "KxUnitServices.h"
#include "CurrentUnitGuard.h"
#include "NewDataFile.h"
#include "OperatingEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The application's year, operator and unit list, given back however the conversion ends.
class CEnvironmentGuard
{
public:
    CEnvironmentGuard()
        : m_year(GetAppEnvironment().m_nPY), m_operator(GetAppEnvironment().GetOperatorCode()),
          m_units(KxTabState().Units())
    {
    }
    ~CEnvironmentGuard()
    {
        // This runs on every way out of the block, so a failed year cannot leave its own year,
        // operator "101" or units behind in the application.
        GetAppEnvironment().m_nPY = m_year;
        GetAppEnvironment().SetOperatorCode(m_operator);
        KxTabState().Units() = m_units;
    }

private:
    int m_year;
    QString m_operator;
    CKxTabArray m_units;
};

} // namespace

std::function<bool(int)>& CForeignConversion::YearHook()
{
    // One hook for the whole process, handed out by reference so that a caller can assign it. It
    // starts empty, and ConvertYear tests for that before calling it.
    static std::function<bool(int)> hook;
    return hook;
}

CForeignConversion::CForeignConversion(int sourceKind, const CKxConnectInfo& sourceInfo)
    : m_nSourceKind(sourceKind), m_sourceInfo(sourceInfo)
{
}

QString CForeignConversion::BookFolderName(const QString& unitName)
{
    QString name;
    // Unwanted characters are dropped, not replaced: "A/B" becomes "AB".
    for (QChar c : unitName) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            continue;
        name += c;
    }
    name = name.trimmed();
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("未命名") : name;
}

bool CForeignConversion::Convert(const CForeignAccountSet& set, const QString& target)
{
    // Results of an earlier run go first, so every early return below leaves an empty book folder
    // and empty lists.
    m_strBookFolder.clear();
    m_failures.clear();
    m_notes.clear();
    QString reason;
    if (!RequireRight(1, QStringLiteral("37"), &reason)) {
        KxMessageBox(reason, MB_OK | MB_ICONSTOP);
        return false;
    }
    const QString base = TrimTrailingChars(target.trimmed(), QStringLiteral("/\\"));
    if (base.isEmpty()) {
        KxMessageBox(QStringLiteral("没有指定目标账套位置！"), MB_OK | MB_ICONSTOP);
        return false;
    }
    const QString folder = base + u'/' + BookFolderName(set.unitName);
    CFileNameCheck check(folder);
    check.CheckExisting();
    if (check.GetStatus() != CFileNameCheck::StatusValid) {
        QString text;
        check.GetStatusText(text);
        KxMessageBox(text, MB_OK | MB_ICONSTOP);
        return false;
    }
    // No and Cancel both end here with nothing created. Yes deletes nothing yet: the old folder is
    // touched only in ReplaceBook.
    if (QFileInfo(folder).isDir()
        && KxAskYesNoCancel(QStringLiteral("文件夹“%1”已存在，要删除它吗？").arg(QDir::toNativeSeparators(folder))) != IDYES)
        return false;
    if (CFileNameCheck(base).CreateFolder() != CFileNameCheck::StatusValid) {
        KxMessageBox(QStringLiteral("创建文件夹“%1”失败！").arg(QDir::toNativeSeparators(base)), MB_OK | MB_ICONSTOP);
        return false;
    }
    // Built beside its place, so that the finished book is moved in, not copied.
    QTemporaryDir built(base + QStringLiteral("/.kx-convert-XXXXXX"));
    if (!built.isValid()) {
        KxMessageBox(QStringLiteral("创建文件夹“%1”失败！").arg(QDir::toNativeSeparators(base)), MB_OK | MB_ICONSTOP);
        return false;
    }
    {
        // The guard lives only in this block, so the user's own year, operator and units are back
        // before the messages below and before the folders are swapped.
        CEnvironmentGuard keeper;
        CCurrentUnitGuard noUnit{QString()};
        for (int i = 0; i < set.years.size(); ++i) {
            QString message;
            // A failed year does not stop the loop, so one message can list every year that
            // failed. The text is the reason after a failure and an optional note after a success.
            if (!ConvertYear(set, i, built.path(), &message))
                m_failures.append(QStringLiteral("%1：%2").arg(set.years[i]).arg(message));
            else if (!message.isEmpty())
                m_notes.append(message);
        }
    }
    // Without this an empty set would count as a success and put an empty folder in the book's
    // place.
    if (set.years.isEmpty())
        m_failures.append(QStringLiteral("没有可转换的年度！"));
    if (!m_failures.isEmpty()) {
        // Both places are filled in one call, so a "%2" inside the folder name is not taken for a
        // place of its own.
        KxMessageBox(QStringLiteral("下列年度未能转换，未生成账套“%1”：\n%2")
                         .arg(QDir::toNativeSeparators(folder), m_failures.join(u'\n')),
                     MB_OK | MB_ICONSTOP);
        return false;
    }
    // ReplaceBook reads the destination from this member, so it is set first and cleared again
    // when the swap fails.
    m_strBookFolder = folder;
    if (!ReplaceBook(built.path())) {
        m_strBookFolder.clear();
        return false;
    }
    // The temporary folder now stands under the book's name, so there is nothing left at its old
    // path to remove.
    built.setAutoRemove(false);
    QString done = QStringLiteral("转换完毕！\n");
    for (const QString& note : m_notes)
        done += note + u'\n';
    KxInfo(done + QStringLiteral("操作员101的密码为空，请首次登录时设置；其他操作员须由101为其设置密码后才能登录。"));
    return true;
}

bool CForeignConversion::ConvertYear(const CForeignAccountSet& set, int index, const QString& folder,
                                     QString* message)
{
    // Converters add their units to the application's list; emptying it keeps the units of one
    // year out of the next.
    KxTabState().Units().RemoveAll();
    const int year = set.years[index];
    const QString source = set.sources.value(index);
    const QString openFailed = QStringLiteral("打开数据文件“%1”失败！").arg(source);
    // Both possible sources live until the function returns, because sourceDb points into one of
    // them while the set's converter reads. Kind 0 uses the desktop file, the others the server.
    CForeignDesktopSource desktop(set.kind);
    CKxDatabase server(m_nSourceKind);
    CKxDatabase* sourceDb = &server;
    if (m_nSourceKind == 0) {
        if (!desktop.Open(source)) {
            *message = openFailed;
            return false;
        }
        sourceDb = desktop.Database();
    } else if (!server.OpenReadOnly(source, m_sourceInfo)) {
        *message = openFailed;
        return false;
    }

    CNewDataFile job(0, QString(), CKxConnectInfo(), false);
    job.m_strLocation = folder;
    job.m_strYear = QString::number(year);
    job.m_bAskToOpen = false;
    job.m_bStandaloneYear = true;
    if (!job.Create()) {
        *message = QStringLiteral("创建数据文件失败！");
        return false;
    }
    GetAppEnvironment().m_nPY = year;
    GetAppEnvironment().SetOperatorCode(QStringLiteral("101"));

    bool ok = false;
    {
        // The inner block closes the target before the file is removed below; an open file cannot
        // be deleted on Windows.
        CKxDatabase target(0);
        if (!target.Open(job.m_strNewFile) || !target.BeginTrans()) {
            *message = QStringLiteral("打开数据文件“%1”失败！").arg(job.m_strNewFile);
        } else {
            ok = set.Convert(sourceDb, &target, year, message);
            const QString note = ok ? *message : QString();
            if (ok && YearHook() && !YearHook()(year)) {
                *message = QStringLiteral("写入数据失败！");
                ok = false;
            }
            // The commit can still fail, and then the year counts as failed, with the database's
            // error as its reason.
            if (ok && !target.CommitTrans()) {
                *message = target.LastError();
                ok = false;
            }
            if (!ok)
                target.Rollback();
            else
                *message = note;
        }
    }
    // This also covers a file that was created but could not be opened, since ok is still false
    // then.
    if (!ok)
        QFile::remove(job.m_strNewFile);
    return ok;
}

bool CForeignConversion::ReplaceBook(const QString& built)
{
    const QString folder = m_strBookFolder;
    QDir parent = QFileInfo(folder).absoluteDir();
    QString old;
    if (QFileInfo(folder).exists()) {
        // The old book steps aside first and goes only once the new one is in its place.
        old = folder + QStringLiteral(".kx-old");
        // Looks for a free name, ".kx-old", then ".kx-old1", ".kx-old2", so a folder left by an
        // earlier run is not in the way.
        for (int n = 1; QFileInfo::exists(old); ++n)
            old = folder + QStringLiteral(".kx-old%1").arg(n);
        if (!parent.rename(folder, old)) {
            KxMessageBox(QStringLiteral("删除文件夹“%1”失败！").arg(QDir::toNativeSeparators(folder)), MB_OK | MB_ICONSTOP);
            return false;
        }
    }
    // When the new book cannot take the name, the old one gets it back before the message is
    // shown.
    if (!parent.rename(built, folder)) {
        if (!old.isEmpty())
            parent.rename(old, folder);
        KxMessageBox(QStringLiteral("创建文件夹“%1”失败！").arg(QDir::toNativeSeparators(folder)), MB_OK | MB_ICONSTOP);
        return false;
    }
    // A leftover old folder is only reported: the new book is already in place, so the result
    // stays true.
    if (!old.isEmpty() && !QDir(old).removeRecursively())
        KxMessageBox(QStringLiteral("删除文件夹“%1”失败！").arg(QDir::toNativeSeparators(old)), MB_OK | MB_ICONSTOP);
    return true;
}
