#pragma once
// One unit of work on a database: begun when made, rolled back when it goes out of scope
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
