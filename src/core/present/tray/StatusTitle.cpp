#include "core/present/tray/StatusTitle.h"

#include <cmath>

namespace velmora {

namespace {

QString whole(double value)
{
    return QString::number(static_cast<qint64>(std::trunc(value)));
}

} // namespace

QString statusTitle(const std::optional<QDateTime>& next, const QDateTime& now)
{
    if (!next) {
        return QString();
    }
    // Seconds with fractions: a run 59.9 s away is still under a minute.
    const double dt = static_cast<double>(now.msecsTo(*next)) / 1000.0;
    if (dt <= 0) {
        return QStringLiteral(" soon");
    }
    if (dt < 60) {
        return QStringLiteral(" <1m");
    }
    if (dt < 3600) {
        return u' ' + whole(dt / 60) + u'm';
    }
    if (dt < 86400) {
        const QString hours = u' ' + whole(dt / 3600) + u'h';
        const double minutes = std::trunc(std::fmod(dt, 3600.0) / 60);
        return minutes == 0 ? hours : hours + whole(minutes) + u'm';
    }
    return u' ' + whole(dt / 86400) + u'd';
}

} // namespace velmora
