// Names of business kinds, the one-line description of a business and service-life texts.

#include "GdBusinessRecord.h"

#include "KxDate.h"
#include "KxDw.h"
#include "KxNumber.h"
#include "KxTabArray.h"

namespace {

// The order here is the order in which GetBusinessKindList hands out the kinds; the numbers need
// not ascend. The names are narrow literals and go through fromUtf8 wherever they are read.
const struct {
    int kind;
    const char* name;
} kKinds[] = {{0, "年初余额"}, {5, "新增"}, {6, "变更"}, {9, "退役"}, {2, "工作量"}, {3, "折旧"}};

} // namespace

// Either list may be null. Existing contents are cleared, and both are filled in the same order,
// so one index serves both. The count returned doesn't depend on which lists were asked for.
int GetBusinessKindList(QList<int>* kinds, QStringList* names)
{
    if (kinds)
        kinds->clear();
    if (names)
        names->clear();
    for (const auto& k : kKinds) {
        if (kinds)
            kinds->append(k.kind);
        if (names)
            names->append(QString::fromUtf8(k.name));
    }
    return int(std::size(kKinds));
}

// Needs the exact name. The -1 for an unknown name must not be handed to GetKindName, which takes
// a negative kind as its own record's.
int GetBusinessKindByName(const QString& name)
{
    for (const auto& k : kKinds)
        if (name == QString::fromUtf8(k.name))
            return k.kind;
    return -1;
}

// A negative kind stands for the record's own yw; a kind missing from the table gives an empty
// text.
QString CGdBusinessRecord::GetKindName(int kind) const
{
    if (kind < 0)
        kind = yw;
    for (const auto& k : kKinds)
        if (k.kind == kind)
            return QString::fromUtf8(k.name);
    return QString();
}

// Joins unit, date, kind and number, leaving out what is empty. A null pointer means the record's
// own field, so callers can describe a business they failed to load. A kind of 3 and number 0007
// end the text with <折旧>№0007; a pointer to -1 drops the kind.
QString CGdBusinessRecord::Describe(const int* kind, const QString* unit, const QString* date,
                                    const QString* number) const
{
    const int k = kind ? *kind : yw;
    const QString& u = unit ? *unit : HDO;
    const QString& d = date ? *date : T;
    const QString& n = number ? *number : DH;
    QString text;
    if (!u.isEmpty()) {
        CKxTabArray found;
        CKxDw units;
        // A unit that the lookup does not find is left out, and the rest of the text is still
        // built.
        if (units.LookupUnit(u, CKxTab::MATCH_KEY, &found, nullptr) > 0)
            text += u'(' + found[0].NameValue() + u')';
    }
    if (!d.isEmpty())
        text += FormatDateText(d);
    if (k >= 0)
        text += u'<' + GetKindName(k) + u'>';
    if (!n.isEmpty())
        text += QStringLiteral("№") + n;
    return text;
}

// Picks the title by kind, refined by subKind for kinds 2 and 3. Kind 2 with 22 gives 固定资产变更明细表,
// with 12 固定资产原值变动情况表. An unknown kind leaves the prefix alone, or nothing if that is switched
// off.
QString CGdBusinessRecord::GetReportTitle(int kind, int subKind, bool withoutPrefix)
{
    static const char* const changes[] = {"数量", "折旧期", "原值", "折旧", "净值"};
    static const char* const lists[] = {"新置明细表", "变更明细表", "折旧费用明细表", "退役明细表"};
    static const char* const sums[] = {"数量", "原值", "折旧", "净值"};
    QString title;
    switch (kind) {
    case 0:
        title = QStringLiteral("明细表");
        break;
    case 1:
        title = QStringLiteral("业务明细表");
        break;
    case 2:
        // The two ranges index different arrays, offset by 21 and 10. Any other subKind falls
        // through to the plain title, without reading an array.
        if (subKind >= 21 && subKind <= 24)
            title = QString::fromUtf8(lists[subKind - 21]);
        else
            title = QString::fromUtf8(subKind >= 10 && subKind <= 14 ? changes[subKind - 10] : "") +
                    QStringLiteral("变动情况表");
        break;
    case 3:
        title = subKind >= 10 && subKind <= 13 ? QString::fromUtf8(sums[subKind - 10]) + QStringLiteral("汇总表")
                                               : QStringLiteral("分类汇总表");
        break;
    default:
        break;
    }
    return withoutPrefix ? title : QStringLiteral("固定资产") + title;
}

// For method 1 the value is an amount of work and gets the given unit; otherwise it counts months.
// 24 gives 2年, 7 gives 7月 and 30 gives 2年零6月. Zero gives an empty text.
QString FormatServiceLife(int method, int value, const QString& unit)
{
    if (value == 0)
        return QString();
    if (method == 1)
        return QString::number(value) + unit;
    // Tested before the mixed form, which would otherwise add zero months to a whole number of
    // years.
    if (value % 12 == 0)
        return QString::number(value / 12) + QStringLiteral("年");
    if (value < 12)
        return QString::number(value) + QStringLiteral("月");
    return QString::number(value / 12) + QStringLiteral("年零") + QString::number(value % 12) + QStringLiteral("月");
}

// Like FormatServiceLife, but the remaining months are cut off rather than rounded: 30 months give
// 2年.
QString FormatServiceLifeShort(int method, int value, const QString& unit)
{
    if (value == 0)
        return QString();
    if (method == 1)
        return QString::number(value) + unit;
    return QString::number(value / 12) + QStringLiteral("年");
}
