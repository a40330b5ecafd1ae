#pragma once
// What each engine needs so that the program's SQL texts keep their meaning there:
// the desktop-database functions registered in a SQLite connection, and the support schema
// "kx" (functions and the text "+" operator) of a PostgreSQL database.

#include <QStringList>

struct sqlite3;

// Registers Val, Mid, Len, Int, Fix, Str, UCase, LCase, CDbl, CInt, CLng, CStr, Space,
// kx_left, kx_right and kx_plus with their desktop-database meaning (texts counted in
// characters). False when the engine refused one.
bool KxRegisterFileFunctions(sqlite3* db);

// Version of the support schema; a database whose schema is older gets it anew.
int KxServerSupportVersion();
// Statements that create or update the support schema; each may run again safely.
QStringList KxServerSupportSql();
// A query giving the installed version's text (empty when none).
QString KxServerSupportVersionQuery();
