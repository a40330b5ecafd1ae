#include "KxClock.h"

namespace KxClock {
namespace {
QDateTime g_fixed;
}

QDateTime Now()
{
    return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime();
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
