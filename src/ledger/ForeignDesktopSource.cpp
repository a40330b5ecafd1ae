/*
 * Opens a desktop data file for reading after judging it by its first bytes. A SQLite file is
 * opened directly; a desktop-database file is first copied by a child process into a temporary
 * folder, and the copy is opened instead. The connection and the folder become members only when
 * everything worked, so Database() is null after a failed Open. The reader's path and time limit
 * are settings of the whole process, shared by all objects.
 */
#include "ForeignDesktopSource.h"

#include "ForeignAccountSet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

// Empty means that no program was set, and ReaderProgram then takes the one beside the
// application.
QString& ReaderOverride()
{
    static QString program;
    return program;
}

// Ten minutes: a large file copies within a minute or two; a reader still busy after that is
// taken to hang on the file.
constexpr int kDefaultReaderTimeLimit = 10 * 60 * 1000;

int& ReaderTimeLimit()
{
    static int limit = kDefaultReaderTimeLimit;
    return limit;
}

} // namespace

CForeignDesktopSource::CForeignDesktopSource(int kind) : m_nKind(kind) {}

CForeignDesktopSource::~CForeignDesktopSource()
{
    // The copy goes only after its connection is closed.
    m_db.reset();
    m_copyDir.reset();
}

CForeignDesktopSource::Format CForeignDesktopSource::FileFormat(const QString& path)
{
    const QFileInfo info(path);
    // The link test is needed because isFile() follows links and would accept a link to a regular
    // file.
    if (info.isSymLink() || !info.isFile())
        return FormatNone;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FormatNone;
    // 19 bytes are enough for both formats: SQLite's mark is 15 characters and a zero byte, the
    // other one starts after 4 bytes and is 15 characters long (4 + 15 = 19).
    const QByteArray head = file.read(19);
    if (head.startsWith(QByteArray("SQLite format 3", 16)))
        return FormatSqlite;
    if (head.size() == 19 && (head.mid(4) == "Standard Jet DB" || head.mid(4) == "Standard ACE DB"))
        return FormatDesktop;
    return FormatNone;
}

// These names go to the reader as its last arguments; an unknown kind gives none.
QStringList CForeignDesktopSource::TableNames(int kind)
{
    if (kind == CForeignAccountSet::KindKis)
        return {QStringLiteral("GLPref"), QStringLiteral("GLAcct"), QStringLiteral("GLBal"), QStringLiteral("GLCls"),
                QStringLiteral("GLObj"), QStringLiteral("GLQtyBal"), QStringLiteral("GLVchGroup"), QStringLiteral("GlVch"),
                QStringLiteral("SysUsers")};
    if (kind == CForeignAccountSet::Kind7x)
        return {QStringLiteral("g_code"), QStringLiteral("g_pvouch"), QStringLiteral("g_pvouchs"),
                QStringLiteral("g_accass"), QStringLiteral("g_accsum"), QStringLiteral("g_itemss"),
                QStringLiteral("g_sign"), QStringLiteral("g_user"), QStringLiteral("g_depart"),
                QStringLiteral("g_item"), QStringLiteral("g_person"), QStringLiteral("g_enter")};
    return {};
}

QString CForeignDesktopSource::ReaderProgram()
{
    if (!ReaderOverride().isEmpty())
        return ReaderOverride();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("KxMdbRead"));
}

void CForeignDesktopSource::SetReaderProgram(const QString& program)
{
    ReaderOverride() = program;
}

void CForeignDesktopSource::SetReaderTimeLimit(int milliseconds)
{
    ReaderTimeLimit() = milliseconds > 0 ? milliseconds : kDefaultReaderTimeLimit;
}

bool CForeignDesktopSource::Open(const QString& path)
{
    // Reopening drops the former source first, the connection before the folder that holds its
    // file.
    m_db.reset();
    m_copyDir.reset();
    const Format format = FileFormat(path);
    if (format == FormatNone)
        return false;
    if (format == FormatSqlite) {
        m_db = std::make_unique<CKxDatabase>(0);
        if (!m_db->OpenReadOnly(path)) {
            m_db.reset();
            return false;
        }
        return true;
    }

    // Held locally until the end, so every failing return below deletes the folder together with a
    // partial copy.
    auto dir = std::make_unique<QTemporaryDir>();
    if (!dir->isValid())
        return false;
    const QString copy = dir->filePath(QStringLiteral("source.db"));
    // Started without a shell: the path is one argument, whatever it contains.
    QProcess reader;
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The reader gets the source as an absolute path, then the path of the copy to write, then the
    // tables.
    reader.start(ReaderProgram(), QStringList{QFileInfo(path).absoluteFilePath(), copy} + TableNames(m_nKind));
    if (!reader.waitForStarted(-1))
        return false;
    if (!reader.waitForFinished(ReaderTimeLimit())) {
        // A file that hangs the library ends the reader, not the conversion.
        reader.kill();
        // Waits until the killed process is really gone, so that it no longer holds the copy when
        // the folder is deleted.
        reader.waitForFinished(-1);
        return false;
    }
    // A crash shows in the exit status, a failure the reader reports itself in the exit code; both
    // must be good.
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
        return false;
    auto db = std::make_unique<CKxDatabase>(0);
    if (!db->OpenReadOnly(copy))
        return false;
    m_copyDir = std::move(dir);
    m_db = std::move(db);
    return true;
}
