// Opening the job inspector of a job with 10,000 runs until every card is filled, and the run log sheet of a
// run with 1 MiB of output until the output is on screen and painted, offscreen. Each reports the wall time
// from the request to the filled sheet and the longest single pass of the main thread's event loop in
// between (building and showing the sheet count as one pass).

#include "platform/Notifier.h"
#include "platform/linux/SystemClock.h"
#include "services/jobs/JobStore.h"
#include "services/jobs/NotificationService.h"
#include "services/jobs/RunHistoryStore.h"
#include "storage/DatabaseService.h"
#include "storage/sql/Connection.h"
#include "storage/sql/Statement.h"
#include "ui/jobdetail/DetailPlainButton.h"
#include "ui/jobdetail/JobInspectorView.h"
#include "ui/jobdetail/LogDetailDialog.h"
#include "ui/kit/VelmoraLogViewer.h"
#include "ui/prompt/DialogPrompter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace velmora {
namespace {

constexpr int runCount = 10000;
constexpr int outputBytes = 1024 * 1024;

class SilentNotifier final : public Notifier
{
public:
    AuthorizationStatus authorizationStatus() override { return AuthorizationStatus::Denied; }
    void requestAuthorization() override {}
    void post(const QString&, const QString&) override {}
};

/** A database with one job, its 10,000 runs and one run whose output is 1 MiB with escapes. */
struct Fixture
{
    Fixture()
    {
        DatabaseService::Setup setup = DatabaseService::openInFolder(folder.path());
        if (!setup.service) {
            std::fprintf(stderr, "setup failed: %s\n", qPrintable(setup.error));
            std::abort();
        }
        database = std::move(setup.service);
        const QDateTime now = QDateTime::currentDateTime();
        job = CronJob::create(CronJob::newId(), QStringLiteral("nightly"), QStringLiteral("0 3 * * *"),
                              QStringLiteral("true"), true, CronJob::JobType::Command, std::nullopt, std::nullopt,
                              CronJob::ExecutionPermission::Unrestricted, now);
        database->saveJob(job);
        database->writer().write([&](Connection& connection) {
            Statement insert = connection.prepare(QStringLiteral(
                "INSERT INTO execution_logs (id, jobId, startedAt, finishedAt, exitCode, stdout, stderr, trigger) "
                "VALUES (?, ?, ?, ?, ?, ?, '', 'scheduled')"));
            for (int i = 0; i < runCount; ++i) {
                const QDateTime started = now.addSecs(-qint64(i) * 97);
                insert.reset();
                insert.bind(1, ExecutionLog::newId())
                    .bind(2, job.id)
                    .bind(3, started)
                    .bind(4, started.addSecs(2 + i % 7))
                    .bind(5, qint64(i % 9 == 0 ? 1 : 0))
                    .bind(6, QStringLiteral("output of run %1\n").arg(i));
                insert.step();
            }
        });
        QString output;
        output.reserve(outputBytes);
        for (int line = 0; output.size() < outputBytes; ++line) {
            output += QStringLiteral("\x1b[32m%1\x1b[0m building module %2 \uFFFD ok\n").arg(line).arg(line % 97);
        }
        output.truncate(outputBytes);
        bigRun = ExecutionLog::create(ExecutionLog::newId(), job.id, ExecutionLog::ExecutionTrigger::Manual,
                                      now.addDays(-30));
        bigRun.finishedAt = bigRun.startedAt.addSecs(42);
        bigRun.exitCode = 0;
        bigRun.stdout = output;
        bigRun.stderr = QString();
        database->saveLog(bigRun);
        bigRun.stdout.reset();
        bigRun.stderr.reset();
    }

    QTemporaryDir folder;
    std::unique_ptr<DatabaseService> database;
    CronJob job;
    ExecutionLog bigRun;
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

/** Runs the event loop until `done`; gives the longest single pass, or -1 after ten seconds. */
qint64 spin(const std::function<bool()>& done)
{
    QElapsedTimer total;
    total.start();
    qint64 longest = 0;
    while (!done()) {
        if (total.elapsed() > 10000) {
            return -1;
        }
        QElapsedTimer pass;
        pass.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        longest = std::max(longest, pass.nsecsElapsed());
    }
    return longest;
}

void BM_OpenJobInspectorWithTenThousandRuns(benchmark::State& state)
{
    Fixture& f = fixture();
    SystemClock clock;
    SilentNotifier notifier;
    NotificationService notifications(notifier);
    JobStore store(*f.database, clock, notifications, nullptr);
    RunHistoryStore history(RunHistoryStore::reads(*f.database));
    DialogPrompter prompter;
    qint64 worstStall = 0;
    qint64 firstStall = -1;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QElapsedTimer build;
        build.start();
        JobInspectorView view(f.job, clock.now(), store, RunReader::from(history), clock, prompter, {});
        view.resize(720, 800);
        view.show();
        const qint64 buildPass = build.nsecsElapsed();
        const qint64 longest = spin([&] { return view.model().logs().size() == 10 && view.statisticsBody(); });
        if (longest < 0) {
            state.SkipWithError("the runs never arrived");
            return;
        }
        // Opening the statistics fills the last two cards.
        QElapsedTimer open;
        open.start();
        view.statisticsToggle()->click();
        QCoreApplication::processEvents();
        const qint64 openPass = open.nsecsElapsed();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // The first opening also loads fonts and symbols once for the process; it is reported apart.
        const qint64 stall = std::max({buildPass, longest, openPass});
        if (firstStall < 0) {
            firstStall = stall;
        } else {
            worstStall = std::max(worstStall, stall);
        }
    }
    state.counters["first_open_pass_ms"] = double(firstStall) / 1e6;
    state.counters["max_main_thread_pass_ms"] = double(worstStall) / 1e6;
}
BENCHMARK(BM_OpenJobInspectorWithTenThousandRuns)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_OpenRunLogOfOneMebibyte(benchmark::State& state)
{
    Fixture& f = fixture();
    SystemClock clock;
    RunHistoryStore history(RunHistoryStore::reads(*f.database));
    qint64 worstStall = 0;
    qint64 firstStall = -1;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QElapsedTimer build;
        build.start();
        LogDetailDialog sheet(f.bigRun, f.job.name, clock, RunReader::from(history));
        sheet.show();
        const qint64 buildPass = build.nsecsElapsed();
        const qint64 longest = spin([&] { return sheet.viewer()->text().size() == outputBytes; });
        if (longest < 0) {
            state.SkipWithError("the output never arrived");
            return;
        }
        // The pass that paints the output is part of opening it.
        QElapsedTimer paint;
        paint.start();
        QCoreApplication::processEvents();
        const qint64 paintPass = paint.nsecsElapsed();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        const qint64 stall = std::max({buildPass, longest, paintPass});
        if (firstStall < 0) {
            firstStall = stall;
        } else {
            worstStall = std::max(worstStall, stall);
        }
    }
    state.counters["first_open_pass_ms"] = double(firstStall) / 1e6;
    state.counters["max_main_thread_pass_ms"] = double(worstStall) / 1e6;
}
BENCHMARK(BM_OpenRunLogOfOneMebibyte)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace velmora

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
