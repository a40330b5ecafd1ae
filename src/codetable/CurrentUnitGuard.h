#pragma once
// Makes a unit the application's current one for the life of the guard and gives the previous
// one back when it goes, whatever way the scope is left. Windows that build their data under a
// unit of their own (books, reports, ledger tools) take it around the build or the opening, so
// the other windows keep the unit they had.

#include "KxDw.h"

#include <QString>

class CCurrentUnitGuard
{
public:
    explicit CCurrentUnitGuard(const QString& code);
    ~CCurrentUnitGuard();
    CCurrentUnitGuard(const CCurrentUnitGuard&) = delete;
    CCurrentUnitGuard& operator=(const CCurrentUnitGuard&) = delete;

private:
    CKxDw m_previous;
};
