/*
 * Computes simple interest from two date texts and a daily percent rate.
 */
#include "KxInterest.h"

#include "KxDate.h"
#include "KxNumber.h"

#include <cmath>

bool KxComputeInterest(double principal, double dailyRatePercent, const QString& from, const QString& to,
                       bool thirtyDayMonths, int& days, double& interest)
{
    interest = 0;
    days = GetDaysBetweenDates(from.trimmed(), to.trimmed(), thirtyDayMonths);
    if (days < 0)
        return false;
    // 10000 at 0.05 for 30 days gives 10000 * 0.05 / 100 * 30 = 150.
    const double value = principal * dailyRatePercent / 100.0 * days;
    // A value beyond the range of a double fails here with the day count kept in days.
    if (!std::isfinite(value))
        return false;
    interest = RoundDouble(value, 2);
    return true;
}
