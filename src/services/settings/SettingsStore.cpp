/*
 * Keeps the settings in memory, passes each change on to the settings file or the login item, and
 * deletes old logs on its own thread pool. The constructor loads every value once; after that each
 * setter updates its member and emits `changed` with the key. Logs are deleted in two ways:
 * `pruneExpiredLogs` uses the retention period in force and is held while the user's settings
 * count as lost, while `cleanOldLogs` uses the cutoff fixed by an earlier `previewLogCleanup`.
 * Pool tasks work on copies of the database calls and the cutoff, not on the store's members.
 */
#include "services/settings/SettingsStore.h"

#include "platform/Clock.h"
#include "platform/LoginItem.h"
#include "services/settings/SettingsFile.h"
#include "services/shell/BackgroundTask.h"
#include "storage/DatabaseService.h"

#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

Q_LOGGING_CATEGORY(settingsStoreLog, "com.velmora.SettingsStore")

namespace velmora {

namespace {

enum class SettingKind { Boolean, Integer, Text };

struct StoredSetting
{
    QLatin1String key;
    SettingKind kind;
    QJsonValue defaultValue;
};

// Every stored setting in one place: its key, the JSON type it must have, and what applies otherwise.
const StoredSetting& storedSetting(QLatin1String key)
{
    using Keys = SettingsStore::Keys;
    // Launch at login has no row: the login item itself holds that state, so it is neither read
    // from the file nor written to it.
    static const StoredSetting table[] = {
        {Keys::notificationsEnabled, SettingKind::Boolean, QJsonValue(true)},
        {Keys::logRetentionDays, SettingKind::Integer, QJsonValue(qint64(30))},
        {Keys::claudeAgentCreditPlan, SettingKind::Text, QJsonValue(toString(ClaudeAgentCreditPlan::Pro))},
    };
    for (const StoredSetting& setting : table) {
        if (setting.key == key) {
            return setting;
        }
    }
    // Getting here is undefined behaviour, so a new key needs its row in the table before it is
    // passed to `readStored` or `store`.
    Q_UNREACHABLE();
}

// The stored value when it has the setting's type, else the default; nothing is written back.
QJsonValue readStored(const SettingsFile& file, QLatin1String key)
{
    const StoredSetting& setting = storedSetting(key);
    const std::optional<QJsonValue> stored = file.value(setting.key);
    if (stored) {
        switch (setting.kind) {
        case SettingKind::Boolean:
            if (stored->isBool()) {
                return *stored;
            }
            break;
        case SettingKind::Integer:
            // A double without a fraction passes too: 30.0 is read as 30, while 30.5 or the text
            // "30" gives the default.
            if (const std::optional<qint64> number = SettingsFile::wholeNumber(*stored)) {
                return QJsonValue(*number);
            }
            break;
        case SettingKind::Text:
            if (stored->isString()) {
                return *stored;
            }
            break;
        }
    }
    return setting.defaultValue;
}

QString settingsErrorText(const std::exception& error)
{
    return QString::fromStdString(error.what());
}

// Turns an exception into an error text, so a failed deletion gets logged instead of sitting in a
// future whose holder may never look.
template <typename T, typename Work>
SettingsStore::Outcome<T> capture(Work work)
{
    try {
        return {work(), QString()};
    } catch (const std::exception& error) {
        return {std::nullopt, settingsErrorText(error)};
    } catch (...) {
        return {std::nullopt, QStringLiteral("Unknown error")};
    }
}

} // namespace

SettingsStore::SettingsStore(SettingsFile& file, LoginItem& loginItem, const Clock& clock, RunDatabase database,
                             QObject* parent)
    : QObject(parent)
    , m_file(file)
    , m_loginItem(loginItem)
    , m_clock(clock)
    , m_database(std::move(database))
{
    m_pool.setThreadPriority(QThread::LowPriority);
    m_pool.setMaxThreadCount(2);

    m_retentionHeld = m_file.userSettingsLost();
    m_launchAtLogin = m_loginItem.status() == LoginItem::Status::Enabled;
    m_notificationsEnabled = readStored(m_file, Keys::notificationsEnabled).toBool();
    m_logRetentionDays = readStored(m_file, Keys::logRetentionDays).toInteger();
    // `readStored` checks only the JSON type, so text that names no plan still arrives here and
    // needs its own fallback.
    m_claudeAgentCreditPlan = claudeAgentCreditPlanFromString(readStored(m_file, Keys::claudeAgentCreditPlan).toString())
                                  .value_or(ClaudeAgentCreditPlan::Pro);
}

// The returned calls refer to `database` without owning it, so it must outlive the store and its
// pool tasks.
SettingsStore::RunDatabase SettingsStore::runDatabase(DatabaseService& database)
{
    return {[&database](const QDateTime& cutoff) { return database.countLogsBefore(cutoff); },
            [&database](const QDateTime& cutoff) { return database.deleteLogsBefore(cutoff); }};
}

SettingsStore::~SettingsStore()
{
    // Background deletions hold copies of the database calls; let them end before the store's owner goes.
    m_pool.waitForDone();
}

double SettingsStore::claudeAgentCreditLimitUSD() const
{
    return monthlyCreditUSD(m_claudeAgentCreditPlan);
}

// Writes as the user's own change, which also ends the lost state in the file. The hold on
// retention is lifted only after a successful write. A failure is just logged, and the setters
// keep the new value in memory.
void SettingsStore::store(QLatin1String key, const QJsonValue& value)
{
    const QString error = m_file.setValue(storedSetting(key).key, value, SettingsFile::Origin::User);
    if (!error.isEmpty()) {
        qCWarning(settingsStoreLog).noquote() << QStringLiteral("Settings write failed: %1").arg(error);
        return;
    }
    if (m_retentionHeld) {
        m_retentionHeld = false;
        qCInfo(settingsStoreLog) << "Settings saved by the user: log retention resumes";
    }
}

// Listeners hear of the requested state before the login item is touched. If the toggle then
// fails, `updateLaunchAtLogin` calls back in here with the real state, and `changed` is emitted a
// second time.
void SettingsStore::setLaunchAtLogin(bool enabled)
{
    m_launchAtLogin = enabled;
    emit changed(Keys::launchAtLogin);
    if (!m_correctingLaunchAtLogin) {
        updateLaunchAtLogin();
    }
}

void SettingsStore::updateLaunchAtLogin()
{
    const QString error = m_launchAtLogin ? m_loginItem.registerItem() : m_loginItem.unregisterItem();
    if (error.isEmpty()) {
        return;
    }
    qCCritical(settingsStoreLog).noquote() << QStringLiteral("Login-item toggle failed: %1").arg(error);
    // Show the real state; this assignment must not toggle the item a second time.
    m_correctingLaunchAtLogin = true;
    setLaunchAtLogin(m_loginItem.status() == LoginItem::Status::Enabled);
    m_correctingLaunchAtLogin = false;
}

void SettingsStore::setNotificationsEnabled(bool enabled)
{
    m_notificationsEnabled = enabled;
    store(Keys::notificationsEnabled, QJsonValue(enabled));
    emit changed(Keys::notificationsEnabled);
}

void SettingsStore::setLogRetentionDays(qint64 days)
{
    m_logRetentionDays = days;
    store(Keys::logRetentionDays, QJsonValue(days));
    emit changed(Keys::logRetentionDays);
}

void SettingsStore::setClaudeAgentCreditPlan(ClaudeAgentCreditPlan plan)
{
    m_claudeAgentCreditPlan = plan;
    store(Keys::claudeAgentCreditPlan, QJsonValue(toString(plan)));
    emit changed(Keys::claudeAgentCreditPlan);
}

namespace {

// The wall-clock time on that day in the zone. One that a spring change skips is read with the offset before the
// change, so it lands as far past the gap as it was into it (02:30 becomes 03:30), as the C library reads it.
QDateTime atWallClock(const QDate& day, const QTime& time, const QTimeZone& zone)
{
    if (!day.isValid() || !time.isValid()) {
        return {};
    }
    const QDateTime direct(day, time, zone);
    // A skipped time may come back invalid or shifted, so the date and time are compared as well.
    if (direct.isValid() && direct.date() == day && direct.time() == time) {
        return direct;
    }
    // Example: clocks go from UTC+1 to UTC+2 at 02:00 and 02:30 is asked for. One day earlier the
    // offset is 3600 s, so the result is 01:30 UTC, which the zone shows as 03:30.
    const qint64 wallMs = QDateTime(day, time, Qt::UTC).toMSecsSinceEpoch();
    const qint64 offsetBefore = zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(wallMs - 86'400'000, Qt::UTC));
    return QDateTime::fromMSecsSinceEpoch(wallMs - offsetBefore * 1000, zone);
}

} // namespace

// Goes back calendar days at the same wall-clock time, not multiples of 24 hours: 30 days before
// 31 March 12:00 is 1 March 12:00, even across a clock change. No value means that no usable date
// results, and `pruneExpiredLogs` then deletes nothing.
std::optional<QDateTime> SettingsStore::retentionCutoff(const QDateTime& now, qint64 days, const QTimeZone& zone)
{
    const QDateTime local = now.toTimeZone(zone);
    if (!local.isValid()) {
        return std::nullopt;
    }
    // Checked first: -days overflows for the smallest qint64, and Qt 6.4's addDays returns wrong dates that
    // still claim to be valid once its millisecond arithmetic overflows. Only years 1 to 9999 are a date
    // here; the stored date text orders correctly only within them.
    qint64 julianDay = 0;
    if (__builtin_sub_overflow(local.date().toJulianDay(), days, &julianDay)) {
        return std::nullopt;
    }
    static const qint64 firstDay = QDate(1, 1, 1).toJulianDay();
    static const qint64 lastDay = QDate(9999, 12, 31).toJulianDay();
    if (julianDay < firstDay || julianDay > lastDay) {
        return std::nullopt;
    }
    const QDateTime cutoff = atWallClock(local.date().addDays(-days), local.time(), zone);
    if (!cutoff.isValid()) {
        return std::nullopt;
    }
    return cutoff;
}

QFuture<void> SettingsStore::pruneExpiredLogs()
{
    // Zero or less switches automatic deletion off; the setter stores such a number as it is.
    if (m_logRetentionDays <= 0) {
        return QtFuture::makeReadyFuture();
    }
    if (m_retentionHeld) {
        // Deleting runs is the one thing that cannot be undone once the user's own period turns up again.
        qCWarning(settingsStoreLog) << "Log retention held: the settings file could not be read, so the"
                                      " retention period in force may not be the user's; it resumes once a"
                                      " setting is saved";
        return QtFuture::makeReadyFuture();
    }
    const std::optional<QDateTime> cutoff = retentionCutoff(m_clock.now(), m_logRetentionDays, m_clock.timeZone());
    if (!cutoff) {
        return QtFuture::makeReadyFuture();
    }
    // The cutoff is fixed at the time of the call, so a later change of the period does not reach
    // a queued task. The future finishes normally even when the deletion fails.
    return QtConcurrent::run(&m_pool, [deleteBefore = m_database.deleteLogsBefore, cutoff = *cutoff] {
        const Outcome<qint64> outcome = capture<qint64>([&] { return deleteBefore(cutoff); });
        if (!outcome.ok()) {
            qCCritical(settingsStoreLog).noquote() << QStringLiteral("Log retention failed: %1").arg(outcome.error);
        }
    });
}

// Returns the cutoff along with the count, so that `cleanOldLogs` can delete up to the very moment
// that was counted. A cutoff derived again later would move on with the clock and take in logs the
// count left out.
void SettingsStore::previewLogCleanup(QObject* context, std::function<void(const Outcome<CleanupPreview>&)> done)
{
    const QDateTime now = m_clock.now();
    const QDateTime cutoff = retentionCutoff(now, m_logRetentionDays, m_clock.timeZone()).value_or(now);
    BackgroundTask::run(
        context != nullptr ? context : this,
        [countBefore = m_database.countLogsBefore, cutoff] {
            return CleanupPreview{QUuid::createUuid(), cutoff, countBefore(cutoff)};
        },
        std::move(done), &m_pool);
}

// Only the confirmed cutoff decides what goes; the current period and the hold on retention are
// not consulted. The result is the number the deletion reports, which can differ from the
// previewed count if the logs changed in between.
void SettingsStore::cleanOldLogs(const CleanupPreview& confirmed, QObject* context,
                                 std::function<void(const Outcome<qint64>&)> done)
{
    BackgroundTask::run(
        context != nullptr ? context : this,
        [deleteBefore = m_database.deleteLogsBefore, cutoff = confirmed.cutoff] { return deleteBefore(cutoff); },
        std::move(done), &m_pool);
}

} // namespace velmora
