/*
 * Copies one table at a time from a desktop database into SQLite, and recognises such a database
 * by its header bytes. CopyTable builds the CREATE and INSERT texts from the source's column list,
 * then moves each row through buffers that the source library refills on every fetch. Dates arrive
 * as text and leave as day numbers. No transaction is opened here, so undoing a half-copied table
 * is up to the caller.
 */
#include "MdbCopy.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Counts days from 1 January 1970, in years that begin in March so that a leap day comes last. For
// 1970-01-01 the year becomes 1969, era 4, yoe 369, doy 306 and doe 135080, giving 584388 + 135080
// - 719468 = 0.
long DaysFromCivil(long y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

// "YYYY-MM-DD HH:MM:SS" (the format CopyTable requires) as a day serial.
bool DaySerial(const char* text, double* serial)
{
    int y, mo, d, h = 0, mi = 0, s = 0;
    // Three fields are enough: a date without a time keeps midnight. 1900-01-01 12:00:00 gives
    // 2.5.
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

// CopyTable binds numbers as text too; the column's affinity makes SQLite store them as numbers.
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

} // namespace

bool CopyTable(MdbHandle* mdb, sqlite3* db, const char* name)
{
    MdbTableDef* table = mdb_read_table_by_name(mdb, const_cast<gchar*>(name), MDB_TABLE);
    if (!table)
        return true; // a missing table gives no rows
    bool ok = mdb_read_columns(table) != nullptr && mdb_rewind_table(table) == 0;
    const unsigned n = ok ? table->num_cols : 0;
    // Sized once before binding, because the library keeps these addresses and writes to them on
    // each fetch.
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
    // The table must exist before its INSERT can be prepared.
    ok = ok && Exec(db, create + ")")
         && sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &stmt, nullptr) == SQLITE_OK;
    while (ok && mdb_fetch_row(table)) {
        for (unsigned i = 0; i < n; ++i) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
            const char* text = values[i].data();
            const int len = lengths[i];
            double serial = 0;
            // An empty text or memo is stored as an empty string, other types as NULL; an
            // unreadable date also becomes NULL without failing the copy.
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


bool HasDataFileHeader(const char* head, size_t size)
{
    // 19 is the offset 4 plus 15 compared characters; testing it first keeps memcmp inside the
    // buffer.
    return size >= 19
           && (std::memcmp(head + 4, "Standard Jet DB", 15) == 0 || std::memcmp(head + 4, "Standard ACE DB", 15) == 0);
}
