#pragma once

#include "app/Application.h"
#include "core/model/CronJob.h"
#include "platform/DatabaseChangeSignal.h"
#include "platform/WakeMonitor.h"
#include "services/launchd/ServiceStore.h"
#include "services/shell/AppNotifications.h"
#include "services/settings/SettingsFile.h"
#include "storage/DatabaseService.h"
#include "support/FakeClock.h"
#include "support/FakeLoginItem.h"
#include "support/FakeTimer.h"
#include "support/HomeDatabase.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingNotifier.h"
#include "support/SignalWait.h"
#include "support/TempHome.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/MainWindowView.h"
#include "ui/tray/StatusItem.h"

#include <QApplication>
#include <QDir>
#include <QMetaMethod>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace velmora::test {

using namespace Qt::StringLiterals;

/** The order in which the application touched its layers, as the recording layers saw it. */
using EventLog = QStringList;

/** A status item without a tray that records what the application does with it. */
class RecordingStatusItem final : public StatusItem
{
public:
    explicit RecordingStatusItem(EventLog& log)
        : m_log(log)
    {
    }

    void install() override
    {
        m_log.append(QStringLiteral("statusItem.install"));
        if (onInstall) {
            onInstall();
        }
    }
    bool hasButton() const override { return button; }
    QString title() const override { return m_title; }
    void setTitle(const QString& title) override
    {
        m_title = title;
        titles.append(title);
        m_log.append(QStringLiteral("statusItem.title"));
        if (onTitle) {
            onTitle();
        }
    }
    QRect geometry() const override { return iconGeometry; }

    bool button = false;
    QRect iconGeometry;
    QStringList titles;
    std::function<void()> onInstall;
    std::function<void()> onTitle;

private:
    EventLog& m_log;
    QString m_title;
};

/** Tells when the scheduler subscribes to it, which it does when it is created. */
class RecordingWakeMonitor final : public WakeMonitor
{
public:
    explicit RecordingWakeMonitor(EventLog& log)
        : m_log(log)
    {
    }

    void wake() { emit didWake(); }

protected:
    void connectNotify(const QMetaMethod& signal) override
    {
        if (signal == QMetaMethod::fromSignal(&WakeMonitor::didWake)) {
            m_log.append(QStringLiteral("wakeMonitor.observed"));
        }
    }

private:
    EventLog& m_log;
};

/** The database-change signal (in this process only, as without a session bus) that logs its observers. */
class RecordingDatabaseChangeSignal final : public DatabaseChangeSignal
{
public:
    explicit RecordingDatabaseChangeSignal(EventLog& log)
        : m_log(log)
    {
    }

    void post() override { QMetaObject::invokeMethod(this, &DatabaseChangeSignal::changed, Qt::QueuedConnection); }

    std::function<void()> onObserved;

protected:
    void connectNotify(const QMetaMethod& signal) override
    {
        if (signal == QMetaMethod::fromSignal(&DatabaseChangeSignal::changed)) {
            m_log.append(QStringLiteral("databaseChange.observed"));
            if (onObserved) {
                onObserved();
            }
        }
    }

private:
    EventLog& m_log;
};

/** A login item that logs each status read: the settings store reads it once when it is created. */
class RecordingLoginItem final : public LoginItem
{
public:
    explicit RecordingLoginItem(EventLog& log)
        : m_log(log)
    {
    }

    Status status() const override
    {
        m_log.append(QStringLiteral("loginItem.status"));
        return Status::NotRegistered;
    }
    QString registerItem() override { return QString(); }
    QString unregisterItem() override { return QString(); }

private:
    EventLog& m_log;
};

/** A temporary home with its own database, settings file, release server and recording layers. */
class AppFixture : public ::testing::Test
{
protected:
    AppFixture()
    {
        database = openHomeDatabase(home);
        releaseServer.respond(200, R"({"version":"0.0.1"})");
    }

    ~AppFixture() override
    {
        application.reset();
        database.reset();
    }

    Application& makeApplication()
    {
        auto timer = std::make_unique<FakeTimer>();
        schedulerTimer = timer.get();
        application = std::make_unique<Application>(ApplicationLayers{
            .clock = clock,
            .database = *database,
            .settingsFile = settingsFile,
            .statusItem = statusItem,
            .notifications = notifications,
            .databaseChange = databaseChange,
            .notifier = notifier,
            .loginItem = loginItem,
            .wakeMonitor = &wakeMonitor,
            .singleInstance = nullptr,
            .releaseServer = releaseServer.baseUrl(),
            .launchctlPath = home.filePath(QStringLiteral("no-launchctl")),
            .homePath = home.path(),
            .schedulerTimer = std::move(timer),
        });
        return *application;
    }

    /** Builds and starts the application, then lets the deferred window and subscriptions arrive. */
    Application& startApplication()
    {
        Application& app = makeApplication();
        app.start();
        return app;
    }

    /** Starts the application; its window active, with the first loads of its root ended. */
    MainWindowView& startActiveWindow()
    {
        Application& app = startApplication();
        EXPECT_TRUE(waitUntil([&] { return app.mainWindow() && app.windowVisibility().isVisible(); }));
        MainWindow* window = app.mainWindow();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        auto* root = qobject_cast<MainWindowView*>(window->centralWidget());
        EXPECT_TRUE(waitUntil([&] { return root->serviceStore() && !root->serviceStore()->refreshing(); }, 10000));
        // Showing and becoming visible each start loads; let them all end.
        QTest::qWait(300);
        return *root;
    }

    /** The window on top once it is active, if it is a `T`. */
    template <typename T>
    static T* activeOfType()
    {
        T* found = nullptr;
        waitUntil([&] {
            found = qobject_cast<T*>(QApplication::activeWindow());
            return found != nullptr;
        });
        return found;
    }

    CronJob saveJob(const QString& name, const QString& schedule, const QString& command = QStringLiteral("true"))
    {
        CronJob job = CronJob::create(CronJob::newId(), name, schedule, command, true, CronJob::JobType::Command,
                                      std::nullopt, std::nullopt, CronJob::ExecutionPermission::Unrestricted,
                                      clock.now());
        database->saveJob(job);
        return job;
    }

    TempHome home;
    EventLog log;
    FakeClock clock{QDateTime(QDate(2026, 3, 2), QTime(11, 55))};
    std::unique_ptr<DatabaseService> database;
    SettingsFile settingsFile{home.filePath(QStringLiteral("config/Velmora/settings.json"))};
    RecordingStatusItem statusItem{log};
    AppNotifications notifications;
    RecordingDatabaseChangeSignal databaseChange{log};
    RecordingNotifier notifier;
    RecordingLoginItem loginItem{log};
    RecordingWakeMonitor wakeMonitor{log};
    LocalHttpServer releaseServer;
    FakeTimer* schedulerTimer = nullptr;
    std::unique_ptr<Application> application;
};

} // namespace velmora::test
