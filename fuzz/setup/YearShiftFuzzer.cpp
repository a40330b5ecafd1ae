// Feeds arbitrary bytes to the year shift of an installed sample book: the bytes are written as
// the book and shifted. Any crash, hang or sanitizer report is a fault; a shift that reports
// failure leaves the file as it was copied.
//
//   build-fuzz/src/setup/fuzz_year_shift -max_len=262144 fuzz/setup/corpus/yearshift

#include "../FuzzYesPrompt.h"
#include "ProgramCatalogue.h"
#include "SetupTasks.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    static CYesPrompt prompt;
    static CProgramCatalogue catalogue = [] {
        CProgramCatalogue c(QStringLiteral("/nonexistent-medium"));
        if (!c.ParseText("PrgName a PrgTitle Tavq PrgVerNa 6.5 PrgDataExt vuz UpdateTab CWPZ RQ UpdateTab CWPZ MM"))
            abort();
        c.Entries()[0].VersionText = QStringLiteral("6.5");
        return c;
    }();
    SetKxPromptService(&prompt);
    const QString path = dir.filePath(QStringLiteral("2024.vuz"));
    for (const char* extra : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QString::fromLatin1(extra));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            abort();
    }
    if (!CSetupTasks(catalogue).ShiftSampleDataYears(path, QStringLiteral("6.5"), 2024) && ReadAll(path) != bytes)
        abort();
    return 0;
}
