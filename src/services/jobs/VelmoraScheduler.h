#pragma once

#include "services/shell/OneShotTimer.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <memory>

namespace velmora {

class Clock;
class JobStore;
class WakeMonitor;

/**
 * Starts active jobs at their cron minutes without polling: one one-shot timer is armed for the earliest
 * next run; when it fires, or the computer wakes, every active job with a minute since the previous tick
 * gets one scheduled run. Minutes missed while asleep collapse into one run, and minutes before `start()`
 * are never caught up. While some job is active the timer is always armed, at most a day ahead, even when
 * no next run lies within the cron search's horizon. Lives on the main thread and does nothing once the
 * store is gone.
 */
class VelmoraScheduler : public QObject
{
    Q_OBJECT

public:
    /** The longest single wait; QTimer takes int milliseconds, and an early tick with nothing due is harmless. */
    static constexpr std::chrono::milliseconds maxDelay = std::chrono::hours(24);
    static constexpr std::chrono::milliseconds minDelay = std::chrono::milliseconds(500);

    VelmoraScheduler(JobStore& store, Clock& clock, WakeMonitor* wakeMonitor = nullptr,
                     std::unique_ptr<OneShotTimer> timer = nullptr, QObject* parent = nullptr);
    ~VelmoraScheduler() override;

    void start();
    QDateTime lastTickAt() const { return m_lastTickAt; }

private:
    void reschedule();
    void tick();

    QPointer<JobStore> m_store;
    Clock& m_clock;
    std::unique_ptr<OneShotTimer> m_timer;
    QDateTime m_lastTickAt;
};

} // namespace velmora
