// Feeds arbitrary bytes to the reader of install-information files (a setup medium's catalogue
// and the upgrade server's version list share it). Any crash, hang or sanitizer report is a
// fault; a file that is read must leave whole records behind.
//
//   build-fuzz/src/setup/fuzz_catalogue -max_len=65536 fuzz/setup/corpus/catalogue

#include "../FuzzYesPrompt.h"
#include "ProgramCatalogue.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CYesPrompt prompt;
    SetKxPromptService(&prompt);
    CProgramCatalogue catalogue(QStringLiteral("/nonexistent-medium"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const bool ok = catalogue.ParseText(bytes);
    // Every version line that was taken has its three values.
    for (const CProgramVersion& v : catalogue.Versions())
        if (v.Title.isEmpty() || v.VersionName.isEmpty())
            abort();
    if (ok && catalogue.UpdateTables().size() != catalogue.UpdateColumns().size())
        abort();
    // The token reader always moves on and ends.
    CCatalogueText text{QString::fromLatin1(bytes), 0};
    for (qsizetype guard = 0; !text.AtEnd(); ++guard) {
        const qsizetype before = text.pos;
        CProgramCatalogue::ReadToken(text);
        if (text.pos <= before || guard > bytes.size() + 1)
            abort();
    }
    return 0;
}
