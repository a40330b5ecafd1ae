// One year of a server product's account set whose accounts name the standard categories by
// flags and further categories by item classes, and whose vouchers are its line rows.

#include "ForeignAccountSet.h"
#include "ForeignBookWriter.h"

#include "KxDatabase.h"

#include <QHash>

#include <cmath>

namespace {

using W = CForeignBookWriter;

// Describes one standard category: the group's display name, the code and title columns of its
// table, and the column of Code that flags the accounts using it.
struct CCategoryU8
{
    const char16_t* name;
    const char* code;
    const char* title;
    const char* table;
    const char* flag;
};

// The order is relied on throughout ConvertU8: index k here is also the index into `standard`, the
// position of the flag among the first columns of the chart query, the account's auxiliary
// position and the offset of the code column in balances and vouchers. Moving a row means changing
// those queries too.
const CCategoryU8 kStandard[4] = {
    {u"部门", "cDepCode", "cDepName", "Department", "bdept"},
    {u"客户", "cCusCode", "cCusName", "Customer", "bcus"},
    {u"个人", "cPersonCode", "cPersonName", "Person", "bperson"},
    {u"供应商", "cVenCode", "cVenName", "Vendor", "bsup"},
};

// A table name read from the source cannot be bound as a parameter and is spliced into the SQL
// text, so it must be a simple identifier: up to 63 ASCII letters, digits and underscores, not
// starting with a digit. "item_97" passes; "97item" and "a b" do not.
bool IsPlainName(const QString& name)
{
    if (name.isEmpty() || name.size() > 63 || !(name[0].isLetter() || name[0] == u'_'))
        return false;
    for (QChar c : name) {
        if (!(c.isLetterOrNumber() || c == u'_') || c.unicode() > 127)
            return false;
    }
    return true;
}

} // namespace

// Reads from `s` and hands everything to a CForeignBookWriter on `t`. Groups and accounts come
// before balances and vouchers, because the later steps use the group numbers assigned here and
// look accounts up in the writer. A step whose table or columns are absent is skipped rather than
// failing the conversion.
bool CForeignAccountSet::ConvertU8(CKxDatabase* s, CKxDatabase* t, int year, QString* message) const
{
    CForeignBookWriter w(t, year);
    w.SetBookName(unitName);

    // Operators: the reviewers, then the makers who do not review.
    QStringList names;
    if (W::SourceHas(s, QStringLiteral("gl_accvouch"), {"cbill", "ccheck"})) {
        // Column names cannot be bound either, hence arg(); both come from this fixed list. A
        // person who both reviews and makes vouchers is entered once, at the place among the
        // reviewers.
        for (const char* column : {"ccheck", "cbill"}) {
            QStringList c[1];
            W::SourceRows(s,
                          QStringLiteral("Select distinct %1 From gl_accvouch Where %1 is not null And %1<>''")
                              .arg(QString::fromLatin1(column)),
                          c, 1);
            for (const QString& n : c[0]) {
                if (!names.contains(n))
                    names.append(n);
            }
        }
    }
    w.SetOperators(names);

    // Groups: the standard categories the chart uses, then its item classes, numbered in turn.
    int next = 0;
    // Maps a standard category to its group number, -1 while unused. Numbers go only to categories
    // in use: if the chart flags just customers and vendors, they become groups 0 and 1, not 1 and
    // 3.
    int standard[4] = {-1, -1, -1, -1};
    // The groups and the chart both hang on this one test, which asks for all the columns the
    // chart query selects; if one is absent, neither is converted.
    const bool hasCode = W::SourceHas(s, QStringLiteral("Code"),
                                      {"bdept", "bcus", "bperson", "bsup", "bitem", "bproperty", "Ccode", "ccode_name",
                                       "cclass", "cass_item", "cmeasure"});
    for (int k = 0; k < 4 && hasCode; ++k) {
        const CCategoryU8& c = kStandard[k];
        if (s->QueryInt(QStringLiteral("Select Count(*) From Code Where %1<>0").arg(QString::fromLatin1(c.flag))) <= 0)
            continue;
        standard[k] = next++;
        // A record whose code is the bare group number names the group, and number plus source
        // code names an item in it: with group 1, customer "0101" is stored as "10101". The group
        // is entered even if the category's own table cannot be read.
        w.AddAuxRecord(QString::number(standard[k]), QString::fromUtf16(c.name));
        const QString table = QString::fromLatin1(c.table);
        if (!W::SourceHas(s, table, {c.code, c.title}))
            continue;
        QStringList r[2];
        const int n = W::SourceRows(s,
                                    QStringLiteral("Select %1,%2 From %3 Order By %1")
                                        .arg(QString::fromLatin1(c.code), QString::fromLatin1(c.title), table),
                                    r, 2);
        for (int i = 0; i < n; ++i)
            w.AddAuxRecord(QString::number(standard[k]) + r[0][i], r[1][i]);
    }
    QHash<QString, int> classGroups; // every class of Fitem; -1 while the chart does not use it
    if (hasCode && W::SourceHas(s, QStringLiteral("Fitem"), {"citem_class", "citem_Name", "ctable", "cclasstable"})) {
        QStringList c[4];
        const int n = W::SourceRows(
            s, QStringLiteral("select citem_class,citem_Name,ctable,cclasstable from Fitem order by citem_class"), c, 4);
        for (int i = 0; i < n; ++i) {
            const QString cls = c[0][i];
            // Registered before the usage test, so that the opening balances can tell a known but
            // unused class (-1) from one that Fitem does not list at all.
            classGroups.insert(cls, -1);
            if (s->QueryInt(QStringLiteral("Select Count(*) From Code Where bitem<>0 And cass_item=?"), QString(), {cls})
                <= 0)
                continue;
            const int g = next++;
            classGroups[cls] = g;
            w.AddAuxRecord(QString::number(g), c[1][i]);
            // The class's own table names its items' tables; only plain names are read.
            const QString item = cls == QLatin1String("ch") ? QStringLiteral("cInv") : QStringLiteral("cItem");
            // Pass 0 reads the table of the items, pass 1 the table of their classes, whose
            // columns carry an extra C: cItemCode and cItemName, then cItemCCode and cItemCName.
            // For class "ch" the stem is cInv. Both kinds of record land in the same group.
            for (int pass = 0; pass < 2; ++pass) {
                const QString table = c[2 + pass][i].trimmed();
                const QString prefix = pass == 0 ? item : item + u'C';
                const QString code = prefix + QStringLiteral("Code");
                const QString title = prefix + QStringLiteral("Name");
                if (!IsPlainName(table) || !s->TableExists(table) || !s->ColumnExists(table, code)
                    || !s->ColumnExists(table, title))
                    continue;
                QStringList r[2];
                const int m = W::SourceRows(s, QStringLiteral("Select %1,%2 From %3 Order By %1").arg(code, title, table),
                                            r, 2);
                for (int j = 0; j < m; ++j)
                    w.AddAuxRecord(QString::number(g) + r[0][j], r[1][j]);
            }
        }
    }

    // Chart of accounts.
    QStringList categories;
    // The position of a text in this list is the value stored as an account's category, so the
    // matching loop below works with indexes.
    CCwPrj::GetPropertyChoices(1, CCwPrj::P_CATEGORY, nullptr, &categories);
    if (hasCode) {
        QStringList c[11];
        const int n = W::SourceRows(s,
                                    QStringLiteral("select bdept,bcus,bperson,bsup,bitem,bproperty,Ccode,ccode_name,cclass,"
                                                   "cass_item,cmeasure from Code order by Ccode"),
                                    c, 11);
        for (int i = 0; i < n; ++i) {
            if (c[6][i].isEmpty())
                continue;
            CCwPrj a(1);
            a.CodeValue() = c[6][i];
            a.NameValue() = c[7][i];
            a.Direction() = W::ToDouble(c[5][i]) != 0 ? 1 : -1;
            // Either text may contain the other, so a source class "资产类" matches a choice "资产" and
            // the reverse. The first match wins, and an account without one stays in category 0.
            int category = 0;
            for (int j = 0; j < categories.size(); ++j) {
                if (!c[8][i].isEmpty() && (categories[j].contains(c[8][i]) || c[8][i].contains(categories[j]))) {
                    category = j;
                    break;
                }
            }
            a.SetProperty(CCwPrj::P_CATEGORY, category);
            a.Text(CCwPrj::kQuantityUnit) = c[10][i];
            if (!c[10][i].isEmpty())
                a.SetProperty(CCwPrj::P_QUANTITY, 1);
            // Columns 0-3 are the standard flags and column 4 is bitem, whose group is found
            // through the account's item class. The group keeps position k, even when earlier
            // positions are empty, because the voucher lines pick their code column by the same
            // position.
            for (int k = 0; k < 5; ++k) {
                if (W::ToDouble(c[k][i]) == 0)
                    continue;
                const int g = k < 4 ? standard[k] : classGroups.value(c[9][i], -1);
                if (g >= 0)
                    a.SetAuxGroup(k, g);
            }
            w.AddAccount(a);
        }
    }
    w.WriteCharts(false);

    // Opening balances: accounts without sub-accounts or auxiliary balances, then the
    // auxiliary balances.
    const bool byItem = W::SourceHas(s, QStringLiteral("gl_accass"),
                                     {"nb_s", "mb_f", "mb", "ccode", "cdept_id", "ccus_id", "cperson_id", "csup_id",
                                      "citem_id", "citem_class", "cbegind_c", "iperiod"});
    // The first pass needs gl_accass as well, since its query excludes the accounts found there;
    // that is why byItem guards both passes.
    for (int pass = 0; pass < 2 && byItem && w.IsOk(); ++pass) {
        QString sql;
        if (pass == 0) {
            if (!W::SourceHas(s, QStringLiteral("gl_accsum"), {"nb_s", "mb_f", "mb", "ccode", "cbegind_c", "iperiod"}))
                continue;
            // The empty literals stand in for the auxiliary columns, so that both passes return
            // the same eleven columns and share the loop below. Period 1 carries the balance at
            // the start of the year.
            sql = QStringLiteral("Select nb_s,mb_f,mb,ccode,'','','','','','',cbegind_c From gl_accsum As t where "
                                 "iperiod=1 And 0>=(select count(*) from gl_accsum where t.ccode<>ccode and ccode like "
                                 "rtrim(t.ccode)+'\a*\b') And ccode Not In (select ccode from gl_accass)");
        } else {
            sql = QStringLiteral("Select nb_s,mb_f,mb,ccode,cdept_id,ccus_id,cperson_id,csup_id,citem_id,citem_class,"
                                 "cbegind_c From gl_accass As t where iperiod=1");
        }
        QStringList c[11];
        const int n = W::SourceRows(s, sql, c, 11);
        for (int i = 0; i < n && w.IsOk(); ++i) {
            CVoucherLine l;
            // Only the debit word gives 1; other texts, blank included, are taken as credit.
            l.F = c[10][i] == QStringLiteral("借") ? 1 : -1;
            l.NU = W::ToDouble(c[0][i]);
            l.WB = W::ToDouble(c[1][i]);
            l.MY = W::ToDouble(c[2][i]);
            l.KNO = c[3][i];
            // A blank code leaves its position empty. Position 4 also needs the item class from
            // column 9, and is left empty when Fitem does not list that class.
            for (int k = 0; k < 5; ++k) {
                const QString code = c[4 + k][i];
                if (code.isEmpty())
                    continue;
                if (k < 4) {
                    l.K[k] = QString::number(standard[k]) + code;
                } else if (classGroups.contains(c[9][i])) {
                    // A class the chart does not use counts as group 0, as the source's text gives.
                    l.K[k] = QString::number(qMax(0, classGroups.value(c[9][i]))) + code;
                }
            }
            w.AddOpening(l);
        }
    }

    // Voucher categories.
    if (W::SourceHas(s, QStringLiteral("dsign"), {"Csign", "Ctext"})) {
        QStringList c[2];
        const int n = W::SourceRows(s, QStringLiteral("Select distinct Csign,Ctext From dsign"), c, 2);
        for (int i = 0; i < n; ++i) {
            if (!c[0][i].isEmpty())
                w.AddCategory(c[0][i], c[1][i]);
        }
    }

    // Vouchers: the headers, then the lines of the year in one read grouped by voucher.
    if (W::SourceHas(s, QStringLiteral("gl_accvouch"),
                     {"iperiod", "ino_id", "idoc", "dbill_date", "csign", "cbill", "ccheck", "iflag", "nd_s", "nc_s", "md_f",
                      "mc_f", "md", "mc", "ccode", "cdept_id", "ccus_id", "cperson_id", "csup_id", "citem_id",
                      "citem_class", "cdigest"})) {
        // Both reads below share this condition, so headers and lines are taken from the same
        // rows: periods 1 to 12 with iflag null or blank.
        const QString own = QStringLiteral(" From gl_accvouch where iperiod>=1 and iperiod<=12 and (iflag is null Or iflag='')");
        QStringList h[7];
        const int headers = W::SourceRows(
            s,
            QStringLiteral("Select distinct iperiod,ino_id,case when idoc Is NULL then 0 else idoc end,dbill_date,csign,cbill,"
                           "ccheck")
                + own + QStringLiteral(" Order By iperiod,csign,ino_id"),
            h, 7);
        QStringList l[16];
        const int lines =
            headers == 0
                ? 0
                : W::SourceRows(s,
                                QStringLiteral("select iperiod,csign,ino_id,nd_s,nc_s,md_f,mc_f,md,mc,ccode,cdept_id,ccus_id,"
                                               "cperson_id,csup_id,citem_id,cdigest")
                                    + own,
                                l, 16);
        // Maps period, sign and number, joined by line feeds, to the indexes of the voucher's rows
        // in the order read. The numbers pass through ToInt on both sides, so that " 3" in one
        // read and "3" in the other still meet. The lookup further down must build its key in the
        // same way.
        QHash<QString, QList<int>> linesOf;
        for (int i = 0; i < lines; ++i)
            linesOf[QString::number(W::ToInt(l[0][i])) + u'\n' + l[1][i] + u'\n' + QString::number(W::ToInt(l[2][i]))]
                .append(i);
        for (int i = 0; i < headers && w.IsOk(); ++i) {
            const int period = W::ToInt(h[0][i]);
            const int number = W::ToInt(h[1][i]);
            const CVoucherHeader header = w.MakeHeader(W::DateText(h[3][i]), period, h[4][i], number, w.OperatorByName(h[5][i]),
                                                       w.OperatorByName(h[6][i]), W::ToInt(h[2][i]));
            QList<CVoucherLine> entries;
            for (int r : linesOf.value(QString::number(period) + u'\n' + h[4][i] + u'\n' + QString::number(number))) {
                CVoucherLine line;
                line.MRY = l[15][r];
                // A line is a debit when its debit amount is not zero within 0.001; fabs keeps a
                // negative debit on the debit side.
                line.F = std::fabs(W::ToDouble(l[7][r])) > 0.001 ? 1 : -1;
                // Debit minus credit, times the side, gives the figure in the line's own
                // direction. A credit of 80 gives (0 - 80) * -1 = 80, and a credit of -80 gives
                // -80, so reversals keep their sign.
                line.NU = (W::ToDouble(l[3][r]) - W::ToDouble(l[4][r])) * line.F;
                line.WB = (W::ToDouble(l[5][r]) - W::ToDouble(l[6][r])) * line.F;
                line.MY = (W::ToDouble(l[7][r]) - W::ToDouble(l[8][r])) * line.F;
                line.OPNO = header.OPP;
                line.KNO = l[9][r];
                // The account decides which codes count: only positions with a group take one,
                // each prefixed with the group number. A blank source code then leaves the bare
                // number. An account the writer does not know gets no auxiliary codes.
                if (const CCwPrj* account = w.FindAccount(line.KNO)) {
                    for (int k = 0; k < 5; ++k) {
                        const int g = account->GetAuxGroup(k);
                        if (g >= 0)
                            line.K[k] = QString::number(g) + l[10 + k][r];
                    }
                }
                entries.append(line);
            }
            w.AddVoucher(header, entries);
        }
    }
    // The writer's message is passed on whether or not the conversion succeeded, so the caller
    // should judge by the return value.
    if (message)
        *message = w.Message();
    return w.IsOk();
}
