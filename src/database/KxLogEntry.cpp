/*
 * Reads one work session's operation rows from KxLog and adds each operation's name; a null list
 * only counts the rows, and a failed query gives 0.
 */
#include "KxLogEntry.h"

#include "KxContext.h"
#include "KxLogTask.h"
#include "KxRecordset.h"

int CKxLogEntry::LoadTaskEntries(int task, QList<CKxLogEntry>* entries, CKxDatabase* db)
{
    CKxRecordset rs(2, 0, 3, db ? db : KxContext().GetDatabase());
    if (!rs.Open(QStringLiteral("Select nTask,nTaskID,rtrim(sOp),rtrim(sT),sNote From KxLog Where nTask = ? Order By sT,-1*nTaskID"),
                 QString(), {task}))
        return 0;
    int count = 0;
    for (; !rs.IsEOF(); rs.MoveNext(), ++count) {
        if (!entries)
            continue;
        CKxLogEntry e;
        // GetInt and GetString number their columns separately: 0 is nTask for one, sOp for the
        // other.
        e.nTask = rs.GetInt(0);
        e.nTaskID = rs.GetInt(1);
        e.sOp = rs.GetString(0);
        e.sT = rs.GetString(1);
        e.sNote = rs.GetString(2);
        e.sName = GetLogFunctionName(e.nTaskID);
        entries->append(e);
    }
    return count;
}
