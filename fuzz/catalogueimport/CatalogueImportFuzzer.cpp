// Feeds arbitrary bytes to the import of catalogue items as the contents of a text file: the
// file is read, its first row taken as headings (else the columns in caption order), and every
// further row goes through the item's checks and its insert with the opening balance into a
// scratch book whose balance store fails now and then. Any crash, hang or sanitizer report is
// a fault; an item whose balance was not stored is never left behind, nor a balance without
// its item.
//
//   build-fuzz/fuzz/catalogueimport/fuzz_catalogue_import fuzz/catalogueimport/corpus
//   build/tests/fuzz/replay_catalogue_import fuzz/catalogueimport/corpus

#include "../FuzzYesPrompt.h"
#include "ChCatalogue.h"
#include "ChCodeTables.h"
#include "ChDataType.h"
#include "InventoryParams.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"
#include "KxTextImport.h"
#include "OperatingEnvironment.h"
#include "SysCsParam.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct Scratch
{
    QTemporaryDir dir;
    CKxDatabase book{0};
    CKxTabState state;
    CYesPrompt prompt;
    QStringList refused; // items whose balance the store turned down
    int calls = 0;
    bool ready = false;

    Scratch()
    {
        SetKxPromptService(&prompt);
        SetKxTabState(&state);
        state.SetRightsText(QStringLiteral("0703 0704 0705"));
        KxContext().SetOperator(QStringLiteral("101"), QString());
        GetAppEnvironment().m_nMM = 0;
        CChDataType module;
        ready = book.CreateDatabase(dir.filePath(QStringLiteral("book.db"))) && book.CreateLockTable()
            && CSysCsParam::EnsureTables(&book) && module.CreateTables(&book) && CChTaxRate::InsertZeroRate(&book)
            && book.Execute(QStringLiteral("Create Table TABOPR(HDO Char(14),TNA Char(20),KNO Char(30),OPR Char(3))"))
            && book.Execute(QStringLiteral("Create Table OPENING(LNO Char(30),KNO Char(30),SL Float,JE Float,SE Float)"));
        KxContext().SetDatabase(&book);
        ResetInventoryParamCache();
        CChd category;
        category.CodeValue() = QStringLiteral("01");
        category.NameValue() = QStringLiteral("食品");
        CChLb warehouse(0);
        warehouse.CodeValue() = QStringLiteral("01");
        warehouse.NameValue() = QStringLiteral("总库");
        ready = ready && category.InsertRecord(&book, 0) && warehouse.InsertRecord(&book, 0);
        // Every third balance is turned down.
        SetChItemOpeningHooks({nullptr, nullptr, [this](CKxDatabase* db, const QString&, const QString& lno, const QString& item, int,
                                     double quantity, double amount, double tax, QString* message) {
            if (++calls % 3 == 0) {
                refused.append(item);
                *message = QStringLiteral("refused");
                return false;
            }
            return db->Execute(QStringLiteral("Insert Into OPENING(LNO,KNO,SL,JE,SE) Values(?,?,?,?,?)"), QString(),
                               {lno, item, quantity, amount, tax});
        }});
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Scratch scratch;
    if (!scratch.ready)
        abort();
    for (const char* table : {"CH", "OPENING"})
        if (!scratch.book.Execute(QStringLiteral("Delete From ") + QLatin1String(table)))
            abort();
    scratch.refused.clear();
    const QString path = scratch.dir.filePath(QStringLiteral("items.txt"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    CCh working;
    working.SetImportWarehouse(QStringLiteral("01"));
    CKxTextImport import;
    if (!import.FillCaptions(&scratch.book, working, 0, 0))
        abort();
    // The opening columns even where the book would not offer them, so that their path runs.
    for (const auto& [caption, id] : {std::pair{"数量", int(CCh::kOpeningQty)}, {"金额", int(CCh::kOpeningAmount)},
                                      {"税额", int(CCh::kOpeningTax)}}) {
        if (!import.m_ids.contains(id)) {
            import.m_captions.append(QString::fromUtf8(caption));
            import.m_ids.append(id);
            import.m_required.append(0);
        }
    }
    if (!import.ReadFile(path))
        return 0;
    if (!import.CheckMapping(import.m_rows.first())) {
        import.m_mapping.clear();
        for (int i = 0; i < import.m_captions.size(); ++i)
            import.m_mapping.append(i < import.m_columns ? i : -1);
    }
    for (int r = 1; r < import.m_rows.size() && r < 64; ++r) {
        CCh item;
        item.SetImportWarehouse(QStringLiteral("01"));
        item.CodeValue() = QStringLiteral("%1").arg(r, 4, 10, QLatin1Char('0'));
        (void)item.ImportRows(&scratch.book, 0, r, true, import.m_captions, import.m_ids, import.m_mapping,
                              import.m_rows.at(r), nullptr, 0);
    }
    CKxDatabase& db = scratch.book;
    if (db.QueryInt(QStringLiteral("Select Count(*) From OPENING Where Not Exists(Select * From CH "
                                   "Where CH.KNO=OPENING.KNO)"))
        != 0)
        abort(); // a balance without its item
    if (db.QueryInt(QStringLiteral("Select Count(*) From (Select KNO From OPENING Group By KNO Having Count(*)>1) x"))
        != 0)
        abort(); // a row stored twice
    for (const QString& code : std::as_const(scratch.refused))
        if (db.QueryInt(QStringLiteral("Select Count(*) From CH Where KNO=?"), QString(), {code}) != 0)
            abort(); // an item kept without the balance its row gave
    return 0;
}
