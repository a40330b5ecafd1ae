#include "GdBusinessRecord.h"

#include "FormDefinition.h"
#include "GdDepreciation.h"
#include "GdRunLock.h"
#include "KxDatabase.h"
#include "KxInsertRows.h"
#include "KxOperationBackup.h"
#include "KxPrompt.h"
#include "SystemTables.h"
#include "ToZwLink.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace {

// Upgrade marks of the module (parameter group of the system's upgrade steps).
constexpr int kStepLedgerAssets = 2101;
constexpr int kStepAccountColumns = 2102;
constexpr int kStepCardTables = 2103;

// The card columns the newer card keeps, in GdCard's order.
constexpr const char* kCardColumns[] = {"HDO", "KNO", "NA", "SPF", "POS", "OWNER", "MAKER", "LB", "GB", "BT", "DW", "UDW", "NT"};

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

bool Exists(CKxDatabase* db, const char* table, bool* ok)
{
    bool read = false;
    const bool exists = db->TableExists(QString::fromLatin1(table), &read);
    *ok = read;
    return exists;
}

bool Run(CKxDatabase* db, const QString& sql, const QVariantList& values = {})
{
    return db->Execute(sql, QString(), values, 128, true);
}

// Whether version `a` of a card is newer than `b`: date, then YE, then notes.
bool IsNewer(const QStringList rows[], int a, int b)
{
    for (const int column : {13, 14, 12}) {
        if (rows[column][a] != rows[column][b])
            return rows[column][a] > rows[column][b];
    }
    return false;
}

// The newest version of every card into Gd, with its life, quantity and salvage rate on the
// asset's opening balance and acquisition.
bool MoveNewestCards(CKxDatabase* db)
{
    QString select;
    for (const char* c : kCardColumns)
        select += QStringLiteral("rtrim(") + QLatin1String(c) + QStringLiteral("),");
    select += QStringLiteral("rtrim(T),rtrim(YE),UY,NU,CZ");
    QStringList rows[18];
    bool ok = false;
    db->QueryStringColumns(QStringLiteral("Select ") + select + QStringLiteral(" From GdCard"), QString(), {}, rows, 18, &ok);
    if (!ok)
        return false;
    // One version per exact unit and code; two identical versions keep the first read.
    QHash<QString, int> newest;
    for (int i = 0; i < rows[0].size(); ++i) {
        const QString key = rows[0][i] + u'\n' + rows[1][i];
        const auto found = newest.constFind(key);
        if (found == newest.constEnd() || IsNewer(rows, i, *found))
            newest.insert(key, i);
    }
    QList<int> chosen = newest.values();
    std::sort(chosen.begin(), chosen.end());
    QStringList columns;
    for (const char* c : kCardColumns)
        columns.append(QLatin1String(c));
    QVariantList cards, lives;
    cards.reserve(chosen.size() * 13);
    lives.reserve(chosen.size() * 5);
    for (const int i : std::as_const(chosen)) {
        for (int c = 0; c < 13; ++c)
            cards.append(rows[c][i]);
        lives << rows[0][i] << rows[1][i] << rows[15][i].toInt() << rows[16][i].toDouble() << rows[17][i].toDouble();
    }
    // The chosen versions' lives, quantities and salvage rates in a scratch table of this
    // transaction, then one update for each kind of method: a life in years under the time
    // methods, a total workload under the workload method.
    const QString scratch = QStringLiteral("GdUpgradeLives");
    bool read = false;
    if ((db->TableExists(scratch, &read) && !db->DropTables(scratch)) || !read)
        return false;
    // The value columns typed as GdBk0's, so that the server rounds them alike.
    const QString create = QStringLiteral("Create Table ") + scratch;
    if (!KxInsertRows(db, QStringLiteral("Gd"), columns, cards) ||
        !db->Execute(create + QStringLiteral("(HDO CHAR(14),KNO Char(20),UY Long,NU Double,CZ Double)"),
                     create + QStringLiteral("(HDO CHAR(14),KNO Char(20),UY INT,NU Numeric(16,2),CZ Numeric(16,2))")) ||
        !Run(db, QStringLiteral("Create Index ") + scratch + QStringLiteral(" On ") + scratch + QStringLiteral("(HDO,KNO)")) ||
        !KxInsertRows(db, scratch, {QStringLiteral("HDO"), QStringLiteral("KNO"), QStringLiteral("UY"), QStringLiteral("NU"),
                                    QStringLiteral("CZ")},
                      lives))
        return false;
    const QString of = QStringLiteral(" From ") + scratch + QStringLiteral(" s Where s.HDO=GdBk0.HDO And s.KNO=GdBk0.KNO");
    const QString workload = QStringLiteral("Exists(Select * From GDLB Where GDLB.KNO=GdBk0.LB And GDLB.MATD=?)");
    const QString where = QStringLiteral(" Where (yw=? Or yw=?) And Exists(Select *") + of + QStringLiteral(") And ");
    const QVariantList values = {QString::number(gdOpening), QString::number(gdAcquisition),
                                 QString::number(gdWorkloadMethod)};
    for (const bool byWorkload : {true, false}) {
        const QString life = byWorkload ? QStringLiteral("s.UY") : QStringLiteral("s.UY*12");
        if (!Run(db,
                 QStringLiteral("Update GdBk0 Set UY0=(Select ") + life + of + QStringLiteral("),NU=(Select s.NU") + of +
                     QStringLiteral("),CZ=(Select s.CZ") + of + u')' + where + (byWorkload ? QString() : QStringLiteral("Not ")) +
                     workload,
                 values))
            return false;
    }
    return db->DropTables(scratch);
}

} // namespace

bool CGdBusinessRecord::UpgradeFromCardTables(CKxDatabase* db)
{
    bool ok = false;
    if (Exists(db, "GdDep", &ok) && ok && !db->ColumnExists(QStringLiteral("GdDep"), QStringLiteral("HDO"), nullptr, &ok)) {
        if (!ok || !Run(db, QStringLiteral("Alter Table GdDep Add HDO CHAR(14)")) || !Run(db, QStringLiteral("Update GdDep Set HDO=''")))
            return false;
    }
    if (!ok)
        return false;
    if (!Exists(db, "GdCard", &ok))
        return ok;
    if (!Exists(db, "GdBook", &ok) || !Exists(db, "Gd", &ok))
        return false;
    if (!Run(db, QStringLiteral("Insert Into GdBk0(HDO,T,yw,DH,MRY,OPR0,OPR1,TT,CER,KNO,LB,GB,REMV,NU,UY0,UY1,UY2,CZ,"
                                "BULD,MY0,MY1,DEP,FUN,US,USEP) Select HDO,T,ye,'',MRY,OPR0,OPR1,TT,CER,KNO,LB,GB,"
                                "IOMODE1,0,0,WK,0,0,IOMODE0,MY0,MY1,DEP,FUN,US,100 From GdBook"))
        || !MoveNewestCards(db) || !RenumberAll(db) || !Run(db, QStringLiteral("Insert Into GdBk1 Select * From GdBk0")))
        return false;
    const bool zj = Exists(db, "GdZj", &ok);
    if (!ok || !db->DropTables(QStringLiteral("GdCard")) || !db->DropTables(QStringLiteral("GdBook"))
        || (zj && !db->DropTables(QStringLiteral("GdZj"))))
        return false;
    // The module's windows start from their built-in forms.
    const bool forms = Exists(db, "KxFormList", &ok);
    if (!ok)
        return false;
    for (int type = 300; forms && type <= 309; ++type)
        if (!DeleteFormDefinition(type, -1, db))
            return false;
    return true;
}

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
    const bool ledgerDone = CSystemTables::IsStepDone(db, kStepLedgerAssets, &ok);
    bool read = true;
    const bool accountsDone = CSystemTables::IsStepDone(db, kStepAccountColumns, &read);
    ok = ok && read;
    const bool cardsDone = CSystemTables::IsStepDone(db, kStepCardTables, &read);
    if (!ok || !read)
        return false;
    const bool ledger = !ledgerDone && !LedgerAssetSource(db, &ok).isEmpty();
    const bool accounts = ok && !accountsDone && HasColumn(db, QStringLiteral("GdLb"), QStringLiteral("ZNO"), &ok);
    bool cards = !cardsDone && Exists(db, "GdCard", &read);
    if (!cardsDone && !cards && read && Exists(db, "GdDep", &read) && read)
        cards = !db->ColumnExists(QStringLiteral("GdDep"), QStringLiteral("HDO"), nullptr, &read);
    if (!ok || !read || ((ledger || accounts || cards) && !KxBackupBeforeOperation()))
        return false;
    // The renumbering inside needs the write lock, taken before the steps' transactions.
    std::optional<CGdRunLock> lock;
    if ((ledger || cards) && !lock.emplace(db, QStringLiteral("固定资产数据升级")).Held())
        return false;
    // The one question is asked before the step's transaction: whether the module is to be
    // linked to the book (it is asked only when the chart has the asset account).
    bool link = false;
    if (ledger) {
        bool chart = false;
        const bool hasChart = db->TableExists(QStringLiteral("CWPRG10"), &chart);
        if (!chart)
            return false;
        const int roots = hasChart ? db->QueryInt(QStringLiteral("Select Count(*) From CWPRG10 Where FNO='' And NA=?"),
                                                  QString(), {QString::fromUtf8("固定资产")}, &chart)
                                   : 0;
        if (!chart)
            return false;
        link = roots > 0 && KxMessageBox(QString::fromUtf8("升级后需要将固定资产模块和复式账模块连接在一起吗？"),
                                         MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
    }
    if (!CSystemTables::RunUpgradeStep(db, kStepLedgerAssets, "固定资产复式账科目升级", ledger,
                                       [db, link] { return UpgradeFromLedgerAssets(db, link); }))
        return false;
    if (!CSystemTables::RunUpgradeStep(db, kStepAccountColumns, "固定资产会计科目列转为会计连接", accounts,
                                       [db] { return UpgradeAccountColumns(db); }))
        return false;
    return CSystemTables::RunUpgradeStep(db, kStepCardTables, "固定资产卡片账簿表升级", cards,
                                         [db] { return UpgradeFromCardTables(db); });
}
