// Feeds arbitrary bytes to the loader of body rows from a text file: decoding, line ends,
// fields and the column checks each field meets. Any crash or sanitizer report is a fault,
// and so is a result that breaks the loader's rule: one row per line end (at least one), no
// field holding a tab or a line break, and the rows read back the same when written out
// again with "\n" after every line.
//
//   build-fuzz/fuzz/gridtext/fuzz_grid_text fuzz/gridtext/corpus

#include "GridTextLoad.h"
#include "KxTypedValue.h"
#include "TextFile.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

qsizetype CountLineEnds(const QString& text)
{
    qsizetype ends = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        ++ends;
        if (i + 1 < text.size()) {
            const QChar next = text.at(i + 1);
            if ((next == QLatin1Char('\r') || next == QLatin1Char('\n')) && next != c)
                ++i;
        }
    }
    return ends;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = KxDecodeText(bytes);
    const QList<QStringList> rows = KxReadTabRows(bytes);
    if (rows.size() != std::max<qsizetype>(1, CountLineEnds(text)))
        std::abort();
    QString written;
    for (const QStringList& row : rows) {
        if (row.isEmpty())
            std::abort();
        for (const QString& field : row) {
            if (field.contains(QLatin1Char('\t')) || field.contains(QLatin1Char('\r'))
                || field.contains(QLatin1Char('\n')))
                std::abort();
            // The checks a loaded value meets in a few typical columns.
            (void)CheckTypedValue(field, QString(), 0, QStringLiteral("NUMBER"), 4, 2);
            (void)CheckTypedValue(field, QString(), 0, QStringLiteral("STRING"), 10, 0);
            (void)CheckTypedValue(field, QString(), 0, QStringLiteral("CLASSNOSTRING"), 12, 0);
        }
        written += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    if (KxSplitTabRows(written) != rows)
        std::abort();
    return 0;
}
