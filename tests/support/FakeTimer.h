#pragma once

#include "services/shell/OneShotTimer.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>

namespace velmora::test {

/** A one-shot timer the test fires by hand; remembers the armed delay. */
class FakeTimer final : public OneShotTimer
{
public:
    FakeTimer() = default;
    FakeTimer(const FakeTimer&) = delete;
    FakeTimer& operator=(const FakeTimer&) = delete;
    ~FakeTimer() override
    {
        if (onDestroyed) {
            onDestroyed();
        }
    }

    void arm(std::chrono::milliseconds delay, std::function<void()> onTimeout) override
    {
        armedDelay = delay;
        m_onTimeout = std::move(onTimeout);
        ++armCount;
    }
    void cancel() override
    {
        armedDelay.reset();
        m_onTimeout = nullptr;
    }
    /** Fires the armed deadline once, as the real single-shot timer would. */
    bool fire()
    {
        if (!m_onTimeout) {
            return false;
        }
        auto onTimeout = std::move(m_onTimeout);
        m_onTimeout = nullptr;
        armedDelay.reset();
        onTimeout();
        return true;
    }
    bool armed() const { return static_cast<bool>(m_onTimeout); }

    std::optional<std::chrono::milliseconds> armedDelay;
    int armCount = 0;
    std::function<void()> onDestroyed;

private:
    std::function<void()> m_onTimeout;
};

/**
 * Makes fake timers for code that creates its own, and reaches those still alive. The timers belong to
 * the code that asked for them; one that is destroyed leaves the list.
 */
class FakeTimers
{
public:
    std::function<std::unique_ptr<OneShotTimer>()> factory()
    {
        return [live = m_live] {
            auto timer = std::make_unique<FakeTimer>();
            FakeTimer* raw = timer.get();
            live->append(raw);
            timer->onDestroyed = [weak = std::weak_ptr<QList<FakeTimer*>>(live), raw] {
                if (const auto list = weak.lock()) {
                    list->removeOne(raw);
                }
            };
            return timer;
        };
    }

    /** The live timers that are armed now, in the order they were made. */
    QList<FakeTimer*> armed() const
    {
        QList<FakeTimer*> result;
        for (FakeTimer* timer : *m_live) {
            if (timer->armed()) {
                result.append(timer);
            }
        }
        return result;
    }

    /** Fires every timer armed now once, in the order they were made (skipping any a callback destroyed). */
    void fireArmed()
    {
        for (FakeTimer* timer : armed()) {
            if (m_live->contains(timer)) {
                timer->fire();
            }
        }
    }

private:
    std::shared_ptr<QList<FakeTimer*>> m_live = std::make_shared<QList<FakeTimer*>>();
};

} // namespace velmora::test
