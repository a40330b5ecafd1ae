#pragma once
// Today's date and the time of day, as every layer reads them. Tests fix the clock so
// that dates in their results do not depend on the day they run.

#include <QDate>
#include <QDateTime>

namespace KxClock {

QDateTime Now();
// The date of Now(); windows ask it at every opening, so the system clock's local date is
// kept while it cannot have changed (see LocalDateAt).
QDate Today();

// The local date at `msecs` since the epoch. The zone is asked once and the date kept for
// readings up to the next local midnight and at most a minute later (a change of the
// machine's zone shows within it); a reading before the kept one (a clock set back) asks
// again. Kept per thread.
QDate LocalDateAt(qint64 msecs);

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
