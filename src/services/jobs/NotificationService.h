#pragma once

#include "platform/Notifier.h"

#include <QString>

#include <mutex>

namespace velmora {

/**
 * Posts the notification that a job run failed, and asks the desktop for notification permission once
 * per process. It decides nothing: the job store chooses which failures to report. Thread-safe.
 */
class NotificationService
{
public:
    explicit NotificationService(Notifier& notifier);

    static QString failureTitle();
    static QString failureBody(const QString& jobName, int exitCode);

    /** Never reports an error; a denied permission simply shows nothing. Callable from any thread. */
    void sendFailureNotification(const QString& jobName, int exitCode);

    Notifier::AuthorizationStatus authorizationStatus();
    /** The settings screen's explicit request; it does not count as the once-per-process request. */
    void requestAuthorization();

    bool didRequestAuthorization() const;

private:
    void requestPermissionIfNeeded();

    Notifier& m_notifier;
    mutable std::mutex m_lock;
    bool m_didRequestAuthorization = false;
};

} // namespace velmora
