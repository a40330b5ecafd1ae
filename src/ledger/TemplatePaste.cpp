// Templates and template lines pasted from the clipboard, possibly from another data file: the
// whole paste is one transaction under the write lock, the source is only read.

#include "TemplateVouchers.h"

#include "KxDatabase.h"
#include "KxLogTask.h"
#include "KxNumber.h"
#include "KxText.h"
#include "KxTransaction.h"

namespace {

// Holds the write lock for the scope unless the caller already holds it.
class CTemplatePasteLock
{
public:
    explicit CTemplatePasteLock(CKxDatabase* db) : m_db(db), m_taken(!db->HoldsWriteLock())
    {
        // A caller that already holds the lock makes m_ok true without a second request.
        m_ok = !m_taken || db->LockExclusiveWrite(QStringLiteral("AutDir"), QStringLiteral("粘贴分录模板"));
        // Clearing the flag after a refused request keeps the destructor from releasing a lock
        // that was never obtained.
        if (!m_ok)
            m_taken = false;
    }
    ~CTemplatePasteLock()
    {
        if (m_taken)
            m_db->UnlockExclusiveWrite();
    }
    bool IsHeld() const { return m_ok; }

private:
    CKxDatabase* m_db;
    bool m_taken;
    bool m_ok;
};

// Keeps a text that a failed insert has already put into the message and falls back to the
// database's last error only when it is empty. The constant false lets callers fail in one return
// statement.
bool TemplatePasteFailed(CKxDatabase* db, QString* message)
{
    if (message && message->isEmpty())
        *message = db->LastError();
    return false;
}

} // namespace

bool PasteTransferTemplates(CKxDatabase* target, CKxDatabase* source, const QStringList& numbers, QList<int>* pasted,
                            QStringList* skipped, QString* message)
{
    CTemplatePasteLock lock(target);
    if (!lock.IsHeld())
        return false;
    // Declared after the lock and so destroyed before it: on every return the transaction object
    // is gone while the lock is still held.
    CKxTransaction tx(target);
    if (!tx.IsActive())
        return TemplatePasteFailed(target, message);
    CLedgerBookContext from(source, 1);
    CLedgerBookContext to(target, 1);
    // Collected locally and handed over only after the commit, so a failed paste leaves the
    // caller's list untouched. Entries in skipped are appended at once and remain even then.
    QList<int> stored;
    for (const QString& text : numbers) {
        CTransferTemplate t;
        QList<CTransferTemplateLine> lines;
        bool ok = true;
        if (from.LoadTransferTemplate(TextToInt(text), t) <= 0) {
            if (skipped)
                skipped->append(text);
            continue;
        }
        // The lines must be read while t.N is still the source's number; it may change below.
        from.LoadTransferLines(t.N, lines, &ok);
        if (!ok)
            return TemplatePasteFailed(source, message);
        CTransferTemplate existing;
        if (to.LoadTransferTemplate(t.N, existing) > 0) {
            const int last = to.GetLastTemplateNumber(&ok);
            if (!ok)
                return TemplatePasteFailed(target, message);
            // Template 3 pasted where 3 exists and 12 is the last becomes 13; a free number is
            // kept. The last number is read at each clash because earlier inserts of this loop can
            // have raised it.
            t.N = last + 1;
        }
        if (!to.InsertTransferTemplate(t, message))
            return TemplatePasteFailed(target, message);
        for (const CTransferTemplateLine& l : std::as_const(lines)) {
            if (!to.InsertTransferLine(t.N, l, message))
                return TemplatePasteFailed(target, message);
        }
        CKxLogTask(1, 13, FormatString("从%s粘贴分录模板：(%d)%s", source->GetDatabaseName(false), t.N, t.NA));
        stored.append(t.N);
    }
    if (!tx.Commit())
        return TemplatePasteFailed(target, message);
    if (pasted)
        *pasted = stored;
    return true;
}

// Works like PasteTransferTemplates, but adds single lines of template sourceN to template n.
bool PasteTransferLines(CKxDatabase* target, int n, CKxDatabase* source, int sourceN, const QStringList& lines,
                        QList<int>* pasted, QStringList* skipped, QString* message)
{
    CTemplatePasteLock lock(target);
    if (!lock.IsHeld())
        return false;
    CKxTransaction tx(target);
    if (!tx.IsActive())
        return TemplatePasteFailed(target, message);
    CLedgerBookContext from(source, 1);
    CLedgerBookContext to(target, 1);
    QList<int> stored;
    for (const QString& text : lines) {
        CTransferTemplateLine l;
        if (from.LoadTransferLine(sourceN, TextToInt(text), l) <= 0) {
            if (skipped)
                skipped->append(text);
            continue;
        }
        CTransferTemplateLine existing;
        if (to.LoadTransferLine(n, l.RN, existing) > 0) {
            bool ok = true;
            const int last = to.GetLastTemplateLine(n, &ok);
            if (!ok)
                return TemplatePasteFailed(target, message);
            l.RN = last + 1;
        }
        if (!to.InsertTransferLine(n, l, message))
            return TemplatePasteFailed(target, message);
        CKxLogTask(1, 13, FormatString("从%s粘贴第%d行分录", source->GetDatabaseName(false), l.RN));
        stored.append(l.RN);
    }
    if (!tx.Commit())
        return TemplatePasteFailed(target, message);
    // Holds the numbers as stored in the target, which can differ from the requested ones.
    if (pasted)
        *pasted = stored;
    return true;
}
