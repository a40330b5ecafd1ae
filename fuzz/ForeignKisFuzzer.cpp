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

#include "AccountingPeriods.h"
#include "CwPrj.h"
#include "ForeignAccountSet.h"
#include "ForeignSetFinder.h"
#include "FuzzLedgerBook.h"
#include "FuzzLedgerSession.h"
#include "FuzzYesPrompt.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxOperaters.h"
#include "KxTabState.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

struct Table
{
    const char* name;
    QStringList columns;
};

const QList<Table>& Tables()
{
    static const QList<Table> tables = {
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

struct Scratch : CFuzzLedgerSession
{
    QTemporaryDir files;
    bool ready = false;

    Scratch() : CFuzzLedgerSession(QString(), 2005)
    {
        ready = MakeFuzzLedgerBook(book, dir.filePath(QStringLiteral("book.db")), 2005);
        KxContext().SetDatabase(&book);
    }
};

[[noreturn]] void Fail(int where)
{
    fprintf(stderr, "foreign_kis: check %d failed\n", where);
    abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Scratch scratch;
    if (!scratch.ready)
        Fail(1);
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QDir folder(scratch.files.path());
    for (const QString& name : folder.entryList(QDir::Files))
        QFile::remove(folder.filePath(name));

    // The raw input as a file the reader comes across.
    {
        QFile raw(folder.filePath(QStringLiteral("raw.ais")));
        if (!raw.open(QIODevice::WriteOnly))
            Fail(2);
        raw.write(input);
    }
    const QString path = folder.filePath(QStringLiteral("set.ais"));
    {
        CKxDatabase source(0);
        if (!source.CreateDatabase(path))
            Fail(3);
        for (const Table& t : Tables()) {
            if (!source.Execute(QStringLiteral("Create Table %1(%2)")
                                    .arg(QString::fromLatin1(t.name), t.columns.join(QStringLiteral(" Text(255),"))
                                                                          + QStringLiteral(" Text(255)"))))
                Fail(4);
        }
        for (const QByteArray& row : input.split('\x01')) {
            if (row.isEmpty())
                continue;
            const Table& t = Tables()[uint8_t(row[0]) % Tables().size()];
            const QList<QByteArray> fields = row.mid(1).split('\x02');
            QVariantList values;
            QStringList marks;
            for (int i = 0; i < t.columns.size(); ++i) {
                const QByteArray f = fields.value(i);
                // "\x03" stands for NULL.
                // A data file holds no NUL inside a text.
                values.append(f == "\x03" ? QVariant() : QVariant(QString::fromUtf8(f).remove(QChar(0))));
                marks.append(QStringLiteral("?"));
            }
            if (!source.Execute(QStringLiteral("Insert Into %1 Values(%2)").arg(QString::fromLatin1(t.name), marks.join(u',')),
                                QString(), values, CKxDatabase::dbFailOnError, false))
                Fail(5);
        }
    }

    CForeignSetFinder finder;
    finder.FindKisAccountSets(folder.path());
    CForeignSetFinder::RowTexts(finder.m_sets.value(0));

    CKxDatabase source(0);
    if (!source.OpenReadOnly(path))
        Fail(6);
    CForeignAccountSet set;
    set.kind = CForeignAccountSet::KindKis;
    const QString before = FuzzLedgerBookSnapshot(scratch.book);
    if (!scratch.book.BeginTrans())
        Fail(7);
    QString message;
    (void)set.ConvertKis(&source, &scratch.book, 2005, &message);
    scratch.book.Rollback();
    if (FuzzLedgerBookSnapshot(scratch.book) != before)
        Fail(8);
    return 0;
}
