#pragma once
// Numbers as the suite reads, rounds, compares and writes them: number texts, amounts with
// thousands separators, zero-padded codes, spreadsheet column names and amounts in Chinese
// capitals. Amounts are doubles; one within 1e-7 of zero is zero and two within 1e-6 of
// each other are equal.

#include <QString>

constexpr double KX_ZERO_TOLERANCE = 1e-7;
constexpr double KX_EQUAL_TOLERANCE = 1e-6;

// TRUE when the text is a decimal number: an optional leading "-", digits and at most one
// "." (also for the empty text and for the beginnings "-" and "." of a number being typed).
// At most `intDigits` digits before and `decimals` digits after the "."; negative: no limit;
// `decimals` 0 admits no ".".
bool IsNumberText(const QString& text, int intDigits = -1, int decimals = -1);
// The whole-number value of the text trimmed of blanks, tabs and line ends: `blankValue`
// for a blank text, 0 for one that is not a number, else its integer part.
int TextToInt(const QString& text, int blankValue = 0);
long TextToLong(const QString& text, long blankValue = 0);
// The value of the text trimmed of blanks, tabs and line ends; 0 when it is blank or not a
// number (thousands separators are not accepted: callers remove "," first).
double TextToDouble(const QString& text);

// Plain decimal text.
QString IntToText(int value);
// Plain text with up to 6 decimals, trailing zeros dropped, no thousands separators.
QString DoubleToText(double value);
// The value rounded to `maxDecimals` with "," thousands separators and a leading "-" for a
// negative; trailing zeros dropped down to `minDecimals` (a negative minimum counts as 0) and a
// trailing "." dropped. With `blankZero` a value within 1e-7 of zero gives an empty text. A
// unit text that is not blank is put, trimmed, in front of the number ("￥1,234.50"). A
// positive `width` pads on the left with blanks to that many GBK bytes; a longer text
// becomes that many "*".
QString FormatNumber(double value, int width, int minDecimals, int maxDecimals, bool blankZero = false,
                     const QString& unit = QString());
// FormatNumber for whole numbers.
QString FormatIntNumber(int value, int width = 0, bool blankZero = false, const QString& unit = QString());

// The one rounding of amounts: the value rounded to `decimals` places on its decimal value,
// halves away from zero (2.675 -> 2.68, 1.005 -> 1.01, -0.125 -> -0.13). The value is first
// moved 1e-10 away from zero, then its shortest decimal text (the one that reads back as the
// same double) is rounded. A negative count returns the value unchanged.
double RoundDouble(double value, int decimals);
// 1 above 1e-7, -1 below -1e-7, else 0: the zero test of amounts.
int CompareToZero(double value);
// TRUE when two amounts differ by at most 1e-6.
bool IsAmountEqual(double a, double b);
inline double MinDouble(double a, double b) { return a < b ? a : b; }
inline int MaxOf(int a, int b) { return a > b ? a : b; }
inline int MinOf(int a, int b) { return a < b ? a : b; }

// Decimal text left-padded with "0" to `width`, cut to its rightmost `width` digits when
// longer (0 at width 3 is "000"); a negative value keeps its "-" in front.
QString ZeroPadInt(int value, int width);
// The absolute value cut to its rightmost `width` digits or left-padded with "0" to the width;
// zero gives an empty text unless `keepZero`. TRUE for a non-negative value.
bool FormatIntFixedWidth(int value, QString& text, int width, bool keepZero);
// Reads the integer at the start of the text and writes it back zero-padded to `width`
// (its rightmost digits when longer). 0 empties the text; a negative number leaves the text
// as it is. TRUE only for a number from 1 to the largest of that width.
bool PadNumberText(QString& text, int width);
QString PadNumberTextCopy(const QString& text, int width);
// Steps the run of digits at the end of the text by `step` with carry, keeping its width
// ("A009" + 1 is "A010"). FALSE, with the text unchanged, when there are no trailing digits
// or the result would not fit the run's width or would fall below zero.
bool StepTrailingNumber(QString& text, int step = 1);
// The number digit by digit in Chinese digit characters ("○" for zero, "一" to "九").
QString NumberToChineseDigits(int value);

// Spreadsheet column names of 0-based columns: "A" for 0, "Z" for 25, "AA" for 26; empty for
// a negative column.
QString GetColumnName(int index);
inline QString GetColumnLetters(int index) { return GetColumnName(index); }
// The 0-based column of a column name (letters only, either case); -1 when it is not one.
int GetColumnIndex(const QString& name);
// "#,##0", followed by "." and `decimals` zeros when decimals > 0.
QString GetThousandsPattern(int decimals);

// The amount rounded to 0.01 in Chinese capital numerals as cheques and vouchers write it:
// 壹贰叁肆伍陆柒捌玖 with 拾佰仟万亿 and 元角分, "整" after 元 or 角 when there are no 分, one
// "零" for a run of zeros inside the number, "零" after 元 when 角 is zero and 分 is not,
// "负" in front of a negative amount, "零元整" for zero.
QString GetAmountInWords(double amount);
// "借" for a positive, "贷" for a negative and "平" for a zero direction.
QString GetBalanceDirectionText(int direction);
