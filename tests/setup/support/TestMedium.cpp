/*
 * Builds the files that the setup tests install from: a medium with catalogue, program folders,
 * tools and a sample book, or such a book alone. MakeMedium writes the catalogue text and the
 * folders from the same Program values, so the paths a reader works out from the text exist on
 * disk. WriteSampleBook makes a small database with the tables the year shift changes. ListFiles
 * goes the other way and tells a test what a folder holds afterwards.
 */
#include "TestMedium.h"

#include "KxDatabase.h"
#include "KxGbk.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace KxSetupTest {
namespace {

// Makes the parent folders, replaces an old file and takes a short write as a failure. The execute
// permission is added to those the file already has.
bool WriteBytes(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return true;
}

} // namespace

// The statements are chained with &&, so the first failure stops the rest and gives false, though
// the unfinished file stays on disk. The year goes into SYSTAB and VRKMONTH; the days are stored
// as given and need not belong to it.
bool WriteSampleBook(const QString& path, int year, const QStringList& days)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    CKxDatabase db(0);
    if (!db.CreateDatabase(path))
        return false;
    // The values are chosen for the year shift: Cs has rows to be dropped and one to be kept, and
    // the month always ends on 0228, also in a leap year such as 2004, so that a corrected end can
    // be seen.
    bool ok = db.Execute(QStringLiteral("Create Table SYSTAB(PY Integer, NA Char(40))"))
              && db.Execute(QStringLiteral("Insert Into SYSTAB(PY,NA) Values(?,'示例')"), QString(), QVariantList{year})
              && db.Execute(QStringLiteral("Create Table SysCsTab(Cs Integer, Val Char(20))"))
              && db.Execute(QStringLiteral("Insert Into SysCsTab(Cs,Val) Values(4,'a')"))
              && db.Execute(QStringLiteral("Insert Into SysCsTab(Cs,Val) Values(9000,'b')"))
              && db.Execute(QStringLiteral("Insert Into SysCsTab(Cs,Val) Values(5,'c')"))
              && db.Execute(QStringLiteral("Create Table VRKMONTH(YY Char(4), T0 Char(8), T1 Char(8))"))
              && db.Execute(QStringLiteral("Insert Into VRKMONTH(YY,T0,T1) Values(?,?,?)"), QString(),
                            QVariantList{QString::number(year), QString::number(year) + QStringLiteral("0201"),
                                         QString::number(year) + QStringLiteral("0228")})
              && db.Execute(QStringLiteral("Create Table CWPZ(RQ Char(8), MM Char(6))"));
    // RQ takes the whole day and MM its first six characters, so 20040315 also gives 200403. An
    // empty day makes a row with both columns empty.
    for (const QString& d : days)
        ok = ok && db.Execute(QStringLiteral("Insert Into CWPZ(RQ,MM) Values(?,?)"), QString(),
                              QVariantList{d, d.left(6)});
    db.Close();
    return ok;
}

QString MakeMedium(const QString& folder, const QList<Program>& programs, bool withDownloader)
{
    QDir().mkpath(folder);
    QString catalogue = QStringLiteral("// 岚衡泰软件安装信息\r\n");
    for (const Program& p : programs) {
        // All values go into one arg call, which fills the places in a single pass: a "%1" inside
        // a name or note is not replaced again. The PrgVersionEx line appears only for a program
        // with an edition.
        catalogue += QStringLiteral("PrgBegin\r\nPrgNo 1 PrgDBNo 2\r\nPrgVerNo %1\r\nPrgVerNa %2\r\n%3"
                                    "PrgName %4\r\nPrgTitle %5\r\nPrgDataExt vuz\r\nPrgDataType \"岚衡泰财务数据\"\r\n"
                                    "PrgNote \"%6\"\r\nPrgVersion1 %5 %2 %7\r\n")
                         .arg(QString::number(p.verNo), p.version,
                              p.edition.isEmpty() ? QString() : QStringLiteral("PrgVersionEx \"%1\"\r\n").arg(p.edition), p.name, p.title, p.note,
                              QString::number(p.minor));
        // The edition is not part of the path, so two programs that differ only in edition share a
        // folder and the later one overwrites the files.
        const QString dir = folder + QLatin1Char('/') + p.version + QStringLiteral("版/") + p.title;
        WriteBytes(dir + QLatin1Char('/') + p.title, QByteArray(p.exeBytes, 'x'), true);
        WriteBytes(dir + QStringLiteral("/帮助.txt"), QByteArray(100, 'h'));
    }
    QStringList titles;
    for (const Program& p : programs)
        titles << p.title;
    // One sample is offered to all programs through the list of titles. The text is varied on
    // purpose for the reader: quoted values, a comment before a keyword, and a backslash in a path
    // whose folder on disk is written with a slash.
    catalogue += QStringLiteral("DataFile \"示例账套\" 范例\\示例公司 \"%1\"\r\n/* 凭证日期 */ UpdateTab CWPZ RQ\r\n"
                                "UpdateTab CWPZ MM\r\n")
                     .arg(titles.join(QLatin1Char(' ')));
    WriteBytes(folder + QStringLiteral("/stt/Setup.inf"), ToGbk(catalogue));
    WriteSampleBook(folder + QStringLiteral("/范例/示例公司/2004.VUZ"), 2004,
                    {QStringLiteral("20040229"), QStringLiteral("20040315"), QString()});
    WriteBytes(folder + QStringLiteral("/VrkUp"), QByteArray(2048, 'u'), true);
    if (withDownloader)
        WriteBytes(folder + QStringLiteral("/VrkDownLoad"), QByteArray(2048, 'd'), true);
    WriteBytes(folder + QStringLiteral("/Setup"), QByteArray(3000, 's'), true);
    return folder;
}

// Gives paths relative to the folder, with hidden files included so that leftovers starting with a
// dot show up. Folders are not listed, and a missing folder gives an empty list. Sorting is needed
// because QDirIterator promises no order.
QStringList ListFiles(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace KxSetupTest
