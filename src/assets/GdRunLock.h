#pragma once
// The write lock of the business tables for one batch operation of the module.

#include "KxDatabase.h"

#include <QString>

// Takes the write lock unless the caller holds it, and frees what it took.
class CGdRunLock
{
public:
    CGdRunLock(CKxDatabase* db, const QString& operation) : m_db(db), m_own(!db->HoldsWriteLock())
    {
        m_held = !m_own || db->LockExclusiveWrite(QStringLiteral("GdBk0"), operation);
    }
    ~CGdRunLock()
    {
        if (m_own && m_held)
            m_db->UnlockExclusiveWrite();
    }
    CGdRunLock(const CGdRunLock&) = delete;
    CGdRunLock& operator=(const CGdRunLock&) = delete;
    bool Held() const { return m_held; }

private:
    CKxDatabase* m_db;
    bool m_own;
    bool m_held = false;
};
