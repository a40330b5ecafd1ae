/*
 * Converts inventory tables of older layouts to the current one, as a single upgrade step. Upgrade
 * lets Detect judge the layout by which tables exist, then has RunUpgradeStep call Run, which
 * makes the tax rates, converts the oldest layout or drops empty leftovers, and SplitCatalogue,
 * which separates categories from items and brings the other tables into line. The scratch table
 * ChUpgradeItems ties the later steps together: it must be filled while the catalogue still has
 * its unpadded codes, and it is dropped after the last document table. A FALSE from any step ends
 * the whole conversion.
 */
#include "InventoryUpgrade.h"

#include "ChCatalogue.h"
#include "ChCodeTables.h"
#include "ChxjRecord.h"
#include "InventoryParams.h"
#include "KxDataType.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxOperationBackup.h"
#include "KxSqlText.h"
#include "KxText.h"
#include "StockDocEngine.h"
#include "SystemTables.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// One hook for the whole process, not one per upgrade object.
CInventoryUpgrade::StatementHook& Hook()
{
    static CInventoryUpgrade::StatementHook hook;
    return hook;
}

// Tables an unfinished older module left behind.
const char* const kLeftovers = "Ch GDLIB GdDir P3 ZWCH GDNUM GDPRICE Frd MONEYDIR MoneySheetDir MoneySheet "
                               "MYMODE TAXTOZW BENTOZW SHOUTOZW XIAOTOZW SUBT P0";

} // namespace

CInventoryUpgrade::StatementHook CInventoryUpgrade::SetStatementHook(StatementHook hook)
{
    StatementHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

// Counts a statement once it has succeeded, then tells the hook its number in this run. Work done
// through DropTables, RenameObject or the record classes does not pass here and is not counted.
bool CInventoryUpgrade::Exec(const QString& fileSql, const QString& serverSql, const QVariantList& params)
{
    if (!m_db->Execute(fileSql, serverSql, params, 128, true))
        return false;
    ++m_nStatements;
    if (Hook())
        Hook()(m_nStatements);
    return true;
}

// `ok` gathers failures: once FALSE it stays FALSE, so several calls can share one flag that is
// tested at the end. It must start as TRUE, and the result means nothing while it is FALSE.
bool CInventoryUpgrade::Has(const QString& table, bool* ok)
{
    bool read = false;
    const bool exists = m_db->TableExists(table, &read);
    *ok = *ok && read;
    return exists;
}

// Looks at table names and, for leftovers, row counts; it changes nothing. FALSE means the
// database could not be asked, and the two outputs are then not to be used.
bool CInventoryUpgrade::Detect(Format* format, bool* needed)
{
    bool ok = true;
    const bool warehouses = Has(QStringLiteral("CHLB"), &ok);
    const bool categories = Has(QStringLiteral("CHD"), &ok);
    const bool catalogue = Has(QStringLiteral("CH"), &ok);
    const bool oldWarehouses = Has(QStringLiteral("GDLIB"), &ok);
    const bool lines = Has(QStringLiteral("PCH0"), &ok);
    const bool rates = Has(QStringLiteral("ChTaxRate"), &ok);
    if (!ok)
        return false;
    *needed = false;
    // Two things can be lacking here: the tax rates, or the separate categories while there is a
    // catalogue to split. With CHLB, CH and ChTaxRate but no CHD, the format is Intermediate and
    // an upgrade is needed; with CHD there as well, it is Current and none is.
    if (warehouses) {
        *format = categories ? Format::Current : Format::Intermediate;
        *needed = !rates || (!categories && catalogue);
        return true;
    }
    // Both tables are required. GDLIB alone is not the oldest format but one of the leftovers.
    if (oldWarehouses && lines) {
        *format = Format::Oldest;
        *needed = true;
        return true;
    }
    // Leftovers count only when one of them can go (an empty one).
    QStringList present, empty;
    if (!ReadLeftovers(&present, &empty))
        return false;
    *format = present.isEmpty() ? Format::Empty : Format::Leftover;
    *needed = !empty.isEmpty();
    return true;
}

// Appends to both lists, so the caller passes them empty. `empty` becomes a subset of `present`; a
// table that cannot be asked or counted ends the reading with FALSE.
bool CInventoryUpgrade::ReadLeftovers(QStringList* present, QStringList* empty)
{
    bool ok = true;
    for (const QString& table : QString::fromLatin1(kLeftovers).split(u' ', Qt::SkipEmptyParts)) {
        if (!Has(table, &ok)) {
            if (!ok)
                return false;
            continue;
        }
        present->append(table);
        const int rows = m_db->QueryInt(QStringLiteral("Select Count(*) From ") + table, QString(), {}, &ok);
        if (!ok)
            return false;
        if (rows == 0)
            empty->append(table);
    }
    return true;
}

// TRUE also when there was nothing to do. The checks run from cheap to costly, so the backup is
// made only for a file that is going to be converted.
bool CInventoryUpgrade::Upgrade(QString* message)
{
    const auto refuse = [&](const QString& text) {
        if (message)
            *message = text;
        return false;
    };
    Format format = Format::Empty;
    bool needed = false;
    if (!Detect(&format, &needed))
        return refuse(m_db->LastError());
    if (!needed)
        return true;
    bool read = true;
    // A step recorded as done is not run again, even if Detect still finds something. `read`
    // separates "not done" from "could not be read".
    if (CSystemTables::IsStepDone(m_db, kUpgradeStep, &read))
        return true;
    if (!read)
        return refuse(m_db->LastError());
    if (!KxBackupBeforeOperation())
        return refuse(QStringLiteral("操作前备份失败，存货数据未升级！"));
    // Starts the numbering again, so that the hook sees 1 for the first statement of this run.
    m_nStatements = 0;
    // SplitCatalogue runs after Run and only if that succeeded, since it works on the tables Run
    // leaves. The caches are reset on either outcome, so the next read comes from the file as it
    // then stands.
    if (!CSystemTables::RunUpgradeStep(m_db, kUpgradeStep, "存货旧格式数据升级", true,
                                       [this] { return Run() && SplitCatalogue(); })) {
        ResetInventoryParamCache();
        return refuse(QStringLiteral("存货数据升级失败，数据文件未改变！"));
    }
    ResetInventoryParamCache();
    return true;
}

// Decides afresh from the tables themselves and does not take over the format Detect found. When
// CHLB exists only the tax rates are made here; splitting the catalogue is left to SplitCatalogue.
bool CInventoryUpgrade::Run()
{
    bool ok = true;
    if (Has(QStringLiteral("CHLB"), &ok)) {
        const bool rates = Has(QStringLiteral("ChTaxRate"), &ok);
        return ok && (rates || CreateTaxRates());
    }
    if (!ok)
        return false;
    const bool oldWarehouses = Has(QStringLiteral("GDLIB"), &ok);
    const bool lines = Has(QStringLiteral("PCH0"), &ok);
    if (!ok)
        return false;
    // The order matters: CreateTaxRates collects its rates from CH, so the conversion has to be
    // finished first.
    if (oldWarehouses && lines)
        return ConvertOldFormat() && CreateTaxRates();
    // Leftovers of an unfinished older module: only empty ones go, data is never dropped.
    QStringList present, empty;
    return ReadLeftovers(&present, &empty) && (empty.isEmpty() || m_db->DropTables(empty.join(u' ')));
}

// Makes one row for each distinct rate used in the catalogue, plus a zero rate when no item has
// one. If CH holds 6 and 13, the rows are 0, 6 and 13 with the codes 1, 2 and 3.
bool CInventoryUpgrade::CreateTaxRates()
{
    if (!CChTaxRate().CreateTable(m_db, 0))
        return false;
    QStringList lists[1];
    bool ok = false;
    m_db->QueryStringColumns(QStringLiteral("Select distinct TaxRate From CH Order By TaxRate"), QString(), {}, lists,
                             1, &ok);
    if (!ok)
        return false;
    QList<double> rates;
    bool zero = false;
    for (const QString& text : std::as_const(lists[0])) {
        const double rate = TextToDouble(text);
        // Rates are compared with a small tolerance because they are floating-point; the same
        // limit below picks the name 零税率.
        zero = zero || std::fabs(rate) < 1e-7;
        rates.append(rate);
    }
    if (!zero)
        rates.prepend(0);
    // Taken after the zero rate was added, since that can bring the count to one more digit. Nine
    // rates plus zero make ten, so the codes run from 01 to 10 and sort correctly as text.
    const int width = int(QString::number(rates.size()).size());
    for (int i = 0; i < rates.size(); ++i) {
        CChTaxRate row;
        row.CodeValue() = QString::number(i + 1).rightJustified(width, u'0');
        row.NameValue() = std::fabs(rates[i]) < 1e-7 ? QStringLiteral("零税率") : DoubleToText(rates[i]) + QStringLiteral("％");
        row.Rate() = rates[i];
        if (!row.InsertRecord(m_db, 0, 128))
            return false;
    }
    return true;
}

bool CInventoryUpgrade::SplitCatalogue()
{
    bool ok = true;
    const bool categories = Has(QStringLiteral("CHD"), &ok);
    const bool catalogue = Has(QStringLiteral("CH"), &ok);
    if (!ok)
        return false;
    // This must be tested before CChd's CreateTable below, which makes the very table whose
    // absence shows that the split is still to be done.
    if (categories || !catalogue)
        return true;
    // A catalogue without the column CHD keeps the parent code in FNO. The answer also decides
    // further down which columns the catalogue, the document tables and the two CChKh tables still
    // need.
    const bool oldLayout = !m_db->ColumnExists(QStringLiteral("CH"), QStringLiteral("CHD"), nullptr, &ok);
    if (!ok)
        return false;
    if (!CChd().CreateTable(m_db, 0) || !CChz().CreateTable(m_db, 0) || !CChz::InsertDefaultClasses(m_db)
        || !CChx().CreateTable(m_db, 0) || !CChxjRecord::CreateTable(m_db, 0) || !CChxjRecord::CreateTable(m_db, 1))
        return false;
    // The parent codes are copied before FNO goes, and the indexes on FNO are dropped first
    // because an indexed column cannot simply be removed.
    if (oldLayout
        && !(Exec(QStringLiteral("Alter Table CH Add CHD Char(30)")) && Exec(QStringLiteral("Update CH Set CHD=FNO"))
             && m_db->DropColumnIndexes(QStringLiteral("CH"), QStringLiteral("FNO"))
             && Exec(QStringLiteral("Alter Table CH Drop Column FNO"))))
        return false;
    // The rows that are some row's category become categories.
    if (!Exec(QStringLiteral("Insert Into Chd(KNO,FNO,NA,NT) Select KNO,CHD,NA,NT From Ch Where KNO In (Select CHD From Ch)"))
        || !Exec(QStringLiteral("Delete From Ch Where KNO In (Select CHD From Ch)")))
        return false;

    // Items sit only in leaf categories: a category holding items whose sub-categories hold
    // items too takes their items, and the sub-categories go.
    QStringList used[1];
    // Trimmed because fixed-width columns may return trailing blanks, which would spoil the prefix
    // comparison below.
    m_db->QueryStringColumns(QStringLiteral("Select distinct rtrim(CHD) From CH Where CHD<>''"), QString(), {}, used, 1,
                             &ok);
    if (!ok)
        return false;
    QStringList holders = used[0];
    std::sort(holders.begin(), holders.end());
    // With items in 01, 0101 and 0102, the items of the last two move to 01 and both
    // sub-categories are deleted; 02 with nothing below it is left as it is. Sorting puts 01
    // before 0101, so the topmost category takes everything and a later pass for 0101 finds no
    // rows.
    for (const QString& c : std::as_const(holders)) {
        bool below = false;
        for (const QString& d : std::as_const(holders))
            below = below || (d != c && d.startsWith(c));
        if (!below)
            continue;
        const QString like = KxLikePrefix(c, m_db);
        if (!Exec(QStringLiteral("Delete From CHD Where KNO<>? And KNO Like ") + like, QString(), {c})
            || !Exec(QStringLiteral("Update CH Set CHD=? Where CHD<>? And CHD Like ") + like, QString(), {c, c}))
            return false;
    }

    if (oldLayout && !Exec(QStringLiteral("Alter Table CH Add CHZ Char(2)")))
        return false;
    // The value for items without production lines; the update from ChUpgradeUse replaces it for
    // the others.
    if (!Exec(QStringLiteral("Update CH Set CHZ='0'")))
        return false;
    // Classes from production use (kind 1): issued only 原材料, both 半成品, received only 产成品;
    // the lines are read once, grouped by item.
    if (Has(QStringLiteral("PCH0"), &ok)) {
        // Max over the lines turns "at least one" into 1: an item with one line of F=1 and one of
        // F=-1 gets GOTIN=1 and GOTOUT=1, hence class '2'. The Where of the last update keeps
        // items missing from the scratch table at '0'; without it the subquery would set them to
        // null.
        const QString use = QStringLiteral("ChUpgradeUse");
        if ((Has(use, &ok) && !m_db->DropTables(use)) || !ok
            || !Exec(QStringLiteral("Create Table ChUpgradeUse(KNO Char(30) Not Null Primary Key,GOTIN Long,GOTOUT Long)"))
            || !Exec(QStringLiteral("Insert Into ChUpgradeUse(KNO,GOTIN,GOTOUT) Select KNO,max(Case When F>0 Then 1 "
                                    "Else 0 End),max(Case When F<0 Then 1 Else 0 End) From PCH0 Where YW='1' And KNO "
                                    "Is Not Null Group By KNO"))
            || !Exec(QStringLiteral("Update CH Set CHZ=(Select Case When GOTIN=1 And GOTOUT=1 Then '2' When GOTIN=1 "
                                    "Then '3' When GOTOUT=1 Then '1' Else '0' End From ChUpgradeUse u Where "
                                    "u.KNO=CH.KNO) Where KNO In (Select KNO From ChUpgradeUse)"))
            || !m_db->DropTables(use))
            return false;
    }
    if (!ok)
        return false;
    if (oldLayout) {
        if (!Exec(QStringLiteral("Alter Table CH Add TaxsRate Double"), QStringLiteral("Alter Table CH Add TaxsRate Numeric(10,6)"))
            || !Exec(QStringLiteral("Alter Table CH Add BDW Char(10)"))
            || !Exec(QStringLiteral("Alter Table CH Add DWN Double"), QStringLiteral("Alter Table CH Add DWN Numeric(16,6)"))
            || !Exec(QStringLiteral("Alter Table CH Add HS Char(1)")) || !Exec(QStringLiteral("Alter Table CH Add POS Char(255)")))
            return false;
        // A column that is already gone is no failure; one that could not be asked about is.
        for (const char* column : {"T0", "T1"}) {
            if (!m_db->ColumnExists(QStringLiteral("CH"), QString::fromLatin1(column), nullptr, &ok)) {
                if (!ok)
                    return false;
                continue;
            }
            if (!Exec(QStringLiteral("Alter Table CH Drop Column ") + QLatin1String(column)))
                return false;
        }
    }
    // The stock tables that can be rebuilt by copying get their padded item codes in the copy;
    // every other place that holds item codes is updated in place.
    QSet<QString> copied;
    int width = 0;
    // The order of this chain is fixed. The lookup copies CHZ and CHD, so both must be final by
    // now; it must see the codes before PadItemCodes lengthens them; and UpdateDocumentTables
    // comes last because it uses the lookup and then drops it.
    if (!Exec(QStringLiteral("Update CH Set TaxsRate=TaxRate,BDW='',DWN=0,HS='0',POS=''"))
        || !ReadItemCodeWidth(&width) || !ListCopiedTables(&copied) || !MakeItemLookup(width)
        || !PadItemCodes(width, copied) || !UpdateDocumentTables(oldLayout, copied))
        return false;
    for (int kind = 0; kind < 2; ++kind) {
        const QString table = CChKh(kind).GetTableName(kind);
        if (!Has(table, &ok)) {
            if (!ok)
                return false;
            continue;
        }
        if (oldLayout && !Exec(QStringLiteral("Alter Table ") + table + QStringLiteral(" Add XE Long"),
                               QStringLiteral("Alter Table ") + table + QStringLiteral(" Add XE INT")))
            return false;
        // Runs in both layouts, so values already in an existing XE column are set to 0 as well.
        if (!Exec(QStringLiteral("Update ") + table + QStringLiteral(" Set XE=0")))
            return false;
    }
    return true;
}

// The longest code sets the length for all: with "1001" and "100102" in the catalogue the width is
// 6.
bool CInventoryUpgrade::ReadItemCodeWidth(int* width)
{
    bool ok = false;
    *width = m_db->QueryInt(QStringLiteral("Select max(Len(rtrim(KNO))) From CH"), QString(), {}, &ok);
    return ok;
}

// Joins the four groups of GetColumns into one set of upper-case names, so that later lookups do
// not depend on spelling. A table reported without columns counts as a failure.
bool CInventoryUpgrade::ReadColumns(const QString& table, QSet<QString>* columns)
{
    QStringList groups[4];
    if (m_db->GetColumns(table, &groups[0], &groups[1], &groups[2], &groups[3]) <= 0)
        return false;
    for (const QStringList& g : groups)
        for (const QString& column : g)
            columns->insert(column.toUpper());
    return true;
}

// `numeric`, if given, must come in empty; it then runs parallel to the returned list. Groups 0
// and 1 are numbers, group 2 is not, which decides the default a rebuilt table gets for a missing
// column.
QStringList CInventoryUpgrade::CurrentDocumentColumns(bool directory, QList<bool>* numeric)
{
    QStringList columns;
    for (int g = 0; g < 3; ++g) {
        for (const QString& column : GetStockDocFieldList(directory, g).split(u',')) {
            columns.append(column);
            if (numeric)
                numeric->append(g < 2);
        }
    }
    return columns;
}

bool CInventoryUpgrade::ListCopiedTables(QSet<QString>* copied)
{
    // A server rewrites every row of a full-table update with its index entries (several
    // seconds for 200,000 lines), a copy with the indexes built afterwards costs a third of
    // that; a data file updates in place faster than it copies. A table with a column of its
    // own would lose it in a copy.
    if (!m_db->IsServer())
        return true;
    for (int c = 0; c < 3; ++c) {
        for (const bool directory : {false, true}) {
            const QString t = GetStockDocTableName(c, directory);
            bool ok = true;
            if (!Has(t, &ok)) {
                if (!ok)
                    return false;
                continue;
            }
            QSet<QString> present;
            if (!ReadColumns(t, &present))
                return false;
            // What remains after removing the known columns is the table's own. Known columns that
            // are missing do not prevent a copy, because RebuildDocumentTable fills them with
            // defaults.
            for (const QString& column : CurrentDocumentColumns(directory))
                present.remove(column.toUpper());
            if (present.isEmpty())
                copied->insert(t.toUpper());
        }
    }
    return true;
}

bool CInventoryUpgrade::MakeItemLookup(int width)
{
    // Each item's old code with its padded one, class and category, dropped again inside the
    // transaction (the older catalogue may have no index).
    const QString keyed = QStringLiteral("ChUpgradeItems");
    bool ok = true;
    // A scratch table of this name would make the Create fail, so one that is still there is
    // removed first.
    if (Has(keyed, &ok) && !m_db->DropTables(keyed))
        return false;
    // For width 6 the code "1001" becomes "1001" plus the first two of six zeros, "100100"; a code
    // of full length is taken over unchanged. NKNO gets its own index because UpdateDocumentTable
    // searches by the padded code.
    const QString padded = width > 0 ? QStringLiteral("Case When Len(rtrim(KNO))<") + QString::number(width)
                                           + QStringLiteral(" Then rtrim(KNO)+Left('") + QString(width, u'0')
                                           + QStringLiteral("',") + QString::number(width)
                                           + QStringLiteral("-Len(rtrim(KNO))) Else KNO End")
                                     : QStringLiteral("KNO");
    return ok
           && Exec(QStringLiteral("Create Table ChUpgradeItems(KNO Char(30) Not Null Primary Key,NKNO Char(30),"
                                  "CHZ Char(2),CHD Char(30))"))
           && Exec(QStringLiteral("Insert Into ChUpgradeItems(KNO,NKNO,CHZ,CHD) Select KNO,") + padded
                   + QStringLiteral(",CHZ,CHD From CH Where KNO Is Not Null"))
           && Exec(QStringLiteral("Create Index ChUpgradeItems1 On ChUpgradeItems(NKNO)"));
}

// Works from the outside in: the places that refer to items first, the catalogue last. A width of
// 0 or less means there is nothing to pad.
bool CInventoryUpgrade::PadItemCodes(int n, const QSet<QString>& copied)
{
    if (n <= 0)
        return true;
    bool ok = true;
    // Every place that holds item codes, then the catalogue itself: a shorter code gets
    // trailing zeros up to the longest one, one statement a place.
    QList<QPair<QString, QString>> places;
    // A table and column that differ only in letter case are one place, so the lists below may
    // overlap without repeating a statement.
    const auto add = [&](const QString& table, const QString& column) {
        for (const auto& p : std::as_const(places))
            if (p.first.compare(table, Qt::CaseInsensitive) == 0 && p.second.compare(column, Qt::CaseInsensitive) == 0)
                return;
        places.append({table, column});
    };
    QStringList lists[5];
    const int rows = CollectCodeReferences(QStringLiteral("CH"), lists);
    for (int i = 0; i < rows; ++i) {
        QString column = lists[1].at(i);
        // Takes the part after the colon and before the first comma: "X:KNO,NA" gives KNO. Without
        // a colon indexOf is -1, and the text is read from its start.
        column = column.mid(column.indexOf(u':') + 1).section(u',', 0, 0).trimmed();
        add(lists[0].at(i).section(u'\n', 0, 0).trimmed(), column);
    }
    for (int c = 0; c < 3; ++c)
        for (const bool directory : {false, true})
            add(GetStockDocTableName(c, directory), QStringLiteral("KNO"));
    for (int kind = 0; kind < 2; ++kind)
        add(CChxjRecord::GetTableName(kind), QStringLiteral("KNO"));
    const QString zeros(n, u'0');
    // Finds the short codes in CH itself. This is why CH is updated last: once its codes were
    // padded the list would be empty, and the references would keep the old codes.
    const QString shorter = QStringLiteral("(Select KNO From CH Where Len(rtrim(KNO))<")
                            + QString::number(n) + QStringLiteral(")");
    for (const auto& [table, column] : std::as_const(places)) {
        // A table to be copied must keep its old codes until then, because RebuildDocumentTable
        // joins on them. Its other columns with item codes are still padded here.
        if (copied.contains(table.toUpper()) && column.compare(QLatin1String("KNO"), Qt::CaseInsensitive) == 0)
            continue;
        if (!Has(table, &ok)) {
            if (!ok)
                return false;
            continue;
        }
        if (!m_db->ColumnExists(table, column, nullptr, &ok)) {
            if (!ok)
                return false;
            continue;
        }
        if (!Exec(QStringLiteral("Update ") + table + QStringLiteral(" Set ") + column + QStringLiteral("=rtrim(")
                  + column + QStringLiteral(")+Left('") + zeros + QStringLiteral("',") + QString::number(n)
                  + QStringLiteral("-Len(rtrim(") + column + QStringLiteral("))) Where ") + column
                  + QStringLiteral(" In ") + shorter))
            return false;
    }
    return Exec(QStringLiteral("Update CH Set KNO=rtrim(KNO)+Left('") + zeros + QStringLiteral("',")
                + QString::number(n) + QStringLiteral("-Len(rtrim(KNO))) Where Len(rtrim(KNO))<")
                + QString::number(n));
}

// Handles the lines and the directory table of the three document classes, each by copying or in
// place as ListCopiedTables decided. The keys of `changed` are upper case, as RebuildDocumentTable
// looks them up that way.
bool CInventoryUpgrade::UpdateDocumentTables(bool oldLayout, const QSet<QString>& copied)
{
    bool ok = true;
    for (int c = 0; c < 3; ++c) {
        for (const bool directory : {false, true}) {
            const QString t = GetStockDocTableName(c, directory);
            if (!Has(t, &ok)) {
                if (!ok)
                    return false;
                continue;
            }
            // What changes, as expressions of the old row `o` and its item `u`. In the older
            // layout: a line with a counterpart and no settlement step, opening (and for
            // documents, sale) rows, gets it done by "101"; for documents the settled amount
            // of settled rows, an opening row's amount turned into what is owed and the
            // amounts of opening and settlement rows emptied. Then the class and category of
            // each line's item.
            QHash<QString, QString> changed = {
                {QStringLiteral("PNO"), QStringLiteral("''")},  {QStringLiteral("QNO"), QStringLiteral("''")},
                {QStringLiteral("DW"), QStringLiteral("'0'")},  {QStringLiteral("KNU0"), QStringLiteral("0")},
                {QStringLiteral("KNU1"), QStringLiteral("0")},
                {QStringLiteral("CHZ"), QStringLiteral("coalesce(u.CHZ,'0')")},
                {QStringLiteral("CHD"), QStringLiteral("coalesce(u.CHD,'')")}};
            if (oldLayout && c != 0) {
                changed.insert(QStringLiteral("WLK"), QStringLiteral("0"));
                changed.insert(QStringLiteral("OPR5"),
                               QStringLiteral("Case When YW='' And OPR5='' And FNO<>'' Then '101' Else OPR5 End"));
            }
            if (oldLayout && c == 0) {
                const QString settled = CStockDocEngine::GetSettledAmountExpression();
                changed.insert(QStringLiteral("OPR5"), QStringLiteral("Case When (YW='' Or YW='0') And OPR5='' And "
                                                                      "FNO<>'' Then '101' Else OPR5 End"));
                // An opening row with a counterpart and a settled amount of 500 gets WLK -500. A
                // row with YW='0', a counterpart and an empty OPR5 gets '101' there but WLK 0,
                // because the test reads OPR5 as it was before the change.
                changed.insert(QStringLiteral("WLK"), QStringLiteral("Case When YW='' And FNO<>'' Then -(") + settled
                                                          + QStringLiteral(") When (YW='0' Or YW='7') And OPR5<>'' And "
                                                                           "FNO<>'' Then ")
                                                          + settled + QStringLiteral(" Else 0 End"));
                changed.insert(QStringLiteral("MY"),
                               QStringLiteral("Case When (YW='' And FNO<>'') Or YW='7' Then 0 Else MY End"));
                changed.insert(QStringLiteral("MYS"),
                               QStringLiteral("Case When (YW='' And FNO<>'') Or YW='7' Then 0 Else MYS End"));
            }
            if (!(copied.contains(t.toUpper()) ? RebuildDocumentTable(c, directory, changed)
                                               : UpdateDocumentTable(c, directory, changed, oldLayout)))
                return false;
        }
    }
    // Possible only now, since both ways of updating read the lookup.
    return m_db->DropTables(QStringLiteral("ChUpgradeItems"));
}

// Changes the rows where they are. The older layout first gets the eight columns it lacks, since
// the update below assigns to all of them.
bool CInventoryUpgrade::UpdateDocumentTable(int docClass, bool directory, const QHash<QString, QString>& changed,
                                            bool oldLayout)
{
    const QString t = GetStockDocTableName(docClass, directory);
    if (oldLayout) {
        const auto add = [&](const char* column, const char* fileType, const char* serverType = nullptr) {
            const QString head = QStringLiteral("Alter Table ") + t + QStringLiteral(" Add ") + QLatin1String(column)
                                 + u' ';
            return Exec(head + QLatin1String(fileType), serverType ? head + QLatin1String(serverType) : QString());
        };
        if (!(add("PNO", "Char(30)") && add("QNO", "Char(8)") && add("CHZ", "Char(2)") && add("CHD", "Char(30)")
              && add("DW", "Char(1)") && add("WLK", "Double", "Numeric(16,2)") && add("KNU0", "Double", "Numeric(16,6)")
              && add("KNU1", "Double", "Numeric(16,6)")))
            return false;
    }
    // Its item codes are padded already.
    QString set;
    // A plain update has no joined row `u`, so the expressions for CHZ and CHD are replaced by
    // subqueries. Max keeps each to one value even if two codes were padded to the same NKNO, and
    // coalesce supplies the default for a code that is not in the catalogue.
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        QString value = it.value();
        if (it.key() == QLatin1String("CHZ") || it.key() == QLatin1String("CHD"))
            value = QStringLiteral("coalesce((Select max(") + it.key() + QStringLiteral(") From ChUpgradeItems u Where u.NKNO=")
                    + t + QStringLiteral(".KNO),") + (it.key() == QLatin1String("CHZ") ? QStringLiteral("'0')") : QStringLiteral("'')"));
        set += (set.isEmpty() ? QStringLiteral(" Set ") : QStringLiteral(",")) + it.key() + u'=' + value;
    }
    return Exec(QStringLiteral("Update ") + t + set);
}

// The expressions in `changed` are used in a select over the old row `o` and its item `u`. Columns
// that both have, such as CHZ and CHD, need the prefix there; YW or OPR5 exist only in `o` and can
// do without.
bool CInventoryUpgrade::RebuildDocumentTable(int docClass, bool directory, const QHash<QString, QString>& changed)
{
    const QString t = GetStockDocTableName(docClass, directory);
    QSet<QString> present;
    if (!ReadColumns(t, &present))
        return false;
    QList<bool> numeric;
    const QStringList columns = CurrentDocumentColumns(directory, &numeric);
    // Copied into a table made as the schema makes it, which then takes the old one's place;
    // its indexes are built after the rows. The item code is padded in the copy.
    QStringList values;
    // The first match wins: a changed value, the padded item code, the old column, and last a
    // default for a column the old table lacks: 0 for a number, '0' for DOCASE, empty text
    // otherwise.
    for (int i = 0; i < columns.size(); ++i) {
        const QString upper = columns[i].toUpper();
        if (changed.contains(upper))
            values.append(changed.value(upper));
        else if (upper == QLatin1String("KNO"))
            values.append(QStringLiteral("coalesce(u.NKNO,o.KNO)"));
        else if (present.contains(upper))
            values.append(QStringLiteral("o.") + columns[i]);
        else
            values.append(numeric[i] ? QStringLiteral("0") : upper == QLatin1String("DOCASE") ? QStringLiteral("'0'")
                                                                                             : QStringLiteral("''"));
    }
    const QString scratch = QStringLiteral("ChUpgradeRebuilt");
    QString create = GetStockDocCreateSql(docClass, directory, false);
    QString serverCreate = GetStockDocCreateSql(docClass, directory, true);
    // Used only for its length: the create texts must begin with exactly these characters, because
    // that many are replaced to put the scratch name in place of the real one.
    const QString head = QStringLiteral("CREATE TABLE ") + t + u'(';
    create.replace(0, head.size(), QStringLiteral("CREATE TABLE ") + scratch + u'(');
    serverCreate.replace(0, head.size(), QStringLiteral("CREATE TABLE ") + scratch + u'(');
    bool ok = true;
    if ((Has(scratch, &ok) && !m_db->DropTables(scratch)) || !ok)
        return false;
    // The left join keeps lines whose item is not in the catalogue, and the primary key on u.KNO
    // means that no line is doubled. The old table is dropped only after the copy has succeeded,
    // and the indexes are made once the new table bears the final name.
    return Exec(create, serverCreate)
           && Exec(QStringLiteral("Insert Into ") + scratch + u'(' + columns.join(u',') + QStringLiteral(") Select ")
                   + values.join(u',') + QStringLiteral(" From ") + t
                   + QStringLiteral(" o Left Join ChUpgradeItems u On u.KNO=o.KNO"))
           && m_db->DropTables(t) && m_db->RenameObject(scratch, t) && CreateStockDocIndexes(m_db, docClass, directory);
}
