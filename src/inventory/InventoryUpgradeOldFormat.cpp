// The conversion of the oldest inventory format into the intermediate one, which
// CInventoryUpgrade::SplitCatalogue then completes. Every step is set-based: a table is copied
// with its new columns, kinds and signs in one INSERT ... SELECT, and codes that change (item
// mnemonics, transfer numbers, counterparts made departments, cost items and customers) are
// computed from one read into a scratch table of old and new values, which one statement per
// referring table applies. Old values are matched, never values already rewritten, so a new
// number that equals another document's old one cannot be taken for it.

#include "InventoryUpgrade.h"

#include "BookCardField.h"
#include "ChCatalogue.h"
#include "ChCodeTables.h"
#include "InventoryParams.h"
#include "CwPrj.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxInsertRows.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxSqlText.h"
#include "OperatingEnvironment.h"
#include "StockDocEngine.h"
#include "SysCsParam.h"
#include "SystemTables.h"
#include "ToZwLink.h"

#include <QHash>
#include <QSet>

#include <cmath>

namespace {

const QString kChart = QStringLiteral("CWPRG10");
const QString kVoucherLines = QStringLiteral("CWBOOK1");
const QString kCodes = QStringLiteral("ChUpgradeCodes");

// Target columns of a current stock-document table and their sources in the old one (`o`,
// with the current kind as NYW).
QString CopyColumns(bool directory, QString* sources)
{
    // A document of old kind 0 or 1 (or 3) against a cost account becomes production (1);
    // kinds 3, 4, 5 become 5, 3 and 4.
    const QString fnew = directory ? QStringLiteral("case when YW='0' Or YW='6' then 1 else -1 end")
                                   : QStringLiteral("case when NYW='6' then 1 else F end");
    const QString sale = QStringLiteral("NYW='0' And (") + fnew + QStringLiteral(")<0");
    const QString transfer = QStringLiteral("(NYW='3' Or NYW='4')");
    const QString number = QStringLiteral("case when CER0<>'' then rtrim(OP)+CER0 else CER0 end");
    QStringList t, s;
    const auto add = [&](const QString& target, const QString& source) {
        t.append(target);
        s.append(source);
    };
    add(QStringLiteral("HDO"), QStringLiteral("''"));
    add(QStringLiteral("YW"), QStringLiteral("NYW"));
    add(QStringLiteral("F"), fnew);
    add(QStringLiteral("T"), QStringLiteral("T0"));
    add(QStringLiteral("TT"), QStringLiteral("TT0"));
    add(QStringLiteral("LNO"), QStringLiteral("CNO"));
    add(QStringLiteral("FDO"), QStringLiteral("''"));
    add(QStringLiteral("FNO"), QStringLiteral("FNO"));
    add(QStringLiteral("FNO2"), QStringLiteral("case when ") + sale + QStringLiteral(" then CNO else '' end"));
    add(QStringLiteral("JNO"), QStringLiteral("''"));
    add(QStringLiteral("DH"), number);
    add(QStringLiteral("RD"), QStringLiteral("RD"));
    for (const char* c : {"CHZ", "DW"})
        add(QLatin1String(c), QStringLiteral("'0'"));
    for (const char* c : {"CHD", "PNO", "QNO"})
        add(QLatin1String(c), QStringLiteral("''"));
    for (const char* c : {"WLK", "KNU0", "KNU1"})
        add(QLatin1String(c), QStringLiteral("0"));
    if (directory) {
        add(QStringLiteral("RN"), QStringLiteral("0"));
        for (const char* c : {"KNO", "MNO", "MRY"})
            add(QLatin1String(c), QStringLiteral("''"));
        for (const char* c : {"NU", "MY", "TAX", "MYM", "MYPERCENT", "MYS", "TAXS"})
            add(QLatin1String(c), QStringLiteral("0"));
    } else {
        for (const char* c : {"RN", "KNO", "MNO", "MRY"})
            add(QLatin1String(c), QLatin1String(c));
        add(QStringLiteral("NU"), QStringLiteral("case when OP='2' then 0 when NYW='6' then F*NU else NU end"));
        add(QStringLiteral("MY"), QStringLiteral("case when NYW='6' then F*MY else MY end"));
        // The tax of a sale is output tax.
        add(QStringLiteral("TAX"), QStringLiteral("case when ") + sale + QStringLiteral(" then 0 else TAX end"));
        add(QStringLiteral("MYM"), QStringLiteral("case when abs(MYM)<.001 then MYS else MYM end"));
        add(QStringLiteral("MYPERCENT"), QStringLiteral("MYPERCENT"));
        add(QStringLiteral("MYS"), QStringLiteral("MYS"));
        add(QStringLiteral("TAXS"), QStringLiteral("case when ") + sale + QStringLiteral(" then TAX else 0 end"));
    }
    const char* operators[9] = {"OPR0", "''", "case when CER0<>'' then '' else OP end", "OP1", "''", "''",
                                "OPR2", "OPR3", "OPR4"};
    for (int i = 0; i < 9; ++i)
        add(QStringLiteral("OPR") + QString::number(i), QLatin1String(operators[i]));
    add(QStringLiteral("TT0"), QStringLiteral("TT2"));
    add(QStringLiteral("CER0"), QStringLiteral("CER2"));
    add(QStringLiteral("TT1"), QStringLiteral("TT3"));
    add(QStringLiteral("CER1"), QStringLiteral("CER3"));
    // A transfer points at its own header until its inbound side is numbered.
    add(QStringLiteral("fTT"), QStringLiteral("case when ") + transfer + QStringLiteral(" then TT0 else '' end"));
    add(QStringLiteral("fLNO"), QStringLiteral("case when ") + transfer + QStringLiteral(" then CNO else '' end"));
    add(QStringLiteral("fFNO"), QStringLiteral("case when ") + transfer + QStringLiteral(" then FNO else '' end"));
    add(QStringLiteral("fFNO2"), QStringLiteral("''"));
    add(QStringLiteral("fDH"), QStringLiteral("case when ") + transfer + QStringLiteral(" then ") + number
                                   + QStringLiteral(" else '' end"));
    add(QStringLiteral("DOCASE"), QStringLiteral("'0'"));
    for (int i = 0; i < (directory ? 10 : 5); ++i)
        add(QStringLiteral("NT") + QString::number(i), QStringLiteral("NT") + QString::number(i));
    *sources = s.join(u',');
    return t.join(u',');
}

} // namespace

bool CInventoryUpgrade::ReadRows(const QString& sql, QStringList* lists, int columns, const QVariantList& params)
{
    bool ok = false;
    m_db->QueryStringColumns(sql, QString(), params, lists, columns, &ok);
    return ok;
}

bool CInventoryUpgrade::ConvertOldFormat()
{
    bool ok = true;
    const bool chart = Has(kChart, &ok);
    const bool ledgerLines = Has(kVoucherLines, &ok);
    const bool linkTable = Has(QStringLiteral("ZwCh"), &ok);
    if (!ok)
        return false;
    QStringList drop{QStringLiteral("Old_CH")};

    // 1. The catalogue, the old parent code becoming the category.
    if (!m_db->RenameObject(QStringLiteral("CH"), QStringLiteral("Old_CH")) || !CCh().CreateTable(m_db, 0)
        || !Exec(QStringLiteral("Insert Into CH(KNO,NA,CHZ,CHD,TXM,ZJM,POS,DW,BDW,DWN,NUDOT,DJDOT,TaxRate,TaxsRate,Ben,HS,"
                                "GG,ADR,NT) Select KNO,NA,'0',FNO,'','','',DW,'',0,NUDOT,DJDOT,TaxRate,TaxRate,Ben,'0',"
                                "GG,ADR,NT From Old_CH")))
        return false;
    // 2. Mnemonics from the items' names and models (GG).
    {
        QStringList rows[3];
        if (!ReadRows(QStringLiteral("Select rtrim(KNO),rtrim(NA),rtrim(GG) From CH Where KNO Is Not Null"), rows, 3))
            return false;
        QVariantList values;
        QSet<QString> seen;
        for (int i = 0; i < rows[0].size(); ++i) {
            if (seen.contains(rows[0][i]))
                continue;
            seen.insert(rows[0][i]);
            CCh item;
            item.NameValue() = rows[1][i];
            item.TextValue(CCh::kSpec) = rows[2][i];
            values << rows[0][i] << item.MakeMnemonic() << QString();
        }
        if (!ResetCodeTable() || !KxInsertRows(m_db, kCodes, {"OLD", "NEW", "NA"}, values)
            || !Exec(QStringLiteral("Update CH Set ZJM=coalesce((Select max(NEW) From ChUpgradeCodes u Where "
                                    "u.OLD=CH.KNO),'')")))
            return false;
    }

    // 3. The six document tables with current columns and kinds; a transfer header gets its
    // other side (warehouse and counterpart swapped, the sign turned).
    const QString cost = chart ? QStringLiteral("(FNO<>'' And FNO In (Select KNO From ") + kChart
                                     + QStringLiteral(" Where LB Like '\a?\b4\a*\b'))")
                               : QStringLiteral("(1=0)");
    const QString kind = QStringLiteral("case when YW='0' Or YW='1' then (case when ") + cost
                         + QStringLiteral(" then '1' else '0' end) when YW='3' then (case when ") + cost
                         + QStringLiteral(" then '1' else '5' end) when YW='4' then '3' when YW='5' then '4' else YW end");
    for (int c = 0; c < 3; ++c) {
        for (const bool directory : {false, true}) {
            const QString t = GetStockDocTableName(c, directory);
            const bool present = Has(t, &ok);
            if (!ok)
                return false;
            if (!present) {
                if (!CreateStockDocTable(m_db, c, directory))
                    return false;
                continue;
            }
            const QString old = QStringLiteral("Old_") + t;
            QString sources;
            const QString targets = CopyColumns(directory, &sources);
            if (!m_db->RenameObject(t, old) || !CreateStockDocTable(m_db, c, directory)
                || !Exec(QStringLiteral("Insert Into ") + t + u'(' + targets + QStringLiteral(") Select ") + sources
                         + QStringLiteral(" From (Select ") + old + QStringLiteral(".*,") + kind
                         + QStringLiteral(" As NYW From ") + old + QStringLiteral(") o")))
                return false;
            if (directory) {
                QString swapped = u',' + targets + u',';
                swapped.replace(QStringLiteral(",LNO,FDO,FNO,"), QStringLiteral(",FNO,FDO,LNO,"));
                swapped.replace(QStringLiteral(",YW,F,T,"), QStringLiteral(",YW,-F,T,"));
                swapped = swapped.mid(1, swapped.size() - 2);
                if (!Exec(QStringLiteral("Insert Into ") + t + u'(' + targets + QStringLiteral(") Select ") + swapped
                          + QStringLiteral(" From ") + t + QStringLiteral(" Where YW='3' Or YW='4'")))
                    return false;
            }
            drop.append(old);
        }
    }
    if (!NumberTransfers())
        return false;

    // 5. The old ledger links become links of the current kinds.
    bool hasLinks = false;
    if (linkTable) {
        hasLinks = m_db->QueryInt(QStringLiteral("Select Count(*) From ZwCh"), QString(), {}, &ok) > 0;
        if (!ok || !CreateToZwTable(m_db))
            return false;
        drop.append(QStringLiteral("ZwCh"));
    }
    if (hasLinks) {
        const int kinds[5] = {700, 702, 703, 701, 704};
        for (int i = 0; i < 5; ++i) {
            const QString column = QStringLiteral("ZNO") + QString::number(i);
            if (!Exec(QStringLiteral("Insert Into ToZw(LB,HDO,KNO0,KNO1,KNO2,KNO3,ZNO,Z0,Z1,Z2,Z3,Z4) Select ")
                      + QString::number(kinds[i]) + QStringLiteral(",'',CNO,KNO,'','',") + column
                      + QStringLiteral(",'','','','','' From ZwCh Where ") + column + QStringLiteral("<>''"))
                || !MarkLinked(kinds[i]))
                return false;
        }
    }

    // 6. Every old warehouse is a warehouse and a sales department of every unit.
    for (int k = 0; k < 5; ++k)
        if (!CChLb(k).CreateTable(m_db, k))
            return false;
    if (!Exec(QStringLiteral("Insert Into CHLB(HDO,KNO,NA) Select '',KNO,NA From GDLIB"))
        || !Exec(QStringLiteral("Insert Into ChDep(HDO,KNO,NA) Select '',KNO,NA From GDLIB")))
        return false;
    drop.append(QStringLiteral("GDLIB"));

    // 7. Counterpart accounts become retail and using departments and cost items.
    const struct
    {
        int lbKind;
        const char* read[2];   // the document kinds and sides read, in order
        int links[2];
        const char* refers;    // the rows of class 0 that refer to the new table
    } counterparts[] = {
        {3, {"YW='2' And F<0", nullptr}, {708, 0}, "YW='2'"},
        {4, {"YW='5' And F<0", nullptr}, {710, 0}, "YW='5' And F<0"},
        {2, {"YW='1' And F<0", "YW='1' And F>0"}, {715, 716}, "YW='1'"},
    };
    for (const auto& cp : counterparts) {
        const QString table = CChLb(cp.lbKind).GetTableName(cp.lbKind);
        QStringList codes;
        QList<int> linkOf;
        for (int r = 0; r < 2 && cp.read[r]; ++r) {
            QStringList rows[1];
            if (!ReadRows(QStringLiteral("Select distinct rtrim(FNO) From DCH0 Where FNO<>'' And ")
                              + QLatin1String(cp.read[r]) + QStringLiteral(" Order By rtrim(FNO)"),
                          rows, 1))
                return false;
            for (const QString& code : std::as_const(rows[0])) {
                if (!codes.contains(code)) {
                    codes.append(code);
                    linkOf.append(0);
                }
                linkOf[codes.indexOf(code)] |= 1 << r;
            }
        }
        QList<CodeRow> rows;
        if (!NumberCodes(table, codes, &rows))
            return false;
        if (!WriteCodes(rows) || !Exec(QStringLiteral("Insert Into ") + table
                                       + QStringLiteral("(HDO,KNO,NA) Select '',NEW,NA From ") + kCodes))
            return false;
        for (int r = 0; r < 2 && cp.read[r] && hasLinks && chart; ++r) {
            QVariantList values;
            for (int i = 0; i < rows.size(); ++i)
                if (linkOf[i] & (1 << r))
                    values << rows[i].oldCode << rows[i].newCode << QString();
            if (!ResetCodeTable() || !KxInsertRows(m_db, kCodes, {"OLD", "NEW", "NA"}, values)
                || !Exec(QStringLiteral("Insert Into ToZw(LB,HDO,KNO0,KNO1,KNO2,KNO3,ZNO,Z0,Z1,Z2,Z3,Z4) Select ")
                         + QString::number(cp.links[r])
                         + QStringLiteral(",'',NEW,'','','',OLD,'','','','','' From ChUpgradeCodes Where OLD In "
                                          "(Select KNO From ")
                         + kChart + u')')
                || !MarkLinked(cp.links[r]))
                return false;
        }
        if (!WriteCodes(rows) || !CarryCodes(QLatin1String(cp.refers), 1))
            return false;
    }

    // 8. Document numbers longer than four characters set the number width parameter.
    for (int c = 0; c < 3; ++c) {
        const int n = m_db->QueryInt(QStringLiteral("Select max(len(rtrim(DH))) From ")
                                         + GetStockDocTableName(c, true),
                                     QString(), {}, &ok);
        if (!ok)
            return false;
        if (n <= 0)
            continue;
        if (n > 4 && !InsertParam(QStringLiteral("8"), QString::number(n - 4)))
            return false;
        // The numbers of the settlement lines made below are as long as the old ones.
        ResetInventoryParamCache();
        break;
    }

    // 9. Payable and receivable customers from counterpart accounts.
    if (!ConvertCustomers(hasLinks && chart && ledgerLines, 1) || !ConvertCustomers(hasLinks && chart && ledgerLines, -1))
        return false;

    // 10. Parameters from the old ones.
    CSysCsParam old(m_db);
    QString value = old.GetValueByName(4070, 3, QStringLiteral("0"));
    if (!value.isEmpty() && value != QStringLiteral("0") && !InsertParam(QStringLiteral("0"), QStringLiteral("1")))
        return false;
    value = old.GetValueByName(4070, 3, QStringLiteral("7"));
    if (value == QStringLiteral("0") && !InsertParam(QStringLiteral("11"), QStringLiteral("1")))
        return false;
    if (hasLinks && !InsertParam(QStringLiteral("1"), QStringLiteral("1")))
        return false;

    // 11. The stock documents' card fields "D" + class + kind + part carry the current kind and
    // the side (1 for the inbound kinds 0 and 6) before the part, in one statement.
    if (Has(GetCardTableName(7), &ok)) {
        const QString kindOf = QStringLiteral("(Case Mid(KNO,3,1) When '1' Then '0' When '3' Then '5' When '4' Then '3' "
                                              "When '5' Then '4' Else Mid(KNO,3,1) End)");
        if (!Exec(QStringLiteral("Update ") + GetCardTableName(7) + QStringLiteral(" Set KNO='D'+Mid(KNO,2,1)+") + kindOf
                  + QStringLiteral("+(Case When Mid(KNO,3,1)='0' Or Mid(KNO,3,1)='6' Then '1' Else '0' End)+Mid(KNO,4,1) "
                                   "Where KNO Like 'D\a*\b' And Len(rtrim(KNO))=4")))
            return false;
    }
    if (!ok)
        return false;

    // 12. The old tables go.
    return m_db->DropTables(drop.join(u' ') + u' ' + kCodes);
}

bool CInventoryUpgrade::NumberTransfers()
{
    // The inbound sides of transfers are numbered 1, 2, ... per kind, month and receiving
    // warehouse in the order of date, old number and source, keeping the old numbers' width;
    // the outbound side points at its new number.
    QStringList rows[5];
    if (!ReadRows(QStringLiteral("Select rtrim(YW),rtrim(TT),rtrim(LNO),rtrim(DH),rtrim(FNO) From DCH0 "
                                 "Where (YW='3' Or YW='4') And F>0 Order By YW,TT,LNO,T,DH,FNO"),
                  rows, 5))
        return false;
    if (rows[0].isEmpty())
        return true;
    QVariantList values;
    QString group;
    int j = 0;
    QSet<QString> seen;
    for (int i = 0; i < rows[0].size(); ++i) {
        const QString g = rows[0][i] + u'\n' + rows[1][i] + u'\n' + rows[2][i];
        if (g != group) {
            group = g;
            j = 0;
        }
        const QString key = g + u'\n' + rows[3][i] + u'\n' + rows[4][i];
        const QString number = ZeroPadInt(++j, int(rows[3][i].size()));
        if (seen.contains(key))
            continue;
        seen.insert(key);
        values << rows[0][i] << rows[1][i] << rows[2][i] << rows[4][i] << rows[3][i] << number;
    }
    const QString table = QStringLiteral("ChUpgradeTransfers");
    bool ok = true;
    if ((Has(table, &ok) && !m_db->DropTables(table)) || !ok
        || !Exec(QStringLiteral("Create Table ChUpgradeTransfers(YW Char(1),TT Char(6),LNO Char(4),FNO Char(30),"
                                "DH Char(9),NDH Char(9))"))
        || !KxInsertRows(m_db, table, {"YW", "TT", "LNO", "FNO", "DH", "NDH"}, values))
        return false;
    for (const char* t : {"PCH0", "DCH0"}) {
        const QString d = QLatin1String(t);
        const QString in = QStringLiteral(" From ChUpgradeTransfers u Where u.YW=") + d + QStringLiteral(".YW And u.TT=")
                           + d + QStringLiteral(".TT And u.LNO=") + d + QStringLiteral(".LNO And u.FNO=") + d
                           + QStringLiteral(".FNO And u.DH=") + d + QStringLiteral(".DH");
        const QString out = QStringLiteral(" From ChUpgradeTransfers u Where u.YW=") + d + QStringLiteral(".YW And u.TT=")
                            + d + QStringLiteral(".TT And u.LNO=") + d + QStringLiteral(".FNO And u.FNO=") + d
                            + QStringLiteral(".LNO And u.DH=") + d + QStringLiteral(".DH");
        if (!Exec(QStringLiteral("Update ") + d + QStringLiteral(" Set DH=(Select max(NDH)") + in
                  + QStringLiteral(") Where (YW='3' Or YW='4') And F>0 And Exists (Select 1") + in + u')')
            || !Exec(QStringLiteral("Update ") + d + QStringLiteral(" Set fTT=TT,fLNO=FNO,fFNO=LNO,fDH=(Select max(NDH)")
                     + out + QStringLiteral(") Where (YW='3' Or YW='4') And F<0 And Exists (Select 1") + out + u')'))
            return false;
    }
    return m_db->DropTables(table);
}

bool CInventoryUpgrade::ResetCodeTable()
{
    bool ok = true;
    if (Has(kCodes, &ok))
        return Exec(QStringLiteral("Delete From ") + kCodes);
    return ok && Exec(QStringLiteral("Create Table ChUpgradeCodes(OLD Char(30),NEW Char(30),NA Char(60))"));
}

bool CInventoryUpgrade::WriteCodes(const QList<CodeRow>& rows)
{
    QVariantList values;
    for (const CodeRow& r : rows)
        values << r.oldCode << r.newCode << r.name;
    return ResetCodeTable() && KxInsertRows(m_db, kCodes, {"OLD", "NEW", "NA"}, values);
}

bool CInventoryUpgrade::ReadAccountNames(QHash<QString, QString>* names)
{
    bool ok = true;
    if (!Has(kChart, &ok))
        return ok;
    QStringList chart[2];
    if (!ReadRows(QStringLiteral("Select rtrim(KNO),rtrim(NA) From ") + kChart, chart, 2))
        return false;
    for (int i = 0; i < chart[0].size(); ++i)
        if (!names->contains(chart[0][i]))
            names->insert(chart[0][i], chart[1][i]);
    return true;
}

QString CInventoryUpgrade::AccountName(const QHash<QString, QString>& names, const QString& code)
{
    // "未知" for a code the chart lacks.
    QString name = names.value(code, QStringLiteral("未知"));
    name.replace(u'/', u'-');
    return name;
}

bool CInventoryUpgrade::NumberCodes(const QString& table, const QStringList& codes, QList<CodeRow>* rows)
{
    QHash<QString, QString> names;
    QStringList largest[1];
    if (!ReadRows(QStringLiteral("Select max(rtrim(KNO)) From ") + table, largest, 1) || !ReadAccountNames(&names))
        return false;
    const QString top = largest[0].value(0);
    // After the table's largest code, as wide as it; in an empty table two digits, or as many
    // as the count has beyond 99.
    const int start = TextToInt(top);
    const int count = int(codes.size());
    const int width = !top.isEmpty() ? int(top.size()) : count > 99 ? int(QString::number(count).size()) : 2;
    for (int l = 0; l < count; ++l)
        rows->append({codes[l], ZeroPadInt(start + l + 1, width), AccountName(names, codes[l])});
    return true;
}

bool CInventoryUpgrade::CarryCodes(const QString& refers, int classes)
{
    // The codes of kCodes replaced where the rows of `refers` hold them, in the document
    // tables of the first `classes` classes.
    for (int c = 0; c < classes; ++c) {
        for (const bool directory : {false, true}) {
            const QString t = GetStockDocTableName(c, directory);
            if (!Exec(QStringLiteral("Update ") + t + QStringLiteral(" Set FNO=(Select max(NEW) From ") + kCodes
                      + QStringLiteral(" u Where u.OLD=") + t + QStringLiteral(".FNO) Where ") + refers
                      + QStringLiteral(" And FNO In (Select OLD From ") + kCodes + u')'))
                return false;
        }
    }
    return true;
}

bool CInventoryUpgrade::MarkLinked(int kind)
{
    return CStockDocEngine::BuildLinkSet(kind, m_db).MarkLinkedAccounts(m_db) >= 0;
}

bool CInventoryUpgrade::InsertParam(const QString& name, const QString& value)
{
    CSysCsParam p(m_db);
    p.Set(4070, 10, name, value);
    return p.Insert();
}

bool CInventoryUpgrade::FindSideAccounts(int sign, QString* advance, QString* main)
{
    const QString w = sign == 1 ? QStringLiteral("付") : QStringLiteral("收");
    const auto find = [&](const QStringList& names, QString* code) {
        QStringList rows[1];
        QVariantList params;
        QString where;
        for (const QString& n : names) {
            where += (where.isEmpty() ? QString() : QStringLiteral(" Or ")) + QStringLiteral("NA=?");
            params << n.arg(w);
        }
        if (!ReadRows(QStringLiteral("Select rtrim(KNO) From ") + kChart + QStringLiteral(" Where FNO='' And (") + where
                          + QStringLiteral(") Order By KNO"),
                      rows, 1, params))
            return false;
        *code = rows[0].value(0);
        return true;
    };
    return find({QStringLiteral("预%1账款"), QStringLiteral("预%1帐款"), QStringLiteral("预%1款")}, advance)
           && find({QStringLiteral("应%1账款"), QStringLiteral("应%1帐款"), QStringLiteral("应%1款"),
                    QStringLiteral("暂%1款")},
                   main);
}

bool CInventoryUpgrade::ListSettlementQuestions(QList<int>* signs)
{
    signs->clear();
    Format format = Format::Empty;
    bool needed = false;
    if (!Detect(&format, &needed))
        return false;
    if (format != Format::Oldest || !needed)
        return true;
    bool ok = true;
    if (CSystemTables::IsStepDone(m_db, kUpgradeStep, &ok) || !ok)
        return ok;
    const bool linkTable = Has(QStringLiteral("ZwCh"), &ok);
    const bool chart = Has(kChart, &ok);
    const bool ledgerLines = Has(kVoucherLines, &ok);
    if (!ok)
        return false;
    // Linking makes an account: an operator who may not change the chart is not asked.
    if (!linkTable || !chart || !ledgerLines || !CCwPrj(1).MayChangeTable(1, nullptr))
        return true;
    if (m_db->QueryInt(QStringLiteral("Select Count(*) From ZwCh"), QString(), {}, &ok) <= 0)
        return ok;
    for (const int sign : {1, -1}) {
        QString advance, main;
        if (!FindSideAccounts(sign, &advance, &main))
            return false;
        if (!main.isEmpty())
            signs->append(sign);
    }
    return true;
}

bool CInventoryUpgrade::MakeGoodsAccount(int sign, const QString& main, QString* goods)
{
    goods->clear();
    CCwPrj parent(1);
    bool ok = true;
    if (parent.LoadByKey(m_db, 1, main, nullptr, CKxTab::MATCH_KEY, nullptr, 0, QString(), &ok) != 1)
        return ok;
    QStringList largest[1];
    if (!ReadRows(QStringLiteral("Select max(rtrim(KNO)) From ") + kChart + QStringLiteral(" Where FNO=?"), largest, 1,
                  {main}))
        return false;
    const auto insert = [&](const QString& code, const QString& name) {
        CCwPrj account(parent);
        account.CodeValue() = code;
        account.Text(CCwPrj::kParent) = main;
        account.NameValue() = name;
        // Without a message text the chart asks nothing (a first sub-account takes the code
        // length it is given) and a refusal is only its answer.
        return account.DoInsert(m_db, 1, nullptr) != 0;
    };
    QString code = largest[0].value(0);
    if (code.isEmpty()) {
        code = main + QStringLiteral("01");
        if (!insert(code, parent.NameValue()))
            return true;
    }
    if (!StepTrailingNumber(code) || !insert(code, sign == 1 ? QStringLiteral("应付货款") : QStringLiteral("应收货款")))
        return true;
    const int kind = sign == 1 ? 705 : 706;
    if (!Exec(QStringLiteral("Insert Into ToZw(LB,HDO,KNO0,KNO1,KNO2,KNO3,ZNO,Z0,Z1,Z2,Z3,Z4) "
                             "Values (?,'','','','','',?,'','','','','')"),
              QString(), {kind, code})
        || !MarkLinked(kind))
        return false;
    *goods = code;
    return true;
}

bool CInventoryUpgrade::ConvertCustomers(bool hasLinks, int sign)
{
    const int kind = sign == 1 ? 0 : 1;
    if (!CChKh(kind).CreateTable(m_db, kind))
        return false;
    QStringList candidates;
    QString advance, main, goods;
    if (hasLinks) {
        if (!FindSideAccounts(sign, &advance, &main))
            return false;
        if (!main.isEmpty()) {
            // The leaf accounts under the main account that carry voucher lines.
            QStringList rows[1];
            if (!ReadRows(QStringLiteral("Select distinct rtrim(KNO) From ") + kVoucherLines
                              + QStringLiteral(" Where KNO<>? And KNO Like ") + KxLikePrefix(main, m_db)
                              + QStringLiteral(" Order By rtrim(KNO)"),
                          rows, 1, {main}))
                return false;
            for (int i = 0; i < rows[0].size(); ++i)
                if (i + 1 >= rows[0].size() || !rows[0][i + 1].startsWith(rows[0][i]))
                    candidates.append(rows[0][i]);
            // The goods settlement goes to the ledger as the operator answered.
            if (m_bLink[kind] && !MakeGoodsAccount(sign, main, &goods))
                return false;
        }
    }
    QStringList rows[1];
    if (!ReadRows(QStringLiteral("Select distinct rtrim(FNO) From DCH0 Where FNO<>'' And YW='0' And F")
                      + QLatin1String(sign == 1 ? ">" : "<") + QStringLiteral("0 Order By rtrim(FNO)"),
                  rows, 1))
        return false;
    for (const QString& code : std::as_const(rows[0]))
        if (!candidates.contains(code))
            candidates.append(code);
    const QString table = CChKh(kind).GetTableName(kind);
    // The numbers run from 1 whatever the table holds; a passed-over candidate keeps its number.
    QList<CodeRow> codes;
    const int count = int(candidates.size());
    QHash<QString, QString> names;
    if (!ReadAccountNames(&names))
        return false;
    const int width = count > 99 ? int(QString::number(count).size()) : 2;
    for (int j = 1; j <= count; ++j) {
        const QString& code = candidates[j - 1];
        if (!advance.isEmpty() && !main.isEmpty() && !code.startsWith(advance) && !code.startsWith(main))
            continue;
        codes.append({code, ZeroPadInt(j, width), AccountName(names, code)});
    }
    const QString side = sign == 1 ? QStringLiteral(" And F>0") : QStringLiteral(" And F<0");
    if (!WriteCodes(codes)
        || !Exec(QStringLiteral("Insert Into ") + table + QStringLiteral("(HDO,KNO,FNO,NA) Select '',NEW,'',NA From ")
                 + kCodes)
        || !CarryCodes(QStringLiteral("(YW='' Or YW='0' Or YW='7')") + side, 2))
        return false;
    if (goods.isEmpty())
        return true;

    // Only the accounts below the main or advance account are customers' own accounts: their
    // lines move to the goods account and they go; the main account, and any other account a
    // document named, stays where it is.
    QList<CodeRow> own;
    for (const CodeRow& r : std::as_const(codes))
        if (r.oldCode != goods
            && ((r.oldCode.startsWith(main) && r.oldCode != main)
                || (!advance.isEmpty() && r.oldCode.startsWith(advance) && r.oldCode != advance)))
            own.append(r);
    if (!WriteCodes(own) || !ReconcileCustomerBalances(sign, goods))
        return false;
    // The main account's sub-accounts without voucher lines go.
    if (!Exec(QStringLiteral("Delete From ") + kChart + QStringLiteral(" Where KNO Like ") + KxLikePrefix(main, m_db)
                  + QStringLiteral(" And KNO<>? And KNO<>? And KNO Not In (Select KNO From ") + kVoucherLines
                  + QStringLiteral(" Where KNO Is Not Null)"),
              QString(), {main, goods}))
        return false;
    // Goods documents without a customer count as fully settled.
    for (const char* t : {"PCH0", "DCH0"})
        if (!Exec(QStringLiteral("Update ") + QLatin1String(t) + QStringLiteral(" Set WLK=")
                  + CStockDocEngine::GetSettledAmountExpression() + QStringLiteral(",OPR5='101' Where YW='0' And FNO=''")))
            return false;
    return true;
}

bool CInventoryUpgrade::ReconcileCustomerBalances(int sign, const QString& goods)
{
    // kCodes holds the customers' old accounts (OLD) and new codes (NEW).
    QStringList pairs[2];
    if (!ReadRows(QStringLiteral("Select rtrim(OLD),rtrim(NEW) From ") + kCodes, pairs, 2))
        return false;
    if (pairs[0].isEmpty())
        return true;
    QHash<QString, QString> customerOf;
    for (int i = 0; i < pairs[0].size(); ++i)
        customerOf.insert(pairs[0][i], pairs[1][i]);
    const int year = GetAppEnvironment().m_nPY;
    const QString inOld = QStringLiteral(" KNO In (Select OLD From ") + kCodes + u')';

    // The year-begin balances of the old accounts, the ledger's own lines before the year's
    // first month and the year-begin rows.
    QStringList begin[2];
    if (!ReadRows(QStringLiteral("Select rtrim(KNO),Sum(F*MY) From ") + kVoucherLines
                      + QStringLiteral(" Where jc='0' And (ye='0' Or TT<?) And") + inOld + QStringLiteral(" Group By KNO"),
                  begin, 2, {MakeYmdText(year, 1)}))
        return false;
    // The ledger's movements of the year and later by voucher and side, beside the documents'
    // amounts of the same voucher and side.
    QStringList moves[6];
    if (!ReadRows(QStringLiteral("Select rtrim(KNO),F,Sum(MY),rtrim(TT),rtrim(CER),max(MRY) From ") + kVoucherLines
                      + QStringLiteral(" Where jc='0' And ye<>'0' And TT>? And") + inOld
                      + QStringLiteral(" Group By KNO,TT,CER,F Order By KNO,TT,CER,F"),
                  moves, 6, {QString::number(year)}))
        return false;
    const QString n = sign == 1 ? QStringLiteral("0") : QStringLiteral("1");
    QStringList docs[5];
    if (!ReadRows(QStringLiteral("Select rtrim(FNO),F,rtrim(TT") + n + QStringLiteral("),rtrim(CER") + n
                      + QStringLiteral("),Sum(") + (sign == 1 ? QStringLiteral("MY") : QStringLiteral("MYS"))
                      + QStringLiteral(") From PCH0 Where YW='0' And FNO In (Select NEW From ") + kCodes
                      + QStringLiteral(") Group By FNO,F,TT") + n + QStringLiteral(",CER") + n,
                  docs, 5))
        return false;
    QHash<QString, double> documented;
    for (int i = 0; i < docs[0].size(); ++i)
        documented.insert(docs[0][i] + u'\n' + docs[1][i].trimmed() + u'\n' + docs[2][i] + u'\n' + docs[3][i],
                          TextToDouble(docs[4][i]));

    // Each difference becomes a settlement line numbered after its series' largest number.
    const QString op = KxContext().GetOperatorCode();
    QList<CStockDocEngine> adjustments;
    QHash<QString, QString> lastNumber;
    for (int i = 0; i < moves[0].size(); ++i) {
        const QString customer = customerOf.value(moves[0][i]);
        const int f = int(TextToLong(moves[1][i].trimmed()));
        const QString key = customer + u'\n' + QString::number(f) + u'\n' + moves[3][i] + u'\n' + moves[4][i];
        const double difference = TextToDouble(moves[2][i]) - documented.value(key);
        if (std::fabs(difference) <= 0.001)
            continue;
        CStockDocEngine r;
        r.Reset();
        r.YW = 7;
        r.F = sign;
        r.TT = moves[3][i];
        r.T = r.TT + QStringLiteral("20");
        r.FNO = customer;
        r.TT0 = moves[3][i];
        r.CER0 = moves[4][i];
        for (int k = 5; k <= 7; ++k)
            r.OPR[k] = op;
        r.MRY = QStringLiteral("升级时调整");
        r.WLK = difference;
        const QString scope = r.GetDocNumberScope(0, false, 1, m_db);
        QString message;
        if (!lastNumber.contains(scope)) {
            if (!r.AssignNextDocNumber(m_db, 0, false, &message)) {
                KxError(message);
                return false;
            }
        } else {
            const QString previous = lastNumber.value(scope);
            r.DH = QString::number(TextToLong(previous) + 1).rightJustified(int(previous.size()), u'0');
            if (r.DH.size() > previous.size()) {
                KxError(QStringLiteral("单号已超出%1位，请在核算参数中加长单号！").arg(previous.size()));
                return false;
            }
        }
        lastNumber.insert(scope, r.DH);
        adjustments.append(r);
    }
    if (!CStockDocEngine::InsertRecords(m_db, 0, false, adjustments))
        return false;

    // The year-begin balances become the customers' opening balances.
    QHash<QString, double> openings;
    for (int i = 0; i < begin[0].size(); ++i) {
        const double balance = TextToDouble(begin[1][i]);
        if (std::fabs(balance) > 1e-7)
            openings.insert(customerOf.value(begin[0][i]), -sign * balance);
    }
    QString message;
    if (!CStockDocEngine::ReplaceCustomerOpeningBalances(m_db, sign, QString(), openings, &message)) {
        KxError(message);
        return false;
    }
    // The customers' documents are settled by the ledger from now on; the old accounts' lines
    // move to the goods account (the sums follow by their triggers) and the accounts go.
    return Exec(QStringLiteral("Update PCH0 Set OPR5='101' Where YW='0' And FNO In (Select NEW From ") + kCodes
                + u')')
           && Exec(QStringLiteral("Update ") + kVoucherLines + QStringLiteral(" Set KNO=? Where") + inOld, QString(),
                   {goods})
           && Exec(QStringLiteral("Delete From ") + kChart + QStringLiteral(" Where") + inOld);
}
