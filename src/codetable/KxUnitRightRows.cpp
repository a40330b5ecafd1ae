/*
 * Reads and adds the parameter rows that pair a unit code with an operator code, using one fixed
 * query and one insert with bound values.
 */
#include "KxUnitRightRows.h"

#include "KxDatabase.h"

int LoadUnitRightRows(CKxDatabase* db, QStringList& units, QStringList& operators)
{
    QStringList lists[2];
    const int n = db->QueryStringColumns(
        QStringLiteral("Select rtrim(CsNa),rtrim(CsVal) From SysCsTab Where Cs=4000 And CsN=1 Order By CsNa,CsVal"),
        lists, 2);
    units = lists[0];
    operators = lists[1];
    return n;
}

bool InsertUnitRightRow(CKxDatabase* db, const QString& operatorCode, const QString& unit)
{
    // A null QString can reach SQL as NULL, so it is replaced by an empty string before binding.
    return db->Execute(QStringLiteral("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal,LPO) Values(4000,1,?,?,'')"), QString(),
                       QVariantList{unit.isNull() ? QStringLiteral("") : unit,
                                    operatorCode.isNull() ? QStringLiteral("") : operatorCode});
}
