// Checking and completing the account of a book request against the chart before its rows
// are built: the account must exist, a request for any page style takes the account's own,
// an auxiliary book needs auxiliary groups, a multi-column book needs columns.

#include "VoucherRows.h"

#include "CwPrj.h"
#include "KxDatabase.h"
#include "KxUnitServices.h"

#include <QHash>
#include <QSet>

#include <algorithm>

// Codes 10 to 14 and 20 to 24 are a base plus the auxiliary slot 0 to 4, as ResolveBookAccount
// passes them to `fail`. The slot itself does not reach the text, so the caller must hand in the
// matching group name and item. Any other code, 0 included, gives the last text.
QString BookAccountErrorText(int error, const QString& groupName, const QString& item)
{
    if (error == 1)
        return QStringLiteral("未选择主账户，或主账户不存在！");
    if (error == 2)
        return QStringLiteral("主账户没有子目，不能生成多栏式账页！");
    if (error >= 10 && error < 15)
        return QStringLiteral("“") + groupName + QStringLiteral("”辅助科目：“") + item + QStringLiteral("”不存在！");
    if (error >= 20 && error < 25)
        return QStringLiteral("你指定了以“") + groupName + QStringLiteral("”辅助科目“") + item
               + QStringLiteral("”的子目为多栏式账的栏，但此科目无子目！");
    return QStringLiteral("未知错误信息！");
}

// Returns the size of the account's family, or 0 with the reason in `error`. A negative
// `pageStyle` takes the account's own. `auxColumn` comes in as a group and leaves as a slot 0 to
// 4, or -1 when the columns are not auxiliary items. The reference arguments may have changed even
// when the call fails.
int CLedgerBookContext::ResolveBookAccount(bool batch, int* familyCount, bool& auxBook, int& pageStyle, int& auxColumn,
                                           CVoucherLine& line, CCwPrj& chart, CCwPrj aux[5], int* error)
{
    auto fail = [&](int code) {
        if (error)
            *error = code;
        return 0;
    };
    if (error)
        *error = 0;
    const int count = chart.LoadAccountFamily(m_db, m_nBook, line.KNO, true, nullptr);
    if (familyCount)
        *familyCount = count;
    // A count above 0 is not enough: the record read must carry exactly the code asked for, and a
    // name.
    if (count == 0 || chart.CodeValue() != line.KNO || chart.NameValue().isEmpty())
        return fail(1);
    if (pageStyle < 0)
        pageStyle = chart.GetProperty(CCwPrj::P_PAGE);
    line.F = chart.Direction();
    const int wanted = chart.FindAuxGroup(auxColumn);
    auxColumn = -1;
    const bool groups = chart.GetAuxGroupCount() > 0;
    auxBook = auxBook && groups;
    // With auxiliary groups the unit and currency come from the items picked below, not from the
    // account. When several items have one, the highest slot wins; when none has, both stay empty,
    // which can lower the page style of a batch.
    if (groups) {
        chart.Text(CCwPrj::kQuantityUnit).clear();
        chart.Text(CCwPrj::kCurrency).clear();
    }
    const QString unit = GetCurrentUnitCode();
    if (auxBook) {
        for (int i = 0; i < 5; ++i) {
            const int g = chart.GetAuxGroup(i);
            if (g < 0) {
                line.K[i].clear();
                aux[i] = CCwPrj(-1);
                continue;
            }
            if (line.K[i].isEmpty())
                line.K[i] = QString::number(g);
            aux[i] = CCwPrj(-1);
            aux[i].CodeValue() = line.K[i];
            // A code of at most one character stands for the whole group, so it is not looked up;
            // only a longer one must exist as an item.
            if (line.K[i].size() <= 1)
                continue;
            const int found = aux[i].LoadAccountFamily(m_db, -1, line.K[i], true, nullptr);
            if (found == 0 || aux[i].CodeValue() != line.K[i] || aux[i].NameValue().isEmpty())
                return fail(10 + i);
            if (aux[i].HasQuantity() && !aux[i].Text(CCwPrj::kQuantityUnit).isEmpty())
                chart.Text(CCwPrj::kQuantityUnit) = aux[i].Text(CCwPrj::kQuantityUnit);
            if (aux[i].HasForeign() && !aux[i].Text(CCwPrj::kCurrency).isEmpty())
                chart.Text(CCwPrj::kCurrency) = aux[i].Text(CCwPrj::kCurrency);
        }
    }
    if (batch) {
        if (!line.HasLongAuxCode())
            auxBook = false;
        // Quantity is tested first and currency on what is left: style 5 becomes 4 without a
        // quantity unit and 2 without a currency, and with neither it goes 5, 4, 0. Styles 1 and 2
        // need the quantity, 3 and 4 the currency.
        if (groups && pageStyle >= 1 && pageStyle <= 5) {
            if (!(chart.HasQuantity() && !chart.Text(CCwPrj::kQuantityUnit).isEmpty()))
                pageStyle = pageStyle == 5 ? 4 : (pageStyle == 1 || pageStyle == 2 ? 0 : pageStyle);
            if (!(chart.HasForeign() && !chart.Text(CCwPrj::kCurrency).isEmpty()))
                pageStyle = pageStyle == 5 ? 2 : (pageStyle == 3 || pageStyle == 4 ? 0 : pageStyle);
        }
    }
    if (pageStyle != 6)
        return count;
    auto itemsBelow = [&](int position) {
        if (position < 0 || position > 4 || line.K[position].isEmpty())
            return false;
        CCwPrj items(-1);
        return items.CountByKey(m_db, -1, line.K[position], CKxTab::MATCH_DESCENDANTS, &unit, 0) > 0;
    };
    // Here the columns can only be sub-accounts. The family counts the account itself, so a count
    // of 1 means there are none.
    if (!auxBook) {
        if (count > 1)
            return count;
        pageStyle = 0;
        return fail(2);
    }
    // A batch takes the first source of columns that works: sub-accounts, then the group asked
    // for, then the lowest slot with items for the current unit. A group asked for is thus only a
    // preference here, though the error still names it.
    if (batch) {
        if (count > 1)
            return count;
        if (wanted >= 0 && itemsBelow(wanted)) {
            auxColumn = wanted;
            return count;
        }
        for (int j = 0; j < 5; ++j) {
            if (chart.GetAuxGroup(j) >= 0 && itemsBelow(j)) {
                auxColumn = j;
                return count;
            }
        }
        pageStyle = 0;
        return fail(wanted < 0 ? 2 : 20 + wanted);
    }
    // For a single book a group asked for is binding: without items it fails with 20 plus the
    // slot, even if the account has sub-accounts that could be columns.
    if (wanted < 0) {
        if (count > 1)
            return count;
        pageStyle = 0;
        return fail(2);
    }
    if (itemsBelow(wanted)) {
        auxColumn = wanted;
        return count;
    }
    pageStyle = 0;
    return fail(20 + wanted);
}

// Lists the books a batch opens: first the accounts that qualify, then those of them with lines up
// to the end of the period, then each account's own line and, for leaf accounts, one line per
// combination of auxiliary items in use. `output` is emptied first, so an early return leaves it
// empty.
int CLedgerBookContext::ListAccountAuxCombinations(int pageFilter, const CBookRequest& request, int columnGroup,
                                                   bool withSubAccounts, QList<CVoucherLine>& output)
{
    output.clear();
    const CVoucherLine& asked = request.account;
    if (!request.auxBook && asked.HasLongAuxCode())
        return 0;
    const QString unit = GetCurrentUnitCode();
    QStringList codes;
    CKxTab::SplitCodeList(false, asked.KNO, codes);
    CCwPrj reader(m_nBook);
    CKxTabArray all;
    reader.FilterExistingCodes(m_db, m_nBook, withSubAccounts, true, &unit, asked.KNO, &codes, &all);
    // A batch may hold every account of the chart: the chart is looked up by code through a
    // hash, and "has sub-accounts" through the sorted codes, where the codes that begin with a
    // code follow it directly.
    QHash<QString, int> recordOf;
    QStringList sortedCodes;
    recordOf.reserve(all.GetSize());
    sortedCodes.reserve(all.GetSize());
    for (int i = 0; i < all.GetSize(); ++i) {
        const QString code = all[i].CodeValue();
        if (!recordOf.contains(code)) {
            recordOf.insert(code, i);
            sortedCodes.append(code);
        }
    }
    std::sort(sortedCodes.begin(), sortedCodes.end());
    auto find = [&](const QString& code) -> const CKxTab* {
        const auto it = recordOf.constFind(code);
        return it == recordOf.cend() ? nullptr : &all[it.value()];
    };
    // With 1001, 100101 and 1002 sorted, the code after 1001 is 100101 and begins with it, so 1001
    // has children; after 100101 comes 1002, so 100101 has none. `upper_bound` steps over the code
    // itself.
    auto hasChildren = [&](const QString& code) {
        const auto next = std::upper_bound(sortedCodes.cbegin(), sortedCodes.cend(), code);
        return next != sortedCodes.cend() && next->startsWith(code);
    };
    // Accounts are read through working records that take each record's values: building an
    // account record lays out its columns anew, which would cost more than the whole list.
    CCwPrj account{static_cast<const CKxTab&>(reader)};
    CCwPrj ancestorAccount{static_cast<const CKxTab&>(reader)};
    // The accounts that qualify, in order; the columns below a multi-column account are not
    // books of their own.
    QStringList kept;
    QSet<QString> keptSet;
    QString columnsOf;
    for (const QString& code : std::as_const(codes)) {
        const CKxTab* record = find(code);
        if (!record)
            continue;
        account.CopyValuesFrom(*record);
        // Depends on sub-accounts following their account in `codes`, as the first code outside
        // the prefix ends the skipping. Only leaves are skipped; with `withSubAccounts` a leaf
        // with auxiliary groups stays, as do accounts with children, which are tested again when
        // the lines are built.
        if (!columnsOf.isEmpty() && code.startsWith(columnsOf) && code != columnsOf) {
            if (!hasChildren(code) && !(withSubAccounts && account.GetAuxGroupCount() > 0))
                continue;
        } else {
            columnsOf.clear();
        }
        if (pageFilter >= 0 && account.GetProperty(CCwPrj::P_PAGE) != pageFilter)
            continue;
        if (account.GetProperty(CCwPrj::P_PAGE) == 6 && hasChildren(code))
            columnsOf = code;
        if (!keptSet.contains(code)) {
            keptSet.insert(code);
            kept.append(code);
        }
    }
    // Empty books are not opened.
    CVoucherLine anyAccount = asked;
    anyAccount.KNO.clear();
    QVariantList params;
    QString bound;
    // Only the end of the period bounds the query, so an account with nothing but earlier lines
    // still gets its book. Year 2024 with month 03 gives TT<=202403, with day 15 as well
    // T<=20240315. The same `bound` and `params` serve the combinations query below.
    if (request.periodGiven) {
        if (request.days[1].isEmpty()) {
            bound = QStringLiteral(" And TT<=?");
            params.append(request.year + request.months[1]);
        } else {
            bound = QStringLiteral(" And T<=?");
            params.append(request.year + request.months[1] + request.days[1]);
        }
    }
    const QString filter = BuildBookFilter(nullptr, request.carryFlag, anyAccount, request.includeUnreviewed, 0);
    // The file engine reads the accounts in use fastest through a distinct pass over the span;
    // a server groups the code column itself (a trimmed copy of every line's code costs it more
    // than the rest of the query). Repeated codes only cost the look-up below.
    QStringList lists[1];
    const QString from = QStringLiteral(" From ") + m_strLines + QStringLiteral(" Where ") + filter + bound;
    m_db->QueryStringColumns(QStringLiteral("Select distinct rtrim(KNO)") + from,
                             QStringLiteral("Select rtrim(KNO)") + from + QStringLiteral(" Group By KNO"),
                             BoundValues(params), lists, 1);
    QStringList used = lists[0];
    // `lower_bound` below needs this order, which neither statement asks for.
    std::sort(used.begin(), used.end());
    QStringList booked;
    for (const QString& code : std::as_const(kept)) {
        // The first code in use not below this one is the one that would begin with it.
        const auto at = std::lower_bound(used.cbegin(), used.cend(), code);
        // Code 1001 with only 100101 in use finds 100101 and is kept: an account counts as booked
        // through its sub-accounts.
        if (at != used.cend() && at->startsWith(code))
            booked.append(code);
    }
    QList<CVoucherLine> expanded;
    asked.ExpandToAccounts(booked, expanded);
    auto keyOf = [](const CVoucherLine& line) {
        // The zero character keeps the parts apart: without it K values 1 and 23 would give the
        // same key as 12 and 3.
        QString key = line.KNO;
        for (const QString& k : line.K)
            key += QChar(0) + k;
        return key;
    };
    output.reserve(expanded.size());
    for (CVoucherLine& line : expanded) {
        account.CopyValuesFrom(*find(line.KNO));
        for (int p = 0; p < 5; ++p) {
            const int g = account.GetAuxGroup(p);
            // Brings the slots to one form, so that equal books get equal keys: in a slot of group
            // 3 both an empty code and a single digit become 3, while a longer code stays.
            if (g < 0)
                line.K[p].clear();
            else if (line.K[p].size() <= 1)
                line.K[p] = QString::number(g);
        }
        const bool parent = hasChildren(line.KNO);
        if (withSubAccounts && parent && !(request.auxBook && account.GetAuxGroupCount() > 0)) {
            // Below a multi-column account its sub-accounts are columns, not books.
            QString nearest;
            for (const QString& code : std::as_const(kept)) {
                if (code != line.KNO && line.KNO.startsWith(code) && code.size() > nearest.size())
                    nearest = code;
            }
            const CKxTab* ancestor = nearest.isEmpty() ? nullptr : find(nearest);
            if (ancestor) {
                ancestorAccount.CopyValuesFrom(*ancestor);
                if (ancestorAccount.GetProperty(CCwPrj::P_PAGE) == 6)
                    continue;
            }
        }
        output.append(line);
        if (parent || account.GetAuxGroupCount() == 0 || !withSubAccounts || !request.auxBook)
            continue;
        QString columns;
        QString longer;
        for (int p = 0; p < 5; ++p) {
            columns += (p ? QStringLiteral(",") : QString()) + QStringLiteral("rtrim(K") + QString::number(p) + u')';
            // At least one slot must hold a real item code; lines with only blanks or group digits
            // are covered by the account's own line just added.
            longer += (p ? QStringLiteral(" Or ") : QString()) + QStringLiteral("Len(rtrim(K") + QString::number(p)
                      + QStringLiteral("))>1");
        }
        QStringList combos[5];
        const int n = m_db->QueryStringColumns(
            QStringLiteral("Select distinct ") + columns + QStringLiteral(" From ") + m_strLines + QStringLiteral(" Where ")
                + BuildBookFilter(nullptr, request.carryFlag, line, request.includeUnreviewed, 0) + bound
                + QStringLiteral(" And (") + longer + QStringLiteral(") Order By ") + columns,
            QString(), BoundValues(params), combos, 5);
        int column = -1;
        if (account.GetProperty(CCwPrj::P_PAGE) == 6) {
            column = account.FindAuxGroup(columnGroup);
            // Without a slot for `columnGroup` the first group with items for the current unit
            // gives the columns; if there is none, the account keeps only its own line.
            for (int p = 0; column < 0 && p < 5; ++p) {
                if (account.GetAuxGroup(p) < 0)
                    continue;
                CCwPrj items(-1);
                if (items.CountByKey(m_db, -1, QString::number(account.GetAuxGroup(p)), CKxTab::MATCH_DESCENDANTS, &unit, 0) > 0)
                    column = p;
            }
            if (column < 0)
                continue;
        }
        QSet<QString> combined;
        for (int r = 0; r < n; ++r) {
            CVoucherLine combination = line;
            for (int p = 0; p < 5; ++p) {
                const QString code = combos[p].value(r);
                // The column slot is widened to its group digit, so combinations that differ only
                // there become one book: with column slot 0 of group 1, (1001, 2001) and (1002,
                // 2001) both turn into (1, 2001).
                if (account.GetAuxGroup(p) >= 0)
                    combination.K[p] = p == column || code.size() <= 1 ? QString::number(account.GetAuxGroup(p)) : code;
            }
            const QString key = keyOf(combination);
            if (!combined.contains(key)) {
                combined.insert(key);
                output.append(combination);
            }
        }
    }
    // A book asked twice (an account given with its parent, a combination equal to the account's
    // own line) is opened once, where it first comes.
    QSet<QString> seen;
    seen.reserve(output.size());
    output.removeIf([&](const CVoucherLine& line) {
        const QString key = keyOf(line);
        if (seen.contains(key))
            return true;
        seen.insert(key);
        return false;
    });
    return int(output.size());
}
