// Writing a set: texts are encoded whole (UTF-16 little-endian behind FF FE, or GBK), every
// line ended by CR LF; a file is encoded and written in blocks, each beside the making of the
// next, so that a large book is not held twice.

#include "LedgerExchangeFiles.h"

#include "KxGbk.h"
#include "KxPrompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <future>

namespace {
// Characters of text encoded and written at a time.
constexpr qsizetype kFlushChars = 1 << 19;
}

// Takes the text by copy and leaves it unchanged; the work is done by AppendExchangeText on an
// empty string.
QString ExchangeCleanText(const QString& text, bool quoted)
{
    QString clean;
    AppendExchangeText(clean, text, quoted);
    return clean;
}

void AppendExchangeText(QString& out, QStringView text, bool quoted)
{
    // Only the part from `start` on is cleaned. What `out` already holds, the tabs between earlier
    // fields included, stays as it is, so a record can be built field by field in one string.
    const qsizetype start = out.size();
    out += text;
    QChar* c = out.data() + start;
    for (QChar* end = out.data() + out.size(); c != end; ++c) {
        if (*c == u'\t' || *c == u'\r' || *c == u'\n')
            *c = u' ';
        else if (quoted && *c == u'"')
            *c = QChar(0xFF02);
    }
}

// On FALSE neither `folder` nor `encoding` is written. A second line that is missing or no number
// gives encoding 0, as toInt does.
bool ParseExchangeTarget(const QString& text, QString* folder, int* encoding)
{
    const QStringList lines = text.split(u'\n');
    const QString path = lines.value(0).trimmed();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isAbsolute() || !info.isDir())
        return false;
    *folder = QDir::cleanPath(info.absoluteFilePath());
    *encoding = lines.value(1).trimmed().toInt();
    return true;
}

QString ExchangeFilePath(const QString& folder, const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty() || n == QStringLiteral(".") || n == QStringLiteral("..") || n.contains(u'/') || n.contains(u'\\')
        || n.contains(u':') || n.contains(QChar(0)))
        return QString();
    return QDir(folder).filePath(n);
}

CExchangeFolder::CExchangeFolder(const QString& folder, bool utf16)
    : m_folder(folder), m_utf16(utf16), m_temp(std::make_unique<QTemporaryDir>(QDir(folder).filePath(QStringLiteral(".kxexport-XXXXXX"))))
{
}

CExchangeFolder::~CExchangeFolder()
{
    (void)Settle();
}

bool CExchangeFolder::IsValid() const
{
    return m_temp->isValid();
}

QByteArray CExchangeFolder::Encode(const QString& text) const
{
    if (!m_utf16)
        return ToGbk(text);
    // The encoder adds no mark of its own, so every block can have a fresh one; Open alone puts FF
    // FE at the head of the file.
    QStringEncoder encoder(QStringConverter::Utf16LE);
    return encoder.encode(text);
}

bool CExchangeFolder::Open(const QString& name, const QString& failMessage)
{
    // The task started by WritePending writes through m_file, so it must have ended before m_file
    // is replaced.
    if (!Settle())
        return Fail(failMessage);
    m_file = std::make_unique<QFile>(m_temp->filePath(name));
    m_text.clear();
    m_text.reserve(kFlushChars + 4096);
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Fail(failMessage);
    // MoveIn later moves exactly the names gathered here.
    m_names.append(name);
    if (m_utf16 && m_file->write("\xFF\xFE", 2) != 2)
        return Fail(failMessage);
    return true;
}

bool CExchangeFolder::Append(const QString& line)
{
    m_text += line;
    return EndLine();
}

bool CExchangeFolder::EndLine()
{
    m_text += u'\r';
    m_text += u'\n';
    // Below the limit the line only stays in m_text; from 524288 characters on the block is handed
    // over. A TRUE therefore does not yet mean that the line is on disk.
    return m_text.size() < kFlushChars || WritePending(false);
}

bool CExchangeFolder::Settle()
{
    if (!m_pending.valid())
        return true;
    // get() also empties the future, so a block's failure is reported once, to the first caller
    // that waits; that caller has to pass it on.
    return m_pending.get();
}

bool CExchangeFolder::WritePending(bool all)
{
    // Whole lines only: a block never ends inside a character. One block is encoded and
    // written beside the making of the next; the file's last one before it is closed.
    if (!m_file || !Settle())
        return false;
    // The text is moved out before the task starts, so the task owns its block and the caller can
    // fill m_text meanwhile without sharing it.
    QString block = std::move(m_text);
    m_text = QString();
    const auto write = [this](const QString& text) {
        const QByteArray bytes = Encode(text);
        return m_file->write(bytes) == bytes.size();
    };
    if (all)
        return write(block);
    m_text.reserve(kFlushChars + 4096);
    m_pending = std::async(std::launch::async, [write, block = std::move(block)]() { return write(block); });
    return true;
}

bool CExchangeFolder::Close()
{
    if (!m_file)
        return false;
    // The file is flushed and closed even when the last block failed. The error state is asked
    // after close(), since buffered bytes may fail only then.
    bool ok = WritePending(true);
    ok = m_file->flush() && ok;
    m_file->close();
    ok = ok && m_file->error() == QFileDevice::NoError;
    m_file.reset();
    if (ok && ExchangeWriteHook())
        ExchangeWriteHook()(m_names.last());
    return ok;
}

std::function<void(const QString&)>& ExchangeWriteHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

bool CExchangeFolder::Fail(const QString& message)
{
    (void)Settle();
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
    if (!message.isEmpty())
        KxMessageBox(message, MB_OK | MB_ICONSTOP);
    return false;
}

bool CExchangeFolder::Write(const QString& name, const QStringList& lines, const QString& failMessage, bool keepLast)
{
    if (!Open(name, failMessage))
        return false;
    // A description's text ends with its own line end: no empty line is added for it.
    const qsizetype n = keepLast && !lines.isEmpty() && lines.last().isEmpty() ? lines.size() - 1 : lines.size();
    for (qsizetype i = 0; i < n; ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!Append(line))
            return Fail(failMessage);
    }
    return Close() || Fail(failMessage);
}

// Works in renames alone: the temporary folder lies inside the target, so no file is copied. Each
// existing file is first parked as ".old-" plus its name, then the new one takes its place. With
// files A and B and `last` D the order is A, B, D.
bool CExchangeFolder::MoveIn(const QString& last)
{
    QStringList order;
    for (const QString& n : m_names) {
        if (n != last && !order.contains(n))
            order.append(n);
    }
    order.append(last);
    QDir dir(m_folder);
    QStringList moved;
    QStringList kept; // replaced files, parked in the temporary folder
    bool ok = true;
    for (const QString& n : order) {
        const QString target = dir.filePath(n);
        const QString parked = m_temp->filePath(QStringLiteral(".old-") + n);
        if (QFileInfo::exists(target)) {
            if (!QFile::rename(target, parked)) {
                ok = false;
                // The break leaves `moved` and `kept` telling exactly how far the work got; the
                // clean-up below relies on that.
                break;
            }
            kept.append(n);
        }
        if (!QFile::rename(m_temp->filePath(n), target)) {
            ok = false;
            break;
        }
        moved.append(n);
    }
    if (ok)
        return true;
    // New files go first, because a parked file cannot be renamed back while its name is taken.
    for (const QString& n : moved)
        QFile::remove(dir.filePath(n));
    for (const QString& n : kept)
        QFile::rename(m_temp->filePath(QStringLiteral(".old-") + n), dir.filePath(n));
    KxMessageBox(QStringLiteral("不能把文件写入“%1”！").arg(QDir::toNativeSeparators(m_folder)), MB_OK | MB_ICONSTOP);
    return false;
}
