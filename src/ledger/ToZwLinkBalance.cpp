// The sub-ledger's linked documents against the double-entry ledger: the sums a link covers,
// the comparison per leaf unit with the reason of a mismatch, the information lines, and the
// year-begin balances of stock-like accounts written from the opening documents.

#include "ToZwLink.h"

#include "CwPrj.h"
#include "DataInfoItem.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxPrompt.h"
#include "KxSqlText.h"
#include "KxTabState.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"

#include <cmath>

namespace {

// Sums of the linked documents and of the ledger agree within this.
constexpr double kLinkTolerance = 0.001;

// Empty codes stay in the list, so an entry's position still tells which Z it came from.
QStringList AuxList(const CToZwLink& link)
{
    QStringList aux;
    for (const QString& z : link.Z)
        aux.append(z);
    return aux;
}

// One text for the main account and its auxiliary codes. CompareBalances uses it both to recognise
// links that share an account and to name the account in a mismatch line.
QString AccountText(const CToZwLink& link)
{
    return CCwPrj::MakeAccountText(link.ZNO, AuxList(link));
}

// The leaf units below `unit` (codes and "(code)name" texts); the unit itself when it has
// none.
void LeafUnitsBelow(const QString& unit, QStringList* codes, QStringList* texts)
{
    const CKxTabArray& units = KxTabState().Units();
    // A unit counts as below another when its code starts with the other's code, so the unit
    // itself is tested too. With units 01, 0101 and 0102, asking for 01 gives 0101 and 0102,
    // because 01 is extended by longer codes. An empty code matches every unit and gives the
    // leaves of the whole table.
    for (int i = 0; i < units.GetSize(); ++i) {
        const QString code = units[i].CodeValue();
        if (!code.startsWith(unit))
            continue;
        bool leaf = true;
        for (int j = 0; j < units.GetSize() && leaf; ++j)
            leaf = !(units[j].CodeValue().size() > code.size() && units[j].CodeValue().startsWith(code));
        if (!leaf)
            continue;
        codes->append(code);
        texts->append(units[i].GetCodeNameText());
    }
    // The caller gets at least one entry, so its loop over units runs even for a code the table
    // does not hold. Both lists grow together and can be read with the same index; the plain code
    // stands in when no name is found.
    if (codes->isEmpty()) {
        codes->append(unit);
        CKxDw record;
        texts->append(record.LookupUnit(unit, CKxTab::MATCH_KEY, nullptr, nullptr) == 1 ? record.GetCodeNameText()
                                                                                          : unit);
    }
}

} // namespace

// Builds the Where clause for the ToZw rows that lie on the account of the member link and cover a
// document. It refers to columns of documentTable, so it only works inside a subquery of a
// statement that reads that table. With withKind the rows are limited to this LB; without it,
// links of other kinds on the same account count too.
QString CToZwLinkSet::CoverCondition(CKxDatabase* db, const QString& unit, bool withKind) const
{
    QString where = QStringLiteral("Where ");
    if (withKind)
        where += QStringLiteral("LB=") + QString::number(LB) + QStringLiteral(" And ");
    where += QStringLiteral("ZNO Like ") + KxLikePrefix(link.ZNO, db);
    // An auxiliary code narrows the search only when it is longer than one character.
    for (int i = 0; i < 5; ++i) {
        if (link.Z[i].size() > 1)
            where += QStringLiteral(" And Z") + QString::number(i) + QStringLiteral(" Like ") + KxLikePrefix(link.Z[i], db);
    }
    for (int i = 0; i < 4; ++i) {
        // An element without items or without a document column adds no condition, so it cannot
        // exclude a link.
        const CToZwElement& e = elements[i];
        if (!e.hasItems || e.documentColumn.isEmpty())
            continue;
        where += QStringLiteral(" And ") + documentTable + u'.' + e.documentColumn + QStringLiteral(" Like rtrim(KNO")
                 + QString::number(i) + QStringLiteral(")+'\a*\b'");
    }
    where += AppendUnitCondition(2, &unit);
    return where;
}

// Adds up amountExpression over the documents covered by a link on the member link's account. With
// begin the period itself is left out, otherwise it is included. The account is taken from link,
// so callers must set that first. A link without an account gives 0 with ok true; a failed query
// is reported through ok and must not be read as a zero balance.
double CToZwLinkSet::SumLinkedDocuments(CKxDatabase* db, bool begin, const QString& period, const QString& unit,
                                        bool* ok)
{
    if (ok)
        *ok = true;
    if (link.ZNO.isEmpty())
        return 0;
    // The subquery only asks whether a covering link exists. A document covered by several links
    // is therefore added once, which a join would not ensure.
    QString sql = QStringLiteral("Sum(") + amountExpression + QStringLiteral(") From ") + documentTable
                  + QStringLiteral(" Where 0<(Select Count(*) From ToZw ") + CoverCondition(db, unit, false) + u')';
    sql += AppendUnitTreeCondition(2, &unit);
    if (!documentFilter.isEmpty())
        sql += QStringLiteral(" And (") + documentFilter + u')';
    QVariantList params;
    // For a begin balance at 202401, the opening documents count whatever their period, together
    // with those before 202401. An end balance at 202403 takes everything up to and including
    // 202403. Without a period, begin leaves only the opening documents, if a condition for them
    // is defined, and end takes all documents.
    if (!period.isEmpty()) {
        const QString before = periodColumn + (begin ? QStringLiteral("<?") : QStringLiteral("<=?"));
        params.append(period);
        if (begin && !openingCondition.isEmpty())
            sql += QStringLiteral(" And ((") + openingCondition + QStringLiteral(") Or ") + before + u')';
        else
            sql += QStringLiteral(" And ") + before;
    } else if (begin && !openingCondition.isEmpty()) {
        sql += QStringLiteral(" And (") + openingCondition + u')';
    }
    return db->QueryDoubleAndCount(sql, QString(), params, nullptr, ok);
}

// The balance before the first month of the year in m_nPY: for 2024 the limit is 202401, so
// documents up to 202312 and the opening documents are summed.
double CToZwLinkSet::SumLinkedYearBegin(CKxDatabase* db, const QString& unit, bool* ok)
{
    return SumLinkedDocuments(db, true, QString::number(GetAppEnvironment().m_nPY) + QStringLiteral("01"), unit, ok);
}

// Compares document sums and ledger balances for each leaf unit and each linked account. Returns 1
// on agreement and 0 on a mismatch or an unreadable sum. With detail the explanation is stored
// there and the reason is looked up; without it the text is shown in an error box. Both output
// pointers may be null.
int CToZwLinkSet::CompareBalances(CKxDatabase* db, const QString& unit, const QString& period, bool begin,
                                  QString* result, QString* detail)
{
    if (result)
        *result = QStringLiteral("一致");
    if (detail)
        detail->clear();

    QList<CToZwLink> links;
    CToZwLink reader;
    reader.Load(db, QStringLiteral("Where LB=") + QString::number(LB) + AppendUnitTreeCondition(2, &unit), QString(),
                &links);
    QStringList seen;
    // SumLinkedDocuments already sums over all links on an account, so one link per account text
    // is enough. Further ones would repeat the same comparison. The index moves on only when
    // nothing was removed.
    for (int i = 0; i < links.size();) {
        const QString text = AccountText(links.at(i));
        if (seen.contains(text)) {
            links.removeAt(i);
        } else {
            seen.append(text);
            ++i;
        }
    }

    QStringList unitCodes;
    QStringList unitTexts;
    LeafUnitsBelow(unit, &unitCodes, &unitTexts);

    // The title depends on where the period falls: 202401 at its beginning is titled as year begin
    // and 202412 at its end as year end. Other months get the month wording, and an empty period
    // the wording for the final balance.
    const QString month = period.mid(4, 2);
    QString title = name;
    if (period.isEmpty())
        title += QStringLiteral("最");
    else if ((month == QStringLiteral("01") && begin) || (month == QStringLiteral("12") && !begin))
        title += QStringLiteral("年");
    else
        title += QStringLiteral("月");
    title += begin ? QStringLiteral("初") : QStringLiteral("末");
    title += QStringLiteral("余额与复式账对照：");

    const QString shortPeriod = period.left(6);
    QString lines;
    int mismatched = 0;
    const CToZwLink keep = link;
    for (int u = 0; u < unitCodes.size(); ++u) {
        for (const CToZwLink& l : std::as_const(links)) {
            // SumLinkedDocuments and DiagnoseMismatch both read the account from the member, so it
            // has to be set before either call.
            link = l;
            bool read = true;
            const double sub = SumLinkedDocuments(db, begin, shortPeriod, unitCodes.at(u), &read);
            // The ledger's balance of the account and its auxiliary codes, sub-accounts and
            // sub-items included, in the unit and its sub-units.
            CLedgerBookContext book(db, 1);
            book.m_line.Clear();
            book.m_line.KNO = l.ZNO;
            for (int i = 0; i < 5; ++i)
                book.m_line.K[i] = l.Z[i];
            const QString unitCode = unitCodes.at(u);
            const double ledger = book.SumBalance(&unitCode, shortPeriod, begin) > 0 ? book.m_line.MY : 0;
            if (!read) {
                // What could not be read is not taken for agreement.
                if (result)
                    *result = QStringLiteral("不一致");
                if (detail)
                    *detail = title + u'\n' + db->LastError();
                else
                    KxError(title + u'\n' + db->LastError());
                link = keep;
                return 0;
            }
            if (std::fabs(sub - ledger) <= kLinkTolerance)
                continue;
            if (!unitCodes.at(u).isEmpty())
                lines += u'\n' + unitTexts.at(u) + QStringLiteral("  ");
            lines += QStringLiteral("不一致,如科目(") + AccountText(l) + QStringLiteral(")对应的连接");
            if (detail)
                lines += u',' + DiagnoseMismatch(db, unitCodes.at(u), period, begin);
            if (result)
                *result = QStringLiteral("不一致");
            ++mismatched;
            // One differing account is enough for a unit; the report names the first and goes on
            // with the next unit.
            break;
        }
    }
    if (mismatched == 0)
        return 1;
    if (detail)
        *detail = title + lines;
    else
        KxError(title + lines);
    return 0;
}

// Looks for the likely cause of a mismatch in a fixed order: the year-begin balance, documents
// without a voucher, documents whose voucher is in another period, and last the vouchers
// themselves. The first cause that fits is returned, so later ones may apply as well.
QString CToZwLinkSet::DiagnoseMismatch(CKxDatabase* db, const QString& unit, const QString& period, bool begin)
{
    if (begin && period.mid(4, 2) == QStringLiteral("01")
        && period.left(4) == QString::number(GetAppEnvironment().m_nPY))
        return QStringLiteral("重新录入一个年初余额");

    // Opening documents are left out here, and only links of this kind are considered, unlike in
    // the sum.
    QString where = QStringLiteral(" Where 0<(Select Count(*) From ToZw ") + CoverCondition(db, unit, true) + u')';
    where += AppendUnitTreeCondition(2, &unit);
    if (!documentFilter.isEmpty())
        where += QStringLiteral(" And (") + documentFilter + u')';
    if (!openingCondition.isEmpty())
        where += QStringLiteral(" And Not(") + openingCondition + u')';
    // The period comes first in the joined text, so min picks a document of the earliest period.
    // The line break separates the two parts again when the result is split.
    const QString query = QStringLiteral("min(rtrim(") + periodColumn + QStringLiteral(")+'\n'+rtrim(")
                          + documentTextExpression + QStringLiteral(")) From ") + documentTable + where;
    const QString p = period.left(6);
    // Runs the query with one more condition and splits the example it finds. An empty result
    // means that no document matches.
    const auto first = [&](const QString& extra, const QVariantList& params, QString* periodText, QString* document) {
        const QString found = db->QueryStringAndCount(query + extra, QString(), params, nullptr, -1);
        if (found.isEmpty())
            return false;
        *periodText = found.section(u'\n', 0, 0);
        *document = found.section(u'\n', 1);
        return true;
    };
    QString periodText;
    QString document;

    // Documents that have no voucher yet.
    QString extra;
    QVariantList params;
    if (!p.isEmpty()) {
        extra += QStringLiteral(" And ") + periodColumn + (begin ? QStringLiteral("<?") : QStringLiteral("<=?"));
        params.append(p);
    }
    extra += QStringLiteral(" And ") + voucherPeriodColumn + QStringLiteral("=''");
    if (first(extra, params, &periodText, &document))
        return QStringLiteral("有未做会计凭证的单据，例如：") + periodText + QStringLiteral(",№") + document;

    // Documents whose voucher lies on the other side of the period's boundary.
    const QString one = begin ? QStringLiteral("<") : QStringLiteral("<=");
    const QString two = begin ? QStringLiteral(">=") : QStringLiteral(">");
    extra = QStringLiteral(" And ((") + periodColumn + one + QStringLiteral("? And ") + voucherPeriodColumn + two
            + QStringLiteral("?) Or (") + periodColumn + two + QStringLiteral("? And ") + voucherPeriodColumn + one
            + QStringLiteral("?))");
    if (first(extra, {p, p, p, p}, &periodText, &document))
        return QStringLiteral("单据和会计凭证所在的月份不一致，例如：") + periodText + QStringLiteral(",№") + document;
    return QStringLiteral("生成的凭证有误");
}

void CToZwLinkSet::ReportBalanceComparison(CKxDatabase* db, const QString& unit, const QString& period,
                                           QList<CDataInfoItem>* items)
{
    struct Row
    {
        const char16_t* title;
        QString period;
        bool begin;
    };
    // For period 202405 the four rows compare the beginning of 202401, the beginning and the end
    // of 202405, and the balance without a period limit.
    const Row rows[4] = {
        {u"年初余额与复式账对照", period.left(4) + QStringLiteral("01"), true},
        {u"月初余额与复式账对照", period, true},
        {u"月末余额与复式账对照", period, false},
        {u"最终余额与复式账对照", QString(), false},
    };
    for (const Row& r : rows) {
        CDataInfoItem item;
        // The return value, 1 or 0, serves directly as the image number. Passing sDetails also
        // keeps CompareBalances from opening an error box for each row.
        item.nImage = CompareBalances(db, unit, r.period, r.begin, &item.sResult, &item.sDetails);
        item.sTopic = name + QString::fromUtf16(r.title);
        items->append(item);
    }
}

// Writes the document sum at year begin as the ledger's year-begin balance of the linked account
// in one leaf unit. Returns true when there is nothing to do: no account, a kind with another
// propertyPosition or no propertyValue, or a unit that is not a leaf. False means that reading or
// saving failed.
bool CToZwLinkSet::RefreshYearBeginBalance(CKxDatabase* db, const QString& unit)
{
    if (link.ZNO.isEmpty() || propertyPosition != 0 || propertyValue == 0 || !CheckLeafUnit(unit, nullptr))
        return true;
    bool ok = true;
    const double amount = SumLinkedYearBegin(db, unit, &ok);
    // Stopping here keeps a failed read from overwriting the stored balance with 0.
    if (!ok)
        return false;
    CLedgerBookContext book(db, 1);
    book.m_line.Clear();
    book.m_line.KNO = link.ZNO;
    for (int i = 0; i < 5; ++i)
        book.m_line.K[i] = link.Z[i];
    book.m_line.F = 1;
    book.m_line.MY = amount;
    return book.SaveYearBeginBalance(&unit) >= 0;
}

// Balances are kept per leaf unit, so a higher unit is resolved into its leaves first. It stops at
// the first failure and opens no transaction of its own; a caller that needs all or nothing must
// provide one, as SaveLink does.
bool CToZwLinkSet::RefreshYearBeginBalances(CKxDatabase* db, const QString& unit)
{
    QStringList codes;
    QStringList texts;
    LeafUnitsBelow(unit, &codes, &texts);
    for (const QString& code : std::as_const(codes)) {
        if (!RefreshYearBeginBalance(db, code))
            return false;
    }
    return true;
}

// Refreshes the balance behind the link that Find returns for the given item codes. Find fills the
// member link, from which RefreshYearBeginBalance then takes the account. An item without such a
// link is no error.
bool CToZwLinkSet::RefreshYearBeginForItem(CKxDatabase* db, const QString& unit, const QString codes[4])
{
    bool ok = true;
    const int found = link.Find(db, LB, 2, unit, codes, nullptr, &ok);
    if (!ok)
        return false;
    if (found != 1)
        return true;
    return RefreshYearBeginBalance(db, unit);
}

bool CToZwLinkSet::RefreshAllYearBeginBalances(CKxDatabase* db)
{
    QList<CToZwLink> links;
    CToZwLink reader;
    bool ok = true;
    reader.Load(db, QStringLiteral("Where LB=") + QString::number(LB), QString(), &links, &ok);
    if (!ok)
        return false;  // unread links are not "no links"
    // Each link is refreshed only in the leaf units below its own HDO.
    for (const CToZwLink& l : std::as_const(links)) {
        link = l;
        if (!RefreshYearBeginBalances(db, l.HDO))
            return false;
    }
    return true;
}

// Goes through the leaf units of the whole table for each link. The unit list is built once before
// the loop, since it does not depend on the link.
bool CToZwLinkSet::RefreshYearBeginAllUnits(CKxDatabase* db)
{
    QList<CToZwLink> links;
    CToZwLink reader;
    bool ok = true;
    reader.Load(db, QStringLiteral("Where LB=") + QString::number(LB), QString(), &links, &ok);
    if (!ok)
        return false;  // unread links are not "no links"
    QStringList codes;
    QStringList texts;
    LeafUnitsBelow(QString(), &codes, &texts);
    for (const CToZwLink& l : std::as_const(links)) {
        link = l;
        for (const QString& code : std::as_const(codes)) {
            // A link without a unit serves every unit (a null code starts with no "").
            if ((l.HDO.isEmpty() || code.startsWith(l.HDO)) && !RefreshYearBeginBalance(db, code))
                return false;
        }
    }
    return true;
}
