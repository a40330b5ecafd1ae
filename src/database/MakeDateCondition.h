#pragma once
// The condition on a document's date for a date code: an eight-digit day compares the date
// column T, a year (four digits) or a month (six) compares as many leading characters of the
// month column TT:
//
//   MakeDateCondition(">=", "20240105")   T>='20240105'
//   MakeDateCondition("<=", "202401")     Left(TT,6)<='202401'
//   MakeDateCondition("<=", "")           (empty: no condition)
//
// The operator is one of = <> < <= > >= (another becomes "="). The two texts may come in
// either order: an operator is never digits. The code stands quoted in the text, its quotes
// doubled.

#include <QString>

QString MakeDateCondition(const QString& op, const QString& date);
