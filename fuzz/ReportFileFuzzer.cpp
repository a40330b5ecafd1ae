// Feeds arbitrary bytes to the report-file reader as the report document opens them: as the
// header of a whole report, as a whole report, and as the values of a sub-report. Whatever was
// read is written again and read back. Any crash, hang, sanitizer report or unbounded
// allocation is a fault; every input must end in a sheet or a refusal.
//
//   build-fuzz/src/report/fuzz_report_file -max_len=65536 fuzz/corpus/reportfile

#include "KxbbData.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (int kind : {0, 1, 2}) {
        CKxbbData sheet;
        QString error;
        if (!sheet.ReadBytes(bytes, kind, &error))
            continue;
        // A sheet that was read is whole: writing it and reading it again gives the same bytes.
        const QByteArray again = kind == 1 ? sheet.WriteValuesBytes() : sheet.WriteReportBytes();
        if (kind == 0)
            continue;
        CKxbbData back;
        if (!back.ReadBytes(again, kind, &error))
            abort();
        const QByteArray third = kind == 1 ? back.WriteValuesBytes() : back.WriteReportBytes();
        if (third != again)
            abort();
    }
    return 0;
}
