#pragma once
// CKxTransaction: one unit of work on a database: begun when made, rolled back when it goes out of scope
// without Commit (an early return, a failed step). Nests like BeginTrans.
//
//   CKxTransaction tx(db);
//   if (!tx.IsActive() || !db->Execute(...) || !db->Execute(...))
//       return false;
//   return tx.Commit();

#include "KxDatabase.h"

class CKxTransaction
{
public:
    explicit CKxTransaction(CKxDatabase* db) : m_db(db), m_active(db && db->BeginTrans()) {}
    ~CKxTransaction()
    {
        if (m_active)
            m_db->Rollback();
    }
    CKxTransaction(const CKxTransaction&) = delete;
    CKxTransaction& operator=(const CKxTransaction&) = delete;

    bool IsActive() const { return m_active; }
    [[nodiscard]] bool Commit()
    {
        if (!m_active)
            return false;
        m_active = false;
        return m_db->CommitTrans();
    }
    bool Rollback()
    {
        if (!m_active)
            return false;
        m_active = false;
        return m_db->Rollback();
    }

private:
    CKxDatabase* m_db;
    bool m_active;
};

// Reads that belong together, such as a window's reads of one document: on a data file they
// share one read transaction from here to the end of the scope (CKxDatabase::BeginReads), so
// the file is locked once and they see one state. Hold it over reads only: never over a
// question to the user or a wait on another program, since other users' saves wait for it.
//
//   CKxSnapshotScope reads(db);
//   ... reads ...
//   if (!reads.End()) ... (leaving the scope ends it too; a failure there is only logged)
class CKxSnapshotScope
{
public:
    // `begin` FALSE: it begins at Begin().
    explicit CKxSnapshotScope(CKxDatabase* db, bool begin = true) : m_db(db)
    {
        if (begin)
            Begin();
    }
    ~CKxSnapshotScope() { (void)End(); }
    CKxSnapshotScope(const CKxSnapshotScope&) = delete;
    CKxSnapshotScope& operator=(const CKxSnapshotScope&) = delete;

    // Begins it (again, after End); nothing when it runs.
    void Begin()
    {
        if (m_db && !m_active) {
            m_active = true;
            m_db->BeginReads();
        }
    }
    // Ends it, before a question to the user or early; FALSE, with the database's last error,
    // when its read transaction could not be ended.
    [[nodiscard]] bool End()
    {
        if (!m_active)
            return true;
        m_active = false;
        return m_db->EndReads();
    }

private:
    CKxDatabase* m_db;
    bool m_active = false;
};
