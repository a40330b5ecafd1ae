// The desktop-database reader over fuzzed files: the library opens the bytes from memory and
// every table the converters name is copied into an in-memory SQLite database.

#include "MdbCopy.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!HasDataFileHeader(reinterpret_cast<const char*>(data), size))
        return 0;
    std::vector<char> bytes(data, data + size);
    MdbHandle* mdb = mdb_open_buffer(bytes.data(), bytes.size(), MDB_NOFLAGS);
    if (!mdb)
        return 0;
    if (mdb_read_catalog(mdb, MDB_TABLE)) {
        mdb_set_date_fmt(mdb, "%Y-%m-%d %H:%M:%S");
        sqlite3* db = nullptr;
        if (sqlite3_open(":memory:", &db) == SQLITE_OK) {
            for (const char* name : {"GLPref", "GLAcct", "GLCls", "GLObj", "GLQtyBal", "GLVchGroup", "GlVch", "SysUsers",
                                     "g_code", "g_pvouch", "g_pvouchs", "g_accass", "g_accsum", "g_itemss", "g_sign",
                                     "g_user"})
                CopyTable(mdb, db, name);
        }
        sqlite3_close(db);
    }
    mdb_close(mdb);
    return 0;
}
