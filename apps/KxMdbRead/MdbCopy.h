#pragma once
// The copy of a desktop-database file's tables into SQLite, shared by the reader program and
// its fuzz target.

// glib first: the library header includes it inside extern "C", which C++ builds of glib reject.
#include <glib.h>
#include <mdbtools.h>
#include <sqlite3.h>

#include <cstddef>

// Whether the first bytes carry one of the format's two headers ("Standard Jet DB" or
// "Standard ACE DB" at offset 4).
bool HasDataFileHeader(const char* head, size_t size);
// Copies table `name` of `mdb` into a new table of `db`; a table the source lacks is no
// error. Date columns become day serials (days since 30 December 1899, the time as the
// fraction); the date format must have been set to "%Y-%m-%d %H:%M:%S".
bool CopyTable(MdbHandle* mdb, sqlite3* db, const char* name);
