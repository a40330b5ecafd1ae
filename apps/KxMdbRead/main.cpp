// KxMdbRead <source> <target> <table>...
// Copies the named tables of a desktop-database file into the new SQLite file <target>, read
// only; tables the source lacks are left out. Date columns become day serials (days since
// 30 December 1899, the time as the fraction). Exit code 0 only when everything was copied.

// glib first: the library header includes it inside extern "C", which C++ builds of glib reject.
#include <glib.h>
#include <mdbtools.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The two headers of the format: "Standard Jet DB" and "Standard ACE DB" at offset 4.
bool HasHeader(int fd)
{
    char buf[19] = {};
    if (pread(fd, buf, sizeof buf, 0) != static_cast<ssize_t>(sizeof buf))
        return false;
    return std::memcmp(buf + 4, "Standard Jet DB", 15) == 0 || std::memcmp(buf + 4, "Standard ACE DB", 15) == 0;
}

long DaysFromCivil(long y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

// "YYYY-MM-DD HH:MM:SS" (the format set below) as a day serial.
bool DaySerial(const char* text, double* serial)
{
    int y, mo, d, h = 0, mi = 0, s = 0;
    if (std::sscanf(text, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) < 3 || mo < 1 || mo > 12 || d < 1 || d > 31)
        return false;
    *serial = static_cast<double>(DaysFromCivil(y, mo, d) - DaysFromCivil(1899, 12, 30))
              + (h * 3600.0 + mi * 60.0 + s) / 86400.0;
    return true;
}

std::string Quoted(const char* name)
{
    std::string q = "\"";
    for (const char* p = name; *p; ++p) {
        if (*p == '"')
            q += '"';
        q += *p;
    }
    return q + '"';
}

const char* Affinity(int type)
{
    switch (type) {
    case MDB_BOOL: case MDB_BYTE: case MDB_INT: case MDB_LONGINT:
        return "INTEGER";
    case MDB_MONEY: case MDB_FLOAT: case MDB_DOUBLE: case MDB_NUMERIC: case MDB_DATETIME:
        return "REAL";
    default:
        return "TEXT";
    }
}

bool Exec(sqlite3* db, const std::string& sql)
{
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool CopyTable(MdbHandle* mdb, sqlite3* db, const char* name)
{
    MdbTableDef* table = mdb_read_table_by_name(mdb, const_cast<gchar*>(name), MDB_TABLE);
    if (!table)
        return true; // a missing table gives no rows
    bool ok = mdb_read_columns(table) != nullptr && mdb_rewind_table(table) == 0;
    const unsigned n = ok ? table->num_cols : 0;
    std::vector<std::vector<char>> values(n, std::vector<char>(MDB_BIND_SIZE));
    std::vector<int> lengths(n);
    std::string create = "CREATE TABLE " + Quoted(name) + " (";
    std::string insert = "INSERT INTO " + Quoted(name) + " VALUES (";
    for (unsigned i = 0; ok && i < n; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        create += (i ? ", " : "") + Quoted(col->name) + " " + Affinity(col->col_type);
        insert += i ? ", ?" : "?";
        ok = mdb_bind_column(table, static_cast<int>(i + 1), values[i].data(), &lengths[i]) != -1;
    }
    sqlite3_stmt* stmt = nullptr;
    ok = ok && Exec(db, create + ")")
         && sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &stmt, nullptr) == SQLITE_OK;
    while (ok && mdb_fetch_row(table)) {
        for (unsigned i = 0; i < n; ++i) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
            const char* text = values[i].data();
            const int len = lengths[i];
            double serial = 0;
            if (len <= 0 && col->col_type != MDB_TEXT && col->col_type != MDB_MEMO)
                sqlite3_bind_null(stmt, static_cast<int>(i + 1));
            else if (col->col_type == MDB_DATETIME)
                DaySerial(text, &serial) ? sqlite3_bind_double(stmt, static_cast<int>(i + 1), serial)
                                         : sqlite3_bind_null(stmt, static_cast<int>(i + 1));
            else
                sqlite3_bind_text(stmt, static_cast<int>(i + 1), text, len > 0 ? len : 0, SQLITE_TRANSIENT);
        }
        ok = sqlite3_step(stmt) == SQLITE_DONE && sqlite3_reset(stmt) == SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    mdb_free_tabledef(table);
    return ok;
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
    bool ok = Exec(db, "BEGIN");
    for (int i = 3; ok && i < argc; ++i)
        ok = CopyTable(mdb, db, argv[i]);
    ok = ok && Exec(db, "COMMIT");
    ok = sqlite3_close(db) == SQLITE_OK && ok;
    mdb_close(mdb);
    if (!ok) {
        std::fprintf(stderr, "copy failed: %s\n", argv[1]);
        return 1;
    }
    return 0;
}
