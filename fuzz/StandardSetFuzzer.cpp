// Feeds arbitrary bytes to the import of a standard-interface set: the first byte chooses the
// set (even the electronic book, odd the account set), the rest is cut at bytes 0x01 into the
// description and the set's data files in a fixed order. The description readers and the
// whole import into a scratch book run on them; any crash, hang or sanitizer report is a fault,
// and an import that refuses must leave the book as it was.
//
//   build-fuzz/src/ledger/fuzz_standard_set -max_len=65536 fuzz/corpus/standardset
//   build/tests/fuzz/replay_standard_set fuzz/corpus/standardset

#include "AccountingPeriods.h"
#include "CwPrj.h"
#include "FuzzLedgerBook.h"
#include "FuzzLedgerSession.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxOperaters.h"
#include "KxTabState.h"
#include "LedgerExchangeFiles.h"
#include "OperatingEnvironment.h"
#include "TextFile.h"
#include "VoucherBook.h"
#include "Wbt.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct Scratch : CFuzzLedgerSession
{
    QTemporaryDir set;
    bool ready = false;

    Scratch() : CFuzzLedgerSession(QStringLiteral("0137"))
    {
        ready = MakeFuzzLedgerBook(book, dir.filePath(QStringLiteral("book.db")), 2008);
        KxContext().SetDatabase(&book);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Scratch scratch;
    if (!scratch.ready)
        abort();
    if (size < 1)
        return 0;
    const int standard = data[0] % 2 == 0 ? 10 : 11;
    const QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1)).split('\x01');
    const QStringList names = standard == 10
                                  ? QStringList{"DZZB.txt", "KJKM.txt", "KMYE.txt", "JZPZ.txt", "XM0.txt", "XM1.txt",
                                                "XM9.txt"}
                                  : QStringList{"会计科目.txt", "货币.txt", "凭证.txt", "余额.txt"};
    const QDir folder(scratch.set.path());
    for (const QString& name : folder.entryList(QDir::Files))
        QFile::remove(folder.filePath(name));
    for (int i = 0; i < names.size() && i + 1 < parts.size(); ++i) {
        QFile file(folder.filePath(names[i]));
        if (!file.open(QIODevice::WriteOnly))
            abort();
        file.write(parts[i + 1]);
    }
    const QString description = KxDecodeText(parts.value(0));
    FindFormatSection(description, QStringLiteral("科目"));
    GetFormatValue(description, QStringLiteral("字段"), 3);
    CStandardSet set;
    QString message;
    if (!ReadStandardSet(folder.path(), standard, description, 2008, &set, &message))
        return 0;
    const QString before = FuzzLedgerBookSnapshot(scratch.book);
    if (!WriteStandardSet(&scratch.book, set, &message) && FuzzLedgerBookSnapshot(scratch.book) != before)
        abort();
    return 0;
}
