// Feeds arbitrary bytes to the text-file reader: the encoding rule on the bytes in memory and
// the line reader on the same bytes as a file. Any crash or sanitizer report is a fault, and
// so is a decision that disagrees with the rule: without a byte-order mark, "UTF-8" exactly
// when the bytes are well-formed UTF-8 (they survive a round trip through the converter)
// and hold a byte beyond ASCII; the reader deciding otherwise than the rule on the whole text.
//
//   build-fuzz/fuzz/text/fuzz_text_file fuzz/text/corpus

#include "TextFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

bool HasMark(const QByteArray& bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

bool IsUtf8WithNonAscii(const QByteArray& bytes)
{
    bool nonAscii = false;
    for (const char c : bytes)
        nonAscii = nonAscii || (static_cast<unsigned char>(c) >= 0x80);
    return nonAscii && QString::fromUtf8(bytes).toUtf8() == bytes;
}

const QString& ScratchFile()
{
    static const QString path = QDir::tempPath() + QStringLiteral("/kx-fuzz-text-%1.txt").arg(::getpid());
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const KxTextEncoding encoding = KxTextEncodingOf(bytes);
    if (!HasMark(bytes) && (encoding == KxTextEncoding::Utf8) != IsUtf8WithNonAscii(bytes))
        std::abort();
    const QString decoded = KxDecodeText(bytes);

    QFile file(ScratchFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return 0;
    file.close();
    CTextFile reader;
    if (!reader.Open(ScratchFile(), CTextFile::modeRead))
        return 0;
    if (!bytes.isEmpty() && reader.GetEncoding() != encoding)
        std::abort();
    QString line;
    qsizetype lines = 0;
    while (reader.ReadString(line))
        ++lines;
    // Each line but the last ends at a line feed, whose bytes hold a 0x0A in every encoding.
    if (lines > bytes.count('\n') + 1)
        std::abort();
    return 0;
}
