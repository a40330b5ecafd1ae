// Checking and completing the account of a book request against the chart before its rows
// are built: the account must exist, a request for any page style takes the account's own,
// an auxiliary book needs auxiliary groups, a multi-column book needs columns.

#include "VoucherRows.h"

#include "CwPrj.h"
#include "KxDatabase.h"
#include "KxUnitServices.h"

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
    if (count == 0 || chart.CodeValue() != line.KNO || chart.NameValue().isEmpty())
        return fail(1);
    if (pageStyle < 0)
        pageStyle = chart.GetProperty(CCwPrj::P_PAGE);
    line.F = chart.Direction();
    const int wanted = chart.FindAuxGroup(auxColumn);
    auxColumn = -1;
    const bool groups = chart.GetAuxGroupCount() > 0;
    auxBook = auxBook && groups;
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
    if (!auxBook) {
        if (count > 1)
            return count;
        pageStyle = 0;
        return fail(2);
    }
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
