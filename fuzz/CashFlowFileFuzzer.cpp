// Feeds arbitrary bytes to the import of the cash-flow item file: the bytes are written as the
// file and imported into a scratch book. Any crash, hang or sanitizer report is a fault; every
// input must end in an import or a refusal, and a refusal leaves the book as it was.
//
//   build-fuzz/src/cashier/fuzz_cashflow_file -max_len=65536 fuzz/corpus/cashflowfile
//   KX_CASHFLOW_SEED_DIR=fuzz/corpus/cashflowfile build/tests/fuzz/replay_cashflow_file   (writes the seed)

#include "Cshf.h"
#include "CwPrj.h"
#include "FuzzYesPrompt.h"
#include "CshfExchange.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

struct Scratch
{
    QTemporaryDir dir;
    CKxDatabase book{0};
    CKxTabState state;
    CYesPrompt prompt;
    bool ready = false;

    Scratch()
    {
        SetKxPromptService(&prompt);
        SetKxTabState(&state);
        state.SetRightsText(QStringLiteral("0140 0141"));
        KxContext().SetOperator(QStringLiteral("101"), QString());
        CCshf items;
        ready = book.CreateDatabase(dir.filePath(QStringLiteral("book.db"))) && book.CreateLockTable()
                && items.CreateTable(&book, 0)
                && book.Execute(QStringLiteral("Create Table CWBOOKC(HDO Char(14),KNO Char(30))"));
        // A small chart, so that imported links reach the account checks behind the file's own.
        CCwPrj chart(1);
        ready = ready && chart.CreateTable(&book, 1);
        for (const auto& [code, name] : {std::pair{"1001", "现金"}, std::pair{"1122", "应收账款"}, std::pair{"6001", "收入"}}) {
            CCwPrj account(1);
            account.CodeValue() = QString::fromUtf8(code);
            account.NameValue() = QString::fromUtf8(name);
            account.Direction() = 1;
            ready = ready && account.InsertRecord(&book, 1);
        }
        KxContext().SetDatabase(&book);
        // KX_CASHFLOW_SEED_DIR=folder writes the export of the default items there as a seed.
        if (const char* seeds = std::getenv("KX_CASHFLOW_SEED_DIR"); seeds && ready) {
            const QString folder = QString::fromLocal8Bit(seeds);
            QString message;
            if (!QDir().mkpath(folder) || !ExportCashFlowItems(&book, QDir(folder).filePath(QStringLiteral("items.MDB")), &message))
                abort();
        }
    }
};

QString Snapshot(CKxDatabase& db)
{
    QStringList c[2];
    db.QueryStringColumns(QStringLiteral("Select KNO,NA From CashFlow Order By KNO"), QString(), QVariantList(), c, 2);
    QStringList l[3];
    db.QueryStringColumns(QStringLiteral("Select KNO,IDX,PNO From CashFlowPrg Order By KNO,PNO,IDX"), QString(),
                          QVariantList(), l, 3);
    return c[0].join(u',') + c[1].join(u',') + l[0].join(u',') + l[1].join(u',') + l[2].join(u',');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Scratch scratch;
    if (!scratch.ready)
        abort();
    const QString path = scratch.dir.filePath(QStringLiteral("items.MDB"));
    QFile::remove(path);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const QString before = Snapshot(scratch.book);
    QString message;
    if (!ImportCashFlowItems(&scratch.book, path, &message) && Snapshot(scratch.book) != before)
        abort();
    return 0;
}
