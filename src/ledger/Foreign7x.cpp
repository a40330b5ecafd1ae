// One year of a desktop product's account set with four fixed auxiliary categories kept in
// tables of their own and named by integer identities; an account's auxiliary settings come
// from the use its voucher lines make of the categories.

#include "ForeignAccountSet.h"
#include "ForeignBookWriter.h"

#include "KxDatabase.h"

#include <QHash>

namespace {

using W = CForeignBookWriter;

// Where one category is stored. A null identity means the table is read without an integer
// identity, and Convert7x then takes the identity from projectIds by the item's code.
struct CCategory7x
{
    const char16_t* name;
    const char* table;
    const char* identity;
    const char* code;
    const char* title;
};

// The order is fixed by use: the index is the first digit of every auxiliary code, the position in
// K, the digit in an account's usage pattern, and the order of the four identity columns in the
// queries. Moving a row means changing all of them together.
const CCategory7x kCategories[4] = {
    {u"部门", "g_depart", "idept_id", "cdept_id", "cname"},
    {u"项目", "g_item", nullptr, "citem_id", "citem_name"},
    {u"个人", "g_person", "iperson_id", "cperson_id", "cname"},
    {u"单位", "g_enter", "ienter_id", "center_id", "center_name"},
};

// The codes of the converted items by group and source identity.
using CItemsById = QHash<QString, QString>;

// Group 1 with identity 25 gives "1\n25". The items are stored and looked up through this one
// function, so both sides agree on the form.
QString ItemKey(int group, int identity)
{
    return QString::number(group) + u'\n' + QString::number(identity);
}

// Positions 0-3 of a line from the four identity columns that start at `first`.
void PlaceItems(const CItemsById& items, const QStringList* c, int first, int row, CVoucherLine* l)
{
    // Column first + k must hold the identity for category k. Openings pass 1 and voucher lines
    // pass 2, because one or two other columns come before the identities there.
    for (int k = 0; k < 4; ++k) {
        // The queries turn a NULL identity into -1, so a negative value leaves the position
        // untouched, while 0 is looked up like any other. An identity that is not in the map gives
        // an empty code.
        const int identity = W::ToInt(c[first + k][row]);
        if (identity >= 0)
            l->K[k] = items.value(ItemKey(k, identity));
    }
}

} // namespace

// Runs in a fixed order: items must be mapped before openings and vouchers refer to them, and
// usage must be gathered before the accounts that carry it. Results of the single writer calls are
// not tested here; IsOk ends the writing loops early and decides the return value.
bool CForeignAccountSet::Convert7x(CKxDatabase* s, CKxDatabase* t, int year, QString* message) const
{
    CForeignBookWriter w(t, year);

    // Operators, known by their integer identity.
    QHash<int, QString> operators;
    {
        QStringList c[2];
        if (W::SourceHas(s, QStringLiteral("g_user"), {"iuser_id", "cuser_name"}))
            W::SourceRows(s, QStringLiteral("Select trim(str(iuser_id)),rtrim(cuser_name) From g_user"), c, 2);
        // Called even when no names were read, since it also clears the operators already in the
        // target. It numbers the names by position from 101.
        w.SetOperators(c[1]);
        for (int i = 0; i < c[0].size(); ++i) {
            const int id = W::ToInt(c[0][i]);
            // The code repeats the numbering of SetOperators, so both must work from the same
            // read: the third row is 103 in both places. If an identity comes twice, the first row
            // keeps it.
            if (!operators.contains(id))
                operators.insert(id, QString::number(101 + i));
        }
    }

    // The four categories and their items; a project item's identity is the greatest icol
    // of its code.
    QHash<QString, int> projectIds;
    if (W::SourceHas(s, QStringLiteral("g_itemss"), {"icol", "citem_id"})) {
        QStringList c[2];
        const int n =
            W::SourceRows(s, QStringLiteral("Select rtrim(citem_id),max(icol) From g_itemss Group By rtrim(citem_id)"), c, 2);
        // The query groups by code, so each code arrives once with its greatest icol and the
        // insert replaces nothing.
        for (int i = 0; i < n; ++i)
            projectIds.insert(c[0][i], W::ToInt(c[1][i]));
    }
    CItemsById items;
    for (int g = 0; g < 4; ++g) {
        const CCategory7x& k = kCategories[g];
        // The category itself becomes a record with the code "0" to "3", even if its table turns
        // out to be absent. Item codes begin with that digit, so WriteCharts finds the category as
        // their parent.
        w.AddAuxRecord(QString::number(g), QString::fromUtf16(k.name));
        const QString table = QString::fromLatin1(k.table);
        // The constant -1 fills the first column for projects, which keeps three columns in the
        // result for every category.
        const QString identity = k.identity ? QString::fromLatin1(k.identity) : QStringLiteral("-1");
        if (!(k.identity ? W::SourceHas(s, table, {k.identity, k.code, k.title}) : W::SourceHas(s, table, {k.code, k.title})))
            continue;
        QStringList c[3];
        const int n = W::SourceRows(s,
                                    QStringLiteral("Select trim(str(%1)),rtrim(%2),rtrim(%3) From %4")
                                        .arg(identity, QString::fromLatin1(k.code), QString::fromLatin1(k.title), table),
                                    c, 3);
        for (int i = 0; i < n; ++i) {
            const int id = g == 1 ? projectIds.value(c[1][i]) : W::ToInt(c[0][i]);
            // An item without a code gets its row number in four digits, so row index 6 becomes
            // "0007". The project lookup above uses the code as read, before this replacement.
            const QString code = c[1][i].isEmpty() ? QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0')) : c[1][i];
            // Department "01" becomes "001" and person "01" becomes "201", so equal codes in
            // different categories stay apart in the one auxiliary chart.
            const QString itemCode = QString::number(g) + code;
            w.AddAuxRecord(itemCode, c[2][i], QString::number(id));
            // The first item read for an identity is the one that vouchers and openings will refer
            // to; later ones are still queued as records.
            if (!items.contains(ItemKey(g, id)))
                items.insert(ItemKey(g, id), itemCode);
        }
    }

    // Which categories the voucher lines of each account use: the first pattern read.
    QHash<QString, QString> usage;
    if (W::SourceHas(s, QStringLiteral("g_pvouchs"), {"ccode", "idept_id", "iitem_id", "iperson_id", "ienter_id"})) {
        QStringList c[2];
        // Each pattern has four places, with the category's digit where the line uses it and a
        // space where it does not. A line with a department and a person gives "0 2 ".
        const int n = W::SourceRows(
            s,
            QStringLiteral("Select distinct rtrim(ccode),iif(idept_id is NULL,' ','0')+iif(iitem_id is NULL,' ','1')+"
                           "iif(iperson_id is NULL,' ','2')+iif(ienter_id is NULL,' ','3') from g_pvouchs where "
                           "idept_id is NULL Or iitem_id is NULL Or iperson_id is NULL Or ienter_id is NULL Order By 1,2"),
            c, 2);
        for (int i = 0; i < n; ++i) {
            // The query sorts by account and then by pattern, so the one kept is the first in sort
            // order and does not depend on the order of the vouchers.
            if (!usage.contains(c[0][i]))
                usage.insert(c[0][i], c[1][i]);
        }
    }

    // Chart of accounts; a category is its place among the texts of the category choices.
    QStringList categories;
    CCwPrj::GetPropertyChoices(1, CCwPrj::P_CATEGORY, nullptr, &categories);
    if (W::SourceHas(s, QStringLiteral("g_code"), {"nproperty", "ccode", "ccode_name", "cclass"})) {
        QStringList c[4];
        const int n = W::SourceRows(
            s, QStringLiteral("select nproperty,rtrim(ccode),rtrim(ccode_name),rtrim(cclass) from g_code order by ccode"), c,
            4);
        for (int i = 0; i < n; ++i) {
            if (c[1][i].isEmpty())
                continue;
            CCwPrj a(1);
            a.CodeValue() = c[1][i];
            a.NameValue() = c[2][i];
            // The same rule as iif(nproperty<>0,1,-1) in the opening queries, so an account and
            // its opening lines agree on the sign.
            a.Direction() = W::ToDouble(c[0][i]) != 0 ? 1 : -1;
            // indexOf gives -1 for a class text that is not among the choices, and the category
            // property is then left unset.
            const int category = int(categories.indexOf(c[3][i]));
            if (category >= 0)
                a.SetProperty(CCwPrj::P_CATEGORY, category);
            // An account without a recorded pattern gets an empty text here.
            a.Text(CCwPrj::kGroups) = usage.value(a.CodeValue());
            w.AddAccount(a);
        }
    }
    // Everything queued so far, auxiliary records and accounts, reaches the target here. The
    // argument leaves out classification by name, as categories were already set from cclass.
    w.WriteCharts(false);

    // Opening balances: accounts without sub-accounts and without auxiliary balances, then
    // the balances by auxiliary item.
    const bool accounts = W::SourceHas(s, QStringLiteral("g_code"), {"nproperty", "ccode"});
    // Both passes depend on this table: the second reads it, and the first names it in its Not In
    // condition.
    const bool byItem = W::SourceHas(s, QStringLiteral("g_accass"),
                                     {"ccode", "idept_id", "iitem_id", "iperson_id", "ienter_id", "nb_s", "mb_f", "mb",
                                      "iperiod"});
    for (int pass = 0; pass < 2 && accounts && w.IsOk(); ++pass) {
        QString sql;
        if (pass == 0) {
            if (!byItem || !W::SourceHas(s, QStringLiteral("g_accsum"), {"ccode", "nb_s", "mb_f", "mb", "iperiod"}))
                continue;
            // The four -1 columns stand where the second query has its identities, so PlaceItems
            // sets nothing and one loop can read both results. Only rows of period 1 are taken as
            // openings.
            sql = QStringLiteral("Select iif(nproperty<>0,1,-1),-1,-1,-1,-1,iif(nb_s Is Null,0,nb_s),"
                                 "iif(mb_f Is Null,0,CDbl(mb_f)),iif(mb Is Null,0,CDbl(mb)),rtrim(g_accsum.ccode)"
                                 " From g_accsum,g_code As t1 Where iperiod=1 And g_accsum.ccode=t1.ccode"
                                 " And 0>=(Select Count(*) From g_code Where ccode<>t1.ccode And ccode Like "
                                 "rtrim(t1.ccode)+'\a*\b') And t1.ccode Not In (Select ccode From g_accass)");
        } else {
            if (!byItem)
                continue;
            // Returns the same nine columns in the same order as the first query; the loop below
            // reads them by index, so the two must change together.
            sql = QStringLiteral("Select iif(nproperty<>0,1,-1),iif(idept_id Is Null,-1,idept_id),"
                                 "iif(iitem_id Is Null,-1,iitem_id),iif(iperson_id Is Null,-1,iperson_id),"
                                 "iif(ienter_id Is Null,-1,ienter_id),iif(nb_s Is Null,0,nb_s),"
                                 "iif(mb_f Is Null,0,CDbl(mb_f)),iif(mb Is Null,0,CDbl(mb)),rtrim(g_accass.ccode)"
                                 " From g_accass,g_code Where iperiod=1 And g_accass.ccode=g_code.ccode");
        }
        QStringList c[9];
        const int n = W::SourceRows(s, sql, c, 9);
        for (int i = 0; i < n && w.IsOk(); ++i) {
            CVoucherLine l;
            l.F = W::ToInt(c[0][i]);
            PlaceItems(items, c, 1, i, &l);
            l.NU = W::ToDouble(c[5][i]);
            l.WB = W::ToDouble(c[6][i]);
            l.MY = W::ToDouble(c[7][i]);
            l.KNO = c[8][i];
            w.AddOpening(l);
        }
    }

    // Voucher categories.
    if (W::SourceHas(s, QStringLiteral("g_sign"), {"csign", "ctext"})) {
        QStringList c[2];
        const int n = W::SourceRows(s, QStringLiteral("Select distinct rtrim(csign),rtrim(ctext) From g_sign"), c, 2);
        for (int i = 0; i < n; ++i) {
            if (!c[0][i].isEmpty())
                w.AddCategory(c[0][i], c[1][i]);
        }
    }

    // Vouchers: the headers, then every line in one read, grouped by their voucher.
    if (W::SourceHas(s, QStringLiteral("g_pvouch"),
                     {"isid", "iperiod", "ino_id", "ibill_id", "icheck_id", "idoc", "dbill_date", "csign"})
        && W::SourceHas(s, QStringLiteral("g_pvouchs"),
                        {"isid", "snid", "cd_c", "idept_id", "iitem_id", "iperson_id", "ienter_id", "namount", "mmoney_f",
                         "mmoney", "ccode", "cdigest"})) {
        QStringList h[8];
        // A missing operator becomes -1, which normally matches no operator and gives an empty
        // code. The date comes as a day serial because DayText expects one.
        const int headers = W::SourceRows(
            s,
            QStringLiteral("Select isid,iperiod,ino_id,iif(ibill_id Is NULL,-1,ibill_id),iif(icheck_id Is NULL,-1,icheck_id),"
                           "iif(idoc Is NULL,0,idoc),CDbl(dbill_date),rtrim(csign) From g_pvouch Where iperiod>0"
                           " Order By iperiod,isid"),
            h, 8);
        QStringList l[11];
        // Lines are not read at all when there are no headers. Sorting by isid and snid keeps each
        // voucher's lines in their source order when they are grouped below.
        const int lines =
            headers == 0
                ? 0
                : W::SourceRows(s,
                                QStringLiteral("select isid,iif(cd_c<>0,1,-1),iif(idept_id is NULL,-1,idept_id),"
                                               "iif(iitem_id is NULL,-1,iitem_id),iif(iperson_id is NULL,-1,iperson_id),"
                                               "iif(ienter_id is NULL,-1,ienter_id),iif(namount is NULL,0,namount),"
                                               "iif(mmoney_f Is NULL,0,CDbl(mmoney_f)),iif(mmoney Is NULL,0,CDbl(mmoney)),"
                                               "rtrim(ccode),rtrim(cdigest) From g_pvouchs Order By isid,snid"),
                                l, 11);
        // Maps a voucher's isid to the row indexes of its lines, so the line table is read once
        // and not once per voucher. A header without lines finds an empty list and is still passed
        // on.
        QHash<int, QList<int>> linesOf;
        for (int i = 0; i < lines; ++i)
            linesOf[W::ToInt(l[0][i])].append(i);
        for (int i = 0; i < headers && w.IsOk(); ++i) {
            const CVoucherHeader header =
                w.MakeHeader(W::DayText(h[6][i]), W::ToInt(h[1][i]), h[7][i], W::ToInt(h[2][i]),
                             operators.value(W::ToInt(h[3][i])), operators.value(W::ToInt(h[4][i])), W::ToInt(h[5][i]));
            QList<CVoucherLine> entries;
            for (int r : linesOf.value(W::ToInt(h[0][i]))) {
                CVoucherLine line;
                line.MRY = l[10][r];
                line.F = W::ToInt(l[1][r]);
                // Starts at column 2, after the voucher identity and the sign.
                PlaceItems(items, l, 2, r, &line);
                line.NU = W::ToDouble(l[6][r]);
                line.WB = W::ToDouble(l[7][r]);
                line.MY = W::ToDouble(l[8][r]);
                line.OPNO = header.OPP;
                line.KNO = l[9][r];
                entries.append(line);
            }
            w.AddVoucher(header, entries);
        }
    }
    // Filled whether or not the year converted; the caller must go by the return value and not by
    // an empty text.
    if (message)
        *message = w.Message();
    return w.IsOk();
}
