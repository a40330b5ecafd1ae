#pragma once
// Amounts rounded to cents as RoundDouble(value, 2) rounds them (the value nudged by 1e-10 away
// from zero, then to the nearer cent, halves away from zero), to the same bit, computed in
// binary: running totals round after every addition, and the text round trip of RoundDouble
// was most of a large table's time.

double RoundToCents(double value);
// The same with halves to the even cent, as the fixed text of std::to_chars rounds them (the
// account books' rounding).
double RoundToCentsTiesEven(double value);
