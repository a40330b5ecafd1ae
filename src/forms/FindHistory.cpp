/*
 * Keeps each purpose's typed texts as numbered rows of the parameter table, where a new text moves
 * the others one place back, and the whole-cell option as a single row.
 */
#include "FindHistory.h"

#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxTransaction.h"
#include "SysCsParam.h"

namespace KxFindHistory {

QStringList Load(CKxDatabase* db, int purpose, bool* ok)
{
    QStringList texts;
    QList<CSysCsParam> rows;
    CSysCsParam reader(db);
    const int count = reader.LoadGroup(purpose, &rows);
    for (const CSysCsParam& row : std::as_const(rows))
        texts.append(row.CsVal);
    if (ok)
        *ok = count == rows.size();
    return texts;
}

bool Enter(CKxDatabase* db, int purpose, const QString& text)
{
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    // Place 0 must be freed before the new row goes in. A text at 50 moves to 51 and is deleted,
    // so places 0 to 50 remain, 51 texts at most. Repeated texts are not merged.
    if (!db->Execute(QStringLiteral("Update SysCsTab Set CsN=CsN+1 Where Cs=?"), QString(), {purpose}, 128, true)
        || !db->Execute(QStringLiteral("Delete From SysCsTab Where Cs=? And CsN>?"), QString(), {purpose, kLastPlace},
                        128, true))
        return false;
    CSysCsParam row(db);
    row.Set(purpose, 0, QString(), text, QString());
    return row.Insert(128, true) && tx.Commit();
}

bool LoadWholeCell(CKxDatabase* db)
{
    CSysCsParam row(db);
    return row.Load(kWholeCell, 0) > 0 && TextToInt(row.CsVal) != 0;
}

bool SaveWholeCell(CKxDatabase* db, bool wholeCell)
{
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    CSysCsParam row(db);
    // Removing the old row first keeps the option at one row.
    if (!row.Delete(kWholeCell, 0))
        return false;
    row.Set(kWholeCell, 0, QString(), wholeCell ? QStringLiteral("1") : QStringLiteral("0"), QString());
    return row.Insert(128, true) && tx.Commit();
}

} // namespace KxFindHistory
