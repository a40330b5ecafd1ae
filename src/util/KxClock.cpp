#include "KxClock.h"

#include <QTime>

namespace KxClock {
namespace {
QDateTime g_fixed;

// The local date of one reading and the span of readings it holds for.
struct KeptDate
{
    QDate date;
    qint64 from = 0;
    qint64 until = 0;
};
thread_local KeptDate t_kept;

constexpr qint64 kLongestKept = 60 * 1000;
} // namespace

QDateTime Now()
{
    return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime();
}

QDate Today()
{
    if (g_fixed.isValid())
        return g_fixed.date();
    return LocalDateAt(QDateTime::currentMSecsSinceEpoch());
}

QDate LocalDateAt(qint64 msecs)
{
    KeptDate& kept = t_kept;
    if (kept.date.isValid() && msecs >= kept.from && msecs < kept.until)
        return kept.date;
    const QDate date = QDateTime::fromMSecsSinceEpoch(msecs).date();
    // The first moment of the next day, wherever the zone's changes put it.
    const qint64 midnight = QDateTime(date.addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
    kept.date = date;
    kept.from = msecs;
    kept.until = qMin(midnight, msecs + kLongestKept);
    if (kept.until <= msecs)
        kept.date = QDate();
    return date;
}

void SetFixed(const QDateTime& when)
{
    g_fixed = when;
}

Scoped::Scoped(const QDateTime& when) : m_previous(g_fixed)
{
    g_fixed = when;
}

Scoped::~Scoped()
{
    g_fixed = m_previous;
}

} // namespace KxClock
