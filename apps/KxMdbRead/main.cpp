// KxMdbRead <source> <target> <table>...
// Copies the named tables of a desktop-database file into the new SQLite file <target>, read
// only; tables the source lacks are left out. Date columns become day serials (days since
// 30 December 1899, the time as the fraction). Exit code 0 only when everything was copied.

#include "MdbCopy.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool HasHeader(int fd)
{
    char buf[19] = {};
    return pread(fd, buf, sizeof buf, 0) == static_cast<ssize_t>(sizeof buf) && HasDataFileHeader(buf, sizeof buf);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: KxMdbRead <source> <target> <table>...\n");
        return 2;
    }
    // The source is opened once, without following a symbolic link, and read through that
    // descriptor, so what was checked is what is read.
    const int fd = open(argv[1], O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !HasHeader(fd)) {
        std::fprintf(stderr, "not a data file: %s\n", argv[1]);
        return 1;
    }
    // Older files keep their texts in the Chinese code page.
    setenv("MDB_JET3_CHARSET", "GBK", 0);
    const std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd);
    MdbHandle* mdb = mdb_open(byDescriptor.c_str(), MDB_NOFLAGS);
    if (!mdb || !mdb_read_catalog(mdb, MDB_TABLE)) {
        std::fprintf(stderr, "cannot read: %s\n", argv[1]);
        return 1;
    }
    mdb_set_date_fmt(mdb, "%Y-%m-%d %H:%M:%S");

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[2], &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot create: %s\n", argv[2]);
        return 1;
    }
    bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (int i = 3; ok && i < argc; ++i)
        ok = CopyTable(mdb, db, argv[i]);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = sqlite3_close(db) == SQLITE_OK && ok;
    mdb_close(mdb);
    if (!ok) {
        std::fprintf(stderr, "copy failed: %s\n", argv[1]);
        return 1;
    }
    return 0;
}
