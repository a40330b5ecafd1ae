// One year of a server product's account set that may hold several companies in one database,
// keeps its own month dates, and can turn departments into accounting units.

#include "ForeignAccountSet.h"
#include "ForeignBookWriter.h"

#include "KxDatabase.h"
#include "KxPrompt.h"

#include <QHash>

namespace {

using W = CForeignBookWriter;

// Describes where the items of a built-in category are read: display name, code column, title
// column and table.
struct CCategoryR9
{
    const char16_t* name;
    const char* code;
    const char* title;
    const char* table;
};

// The index is the group number that goes in front of the item codes, so the order is fixed.
// Department must stay at 0, because department mode tests for group 0 here and for the field "0"
// in the chart.
const CCategoryR9 kFixed[4] = {
    {u"部门", "bmdm", "bmmc", "PubBmxx"},
    {u"项目", "xmdm", "xmmc", "GL_Xmzl"},
    {u"个人", "zydm", "zyxm", "Pubzyxx"},
    {u"单位", "dwdm", "dwmc", "PubKszl"},
};

// Exactly one ASCII digit passes; an empty field, "10" or a letter flag does not. This keeps the
// group number a single leading character of the item codes.
bool IsDigitField(const QString& text)
{
    return text.size() == 1 && text[0] >= u'0' && text[0] <= u'9';
}

// The rows of one company: its code and those of no company, bound, never pasted in.
class CCompanyFilter
{
public:
    // Finds the one company whose rows are converted. The tables are tried in turn and a later one
    // that has a code overrides an earlier one; if none has any, m_code stays empty and only rows
    // with an empty gsdm are read.
    explicit CCompanyFilter(CKxDatabase* s) : m_db(s)
    {
        for (const char* t : {"GL_Kmxx", "GL_YEB", "GL_Pzml", "cm_kmye"}) {
            const QString table = QString::fromLatin1(t);
            if (!W::SourceHas(s, table, {"gsdm"}))
                continue;
            // Shared rows carry an empty code: the company is the least code that is not empty.
            QStringList c[1];
            W::SourceRows(s, QStringLiteral("Select min(gsdm) From %1 Where gsdm<>''").arg(table), c, 1);
            const QString code = c[0].value(0).trimmed();
            if (!code.isEmpty())
                m_code = code;
        }
        // Decided from the chart table alone and then applied to each table read by year, which is
        // why TableHas checks those tables for kjnd.
        m_byYear = W::SourceHas(s, QStringLiteral("GL_Kmxx"), {"kjnd"});
    }

    // C: the condition on gsdm.
    QString Company(QVariantList* params) const
    {
        if (m_code.isEmpty())
            return QStringLiteral("gsdm=''");
        // Values are bound by position, so the parameter is appended at the moment its "?" enters
        // the text. A caller with an earlier "?" of its own, such as the year, must have put that
        // value in the list already.
        params->append(m_code);
        return QStringLiteral("(gsdm=? Or gsdm='')");
    }
    // Y: the company and, when the chart is kept by year, the year (`year` empty: the rows
    // kept under no year).
    QString Year(const QString& year, QVariantList* params) const
    {
        // The company condition comes first in both the text and the list. With company "001" and
        // year 2005 the parameters are "001", "2005"; without a company there is only "2005".
        QString where = Company(params);
        if (m_byYear) {
            where += QStringLiteral(" And kjnd=?");
            params->append(year);
        }
        return where;
    }
    // The columns a table needs for the conditions.
    bool TableHas(const QString& table, std::initializer_list<const char*> columns, bool year) const
    {
        // The gsdm column is demanded even if the caller does not list it, because Company() names
        // it in every condition it returns.
        if (!W::SourceHas(m_db, table, columns) || !m_db->ColumnExists(table, QStringLiteral("gsdm")))
            return false;
        return !(year && m_byYear) || m_db->ColumnExists(table, QStringLiteral("kjnd"));
    }
    // The rows of `select` + " Where " + `condition` + Y for the year, else for no year when
    // the year gives none.
    int YearRows(const QString& select, int y, QStringList* columns, int n, const QString& condition = QString()) const
    {
        // The second pass asks for rows with an empty kjnd. The text in `condition` must end with
        // " And " and hold no "?" of its own, as the parameter list starts empty and is filled by
        // Year() alone.
        for (const QString& year : {QString::number(y), QString()}) {
            QVariantList params;
            const QString where = condition + Year(year, &params);
            const int rows = W::SourceRows(m_db, select + QStringLiteral(" Where ") + where, columns, n, params);
            // Without a chart by year the condition does not mention the year, so a second pass
            // would only repeat the same query.
            if (rows > 0 || !m_byYear)
                return rows;
            // The caller's columns are emptied so that nothing of the first pass is left under the
            // rows of the second.
            for (int i = 0; i < n; ++i)
                columns[i].clear();
        }
        return 0;
    }

private:
    CKxDatabase* m_db;
    QString m_code;
    bool m_byYear = false;
};

} // namespace

// The order of the sections matters: operators and the department question come first, as later
// sections use their answers, then accounts and items, then openings and vouchers, which look the
// accounts up. The cashier's journal has its own chart and follows at the end.
bool CForeignAccountSet::ConvertR9(CKxDatabase* s, CKxDatabase* t, int year, QString* message) const
{
    CForeignBookWriter w(t, year);
    const QString y = QString::number(year);
    w.SetBookName(unitName);
    const CCompanyFilter company(s);

    // Month dates of the year.
    if (W::SourceHas(s, QStringLiteral("kjqj"), {"kjnd", "kjqj", "qsrq", "zzrq"})) {
        QStringList c[3];
        const int n = W::SourceRows(s, QStringLiteral("Select kjqj,rtrim(qsrq),rtrim(zzrq) From kjqj Where kjnd=?"), c, 3,
                                    {y});
        QStringList first, last;
        // Both lists get twelve entries up front, so a month that has no row stays empty and the
        // others keep their position.
        for (int m = 0; m < 12; ++m) {
            first.append(QString());
            last.append(QString());
        }
        for (int i = 0; i < n; ++i) {
            const int m = W::ToInt(c[0][i]);
            if (m >= 1 && m <= 12) {
                first[m - 1] = c[1][i];
                last[m - 1] = c[2][i];
            }
        }
        w.SetMonthDates(first, last);
    }

    // Operators in the order of their identities; makers and reviewers are named by identity.
    QStringList operatorIds, names;
    if (W::SourceHas(s, QStringLiteral("GL_Czy"), {"ID", "Name"})) {
        QStringList c[2];
        const int n = W::SourceRows(s, QStringLiteral("Select ID,Name From GL_Czy Order By ID"), c, 2);
        for (int i = 0; i < n; ++i) {
            // Identities and names grow together, and the position is what links them:
            // SetOperators receives the names in the same order that operatorOf counts.
            operatorIds.append(QString::number(W::ToInt(c[0][i])));
            names.append(c[1][i].trimmed());
        }
    }
    w.SetOperators(names);
    const auto operatorOf = [&operatorIds](const QString& id) {
        const qsizetype i = operatorIds.indexOf(QString::number(W::ToInt(id)));
        // The operator number is 101 plus the position, not the source identity: with identities
        // 3, 7 and 12, "7" is at position 1 and becomes "102". An unknown or blank identity gives
        // an empty text.
        return i < 0 || id.trimmed().isEmpty() ? QString() : QString::number(101 + i);
    };

    // Departments become units when every balance row and voucher line of the year has one
    // and the user wants it. A count that cannot be made asks nothing.
    bool departments = false;
    if (W::SourceHas(s, QStringLiteral("GL_YEB"), {"kjnd", "fzdm0"})
        && W::SourceHas(s, QStringLiteral("GL_Pznr"), {"kjqj", "bmdm"})) {
        bool ok[4] = {true, true, true, true};
        const int balances = s->QueryInt(QStringLiteral("Select Count(*) From GL_YEB Where kjnd=?"), QString(), {y}, &ok[0]);
        // In the voucher tables kjqj begins with the four-digit year, hence the comparison of its
        // first four characters.
        const int lines =
            s->QueryInt(QStringLiteral("Select Count(*) From GL_Pznr Where Left(kjqj,4)=?"), QString(), {y}, &ok[1]);
        const int balancesWithout = s->QueryInt(
            QStringLiteral("Select Count(*) From GL_YEB Where kjnd=? And (fzdm0='' Or fzdm0 Is NULL)"), QString(), {y},
            &ok[2]);
        const int linesWithout = s->QueryInt(
            QStringLiteral("Select Count(*) From GL_Pznr Where Left(kjqj,4)=? And (bmdm='' Or bmdm Is NULL)"), QString(),
            {y}, &ok[3]);
        // Both "without" counts are also 0 in a year with no rows at all, so at least one row must
        // exist before the user is asked. The prompt comes last in the chain and appears only if
        // everything else holds.
        if (ok[0] && ok[1] && ok[2] && ok[3] && (balances > 0 || lines > 0) && balancesWithout == 0 && linesWithout == 0)
            departments = KxAskYesNo(QStringLiteral("%1年度：需要将部门核算转换成集团核算模式吗？").arg(year));
    }

    // Chart of accounts.
    QStringList categories;
    CCwPrj::GetPropertyChoices(1, CCwPrj::P_CATEGORY, nullptr, &categories);
    if (company.TableHas(QStringLiteral("GL_Kmxx"), {"kmdm", "kmmc", "kmxz", "yefx", "fzhs", "kmdw", "kmbz"}, true)) {
        QStringList c[7];
        const int n = company.YearRows(QStringLiteral("Select kmdm,kmmc,kmxz,yefx,fzhs,kmdw,kmbz From GL_Kmxx"), year, c, 7);
        for (int i = 0; i < n; ++i) {
            const QString code = c[0][i].trimmed();
            if (code.isEmpty())
                continue;
            CCwPrj a(1);
            a.CodeValue() = code;
            a.NameValue() = c[1][i].trimmed();
            const int category = W::ToInt(c[2][i]);
            // kmxz is used as an index into the category choices; a value outside the list leaves
            // the account's category as it was.
            if (category >= 0 && category < categories.size())
                a.SetProperty(CCwPrj::P_CATEGORY, category);
            a.Direction() = c[3][i].trimmed().compare(QLatin1String("D"), Qt::CaseInsensitive) == 0 ? -1 : 1;
            // One comma-separated field holds everything: the letters S and W switch on quantity
            // and foreign currency, and single digits name auxiliary groups.
            const QString aux = c[4][i];
            if (aux.contains(u'S'))
                a.SetProperty(CCwPrj::P_QUANTITY, 1);
            if (aux.contains(u'W'))
                a.SetProperty(CCwPrj::P_FOREIGN, 1);
            a.Text(CCwPrj::kQuantityUnit) = c[5][i].trimmed();
            a.Text(CCwPrj::kCurrency) = c[6][i].trimmed();
            int position = 0;
            for (const QString& field : aux.split(u',')) {
                QString group = field;
                group.remove(u' ').remove(u'\t').remove(u'\r').remove(u'\n');
                // Only accepted fields use up a position. "0,1,S,5" gives groups 0, 1 and 5 at
                // positions 0, 1 and 2; in department mode the 0 falls away and 1 and 5 move up to
                // positions 0 and 1. Digits after the fifth accepted one are ignored.
                if (!IsDigitField(group) || (departments && group == QLatin1String("0")) || position > 4)
                    continue;
                a.SetAuxGroup(position++, group.toInt());
            }
            w.AddAccount(a);
        }
    }

    // Auxiliary items: the four fixed categories (departments as units in department mode),
    // then the further categories that have items.
    for (int g = 0; g < 4; ++g) {
        const CCategoryR9& k = kFixed[g];
        // The category itself is recorded even when its item table is missing, since an account
        // may still name the group.
        w.AddAuxRecord(QString::number(g), QString::fromUtf16(k.name));
        const QString table = QString::fromLatin1(k.table);
        if (!company.TableHas(table, {k.code, k.title}, true))
            continue;
        QStringList c[2];
        const int n = company.YearRows(
            QStringLiteral("Select %1,%2 From %3").arg(QString::fromLatin1(k.code), QString::fromLatin1(k.title), table),
            year, c, 2);
        for (int i = 0; i < n; ++i) {
            // A unit takes the bare department code, without the group digit. The openings and
            // vouchers below pass the same bare, trimmed code as their unit.
            if (departments && g == 0)
                w.AddUnit(c[0][i].trimmed(), c[1][i].trimmed());
            else
                w.AddAuxRecord(QString::number(g) + c[0][i].trimmed(), c[1][i].trimmed());
        }
    }
    if (company.TableHas(QStringLiteral("GL_Fzxlb"), {"lbdm", "lbmc"}, true)
        && company.TableHas(QStringLiteral("GL_Fzxzl"), {"lbdm", "fzdm", "fzmc"}, true)) {
        QStringList c[2];
        // The subquery keeps only categories that have items under the same gsdm. Its text ends
        // with " And " because YearRows appends the company and year conditions directly behind
        // it.
        const int n = company.YearRows(
            QStringLiteral("Select lbdm,lbmc From GL_Fzxlb"), year, c, 2,
            QStringLiteral("lbdm In (Select lbdm From GL_Fzxzl Where gsdm=GL_Fzxlb.gsdm) And "));
        for (int i = 0; i < n; ++i) {
            if (IsDigitField(c[0][i].trimmed()))
                w.AddAuxRecord(c[0][i].trimmed(), c[1][i].trimmed());
        }
        QStringList items[3];
        const int m = company.YearRows(QStringLiteral("Select lbdm,fzdm,fzmc From GL_Fzxzl"), year, items, 3);
        for (int i = 0; i < m; ++i) {
            // The category digit leads the code here as well, so category 5 with item "02" becomes
            // "502".
            if (IsDigitField(items[0][i].trimmed()))
                w.AddAuxRecord(items[0][i].trimmed() + items[1][i].trimmed(), items[2][i].trimmed());
        }
    }
    w.WriteCharts(true);

    // Currencies.
    if (company.TableHas(QStringLiteral("PubBizh"), {"wbdm", "wbmc", "wbdw"}, false)) {
        QVariantList params;
        const QString where = company.Company(&params);
        QStringList c[3];
        const int n =
            W::SourceRows(s, QStringLiteral("Select wbdm,wbmc,wbdw From PubBizh Where ") + where, c, 3, params);
        for (int i = 0; i < n; ++i)
            w.AddCurrency(c[0][i].trimmed(), c[1][i].trimmed(), c[2][i].trimmed());
    }

    // Opening balances: quantity, foreign amount and amount of each account and item codes.
    {
        const bool hasYeb = s->TableExists(QStringLiteral("GL_YEB"));
        const bool yeb = hasYeb && company.TableHas(QStringLiteral("GL_YEB"),
                                          {"kmdm", "yeblx", "ncj", "ncd", "kjnd", "fzdm0", "fzdm1", "fzdm2", "fzdm3",
                                           "fzdm4", "fzdm5", "fzdm6", "fzdm7", "fzdm8", "fzdm9"},
                                          false);
        // GL_Kmye is considered only when GL_YEB does not exist at all, so the two sources are
        // never added together.
        const bool kmye = !hasYeb && company.TableHas(QStringLiteral("GL_Kmye"), {"kmdm", "yeblx", "kmncj", "kmncd", "kjnd"}, false);
        if (yeb || kmye) {
            QString list = QStringLiteral("kmdm");
            // Ten columns are selected in either case. With GL_Kmye they are blank literals, which
            // keeps the item of group g at column 4 + g for the loop below.
            for (int g = 0; g < 10; ++g)
                list += yeb ? QStringLiteral(",fzdm%1").arg(g) : QStringLiteral(",' '");
            const QString amount = yeb ? QStringLiteral("ncj-ncd") : QStringLiteral("kmncj-kmncd");
            QString sql = QStringLiteral("Select ");
            // Turns up to three rows into one: each sum picks the rows of its own yeblx. Rows S
            // with 10 and B with 500 come out as 10, 0, 500 in columns 0, 1 and 2.
            for (const char* kind : {"S", "W", "B"})
                sql += QStringLiteral("sum(case when yeblx='%1' then %2 else 0 end),").arg(QLatin1String(kind), amount);
            // The year is put in first because "kjnd=?" stands before the company condition in the
            // text.
            QVariantList params{y};
            // The blank literals cannot be grouped by, so GL_Kmye is grouped by kmdm alone.
            sql += list + (yeb ? QStringLiteral(" From GL_YEB") : QStringLiteral(" From GL_Kmye"))
                   + QStringLiteral(" Where kjnd=? And ") + company.Company(&params) + QStringLiteral(" Group By ")
                   + (yeb ? list : QStringLiteral("kmdm"));
            QStringList c[14];
            const int n = W::SourceRows(s, sql, c, 14, params);
            for (int i = 0; i < n && w.IsOk(); ++i) {
                CVoucherLine l;
                l.F = 1;
                l.NU = W::ToDouble(c[0][i]);
                l.WB = W::ToDouble(c[1][i]);
                l.MY = W::ToDouble(c[2][i]);
                l.KNO = c[3][i].trimmed();
                const CCwPrj* account = w.FindAccount(l.KNO);
                if (!account)
                    continue;
                // The account decides which columns count: position k takes the code from the
                // column of its k-th group. In department mode accounts have no group 0, and the
                // department travels as the unit passed to AddOpening instead.
                for (int k = 0; k < 5; ++k) {
                    const int g = account->GetAuxGroup(k);
                    if (g >= 0 && g <= 9)
                        l.K[k] = QString::number(g) + c[4 + g][i].trimmed();
                }
                w.AddOpening(l, departments ? c[4][i].trimmed() : QString());
            }
        }
    }

    // Voucher categories.
    if (company.TableHas(QStringLiteral("GL_Pzlx"), {"pzlxdm", "pzlxmc"}, false)) {
        QVariantList params;
        const QString where = company.Company(&params);
        QStringList c[2];
        const int n = W::SourceRows(s, QStringLiteral("Select distinct pzlxdm,pzlxmc From GL_Pzlx Where ") + where, c, 2,
                                    params);
        for (int i = 0; i < n; ++i) {
            if (!c[0][i].trimmed().isEmpty())
                w.AddCategory(c[0][i].trimmed(), c[1][i].trimmed());
        }
    }

    // Vouchers: the headers of the year, then all its lines in one read grouped by voucher; in
    // department mode one voucher per department of its lines, all under the same number.
    if (company.TableHas(QStringLiteral("GL_Pzml"), {"srID", "shID", "fjzs", "Pzrq", "kjqj", "pzh"}, false)
        && company.TableHas(QStringLiteral("GL_Pznr"), {"flh", "sl", "wbje", "je", "kmdm", "bmdm", "xmdm", "wldm", "jdbz",
                                                        "zy", "kjqj", "pzh"},
                            false)) {
        QVariantList params{y};
        // Company() appends its parameter while the text is built, so `params` is complete only
        // after this statement. Header and line queries share both text and list.
        const QString where = QStringLiteral(" Where Left(kjqj,4)=? And ") + company.Company(&params);
        QStringList h[6];
        const int headers = W::SourceRows(
            s, QStringLiteral("Select srID,shID,fjzs,Pzrq,kjqj,pzh From GL_Pzml") + where + QStringLiteral(" Order By kjqj,pzh"),
            h, 6, params);
        QString more;
        // A missing column is replaced by a blank literal, so the query still returns 18 columns
        // and both jdbz and zy stay at 16 and 17.
        for (int g = 4; g <= 9; ++g)
            more += s->ColumnExists(QStringLiteral("GL_Pznr"), QStringLiteral("fzdm%1").arg(g))
                        ? QStringLiteral("fzdm%1,").arg(g)
                        : QStringLiteral("' ',");
        QStringList l[18];
        const int lines = headers == 0 ? 0
                                       : W::SourceRows(s,
                                                       QStringLiteral("Select kjqj,pzh,sl,wbje,je,kmdm,bmdm,xmdm,wldm,'',")
                                                           + more + QStringLiteral("jdbz,zy From GL_Pznr") + where
                                                           + QStringLiteral(" Order By kjqj,pzh,flh"),
                                                       l, 18, params);
        QHash<QString, QList<int>> linesOf;
        for (int i = 0; i < lines; ++i)
            linesOf[l[0][i].trimmed() + u'\n' + l[1][i].trimmed()].append(i);
        for (int i = 0; i < headers && w.IsOk(); ++i) {
            const QString period = h[4][i].trimmed();
            const QString number = h[5][i].trimmed();
            const QString reviewer = operatorOf(h[1][i]);
            // Period, category and number go in as 0 and empty because the source holds them as
            // texts, which are set on the header just below.
            CVoucherHeader header = w.MakeHeader(h[3][i].trimmed(), 0, QString(), 0, operatorOf(h[0][i]), reviewer,
                                                 W::ToInt(h[2][i]));
            header.TT = period;
            QString sequence = header.GetSequenceText(number);
            sequence.remove(u' ').remove(u'\t').remove(u'\r').remove(u'\n');
            // The sequence is stripped of blanks first, while the class code is taken from the
            // number as read.
            header.SetNumber(header.GetClassCode(number), sequence);
            QStringList units;
            QList<QList<CVoucherLine>> entries;
            for (int r : linesOf.value(period + u'\n' + number)) {
                CVoucherLine line;
                line.MRY = l[17][r];
                line.F = l[16][r].trimmed() == QStringLiteral("借") ? 1 : -1;
                line.NU = W::ToDouble(l[2][r]);
                line.WB = W::ToDouble(l[3][r]);
                line.MY = W::ToDouble(l[4][r]);
                line.OPNO = header.OPP;
                line.KNO = l[5][r].trimmed();
                // A line with an unknown account is kept, only without item codes; the openings
                // above skip such a row altogether.
                if (const CCwPrj* account = w.FindAccount(line.KNO)) {
                    for (int k = 0; k < 5; ++k) {
                        // Groups 0 to 3 from department, project, person and (none) unit;
                        // the further groups from their own columns.
                        const int g = account->GetAuxGroup(k);
                        // Columns 6 to 15 stand for groups 0 to 9, so group 1 reads column 7
                        // (xmdm) and group 4 reads column 10 (fzdm4).
                        if (g >= 0 && g <= 9)
                            line.K[k] = QString::number(g) + l[6 + g][r].trimmed();
                    }
                }
                const QString unit = departments ? l[6][r].trimmed() : QString();
                // `units` and `entries` run in parallel, in order of first appearance. Lines of
                // departments 01, 02, 01 give units 01 and 02 with two lines and one. Outside
                // department mode each line has the empty unit, so the voucher stays whole.
                qsizetype u = units.indexOf(unit);
                if (u < 0) {
                    units.append(unit);
                    entries.append(QList<CVoucherLine>());
                    u = units.size() - 1;
                }
                entries[u].append(line);
            }
            // A header without lines gets one empty unit, so the loop below still passes it on
            // once, with the empty list that entries.value() returns.
            if (units.isEmpty())
                units.append(QString());
            for (int u = 0; u < units.size() && w.IsOk(); ++u) {
                header.HDO = units[u];
                w.AddVoucher(header, entries.value(u));
            }
        }
    }

    // The cashier's journal kept in the same database goes into the single-entry book.
    if (W::SourceHas(s, QStringLiteral("kmk"), {"kmdm", "kmmc"})) {
        QStringList c[2];
        const int n = W::SourceRows(s, QStringLiteral("Select kmdm,kmmc From kmk Order By kmdm"), c, 2);
        QList<CCwPrj> accounts;
        QStringList codes;
        for (int i = 0; i < n; ++i) {
            CCwPrj a(2);
            a.CodeValue() = c[0][i].trimmed();
            a.NameValue() = c[1][i].trimmed();
            a.Direction() = 1;
            // A row without a code is dropped before it reaches either list. An empty code would
            // also be a prefix of every other one and disturb the test for sub-accounts.
            if (a.CodeValue().isEmpty())
                continue;
            accounts.append(a);
            codes.append(a.CodeValue());
        }
        w.WriteCashierChart(accounts);
        // An account counts as a parent when another code begins with its own: of 101, 10101 and
        // 102, only 101 is one. A code missing from the chart could pass as a leaf, so the caller
        // checks codes.contains() first.
        const auto isLeaf = [&codes](const QString& code) {
            for (const QString& other : codes) {
                if (other != code && other.startsWith(code))
                    return false;
            }
            return true;
        };
        // Gives the condition with its leading " And ", or nothing when the table has no gsdm
        // column; then `params` is left with the year alone.
        const auto companyOf = [s, &company](const QString& table, QVariantList* params) {
            return s->ColumnExists(table, QStringLiteral("gsdm")) ? QStringLiteral(" And ") + company.Company(params)
                                                                   : QString();
        };
        if (W::SourceHas(s, QStringLiteral("cm_kmye"), {"kmncj", "kmncd", "kmdm", "kjnd", "yeblx"})) {
            QVariantList params{y};
            const QString where = companyOf(QStringLiteral("cm_kmye"), &params);
            QStringList b[2];
            const int m = W::SourceRows(s,
                                        QStringLiteral("Select kmncj-kmncd,kmdm From cm_kmye Where kjnd=? And yeblx='B'")
                                            + where,
                                        b, 2, params);
            for (int i = 0; i < m && w.IsOk(); ++i) {
                CVoucherLine l;
                l.F = 1;
                // The difference keeps its sign and the side stays 1, so an excess of kmncd over
                // kmncj gives a negative opening.
                l.MY = W::ToDouble(b[0][i]);
                l.KNO = b[1][i].trimmed();
                // Only accounts of the journal's chart without sub-accounts.
                if (codes.contains(l.KNO) && isLeaf(l.KNO))
                    w.AddCashierOpening(l);
            }
        }
        if (W::SourceHas(s, QStringLiteral("CM_SFPD"), {"JE", "JFKM", "DFKM", "ndqj", "SFRQ", "ZY", "ZDR"})) {
            QVariantList params{y};
            const QString where = companyOf(QStringLiteral("CM_SFPD"), &params);
            QStringList j[7];
            const int m = W::SourceRows(
                s, QStringLiteral("Select JE,JFKM,DFKM,ndqj,SFRQ,ZY,ZDR From CM_SFPD Where Left(ndqj,4)=?") + where, j, 7,
                params);
            for (int i = 0; i < m && w.IsOk(); ++i) {
                CVoucherLine l;
                const QString debit = j[1][i].trimmed();
                // A filled JFKM decides both side and account; only when it is blank does the line
                // go to DFKM with side -1. The amount is taken from JE unchanged either way.
                l.F = debit.isEmpty() ? -1 : 1;
                l.KNO = debit.isEmpty() ? j[2][i].trimmed() : debit;
                l.MY = W::ToDouble(j[0][i]);
                l.MRY = j[5][i];
                // ZDR is looked up as a name here, unlike the makers and reviewers of the
                // vouchers, which go through operatorOf by identity.
                l.OPNO = w.OperatorByName(j[6][i].trimmed());
                w.AddCashierLine(l, j[3][i].trimmed(), j[4][i].trimmed());
            }
        }
    }
    if (message)
        *message = w.Message();
    return w.IsOk();
}
