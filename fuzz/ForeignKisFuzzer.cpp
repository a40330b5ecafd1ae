// Feeds arbitrary bytes to the desktop reader and to the converter of the desktop product with
// one category per account. The input is cut at bytes 0x01 into rows and each row at 0x02
// into fields; a row's first byte picks its source table, its fields fill the table's columns
// as texts (so every column may hold a value of the wrong type). The source is written as the
// reader's data file; the reader looks at it and at the raw input as a file, and the converter
// runs on it into a scratch year in a transaction that is rolled back. Any crash, hang or
// sanitizer report is a fault, and the rolled-back year must be as it was.
//
//   build-fuzz/src/ledger/fuzz_foreign_kis -max_len=65536 fuzz/corpus/foreignkis
//   build/tests/fuzz/replay_foreign_kis fuzz/corpus/foreignkis

#include "ForeignFuzzSource.h"
#include "ForeignSetFinder.h"
#include "FuzzYesPrompt.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>

namespace {

const QList<CForeignFuzzTable>& Tables()
{
    static const QList<CForeignFuzzTable> tables = {
        {"GLPref", {"FCompany", "FCurrYear"}},
        {"SysUsers", {"FUser"}},
        {"GLCls", {"FClsID", "FClsName"}},
        {"GLObj", {"FClsID", "FObjID", "FObjName", "FLevel"}},
        {"GLAcct", {"FQtyAux", "FClsID", "FAcctID", "FAcctName", "FDC", "FUnit"}},
        {"GLBal", {"FClsID", "FBegBal", "FAcctID", "FObjID", "FCyID", "FPeriod"}},
        {"GLQtyBal", {"FBegQty", "FPeriod", "FAcctID", "FClsID", "FObjID"}},
        {"GLVchGroup", {"FGroup"}},
        {"GlVch", {"FPeriod", "FNum", "FAttachment", "FDate", "FGroup", "FPreparer", "FPoster", "FExp", "FClsID", "FQty",
                   "FFcyAmt", "FDebit", "FCredit", "FAcctID", "FObjID", "FEntryID"}},
    };
    return tables;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CForeignFuzzScratch scratch;
    if (!scratch.ready)
        ForeignFuzzFail("foreign_kis", 1);
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QDir folder(scratch.files.path());
    for (const QString& name : folder.entryList(QDir::Files))
        QFile::remove(folder.filePath(name));

    // The raw input as a file the reader comes across.
    {
        QFile raw(folder.filePath(QStringLiteral("raw.ais")));
        if (!raw.open(QIODevice::WriteOnly))
            ForeignFuzzFail("foreign_kis", 2);
        raw.write(input);
    }
    const QString path = folder.filePath(QStringLiteral("set.ais"));
    if (!WriteForeignFuzzSource(path, input, Tables()))
        ForeignFuzzFail("foreign_kis", 3);

    CForeignSetFinder finder;
    finder.FindKisAccountSets(folder.path());
    CForeignSetFinder::RowTexts(finder.m_sets.value(0));
    ConvertForeignFuzzSource(scratch, path, CForeignAccountSet::KindKis, "foreign_kis");
    return 0;
}
