#include "platform/linux/SystemClock.h"

namespace velmora {

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

QTimeZone SystemClock::timeZone() const
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (zone.isValid()) {
        return zone;
    }
    // A TZ value Qt cannot read (a bare POSIX rule, say): keep the C library's current offset rather than none.
    return QTimeZone(QDateTime::currentDateTime().offsetFromUtc());
}

} // namespace velmora
