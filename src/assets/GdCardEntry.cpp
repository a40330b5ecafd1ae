/*
 * Judges whether an acquisition or use line fits among the lines of a business, and writes out as
 * text what an edit changes in an asset. The check sets one line against its neighbours; the log
 * compares whole before and after states, from card texts through single figures to the line lists
 * and their totals. The functions share no state: everything comes in as arguments.
 */
#include "GdCardEntry.h"

#include "Gd.h"

#include "KxNumber.h"

#include <algorithm>
#include <cmath>

bool CheckGdLinePlace(int list, const CGdBusinessArray& lines, int target, const CGdBusinessRecord& line,
                      QString* message, int* control)
{
    // Both out pointers may be null. Returning false from here lets each rule below end the check
    // in a single statement.
    const auto refuse = [&](int field, const char* text) {
        if (message)
            *message = QString::fromUtf8(text);
        if (control)
            *control = field;
        return false;
    };
    // Starts with the candidate's own share and skips the line it replaces. With shares 60 and 40,
    // putting 50 in place of the 40 gives 50 + 60 = 110 and is refused.
    double sum = line.USEP;
    for (int k = 0; k < lines.size(); ++k) {
        if (k == target)
            continue;
        if (list == 0 && lines[k].BULD == line.BULD)
            return refuse(1148, "已有此取得方式");
        if (list == 1 && lines[k].DEP == line.DEP)
            return refuse(1151, "已有此使用部门");
        sum += lines[k].USEP;
    }
    // The small excess over 100 absorbs floating-point rounding when shares such as 33.3, 33.3 and
    // 33.4 are added.
    if (list == 1 && sum > 100.0000001)
        return refuse(1084, "所有使用部门的份额之和不超过100％");
    return true;
}

QString BuildGdChangeLog(const CGd& card, const CGd& priorCard, const CGdBusinessRecord& business,
                         const CGdBusinessRecord& prior, const CGdBusinessArray lines[2],
                         const CGdBusinessArray priorLines[2], bool workload)
{
    if (card.CodeValue().isEmpty())
        return QString();
    QString log;
    QStringList defs;
    // Relies on the definitions being declared in the order of the text ids from kCode on; the
    // second space-separated word of each is used as its caption.
    const int columns = card.DeclareTextColumns(&defs);
    for (int i = 0; i < columns; ++i) {
        const int id = CGd::kCode + i;
        if (card.TextValue(id) != priorCard.TextValue(id))
            log += QStringLiteral("%1：%2 --> %3\r\n")
                       .arg(defs[i].section(u' ', 1, 1), priorCard.TextValue(id), card.TextValue(id));
    }
    const int periods[2][2] = {{prior.UY0, business.UY0}, {prior.UY1, business.UY1}};
    for (int field = 0; field < 2; ++field)
        if (periods[field][0] != periods[field][1])
            log += QStringLiteral("%1：%2 --> %3\r\n")
                       .arg(GetLifeFieldLabel(workload, field), QString::number(periods[field][0]),
                            QString::number(periods[field][1]));
    // Values that are practically zero print as nothing, so a quantity going from 0 to 5 leaves
    // the left side of the arrow blank.
    const auto number = [](double value) { return std::fabs(value) < 1e-7 ? QString() : DoubleToText(value); };
    if (std::fabs(business.NU - prior.NU) > 0.001)
        log += QStringLiteral("数量：%1 --> %2\r\n").arg(number(prior.NU), number(business.NU));
    if (std::fabs(business.CZ - prior.CZ) > 0.001)
        log += QStringLiteral("残值率：%1 --> %2\r\n").arg(number(prior.CZ), number(business.CZ));
    const char* const names[2] = {"取得方式", "使用情况"};
    const int masks[2] = {gdPartBuild | gdPartAmount, gdPartUsage | gdPartShare};
    for (int list = 0; list < 2; ++list) {
        const QString name = QString::fromUtf8(names[list]);
        if (lines[list].size() != priorLines[list].size()) {
            log += name + QStringLiteral("构成发生了变化\r\n");
            continue;
        }
        // Matching ignores order, so the same lines rearranged are no change. One unmatched line
        // is enough for the message.
        for (const CGdBusinessRecord& line : lines[list]) {
            const bool matched = std::any_of(priorLines[list].begin(), priorLines[list].end(),
                                             [&](const CGdBusinessRecord& p) { return p.EqualParts(line, masks[list]); });
            if (!matched) {
                log += name + QStringLiteral("发生了变化\r\n");
                break;
            }
        }
    }
    CGdBusinessRecord now, before;
    now.SumParts(lines[0], gdPartAmount);
    before.SumParts(priorLines[0], gdPartAmount);
    const struct
    {
        const char* name;
        double before, now;
    } totals[] = {{"原值", before.MY0, now.MY0}, {"累计折旧", before.MY1, now.MY1}};
    // Sums of two-decimal amounts: a difference of one thousandth, not less, is a change.
    for (const auto& t : totals)
        if (std::fabs(t.now - t.before) >= 0.001 - 1e-9)
            log += QString::fromUtf8(t.name) + QStringLiteral("：%1 --> %2\r\n").arg(number(t.before), number(t.now));
    return log;
}

QString GdMessageText(const QString& message)
{
    return message.endsWith(u'！') ? message : message + u'！';
}
