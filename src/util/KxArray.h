#pragma once
// Small helpers over lists and buffers of texts, ints and doubles: finding, filling,
// comparing, copying and picking the n-th of a few values.

#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>

// A string list that copies from any other; QStringList already does.
using CStringArrayEx = QStringList;

// Index of the first element that matches the text, -1 when none: mode 0 equal texts, 1 the
// element begins with the text, 2 the text begins with the element.
int FindStringInArray(const QString& text, const QStringList& array, int mode = 0);
inline int FindStringInArray(const QStringList& array, const QString& text, int mode = 0)
{
    return FindStringInArray(text, array, mode);
}
// Index of the first element equal to the value, -1 when none.
int FindPtrInArray(int value, const QList<int>& array);
int FindIntInBuffer(int value, const int* buffer, int count);

void FillStringArray(QStringList& array, const QString& text);
void FillIntArray(QList<int>& array, int value);
void FillDoubleArray(QList<double>& array, double value);
void FillInts(int* buffer, int count, int value);
void FillDoubles(double* buffer, int count, double value);

// TRUE when every element lies within 1e-6 of the value (also when there are none).
bool IsDoubleArrayAll(const QList<double>& array, double value);
bool AreAllDoublesEqual(const double* values, int count, double value);
// TRUE when each of the `count` texts equals the text.
bool AreAllStringsEqual(const QString* texts, int count, const QString& text);
// TRUE when each of the `count` ints equals the value (also for count 0).
bool AreAllEqual(const int* values, int count, int value);

void CopyStrings(const QString* source, QString* target, int count);
void CopyInts(const int* source, int* target, int count);
void SetStrings(QString* texts, int count, const QString& text);
void SwapStrings(QString& a, QString& b);
void SwapInts(int& a, int& b);
// Removes from `array` every element that does not occur in `other`, keeping the order.
void KeepCommonStrings(QStringList& array, const QStringList& other);

// The n-th value from 0; the last one when n is past the end; an empty text (0) when n is
// negative or there are none.
QString GetNthString(int n, std::initializer_list<QString> texts);
int GetNthInt(int n, std::initializer_list<int> values);
// TRUE when the text (value) equals one of the listed ones.
bool IsStringInList(const QString& text, std::initializer_list<QString> texts);
bool IsValueInList(int value, std::initializer_list<int> values);
