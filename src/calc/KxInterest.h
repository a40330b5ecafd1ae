#pragma once
// Simple interest as the interest calculator computes it: principal × daily rate × days,
// the rate given in percent per day.

#include <QString>

// The days from `from` to `to` (eight-digit date codes; every month 30 days with
// `thirtyDayMonths`) and the interest rounded to 0.01. FALSE, with days -1, when a date is not
// a date or `from` comes after `to`, or when the interest is too large for a number.
bool KxComputeInterest(double principal, double dailyRatePercent, const QString& from, const QString& to,
                       bool thirtyDayMonths, int& days, double& interest);
