/*
 * Works out one asset's depreciation for one month and spreads an amount over an asset's
 * acquisition lines. A record hands its own totals and dates to ComputeMonthlyDepreciation, which
 * answers with a level, an amount and a plain text; the record then puts the level's prefix before
 * that text. The functions share no state, so the result depends on the arguments alone.
 */
#include "GdDepreciation.h"

#include "KxNumber.h"

#include <cmath>

QString GetDepreciationMethodName(int method)
{
    switch (method) {
    case gdStraightLine: return QStringLiteral("平均年限法");
    case gdWorkloadMethod: return QStringLiteral("工作量法");
    case gdYearsDigits: return QStringLiteral("年数总和法");
    case gdDoubleDeclining: return QStringLiteral("双倍余额递减法");
    default: return QString();
    }
}

int GetDepreciationLevelBit(int level) { return (level < 0 || level > 3) ? 1 : (1 << level); }

QString GetDepreciationLevelPrefix(int level)
{
    switch (level) {
    case gdLevelDone: return QString();
    case gdLevelHint: return QStringLiteral("提示：");
    case gdLevelWarning: return QStringLiteral("警告：");
    default: return QStringLiteral("错误：");
    }
}

// The checks run in order and the first that fails decides the level and text. A warning does not
// stop the computation: it still yields an amount, while errors and hints yield 0.
int ComputeMonthlyDepreciation(double cost, double accumulated, double residualRate, int life, int method,
                               int startYear, int startMonth, int year, int month, int depreciated,
                               int periodWorkload, double* amount, QString* message)
{
    double a = 0;
    QString text;
    // Every exit goes through here, so both outputs are set whatever the level; either pointer may
    // be null.
    auto finish = [&](int level, const char* msg) {
        if (msg)
            text = QString::fromUtf8(msg);
        if (amount)
            *amount = a;
        if (message)
            *message = text;
        return level;
    };
    if (method < 0)
        return finish(gdLevelHint, "未指定折旧方法");
    if (method > 3)
        return finish(gdLevelError, "折旧方法不正确");
    if (cost < -1e-6)
        return finish(gdLevelError, "原值为负数");
    if (accumulated < -1e-6)
        return finish(gdLevelError, "已提折旧为负数");
    if (residualRate < -1e-6 || residualRate > 90.000001)
        return finish(gdLevelError, "残值率不在0～90％以内");
    // Rounded to cents before it is compared: cost 10000 at rate 5 leaves 500.00.
    const double residual = RoundDouble(cost * residualRate * 0.01, 2);
    if (accumulated - cost > 0.001)
        return finish(gdLevelError, "已提折旧超过原值");
    // With cost 10000 and residual 500, an accumulated 9500 gives 0 and ends here. A cost of zero
    // with nothing accumulated ends here too.
    if (residual + accumulated - cost > -1e-6)
        return finish(gdLevelHint, "折旧已提足");
    if (startYear < 1900 || startYear > 9999 || startMonth < 1 || startMonth > 12)
        return finish(gdLevelError, "启用时间不正确");
    if (year < 1900 || year > 9999 || month < 1 || month > 12)
        return finish(gdLevelError, "当前时间不正确");
    // Start 2020-03 and current 2020-04 give 1; the start month itself gives 0 and is refused.
    const int n = (year - startYear) * 12 - startMonth + month;
    if (n <= 0)
        return finish(gdLevelError, "当前时间应在启用时间之后");
    const bool workload = method == gdWorkloadMethod;
    // The divisions by life and months below rely on this check.
    if (life <= 0)
        return finish(gdLevelError, workload ? "总工作量应大于零" : "使用年限应大于零");
    if (depreciated < 0)
        return finish(gdLevelError, workload ? "已提折旧工作量为负数" : "已提折旧月数为负数");

    int level = gdLevelDone;
    const int months = life * 12;
    if (workload) {
        if (periodWorkload < 0)
            return finish(gdLevelError, "本期工作量为负数");
        if (periodWorkload == 0)
            return finish(gdLevelHint, "本期工作量为零");
        if (periodWorkload > life)
            return finish(gdLevelError, "本期工作量大于总工作量");
        if (depreciated > life) {
            level = gdLevelWarning;
            text = QStringLiteral("已提折旧工作量大于总工作量");
        } else if (depreciated + periodWorkload > life) {
            level = gdLevelWarning;
            text = QStringLiteral("本期工作量大于剩余工作量");
        }
    } else if (depreciated > months) {
        level = gdLevelWarning;
        text = QStringLiteral("已提月数多于使用年限");
    } else if (depreciated + 1 > months) {
        level = gdLevelWarning;
        text = QStringLiteral("本月已是超期计提");
    } else if (n > months) {
        // Reached when months were skipped: a life of 10 years, 100 months done, but n already
        // 121.
        level = gdLevelWarning;
        text = QStringLiteral("本月在使用年限以外");
    }

    // n = 12 gives 0, n = 13 gives 1.
    const int k = (n - 1) / 12; // whole years of use before this period
    switch (method) {
    case gdStraightLine:
        a = (cost - residual) / months;
        break;
    case gdWorkloadMethod:
        a = (cost - residual) * periodWorkload / life;
        break;
    case gdYearsDigits: {
        // A life of 5 gives 15, so a base of 9500 yields 9500 * 5 / 15 / 12 = 263.89 a month in
        // the first year. Past the life the factor stays at 1 instead of falling to zero or below.
        const int digits = life * (life + 1) / 2;
        a = (cost - residual) * std::max(life - k, 1) / digits * 0.08333333333333333;
        break;
    }
    default:
        // Twice the straight-line rate on the book value; straight line in the last two years.
        if (life - k > 2)
            a = (cost - accumulated) / life * 0.16666666666666666;
        else
            a = (cost - residual) / months;
        break;
    }
    // The last period takes exactly what is left above the residual value.
    if (cost - (accumulated + a) < residual)
        a = cost - accumulated - residual;
    a = RoundDouble(a, 2);
    // An amount that rounds to nothing replaces an earlier warning with this hint.
    if (a < 0.001) {
        a = 0;
        return finish(gdLevelHint, "未能提到折旧");
    }
    // The null text keeps a warning set above, or the empty text of a plain result.
    return finish(level, nullptr);
}

void DistributeDepreciation(double amount, CGdBusinessArray& lines)
{
    if (lines.isEmpty())
        return;
    CGdBusinessRecord total;
    total.SumParts(lines, gdPartAmount);
    const double sum = total.MY0;
    double rest = amount;
    // An amount of 100 over three equal lines gives 33.33, 33.33 and, as the remainder, 33.34, so
    // the lines always add up to the amount.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        // Lines that cancel out have no proportion: the last one takes it all.
        lines[i].MY1 = std::fabs(sum) > 0.001 ? RoundDouble(amount * lines[i].MY0 / sum, 2) : 0.0;
        rest -= lines[i].MY1;
    }
    lines.last().MY1 = RoundDouble(rest, 2);
    // The original values served only as weights; the lines now carry the depreciation alone.
    for (CGdBusinessRecord& line : lines)
        line.MY0 = 0;
}

int CGdBusinessRecord::ComputeDepreciation(const QString& startDate, int method, int workload, double* amount)
{
    // UY0 holds months for the time methods, so 120 is passed as 10 years; for the workload method
    // it is the total workload and goes unchanged.
    const int life = method == gdWorkloadMethod ? UY0 : UY0 / 12;
    const int period = method == gdWorkloadMethod ? workload : 1;
    const int level = ComputeMonthlyDepreciation(MY0, MY1, CZ, life, method, TextToInt(startDate.mid(0, 4)),
                                                 TextToInt(startDate.mid(4, 2)), TextToInt(T.mid(0, 4)),
                                                 TextToInt(T.mid(4, 2)), UY1, period, amount, &MRY);
    // MRY was filled by the call above; a plain result keeps it empty, without a prefix.
    if (level != gdLevelDone)
        MRY = GetDepreciationLevelPrefix(level) + MRY;
    return level;
}
