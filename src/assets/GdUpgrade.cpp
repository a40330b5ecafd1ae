#include "GdBusinessRecord.h"

#include "KxDatabase.h"
#include "KxOperationBackup.h"
#include "SystemTables.h"
#include "ToZwLink.h"

namespace {

// Upgrade marks of the module (parameter group of the system's upgrade steps).
constexpr int kStepAccountColumns = 2102;

// The older tables that kept accounts in their own columns: letter, link kind and the link's
// element key that receives the table's code.
struct AccountColumns
{
    const char* table;
    char letter;
    int kind;
    int key;
};
constexpr AccountColumns kAccountColumns[] = {
    {"GdLb", 'Y', 2100, 0},
    {"GdLb", 'Z', 2101, 0},
    // The department is the second key of the expense links, as the voucher lookup reads it.
    {"GdDep", 'M', 2102, 1},
};

// Whether the table has the column; `ok` FALSE when that could not be read.
bool HasColumn(CKxDatabase* db, const QString& table, const QString& column, bool* ok)
{
    bool read = false;
    const bool exists = db->TableExists(table, &read) && read && db->ColumnExists(table, column, nullptr, &read);
    *ok = read;
    return exists;
}

bool MoveAccountColumns(CKxDatabase* db, const AccountColumns& pass)
{
    const QString table = QString::fromLatin1(pass.table);
    const QString letter = QString(QLatin1Char(pass.letter));
    bool ok = false;
    if (!HasColumn(db, table, letter + QStringLiteral("NO"), &ok))
        return ok;
    QStringList columns = {QStringLiteral("KNO"), letter + QStringLiteral("NO")};
    for (int i = 0; i < 5; ++i)
        columns.append(letter + QString::number(i));
    QString select;
    for (const QString& c : std::as_const(columns))
        select += (select.isEmpty() ? QString() : QStringLiteral(",")) + QStringLiteral("rtrim(") + c + u')';
    QStringList rows[7];
    db->QueryStringColumns(QStringLiteral("Select ") + select + QStringLiteral(" From ") + table + QStringLiteral(" Where ")
                               + columns[1] + QStringLiteral("<>''"),
                           QString(), {}, rows, 7, &ok);
    if (!ok)
        return false;
    const QStringList& codes = rows[0];
    for (int i = 0; i < codes.size(); ++i) {
        // The account of an upper code stands for the codes below it; two equal codes skip
        // each other.
        bool below = false;
        for (int j = 0; j < codes.size() && !below; ++j)
            below = j != i && codes[i].startsWith(codes[j]);
        if (below)
            continue;
        CToZwLink link;
        link.KNO[pass.key] = codes[i];
        link.ZNO = rows[1][i];
        for (int k = 0; k < 5; ++k)
            link.Z[k] = rows[2 + k][i];
        if (!link.Insert(db, pass.kind))
            return false;
    }
    for (const QString& c : columns.mid(1)) {
        if (!db->DropColumnIndexes(table, c)
            || !db->Execute(QStringLiteral("Alter Table ") + table + QStringLiteral(" Drop Column ") + c, QString(), {},
                            128, true))
            return false;
    }
    return true;
}

} // namespace

bool CGdBusinessRecord::UpgradeAccountColumns(CKxDatabase* db)
{
    if (!CreateToZwTable(db))
        return false;
    for (const AccountColumns& pass : kAccountColumns)
        if (!MoveAccountColumns(db, pass))
            return false;
    return true;
}

bool CGdBusinessRecord::UpgradeOlderData(CKxDatabase* db)
{
    bool ok = true;
    const bool done = CSystemTables::IsStepDone(db, kStepAccountColumns, &ok);
    if (!ok)
        return false;
    if (done)
        return true;
    const bool needed = HasColumn(db, QStringLiteral("GdLb"), QStringLiteral("ZNO"), &ok);
    if (!ok || (needed && !KxBackupBeforeOperation()))
        return false;
    return CSystemTables::RunUpgradeStep(db, kStepAccountColumns, "固定资产会计科目列转为会计连接", needed,
                                         [db] { return UpgradeAccountColumns(db); });
}
