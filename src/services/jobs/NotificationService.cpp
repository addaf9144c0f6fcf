/*
 * Turns a failed run's job name and exit code into notification text and posts it through the
 * notifier. Before posting, a flag kept under the mutex lets only the first failure ask for
 * permission.
 */
#include "services/jobs/NotificationService.h"

namespace velmora {

NotificationService::NotificationService(Notifier& notifier)
    : m_notifier(notifier)
{
}

QString NotificationService::failureTitle()
{
    return QStringLiteral("Velmora：ジョブの実行に失敗");
}

// Job "backup" with exit code 2 gives 「backup」は終了コード2で失敗しました.
QString NotificationService::failureBody(const QString& jobName, int exitCode)
{
    return QStringLiteral("「") + jobName + QStringLiteral("」は終了コード") + QString::number(exitCode)
           + QStringLiteral("で失敗しました");
}

void NotificationService::sendFailureNotification(const QString& jobName, int exitCode)
{
    requestPermissionIfNeeded();
    m_notifier.post(failureTitle(), failureBody(jobName, exitCode));
}

Notifier::AuthorizationStatus NotificationService::authorizationStatus()
{
    return m_notifier.authorizationStatus();
}

void NotificationService::requestAuthorization()
{
    // The flag stays untouched, so the next failure may still make its own request.
    m_notifier.requestAuthorization();
}

bool NotificationService::didRequestAuthorization() const
{
    const std::lock_guard guard(m_lock);
    return m_didRequestAuthorization;
}

void NotificationService::requestPermissionIfNeeded()
{
    bool shouldRequest = false;
    {
        // Test and set share one lock; otherwise two threads could both see false and both ask.
        const std::lock_guard guard(m_lock);
        shouldRequest = !m_didRequestAuthorization;
        m_didRequestAuthorization = true;
    }
    // The request is issued outside the lock and never awaited: posting goes ahead at once.
    if (shouldRequest) {
        m_notifier.requestAuthorization();
    }
}

} // namespace velmora
