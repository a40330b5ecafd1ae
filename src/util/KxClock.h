#pragma once
// Today's date and the time of day, as every layer reads them. Tests fix the clock so
// that dates in their results do not depend on the day they run.

#include <QDate>
#include <QDateTime>

namespace KxClock {

QDateTime Now();
inline QDate Today() { return Now().date(); }

// Fixes the clock at `when`; an invalid value returns it to the system clock.
void SetFixed(const QDateTime& when);

// Fixes the clock for the life of the object, then restores what was there.
class Scoped
{
public:
    explicit Scoped(const QDateTime& when);
    ~Scoped();
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

private:
    QDateTime m_previous;
};

} // namespace KxClock
