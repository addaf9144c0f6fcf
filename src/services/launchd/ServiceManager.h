#pragma once

#include "core/launchd/LaunchAgentCandidate.h"
#include "core/launchd/ManagedService.h"
#include "core/launchd/Plist.h"
#include "core/launchd/ServiceStatus.h"
#include "services/launchd/ServiceProcessRunning.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace velmora {

class DatabaseService;

/** The stop and port waits of the service manager: poll interval and limit (tests shorten them). */
struct ServiceWaits
{
    std::chrono::milliseconds poll = std::chrono::milliseconds(100);
    std::chrono::milliseconds limit = std::chrono::seconds(5);
};

/**
 * Everything the services subsystem changes: table "services", the private services folder (lock,
 * generated property lists, logs, side files), the user's ~/Library/LaunchAgents and launchd through the
 * launchctl program. An immutable value, cheap to copy into worker tasks; every operation is synchronous
 * and blocking, so call them off the main thread (the store does). Failures the subsystem detects are
 * ServiceError with the Japanese message; file and process failures are ServicePlatformError; database
 * failures pass on as they come.
 *
 * The mutating operations (registerService, setHidden, hiddenServiceIDs, start, stop, restart,
 * setAutoStart, update, remove, importAgent, updateAgent, each step of autoImportAgents) hold the
 * services lock: an exclusive, non-blocking flock on "control.lock" in the services folder, across
 * threads and processes. A second one started meanwhile fails at once with
 * "別のサービス操作を実行中です。少し待ってから再試行してください。". status, logs, discover and agentXML
 * take no lock and may run beside them.
 */
class ServiceManager
{
public:
    using Waits = ServiceWaits;

    /**
     * `launchctl` is the absolute path of the launchctl program; `directory` is the services folder,
     * by default "Services" beside the database file.
     */
    ServiceManager(DatabaseService& database, std::shared_ptr<const ServiceProcessRunning> runner, QString home,
                   QString launchctl, std::optional<QString> directory = std::nullopt, Waits waits = {});

    /** The production manager: the real runner and the services folder beside the database. */
    static ServiceManager standard(DatabaseService& database, const QString& home, const QString& launchctl);

    DatabaseService& database() const { return *m_database; }

    // ---- locations -------------------------------------------------------------------------------
    const QString& home() const { return m_home; }
    const QString& directory() const { return m_directory; }
    /** "gui/" + the user id. */
    const QString& domain() const { return m_domain; }
    QString launchAgents() const;
    QString privatePlist(const ManagedService& service) const;
    QString loginPlist(const ManagedService& service) const;
    /** "Logs/<id>.stdout.log" or ".stderr.log" in the services folder. */
    QString outputPath(const ManagedService& service, bool errorStream) const;
    /** The generated definition of an own service (eleven keys). */
    Plist definition(const ManagedService& service) const;

    // ---- registration and lists ------------------------------------------------------------------
    /** Stores a new own service; starts nothing and writes no property list. */
    void registerService(const ManagedService& service) const;
    void setHidden(const ManagedService& service, bool hidden) const;
    QSet<QString> hiddenServiceIDs() const;

    // ---- lifecycle -------------------------------------------------------------------------------
    /** The live state: launchd's print, the login override and, with a port, lsof. Takes no lock. */
    ServiceStatus status(const ManagedService& service) const;
    /** Refuses a port held by others (naming their pids); returns the status after the start. */
    ServiceStatus start(const ManagedService& service) const;
    /** Boots the job out and waits up to 5 s until launchd no longer lists it. */
    void stop(const ManagedService& service) const;
    /** Stop, wait up to 5 s for the port to free, start; the lock is held throughout. */
    ServiceStatus restart(const ManagedService& service) const;
    /** Own: the login copy in ~/Library/LaunchAgents plus the override; imported: enable/disable. */
    void setAutoStart(const ManagedService& service, bool enabled) const;

    // ---- update and removal ----------------------------------------------------------------------
    /** New settings of a stopped own service, or a new name/port of an imported one. */
    void update(const ManagedService& edited) const;
    /** Own: refuses while loaded, deletes its property lists; imported: excludes its label. Logs stay. */
    void remove(const ManagedService& service) const;

    // ---- user LaunchAgents -----------------------------------------------------------------------
    /** Importable, unregistered agents of ~/Library/LaunchAgents, by label in byte order. */
    QList<LaunchAgentCandidate> discover() const;
    /** Imports every candidate not excluded; one warning line ("label: message") per failure. */
    QStringList autoImportAgents() const;
    ManagedService importAgent(const QString& path, const QString& name, std::optional<qint64> port) const;
    /** The agent's dictionary as XML, in this writer's layout. Takes no lock. */
    QString agentXML(const ManagedService& service) const;
    /**
     * Writes the edited XML over the agent (after a stale check against `originalXML`), keeping the old
     * bytes in "<file>.velmora-backup", and saves the record; the old file comes back if the save fails.
     */
    void updateAgent(const ManagedService& edited, const QString& xml, const QString& originalXML) const;

    // ---- logs ------------------------------------------------------------------------------------
    /** What a log read found: the file's last bytes, or a notice standing in for a file that is not there. */
    struct LogTail
    {
        QString text;
        bool fromFile = false;
    };
    /** The last 65,536 bytes of the service's output or error log, or a short notice. Takes no lock. */
    LogTail logTail(const ManagedService& service, bool errorStream) const;
    QString logs(const ManagedService& service, bool errorStream) const { return logTail(service, errorStream).text; }

private:
    template <typename Body>
    auto withLock(Body&& body) const;

    ManagedService current(const ManagedService& service) const;
    void checkDirectory(const ManagedService& service) const;
    void checkUnique(const ManagedService& service, const std::optional<QString>& excludingID) const;
    void ensureDirectory(const QString& path) const;
    QSet<QString> excludedAgents() const;

    QString target(const ManagedService& service) const;
    ServiceProcessResult launchctl(const QStringList& arguments) const;
    void checkedLaunchctl(const QStringList& arguments) const;
    std::optional<bool> disabledOverride(const QString& label) const;
    QList<qint32> listenerPIDs(qint64 port) const;
    void verifyLoadedPath(const ManagedService& service, const QString& output) const;

    QString allowedImportURL(const QString& path) const;
    Plist readPlistFile(const QString& path) const;
    Plist validatedImportedPlist(const ManagedService& service, const QString& path) const;

    void writeDefinition(const ManagedService& service, bool rotateLogs) const;
    void writeOwnedPlist(const QByteArray& bytes, const QString& path, const ManagedService& service) const;
    void verifyOwnedPlist(const QString& path, const ManagedService& service) const;
    void removeOwnedPlist(const QString& path, const ManagedService& service) const;

    ServiceStatus startUnlocked(const ManagedService& service) const;
    void stopUnlocked(const ManagedService& service) const;

    DatabaseService* m_database;
    std::shared_ptr<const ServiceProcessRunning> m_runner;
    QString m_home;
    QString m_directory;
    QString m_domain;
    QString m_launchctl;
    Waits m_waits;
};

} // namespace velmora
