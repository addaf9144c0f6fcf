#pragma once

#include "platform/Clock.h"

namespace velmora::test {

/** A clock that stands still until the test moves it; its zone is UTC unless the test names one. */
class FakeClock final : public Clock
{
public:
    explicit FakeClock(QDateTime now = QDateTime::currentDateTime(), QTimeZone zone = QTimeZone::utc())
        : m_now(std::move(now))
        , m_zone(std::move(zone))
    {
    }

    QDateTime now() const override { return m_now; }
    QTimeZone timeZone() const override { return m_zone; }
    void set(const QDateTime& now) { m_now = now; }
    void setTimeZone(const QTimeZone& zone) { m_zone = zone; }
    void advanceSecs(qint64 secs) { m_now = m_now.addSecs(secs); }

private:
    QDateTime m_now;
    QTimeZone m_zone;
};

} // namespace velmora::test
