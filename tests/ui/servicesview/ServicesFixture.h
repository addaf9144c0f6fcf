/*
 * Fixture code for tests that run the service store and manager on a temporary home and database,
 * with the external programs played by a script. SetUp opens the database, installs the script and
 * builds the store last. Tests register records through manager(), change the shared launchd table
 * with the setters, and refresh the store so that it reads the new answers. The table has a mutex
 * because the script may be called from a thread other than the test's. A separate helper switches
 * the theme between light and dark and restores it afterwards.
 */
#pragma once

#include "core/launchd/ServiceError.h"
#include "platform/linux/DesktopAppearance.h"
#include "services/launchd/FakeServiceRunner.h"
#include "services/launchd/PostedChangeSignal.h"
#include "services/launchd/ServiceManager.h"
#include "services/launchd/ServiceStore.h"
#include "services/shell/WindowVisibility.h"
#include "support/FakeClock.h"
#include "support/HomeDatabase.h"
#include "support/RecordingPrompter.h"
#include "support/SignalWait.h"
#include "support/TempHome.h"
#include "ui/kit/ApplicationPalette.h"
#include "ui/kit/VelmoraTheme.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QMutex>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

/** Readable QString values in failure messages. */
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace velmora::test {

/**
 * The appearance as the application runs it: the theme follows the chosen mode and the platform's widgets
 * (combo boxes, tool buttons) take the palette made from it. The test's own palette comes back at the end.
 */
class AppAppearance
{
public:
    AppAppearance()
    {
        // The theme gets the address of a member, so this object has to stay alive and in place
        // until the destructor clears it again.
        VelmoraTheme::setAppearance(&m_appearance);
        m_palette = std::make_unique<ApplicationPalette>(m_appearance);
    }
    ~AppAppearance()
    {
        // Taken down first: it was built on m_appearance, and whatever it does on its way out can
        // no longer overwrite the saved palette set next.
        m_palette.reset();
        QApplication::setPalette(m_saved);
        VelmoraTheme::setAppearance(nullptr);
    }
    AppAppearance(const AppAppearance&) = delete;
    AppAppearance& operator=(const AppAppearance&) = delete;

    void set(AppearanceMode mode)
    {
        m_appearance.setOverride(mode);
        // Lets queued reactions to the mode change run, so a caller can look at colours straight
        // after set().
        QApplication::processEvents();
    }

    static constexpr AppearanceMode modes[] = {AppearanceMode::Light, AppearanceMode::Dark};
    static const char* name(AppearanceMode mode) { return mode == AppearanceMode::Dark ? "dark" : "light"; }

private:
    // Read by the member initialiser, which runs before the constructor body puts the application
    // palette in place.
    QPalette m_saved = QApplication::palette();
    DesktopAppearance m_appearance;
    std::unique_ptr<ApplicationPalette> m_palette;
};

/**
 * A store over a temp-file database and home whose launchctl and lsof answer from a table the test
 * fills: per label what "print" says, per port which processes listen.
 */
class ServicesFixture : public ::testing::Test
{
protected:
    // The answers the script gives. Test and script share them, so each access takes the mutex
    // first.
    struct Launchd
    {
        QMutex mutex;
        /** label -> print output of a loaded job; a label missing here is not loaded. */
        QHash<QString, QString> printed;
        /** port -> listening pids, one per line. */
        QHash<qint64, QString> listeners;
        /** label -> a print that fails with this status (an unreadable state). */
        QHash<QString, int> failing;
    };

    void SetUp() override
    {
        m_database = openHomeDatabase(m_home);
        ASSERT_TRUE(m_database);
        QDir(m_home.path()).mkpath(QStringLiteral("work"));
        QDir(m_home.path()).mkpath(QStringLiteral("Library/LaunchAgents"));
        // The script holds the table by shared pointer instead of capturing the fixture, so the
        // runner can keep it for as long as it lives.
        m_runner->setScript([state = m_launchd](const QString& program, const QStringList& arguments) {
            QMutexLocker lock(&state->mutex);
            if (program == u"lsof") {
                // The port is what follows the first colon of the third argument: "x:8080" gives
                // 8080.
                const qint64 port = arguments.value(2).section(u':', 1).toLongLong();
                const QString pids = state->listeners.value(port);
                // No listener means status 1 and no output, as lsof itself ends an empty search.
                return ServiceProcessResult{pids.isEmpty() ? 1 : 0, pids};
            }
            const QString verb = arguments.value(0);
            if (verb == u"print") {
                const QString label = arguments.value(1).section(u'/', -1);
                // Looked up before the loaded jobs, so a label marked unreadable stays so even
                // when it also has a print text.
                if (state->failing.contains(label)) {
                    return ServiceProcessResult{state->failing.value(label), QStringLiteral("broken")};
                }
                const auto found = state->printed.constFind(label);
                return found == state->printed.constEnd() ? ServiceProcessResult{113, {}} : ServiceProcessResult{0, *found};
            }
            // Enough of launchd for the actions: a bootstrap loads and runs the job, a bootout unloads it.
            if (verb == u"bootstrap") {
                const QString path = arguments.value(2);
                // "com.example.sync.plist" without its last six characters is the label; this
                // needs the file to be named after its label.
                const QString label = path.section(u'/', -1).chopped(6);
                // The pid is 5000 plus the number of jobs already in the table, so 5001 when one
                // is loaded.
                state->printed.insert(label, QStringLiteral("gui/0/x = {\n\tpath = ") + path + QStringLiteral("\n\tpid = ")
                                                 + QString::number(5000 + state->printed.size())
                                                 + QStringLiteral("\n\tlast exit code = (never exited)\n}\n"));
            } else if (verb == u"bootout") {
                state->printed.remove(arguments.value(1).section(u'/', -1));
            }
            // Other verbs, and a bootout of a job that is not loaded, succeed without output.
            return ServiceProcessResult{0, {}};
        });
        m_store = std::make_unique<ServiceStore>(manager(), &m_change, nullptr, std::chrono::hours(1));
    }

    void TearDown() override { m_store.reset(); }

    // Each call builds a new manager over the same database and runner, so a record registered
    // through one is there for the next. The waits of 5 and 200 ms are kept short for the tests'
    // sake.
    ServiceManager manager() const
    {
        return ServiceManager(*m_database, m_runner, m_home.path(), QStringLiteral("/opt/velmora/launchctl"), std::nullopt,
                              ServiceWaits{std::chrono::milliseconds(5), std::chrono::milliseconds(200)});
    }

    // Fills in a record without storing it; that takes registerService(). The id is new on each
    // call, so two records with one name stay distinct.
    ManagedService own(const QString& name, std::optional<qint64> port = std::nullopt) const
    {
        ManagedService service;
        service.id = ManagedService::newId();
        service.name = name;
        service.command = QStringLiteral("/usr/bin/env run ") + name;
        service.workingDirectory = m_home.filePath(QStringLiteral("work"));
        service.port = port;
        service.createdAt = m_clock.now();
        return service;
    }

    /** Writes a user LaunchAgent and returns its path. */
    QString writeAgent(const QString& label, const QString& extra = {}) const
    {
        const QString path = m_home.filePath(QStringLiteral("Library/LaunchAgents/") + label + QStringLiteral(".plist"));
        writeFile(path, (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                         "<key>Label</key><string>")
                         + label
                         + QStringLiteral("</string><key>ProgramArguments</key><array><string>/bin/sleep</string>"
                                          "<string>600</string></array><key>KeepAlive</key><true/>")
                         + extra + QStringLiteral("</dict></plist>\n"))
                            .toUtf8());
        return path;
    }

    /** Makes launchd report the service loaded, with a process when `pid` is given. */
    void setLoaded(const ManagedService& service, std::optional<int> pid, std::optional<int> exitCode = std::nullopt)
    {
        const ServiceManager services = manager();
        // An imported service runs from its own plist, any other from the private one the manager
        // names for it.
        const QString path = service.isImported() ? *service.importedPlistPath : services.privatePlist(service);
        QString text = QStringLiteral("gui/0/x = {\n\tpath = ") + path + u'\n';
        if (pid) {
            text += QStringLiteral("\tpid = ") + QString::number(*pid) + u'\n';
        }
        text += QStringLiteral("\tlast exit code = ")
                + (exitCode ? QString::number(*exitCode) : QStringLiteral("(never exited)")) + QStringLiteral("\n}\n");
        QMutexLocker lock(&m_launchd->mutex);
        m_launchd->printed.insert(service.label(), text);
    }

    void setUnloaded(const ManagedService& service)
    {
        QMutexLocker lock(&m_launchd->mutex);
        m_launchd->printed.remove(service.label());
    }

    // {777, 778} is stored as one pid per line, each line ended. An empty list is stored as an
    // empty string, which the lsof answer treats like a port that was not set.
    void setListeners(qint64 port, const QList<int>& pids)
    {
        QStringList lines;
        for (int pid : pids) {
            lines.append(QString::number(pid));
        }
        QMutexLocker lock(&m_launchd->mutex);
        m_launchd->listeners.insert(port, lines.isEmpty() ? QString() : lines.join(u'\n') + u'\n');
    }

    void setUnreadable(const ManagedService& service)
    {
        QMutexLocker lock(&m_launchd->mutex);
        m_launchd->failing.insert(service.label(), 5);
    }

    template <typename T>
    static T await(const QFuture<T>& future)
    {
        // A timeout records a failure without ending the test; result() then still blocks until
        // the future is done.
        EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }, 20000));
        if constexpr (!std::is_void_v<T>) {
            return future.result();
        }
    }

    void refresh() { await(m_store->refresh()); }

    /** Waits until the store runs no action and no refresh. */
    bool settle() const
    {
        // Gives false after 20 seconds instead of failing by itself, so callers have to check the
        // result.
        return waitUntil([&] { return !m_store->busy() && !m_store->refreshing(); }, 20000);
    }

    TempHome m_home;
    std::unique_ptr<DatabaseService> m_database;
    std::shared_ptr<FakeServiceRunner> m_runner = std::make_shared<FakeServiceRunner>();
    std::shared_ptr<Launchd> m_launchd = std::make_shared<Launchd>();
    PostedChangeSignal m_change;
    WindowVisibility m_visibility;
    FakeClock m_clock{QDateTime(QDate(2026, 12, 17), QTime(6, 0), QTimeZone::utc())};
    RecordingPrompter m_prompter;
    std::unique_ptr<ServiceStore> m_store;
};

} // namespace velmora::test
