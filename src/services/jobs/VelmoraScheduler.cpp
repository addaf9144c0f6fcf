#include "services/jobs/VelmoraScheduler.h"

#include "core/schedule/CronParser.h"
#include "platform/Clock.h"
#include "platform/WakeMonitor.h"
#include "services/jobs/JobStore.h"
#include "services/shell/PreciseTimer.h"

#include <algorithm>

namespace velmora {

VelmoraScheduler::VelmoraScheduler(JobStore& store, Clock& clock, WakeMonitor* wakeMonitor,
                                   std::unique_ptr<OneShotTimer> timer, QObject* parent)
    : QObject(parent)
    , m_store(&store)
    , m_clock(clock)
    , m_timer(timer ? std::move(timer) : std::make_unique<PreciseTimer>())
    , m_lastTickAt(clock.now())
{
    // The list itself is not used: reschedule() reads the store when it runs, after the change.
    connect(&store, &JobStore::jobsChanged, this, &VelmoraScheduler::reschedule, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, &VelmoraScheduler::reschedule, Qt::QueuedConnection);
    if (wakeMonitor) {
        connect(wakeMonitor, &WakeMonitor::didWake, this, &VelmoraScheduler::tick, Qt::QueuedConnection);
    }
}

VelmoraScheduler::~VelmoraScheduler()
{
    m_timer->cancel();
}

void VelmoraScheduler::start()
{
    m_lastTickAt = m_clock.now();
    reschedule();
}

void VelmoraScheduler::reschedule()
{
    m_timer->cancel();
    if (!m_store) {
        return;
    }
    const QDateTime now = m_clock.now();
    const QTimeZone zone = m_clock.timeZone();
    std::optional<QDateTime> earliest;
    bool anyActive = false;
    for (const CronJob& job : m_store->jobs()) {
        if (!job.isActive) {
            continue;
        }
        anyActive = true;
        const std::optional<QDateTime> next = CronParser::nextExecution(job.schedule, now, zone);
        if (next && (!earliest || *next < *earliest)) {
            earliest = next;
        }
    }
    if (!anyActive) {
        return;
    }
    // A next run beyond the cron search's horizon is found by searching again later: wake at the longest
    // wait and look again, or a rare date (29 February) would never be reached.
    const auto delay = earliest
                           ? std::clamp(std::chrono::milliseconds(m_clock.now().msecsTo(*earliest)), minDelay, maxDelay)
                           : maxDelay;
    m_timer->arm(delay, [self = QPointer<VelmoraScheduler>(this)] {
        if (self) {
            QMetaObject::invokeMethod(self, &VelmoraScheduler::tick, Qt::QueuedConnection);
        }
    });
}

void VelmoraScheduler::tick()
{
    if (!m_store) {
        return;
    }
    const QDateTime now = m_clock.now();
    const QDateTime windowStart = m_lastTickAt;
    const QTimeZone zone = m_clock.timeZone();
    for (const CronJob& job : m_store->jobs()) {
        if (!job.isActive) {
            continue;
        }
        const std::optional<QDateTime> due = CronParser::nextExecution(job.schedule, windowStart, zone);
        if (!due || *due > now) {
            continue;
        }
        // One queued request per due job, in list order; refusals are dropped and not retried this minute.
        QMetaObject::invokeMethod(
            m_store,
            [store = m_store, job] {
                if (store) {
                    store->runJob(job, ExecutionLog::ExecutionTrigger::Scheduled);
                }
            },
            Qt::QueuedConnection);
    }
    m_lastTickAt = now;
    reschedule();
}

} // namespace velmora
