// Feeds arbitrary bytes to the backup-archive reader as a restore reads them: the file is
// recognised, its header read, and its tables read into a data file of the system tables and
// one table of every kind of value, inside a transaction that is rolled back afterwards. Any
// crash, hang, sanitizer report or unbounded allocation is a fault; every input must end in a
// restore or a refusal.
//
//   build-fuzz/src/app/fuzz_archive -max_len=65536 fuzz/corpus/archive
//   KX_ARCHIVE_SEED_DIR=fuzz/corpus/archive build-fuzz/src/app/fuzz_archive -runs=0
//       (writes a fresh seed archive of the data file first)

#include "KxDataType.h"
#include "SystemTables.h"
#include "KxArchive.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxMDBBak.h"
#include "FuzzYesPrompt.h"
#include "KxPrompt.h"
#include "KxTransaction.h"
#include "ModuleBroadcasts.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Answers every question Yes and every message OK, silently: the reader's questions (another
// identity code, a different table count, rows that failed) all lead deeper into the reading.
// The system tables, as the system-management module makes them.
class CSystemModule : public CKxDataType
{
public:
    void RegisterTemplates() override { m_nType = 0; }
    bool CreateTables(CKxDatabase* db) override { return CSystemTables::CreateTables(db); }
};

// A table of every kind of value beside the system tables.
class CValuesModule : public CKxDataType
{
public:
    void RegisterTemplates() override { m_nType = 7; }
    bool CreateTables(CKxDatabase* db) override
    {
        return db->TableExists(QStringLiteral("TDATA"))
            || db->Execute(QStringLiteral("CREATE TABLE TDATA(N Long,AMT Double,NA Char(60),NOTE Memo,PIC LongBinary)"));
    }
};

struct KxFuzzWorld
{
    KxFuzzWorld()
    {
        static int argc = 1;
        static char name[] = "fuzz_archive";
        static char* argv[] = {name, nullptr};
        app = new QCoreApplication(argc, argv);
        SetKxPromptService(&prompt);
        gl.Register();
        values.Register();
        if (!dir.isValid() || !db.CreateDatabase(dir.filePath(QStringLiteral("2024.vuz"))) || !CreateAllModuleTables(&db)
            || !InitNewDataFile(&db, 2024)
            || !db.Execute(QStringLiteral("Insert Into TDATA(N,AMT,NA,NOTE) Values(7,12.5,'甲','备注')")))
            std::abort();
        if (const char* seeds = std::getenv("KX_ARCHIVE_SEED_DIR")) {
            QDir().mkpath(QString::fromLocal8Bit(seeds));
            CKxMDBBak bak(&db);
            if (!bak.SaveToFile(QDir(QString::fromLocal8Bit(seeds)).filePath(QStringLiteral("book2024.bak"))))
                std::abort();
        }
    }

    QCoreApplication* app = nullptr;
    CYesPrompt prompt;
    CSystemModule gl;
    CValuesModule values;
    QTemporaryDir dir;
    CKxDatabase db{0};
};

KxFuzzWorld& World()
{
    static KxFuzzWorld* world = new KxFuzzWorld;
    return *world;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    World();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KxFuzzWorld& world = World();
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer device(&bytes);
    if (!device.open(QIODevice::ReadOnly))
        return 0;

    CKxArchive ar(&device, CKxArchive::Load);
    CKxMDBBak bak(&world.db);
    if (!bak.ReadArchive(CKxMDBBak::ModeRecognise, ar, &device)
        || !bak.ReadArchive(CKxMDBBak::ModeHeader, ar, &device))
        return 0;
    const int count = ar.ReadInt();
    if (!ar.IsOk() || count < 0)
        return 0;
    // The data file is left as it was: the rows read go with the rollback.
    CKxTransaction keep(&world.db);
    if (!keep.IsActive())
        std::abort();
    (void)bak.ReadTables(ar, count, &world.db); // a refusal is an answer too
    return 0;
}
