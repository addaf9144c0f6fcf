#include "core/model/CronJob.h"
#include "storage/DatabaseService.h"
#include "storage/sql/Connection.h"
#include "storage/sql/Statement.h"
#include "support/SignalWait.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>
#include <vector>

#include <signal.h>

namespace velmora {
namespace {

using namespace Qt::StringLiterals;

/**
 * The real executable in a home of its own, with one shell job that runs every minute. The test holds the
 * database's write lock from another connection while the run ends, as a backup tool or a second
 * process would.
 */
class QuitOnSignalApp
{
public:
    explicit QuitOnSignalApp(const QString& jobName)
        : m_jobName(jobName)
    {
        const QString db = m_home.filePath(u"db"_s);
        QDir(m_home.path()).mkpath(u"db"_s);
        QDir(m_home.path()).mkpath(u"runtime"_s);
        QFile::setPermissions(m_home.filePath(u"runtime"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        DatabaseService::Setup setup = DatabaseService::openInFolder(db);
        if (!setup.service) {
            ADD_FAILURE() << setup.error.toStdString();
            return;
        }
        m_databasePath = setup.service->dbPath();
        const CronJob job = CronJob::create(CronJob::newId(), jobName, u"* * * * *"_s,
                                            u"echo run >> "_s + CronJob::shellQuote(m_home.filePath(u"runs"_s)), true,
                                            CronJob::JobType::Command, std::nullopt, std::nullopt,
                                            CronJob::ExecutionPermission::Unrestricted,
                                            QDateTime::currentDateTimeUtc());
        setup.service->saveJob(job);
        m_jobId = job.id;

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, m_home.path());
        environment.insert(u"XDG_RUNTIME_DIR"_s, m_home.filePath(u"runtime"_s));
        environment.insert(u"XDG_CONFIG_HOME"_s, m_home.filePath(u"config"_s));
        environment.insert(u"XDG_DATA_HOME"_s, m_home.filePath(u"data"_s));
        environment.insert(u"VELMORA_DB_DIR"_s, db);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"VELMORA_RELEASE_SERVER"_s, u"http://127.0.0.1:1"_s);
        environment.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
        m_process.setProcessEnvironment(environment);
        m_process.setProgram(qEnvironmentVariable("VELMORA_BINARY_DIR") + u"/src/app/velmora"_s);
    }

    ~QuitOnSignalApp()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    void start()
    {
        m_process.start();
        ASSERT_TRUE(m_process.waitForStarted(10000));
    }

    bool listening() const { return QFileInfo::exists(m_home.filePath(u"runtime/velmora.socket"_s)); }

    /** Takes the write lock as another process would; returns the job's saved runs as it sees them. */
    qint64 holdDatabase()
    {
        m_holder.emplace(Connection::open(m_databasePath, Connection::Mode::ReadWrite, 30000));
        m_holder->execute(u"BEGIN EXCLUSIVE"_s);
        return savedRuns(*m_holder);
    }
    void releaseDatabase()
    {
        m_holder->execute(u"ROLLBACK"_s);
        m_holder.reset();
    }

    /** True once a run ended and its record was refused for the lock. */
    bool runHeldBack()
    {
        m_errors += m_process.readAllStandardError();
        return m_errors.contains(u"Execution log for %1 not saved yet"_s.arg(m_jobName).toUtf8());
    }

    qint64 savedRuns()
    {
        Connection reader = Connection::open(m_databasePath, Connection::Mode::ReadOnly, 30000);
        return savedRuns(reader);
    }

    /** How often the job ran: each run leaves a line, whether or not its record was saved. */
    qint64 jobRuns() const
    {
        QFile runs(m_home.filePath(u"runs"_s));
        return runs.open(QIODevice::ReadOnly) ? runs.readAll().count('\n') : 0;
    }

    QProcess& process() { return m_process; }
    QString output()
    {
        m_errors += m_process.readAllStandardError();
        return QString::fromUtf8(m_errors);
    }

private:
    qint64 savedRuns(Connection& connection)
    {
        Statement count = connection.prepare(u"SELECT count(*) FROM execution_logs WHERE jobId = ?1"_s);
        count.bind(1, m_jobId);
        return count.step() ? count.int64At(0) : -1;
    }

    QString m_jobName;
    QTemporaryDir m_home;
    QString m_databasePath;
    QString m_jobId;
    QProcess m_process;
    QByteArray m_errors;
    std::optional<Connection> m_holder;
};

/**
 * One app per case, named by its `jobName`, all started at once so the minute they wait for is the same one,
 * each with its lock taken once it listens, and each with a run held back by it. Returns the runs each had
 * saved before the lock; fewer than the cases when that fails.
 */
template<typename Cases>
std::vector<qint64> startWithRunsHeldBack(std::vector<std::unique_ptr<QuitOnSignalApp>>& apps, const Cases& cases)
{
    for (const auto& c : cases) {
        apps.push_back(std::make_unique<QuitOnSignalApp>(c.jobName));
        apps.back()->start();
    }
    std::vector<qint64> savedBefore;
    for (auto& app : apps) {
        if (!test::waitUntil([&] { return app->listening(); }, 60000)) {
            ADD_FAILURE() << "not listening: " << app->output().toStdString();
            return {};
        }
        savedBefore.push_back(app->holdDatabase());
    }
    // The next minute's run ends while the lock is held: up to a minute, plus the database's busy wait.
    if (!test::waitUntil(
            [&] { return std::all_of(apps.begin(), apps.end(), [](auto& app) { return app->runHeldBack(); }); },
            150000)) {
        ADD_FAILURE() << "no run held back";
        return {};
    }
    return savedBefore;
}

TEST(QuitOnSignal, EachQuitsWithStatusZeroAndSavesTheRunTheLockHeldBack)
{
    const struct
    {
        int signalNumber;
        QString jobName;
    } cases[] = {
        {SIGTERM, u"on SIGTERM"_s},
        {SIGINT, u"on SIGINT"_s},
        {SIGHUP, u"on SIGHUP"_s},
    };
    std::vector<std::unique_ptr<QuitOnSignalApp>> apps;
    const std::vector<qint64> savedBefore = startWithRunsHeldBack(apps, cases);
    ASSERT_EQ(savedBefore.size(), apps.size());

    for (std::size_t i = 0; i < apps.size(); ++i) {
        SCOPED_TRACE(cases[i].jobName.toStdString());
        QuitOnSignalApp& app = *apps[i];
        ASSERT_EQ(::kill(static_cast<pid_t>(app.process().processId()), cases[i].signalNumber), 0);
        // Released only once the signal is sent: the record is saved by the quit, not before it.
        app.releaseDatabase();
        ASSERT_TRUE(app.process().waitForFinished(60000)) << app.output().toStdString();
        EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit) << app.output().toStdString();
        EXPECT_EQ(app.process().exitCode(), 0) << app.output().toStdString();
        // Every run is saved: those before the lock, and the one or two (when the apps' starts straddled a
        // minute) that it held back.
        EXPECT_GT(app.savedRuns(), savedBefore[i]) << app.output().toStdString();
        EXPECT_EQ(app.savedRuns(), app.jobRuns()) << app.output().toStdString();
    }
}

// The quit's last attempt at a held run is bounded: with the lock never released it gives the run up and
// logs it instead of waiting. A session's end that follows SIGTERM with SIGHUP while that attempt waits does
// not cut the quit short; SIGTERM a second time does, at once: its sender will not wait.
TEST(QuitOnSignal, ALockNeverReleasedLosesTheHeldRunAndOnlyTheSameSignalAgainCutsTheQuitShort)
{
    const struct
    {
        QString jobName;
        std::optional<int> second;
        bool cutShort;
    } cases[] = {
        {u"sigterm alone"_s, std::nullopt, false},
        {u"sigterm then sighup"_s, SIGHUP, false},
        {u"sigterm twice"_s, SIGTERM, true},
    };
    std::vector<std::unique_ptr<QuitOnSignalApp>> apps;
    const std::vector<qint64> savedBefore = startWithRunsHeldBack(apps, cases);
    ASSERT_EQ(savedBefore.size(), apps.size());

    for (std::size_t i = 0; i < apps.size(); ++i) {
        SCOPED_TRACE(cases[i].jobName.toStdString());
        QuitOnSignalApp& app = *apps[i];
        const auto pid = static_cast<pid_t>(app.process().processId());
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        if (cases[i].second) {
            // Once the quit is under way: its last attempt now waits on the lock for up to five seconds.
            ASSERT_TRUE(test::waitUntil([&] { return app.output().contains(u"quitting on signal"_s); }, 60000));
            ASSERT_EQ(::kill(pid, *cases[i].second), 0);
        }
        ASSERT_TRUE(app.process().waitForFinished(60000)) << app.output().toStdString();
        const bool lostRunLogged = app.output().contains(u"finished run(s) not saved before quitting"_s);
        if (cases[i].cutShort) {
            EXPECT_EQ(app.process().exitStatus(), QProcess::CrashExit) << app.output().toStdString();
            EXPECT_FALSE(lostRunLogged) << app.output().toStdString();
        } else {
            EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit) << app.output().toStdString();
            EXPECT_EQ(app.process().exitCode(), 0) << app.output().toStdString();
            EXPECT_TRUE(lostRunLogged) << app.output().toStdString();
        }
        app.releaseDatabase();
        EXPECT_EQ(app.savedRuns(), savedBefore[i]);
    }
}

} // namespace
} // namespace velmora
