/*
 * Stands in for the desktop's notifications: posts are kept in order under a lock, while the
 * status and the request count are atomics used without it.
 */
#pragma once

#include "platform/Notifier.h"

#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <mutex>

namespace velmora::test {

/** A notifier that records what it was asked to show; thread-safe like the real one. */
class RecordingNotifier final : public Notifier
{
public:
    AuthorizationStatus authorizationStatus() override { return status; }
    // Asking leaves the status alone; a test that wants it granted or refused sets it.
    void requestAuthorization() override { ++authorizationRequests; }
    void post(const QString& title, const QString& body) override
    {
        const std::lock_guard guard(m_lock);
        m_posts.append({title, body});
    }

    QList<QPair<QString, QString>> posts() const
    {
        // The copy is made under the lock, so a test can walk it while other threads post.
        const std::lock_guard guard(m_lock);
        return m_posts;
    }

    std::atomic<AuthorizationStatus> status{AuthorizationStatus::Authorized};
    std::atomic<int> authorizationRequests{0};

private:
    mutable std::mutex m_lock;
    QList<QPair<QString, QString>> m_posts;
};

} // namespace velmora::test
