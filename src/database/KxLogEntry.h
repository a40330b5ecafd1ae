#pragma once
// One operation row of the operation log (KxLog), as the log view shows it.

#include <QList>
#include <QString>

class CKxDatabase;

class CKxLogEntry
{
public:
    int nTask = 0;
    int nTaskID = 0;  // module number × 100 + function number
    QString sOp;      // the operator, "name(code)"
    QString sT;       // "yyyyMMddHHmmss"
    QString sNote;
    QString sName;    // the operation's name (GetLogFunctionName)

    // The operations of one session, "Order By sT,-1*nTaskID"; the count.
    static int LoadTaskEntries(int task, QList<CKxLogEntry>* entries, CKxDatabase* db = nullptr);
};
