#pragma once

#include "platform/Clock.h"

namespace velmora::test {

/** A clock that stands still until the test moves it. */
class FakeClock final : public Clock
{
public:
    explicit FakeClock(QDateTime now = QDateTime::currentDateTime())
        : m_now(std::move(now))
    {
    }

    QDateTime now() const override { return m_now; }
    void set(const QDateTime& now) { m_now = now; }
    void advanceSecs(qint64 secs) { m_now = m_now.addSecs(secs); }

private:
    QDateTime m_now;
};

} // namespace velmora::test
