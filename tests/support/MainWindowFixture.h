#pragma once

#include "core/codex/CodexAutomation.h"
#include "core/model/RunSummary.h"
#include "services/jobs/JobStore.h"
#include "services/jobs/NotificationService.h"
#include "services/jobs/RunHistoryStore.h"
#include "services/launchd/FakeServiceRunner.h"
#include "services/routines/RoutineTestDoubles.h"
#include "services/settings/SettingsFile.h"
#include "services/settings/SettingsStore.h"
#include "services/shell/AppNotifications.h"
#include "services/shell/ToastCenter.h"
#include "services/shell/WindowVisibility.h"
#include "storage/DatabaseService.h"
#include "support/FakeClock.h"
#include "support/FakeLoginItem.h"
#include "support/RecordingNotifier.h"
#include "support/TempHome.h"
#include "ui/mainwindow/MainWindowView.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace velmora::test {

/**
 * History reads that wait on the worker until the test answers them, so loads can finish in any order.
 * Until `hold` is set, reads go straight to the database.
 */
class HistoryGate
{
public:
    struct Answer
    {
        RunHistory logs;
        std::optional<QString> error;
    };

    std::function<RunHistory(const QDateTime&)> loader(DatabaseService& database);

    qsizetype calls() const;
    QDateTime since(qsizetype index) const;
    void answer(qsizetype index, Answer answer);
    /** Lets every held read go, so the view can be destroyed. */
    void releaseAll();

    bool hold = false;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QList<QDateTime> m_since;
    QHash<qsizetype, Answer> m_answers;
};

/**
 * The main window's root on a real job store and database in a temporary home, with the automations fed
 * from the test, a real service store over a scripted launchctl and routines that must never be asked for.
 */
class MainWindowFixture : public ::testing::Test
{
protected:
    struct Options
    {
        QDateTime start;
        /** History reads go through `gate`, which the test may hold. */
        bool gatedHistory = false;
    };

    explicit MainWindowFixture(Options options);
    ~MainWindowFixture() override;

    /** Builds the root, not yet shown, with `views` (none: the real ones). */
    MainWindowView& buildView(MainWindowView::Views views = {});
    /** Shows the root as the shell does. */
    void present();
    /** Lets queued loads and publications arrive. */
    void settle();
    void waitForJobs(qsizetype count);

    /** A command that runs until the test releases it. */
    QString gatedCommand(const QString& name);
    void release(const QString& file);
    /** Releases every gated command and waits for the runs to end. */
    void finishRuns();

    TempHome home;
    FakeClock clock;
    SettingsFile settingsFile;
    FakeLoginItem loginItem;
    RecordingNotifier notifier;
    NotificationService notificationService{notifier};
    std::unique_ptr<DatabaseService> database;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<JobStore> store;
    std::unique_ptr<RunHistoryStore> history;
    WindowVisibility visibility;
    AppNotifications notifications;
    ToastCenter toasts;
    HistoryGate gate;
    std::shared_ptr<FakeServiceRunner> serviceRunner = std::make_shared<FakeServiceRunner>();
    /** Refreshes the service store started (one still running swallows another). */
    int serviceRefreshes = 0;
    /** Nothing in the window asks for routine events: any request is a fault. */
    UnusedRoutineAPI routineAPI;
    struct AutomationSource
    {
        std::mutex mutex;
        QList<CodexAutomation> automations;
    };
    std::shared_ptr<AutomationSource> automationSource = std::make_shared<AutomationSource>();
    std::unique_ptr<MainWindowView> view;
    QStringList gates;
};

} // namespace velmora::test
