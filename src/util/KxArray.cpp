/*
 * Linear loops and thin Qt calls over lists and raw buffers, with no state kept between calls. The
 * buffer versions take the length from the caller, who must supply that many elements; a count of
 * zero or less touches nothing. Ints and texts are compared exactly, doubles through
 * IsAmountEqual.
 */
#include "KxArray.h"

#include "KxNumber.h"

#include <algorithm>
#include <utility>

// With the text "0101" and the array {"01", "0101"}, modes 0 and 1 give 1, while mode 2 gives 0
// because the text begins with "01". Another mode value acts as 0. In mode 2 an empty element
// matches such a text and hides the later ones.
int FindStringInArray(const QString& text, const QStringList& array, int mode)
{
    for (int i = 0; i < array.size(); ++i) {
        const QString& e = array.at(i);
        const bool match = mode == 1 ? e.startsWith(text) : mode == 2 ? text.startsWith(e) : e == text;
        if (match)
            return i;
    }
    return -1;
}

int FindPtrInArray(int value, const QList<int>& array)
{
    return int(array.indexOf(value));
}

int FindIntInBuffer(int value, const int* buffer, int count)
{
    for (int i = 0; i < count; ++i)
        if (buffer[i] == value)
            return i;
    return -1;
}

// Overwrites the elements already there and keeps the size, so an empty list stays empty.
void FillStringArray(QStringList& array, const QString& text)
{
    array.fill(text);
}

void FillIntArray(QList<int>& array, int value)
{
    array.fill(value);
}

void FillDoubleArray(QList<double>& array, double value)
{
    array.fill(value);
}

void FillInts(int* buffer, int count, int value)
{
    for (int i = 0; i < count; ++i)
        buffer[i] = value;
}

void FillDoubles(double* buffer, int count, double value)
{
    for (int i = 0; i < count; ++i)
        buffer[i] = value;
}

bool IsDoubleArrayAll(const QList<double>& array, double value)
{
    return AreAllDoublesEqual(array.constData(), int(array.size()), value);
}

bool AreAllDoublesEqual(const double* values, int count, double value)
{
    for (int i = 0; i < count; ++i)
        if (!IsAmountEqual(values[i], value))
            return false;
    return true;
}

bool AreAllStringsEqual(const QString* texts, int count, const QString& text)
{
    for (int i = 0; i < count; ++i)
        if (texts[i] != text)
            return false;
    return true;
}

bool AreAllEqual(const int* values, int count, int value)
{
    for (int i = 0; i < count; ++i)
        if (values[i] != value)
            return false;
    return true;
}

// Copies upwards from index 0. Within one buffer the target must not start inside the source range
// above its beginning: moving {1, 2, 3} up by one that way would repeat the first element.
void CopyStrings(const QString* source, QString* target, int count)
{
    for (int i = 0; i < count; ++i)
        target[i] = source[i];
}

void CopyInts(const int* source, int* target, int count)
{
    for (int i = 0; i < count; ++i)
        target[i] = source[i];
}

void SetStrings(QString* texts, int count, const QString& text)
{
    for (int i = 0; i < count; ++i)
        texts[i] = text;
}

void SwapStrings(QString& a, QString& b)
{
    a.swap(b);
}

void SwapInts(int& a, int& b)
{
    std::swap(a, b);
}

// Repeats within the array survive if the text occurs in the other list. Each element searches
// that list from the start, so the cost grows with the product of the sizes.
void KeepCommonStrings(QStringList& array, const QStringList& other)
{
    array.removeIf([&](const QString& s) { return !other.contains(s); });
}

// With three texts, n = 5 becomes min(5, 2) = 2 and picks the third. Both tests must come first: a
// negative n would turn into a huge size_t, and size() - 1 would wrap round for an empty list.
QString GetNthString(int n, std::initializer_list<QString> texts)
{
    if (n < 0 || texts.size() == 0)
        return QString();
    return *(texts.begin() + std::min<size_t>(size_t(n), texts.size() - 1));
}

int GetNthInt(int n, std::initializer_list<int> values)
{
    if (n < 0 || values.size() == 0)
        return 0;
    return *(values.begin() + std::min<size_t>(size_t(n), values.size() - 1));
}

// The comparison is exact and case-sensitive; an empty list gives false.
bool IsStringInList(const QString& text, std::initializer_list<QString> texts)
{
    for (const QString& s : texts)
        if (s == text)
            return true;
    return false;
}

bool IsValueInList(int value, std::initializer_list<int> values)
{
    for (int v : values)
        if (v == value)
            return true;
    return false;
}
