#pragma once

#include <QDateTime>

namespace velmora::test {

/** A wall-clock time in the zone the test runs in (its TZ). */
inline QDateTime localDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                               int msec = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec));
}

} // namespace velmora::test
