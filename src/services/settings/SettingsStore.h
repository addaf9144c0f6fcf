#pragma once

#include "core/model/ClaudeAgentCreditPlan.h"
#include "services/shell/Outcome.h"

#include <QDateTime>
#include <QTimeZone>
#include <QFuture>
#include <QJsonValue>
#include <QLatin1String>
#include <QObject>
#include <QThreadPool>
#include <QUuid>

#include <functional>
#include <optional>

namespace velmora {

class Clock;
class DatabaseService;
class LoginItem;
class SettingsFile;

/**
 * The user's four settings, observable on the main thread, and the retention of old runs. Three settings
 * live in the settings file; launch at login mirrors the application's login item and is not stored.
 * Creation only reads. Every assignment writes (or toggles the login item) and emits `changed`, even when
 * the value is the same.
 */
class SettingsStore : public QObject
{
    Q_OBJECT

public:
    /** The keys `changed` carries; the last three are also the keys in the settings file. */
    struct Keys
    {
        static constexpr QLatin1String launchAtLogin{"launchAtLogin"};
        static constexpr QLatin1String notificationsEnabled{"notificationsEnabled"};
        static constexpr QLatin1String logRetentionDays{"logRetentionDays"};
        static constexpr QLatin1String claudeAgentCreditPlan{"claudeAgentCreditPlan"};
    };

    /** The run counts behind retention; both may throw and are called on worker threads. */
    struct RunDatabase
    {
        std::function<qint64(const QDateTime&)> countLogsBefore;
        std::function<qint64(const QDateTime&)> deleteLogsBefore;
    };

    /** The retention calls on the application's database; it must outlive the store. */
    static RunDatabase runDatabase(DatabaseService& database);

    /** A cleanup the user is asked to confirm: runs started before `cutoff`, `count` of them. */
    struct CleanupPreview
    {
        QUuid id;
        QDateTime cutoff;
        qint64 count = 0;

        bool operator==(const CleanupPreview&) const = default;
    };

    /** A background result handed to the main thread: a value, or the failure's description unchanged. */
    template <typename T>
    using Outcome = velmora::Outcome<T>;

    SettingsStore(SettingsFile& file, LoginItem& loginItem, const Clock& clock, RunDatabase database,
                  QObject* parent = nullptr);
    ~SettingsStore() override;

    bool launchAtLogin() const { return m_launchAtLogin; }
    bool notificationsEnabled() const { return m_notificationsEnabled; }
    qint64 logRetentionDays() const { return m_logRetentionDays; }
    ClaudeAgentCreditPlan claudeAgentCreditPlan() const { return m_claudeAgentCreditPlan; }
    double claudeAgentCreditLimitUSD() const;

    /** Registers or unregisters the login item; a refusal is logged and the real state read back. */
    void setLaunchAtLogin(bool enabled);
    void setNotificationsEnabled(bool enabled);
    /** Only stores the value; old runs go at the next prune. */
    void setLogRetentionDays(qint64 days);
    void setClaudeAgentCreditPlan(ClaudeAgentCreditPlan plan);

    /**
     * `days` calendar days before `now` on `zone`'s wall clock, so the wall-clock time survives daylight-saving
     * changes; nothing when no such date exists.
     */
    static std::optional<QDateTime> retentionCutoff(const QDateTime& now, qint64 days, const QTimeZone& zone);

    /**
     * Deletes runs older than the retention period in the background; does nothing for zero or fewer days,
     * nor while the user's settings count as lost (the period in force may not be the user's) until the
     * user saves a setting. A failure is logged. The future lets callers wait; nobody has to.
     */
    QFuture<void> pruneExpiredLogs();

    /** Counts the runs a cleanup would delete now; `done` runs on the main thread unless `context` is gone. */
    void previewLogCleanup(QObject* context, std::function<void(const Outcome<CleanupPreview>&)> done);

    /** Deletes the runs before the confirmed preview's cutoff (never recomputed); gives the number deleted. */
    void cleanOldLogs(const CleanupPreview& confirmed, QObject* context,
                      std::function<void(const Outcome<qint64>&)> done);

signals:
    void changed(const QString& key);

private:
    void updateLaunchAtLogin();
    void store(QLatin1String key, const QJsonValue& value);

    SettingsFile& m_file;
    LoginItem& m_loginItem;
    const Clock& m_clock;
    RunDatabase m_database;
    QThreadPool m_pool;

    bool m_launchAtLogin = false;
    bool m_notificationsEnabled = true;
    qint64 m_logRetentionDays = 30;
    ClaudeAgentCreditPlan m_claudeAgentCreditPlan = ClaudeAgentCreditPlan::Pro;
    bool m_correctingLaunchAtLogin = false;
    bool m_retentionHeld = false;
};

} // namespace velmora
