/*
 * The fixture stacks the stores on a real database in a temporary home, then builds the view on
 * top of them when the test asks for it. With gated history, reads pass through the gate, where a
 * worker blocks until the test answers the call by its index. Teardown opens the gate and takes
 * the view and stores down from the top. Job commands can be held in a similar way, by a file that
 * the test creates.
 */
#include "support/MainWindowFixture.h"

#include "services/codex/CodexAutomationStore.h"
#include "services/launchd/ServiceManager.h"
#include "services/launchd/ServiceStore.h"
#include "services/routines/ClaudeRoutineStore.h"
#include "support/HomeDatabase.h"
#include "support/SignalWait.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace velmora::test {

std::function<RunHistory(const QDateTime&)> HistoryGate::loader(DatabaseService& database)
{
    return [this, &database](const QDateTime& since) {
        std::unique_lock lock(m_mutex);
        m_since.append(since);
        if (!hold) {
            // The database read runs unlocked, so other calls and the test's queries need not wait
            // for it.
            lock.unlock();
            return database.fetchLogsByJob(since);
        }
        // Taken under the same lock as the append, so the index belongs to this call. Calls that
        // went straight through count too: after two of those, the first held read waits for
        // answer 2.
        const qsizetype index = m_since.size() - 1;
        m_changed.wait(lock, [&] { return m_answers.contains(index); });
        const Answer answer = m_answers.value(index);
        // Thrown on the thread that runs the read, as a failing read would do.
        if (answer.error) {
            throw std::runtime_error(answer.error->toStdString());
        }
        return answer.logs;
    };
}

qsizetype HistoryGate::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_since.size();
}

QDateTime HistoryGate::since(qsizetype index) const
{
    std::lock_guard lock(m_mutex);
    // An index not reached yet gives a null QDateTime.
    return m_since.value(index);
}

void HistoryGate::answer(qsizetype index, Answer answer)
{
    std::lock_guard lock(m_mutex);
    // An answer may come before its call, which then finds it and does not wait.
    m_answers.insert(index, std::move(answer));
    m_changed.notify_all();
}

void HistoryGate::releaseAll()
{
    std::lock_guard lock(m_mutex);
    // Also answers 64 calls not made yet, so reads that start during teardown do not block: after
    // 3 calls, indexes 0 to 66 have an answer. Those the test gave are kept.
    for (qsizetype i = 0; i < m_since.size() + 64; ++i) {
        if (!m_answers.contains(i)) {
            m_answers.insert(i, Answer{});
        }
    }
    m_changed.notify_all();
}

MainWindowFixture::MainWindowFixture(Options options)
    : clock(options.start)
    , settingsFile(home.filePath(QStringLiteral("config/settings.json")))
{
    // Comes first, as the stores below are built on the database.
    database = openHomeDatabase(home);
    settings = std::make_unique<SettingsStore>(settingsFile, loginItem, clock, SettingsStore::runDatabase(*database));
    store = std::make_unique<JobStore>(*database, clock, notificationService, nullptr);
    RunHistoryStore::Reads reads = RunHistoryStore::reads(*database);
    if (options.gatedHistory) {
        reads.runsByJobSince = gate.loader(*database);
        reads.history = nullptr; // every read whole, through the gate
    }
    history = std::make_unique<RunHistoryStore>(reads);
    // The tests start with the first job list already in, which must arrive through the event loop
    // after this spy is set up.
    QSignalSpy listed(store.get(), &JobStore::jobsChanged);
    EXPECT_TRUE(waitForCount(listed, 1));
}

MainWindowFixture::~MainWindowFixture()
{
    // Must precede the resets: a read still held in the gate would keep the history store waiting
    // for ever.
    gate.releaseAll();
    view.reset();
    history.reset(); // waits for the reads still running
    store.reset();
}

MainWindowView& MainWindowFixture::buildView(MainWindowView::Views views)
{
    MainWindowView::Dependencies dependencies{
        clock,
        toasts,
        *history,
        [this] {
            // A load may still run after the store is gone, so it holds the list it reads.
            return std::make_unique<CodexAutomationStore>(
                clock, [source = automationSource](const QString&, const QDateTime&, const QTimeZone&) {
                    std::lock_guard lock(source->mutex);
                    return CodexAutomationStore::LoadResult{source->automations, std::nullopt};
                });
        },
        [this] {
            // A real store over a scripted launchctl: refreshing runs no process.
            auto services = std::make_unique<ServiceStore>(
                ServiceManager(*database, serviceRunner, home.path(), QStringLiteral("/opt/velmora/launchctl")),
                nullptr);
            // Counts the change to refreshing and not the change back, so one whole refresh adds
            // 1.
            QObject::connect(services.get(), &ServiceStore::refreshingChanged, services.get(),
                             [this, s = services.get()] { serviceRefreshes += s->refreshing() ? 1 : 0; });
            return services;
        },
        [this] { return std::make_unique<ClaudeRoutineStore>(routineAPI, settingsFile); },
        std::move(views),
    };
    view = std::make_unique<MainWindowView>(*store, *settings, visibility, notifications, std::move(dependencies));
    return *view;
}

void MainWindowFixture::present()
{
    view->show();
    visibility.set(true);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
}

void MainWindowFixture::settle()
{
    QSignalSpy loaded(view.get(), &MainWindowView::logsByJobChanged);
    // The result is ignored, since there may be no load to come; the wait then just lasts its 300
    // ms.
    waitForCount(loaded, 1, 300);
    QCoreApplication::processEvents();
    view->flush();
}

void MainWindowFixture::waitForJobs(qsizetype count)
{
    // Waits for exactly this many jobs, so a surplus fails as well.
    EXPECT_TRUE(waitUntil([&] { return store->jobs().size() == count; }));
    QCoreApplication::processEvents();
}

QString MainWindowFixture::gatedCommand(const QString& name)
{
    // For the name "a", the shell command polls every 0.05 s until "a.go" exists in the home. The
    // file is noted so that finishRuns() can release it.
    const QString file = home.filePath(name + QStringLiteral(".go"));
    gates.append(file);
    return QStringLiteral("while [ ! -e '%1' ]; do sleep 0.05; done").arg(file);
}

// Opening for writing creates the file, which is the whole signal; a second release changes
// nothing.
void MainWindowFixture::release(const QString& file)
{
    (void)QFile(file).open(QIODevice::WriteOnly);
}

void MainWindowFixture::finishRuns()
{
    // Releasing comes before the wait, because a command still held would never end.
    for (const QString& file : std::as_const(gates)) {
        release(file);
    }
    if (store) {
        EXPECT_TRUE(waitUntil([&] { return store->runningJobCounts().isEmpty(); }, 30000));
    }
}

} // namespace velmora::test
