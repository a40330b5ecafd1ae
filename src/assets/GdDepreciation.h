#pragma once
// The depreciation of one asset for one month by its method, and the spread of an amount over
// an asset's acquisition lines.

#include "GdBusinessRecord.h"

#include <QString>

// Depreciation methods (MATD of the internal category).
enum GdDepreciationMethod {
    gdStraightLine = 0,   // 平均年限法
    gdWorkloadMethod = 1, // 工作量法
    gdYearsDigits = 2,    // 年数总和法
    gdDoubleDeclining = 3 // 双倍余额递减法
};

// Levels of a computation; a caller selects levels by the bit 1 << level.
enum GdDepreciationLevel {
    gdLevelError = 0,   // no amount, "错误："
    gdLevelDone = 1,    // amount, no message
    gdLevelHint = 2,    // amount 0, "提示："
    gdLevelWarning = 3, // amount, "警告："
};

// "平均年限法" ... "双倍余额递减法" for 0-3, empty otherwise.
QString GetDepreciationMethodName(int method);
// The bit of a level (a level outside 0-3 counts as an error).
int GetDepreciationLevelBit(int level);
// "错误：", "" , "提示：", "警告：".
QString GetDepreciationLevelPrefix(int level);

// The amount of period n counted from the start month (the start month itself is never
// depreciated). `life` is in whole years for the time methods, the total workload for the
// workload method; `depreciated` is months or workload done. Amounts go through RoundDouble.
// Returns the level; `message` gets the text without its prefix.
int ComputeMonthlyDepreciation(double cost, double accumulated, double residualRate, int life, int method,
                               int startYear, int startMonth, int year, int month, int depreciated,
                               int periodWorkload, double* amount, QString* message);

// Spreads `amount` over the acquisition lines by their original values (MY0) into MY1, every
// line but the last rounded, the last taking the remainder; then clears MY0. Lines whose values
// sum to 0.001 or less give the whole amount to the last line and 0 to the others.
void DistributeDepreciation(double amount, CGdBusinessArray& lines);
