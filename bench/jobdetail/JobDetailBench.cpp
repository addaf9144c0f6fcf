// Opening the job inspector of a job with 10,000 runs until every card is filled, and the run log sheet of a
// run with 1 MiB of output, and of one with 200 MiB (as another tool may leave in the database), until the
// output is on screen and painted, offscreen. Each reports the wall time from the request to the filled sheet
// and the longest single pass of the main thread's event loop in between (building and showing the sheet
// count as one pass), the 200 MiB one beside its goals: its first screen, then every pass until the whole
// output is laid out and the sheet is closed, and apart the closing of a sheet still reading it.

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
#include "ui/kit/VelmoraLogTextView.h"
#include "ui/kit/VelmoraLogViewer.h"
#include "ui/prompt/DialogPrompter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include <unistd.h>

namespace velmora {
namespace {

constexpr int runCount = 10000;
constexpr int outputBytes = 1024 * 1024;
// About 40 bytes a line: a little over 200 MiB in all.
constexpr int hugeOutputLines = 5400000;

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

/** Runs the event loop until `done`; gives the longest single pass, or -1 after `limitMs`. */
qint64 spin(const std::function<bool()>& done, qint64 limitMs = 10000)
{
    QElapsedTimer total;
    total.start();
    qint64 longest = 0;
    while (!done()) {
        if (total.elapsed() > limitMs) {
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

/** A run of the fixture's job whose standard output of 200 MiB was written straight into the database. */
const ExecutionLog& hugeRun()
{
    static const ExecutionLog run = [] {
        Fixture& f = fixture();
        ExecutionLog log = ExecutionLog::create(ExecutionLog::newId(), f.job.id, ExecutionLog::ExecutionTrigger::Manual,
                                                QDateTime::currentDateTime().addDays(-2));
        log.finishedAt = log.startedAt.addSecs(600);
        log.exitCode = 0;
        f.database->writer().write([&](Connection& connection) {
            // Coloured build lines with a replacement character, every tenth one Japanese, about 40 bytes each.
            Statement insert = connection.prepare(QStringLiteral(
                "INSERT INTO execution_logs (id, jobId, startedAt, finishedAt, exitCode, stdout, stderr, trigger) "
                "VALUES (?, ?, ?, ?, 0, (WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "  SELECT group_concat(CASE WHEN i % 10 = 0 THEN printf('ビルド完了: モジュール %d', i) "
                "    ELSE printf('%s[32m%d%s[0m building module %d \uFFFD ok', char(27), i, char(27), i % 97) END, "
                "  char(10)) FROM n), '', 'manual')"));
            insert.bind(1, log.id).bind(2, log.jobId).bind(3, log.startedAt).bind(4, *log.finishedAt);
            insert.bind(5, qint64(hugeOutputLines - 1));
            insert.step();
        });
        return log;
    }();
    return run;
}

/** Whether the sheet shows rows of output (the last lines first, or the whole). */
bool showsRows(LogDetailDialog& sheet)
{
    const VelmoraLogTextView* view = sheet.viewer()->textView();
    return view && view->isVisible() && view->rowCount() > 1;
}

/** Whether the sheet has the whole output laid out. */
bool showsWholeOutput(LogDetailDialog& sheet)
{
    const VelmoraLogTextView* view = sheet.viewer()->textView();
    return showsRows(sheet) && sheet.model().loadedLog() && !sheet.viewer()->preparing() &&
           view->lineCount() == hugeOutputLines;
}

/** Lets every read and release of an earlier sheet end, so none runs into the next measurement. */
void settle(RunHistoryStore& history)
{
    history.waitForReads();
    QCoreApplication::processEvents();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThreadPool::globalInstance()->waitForDone();
}

void BM_OpenRunLogOfTwoHundredMebibytes(benchmark::State& state)
{
    const ExecutionLog& run = hugeRun();
    Fixture& f = fixture();
    SystemClock clock;
    RunHistoryStore history(RunHistoryStore::reads(*f.database));
    double worstFirstScreenMs = 0;
    double worstWholeMs = 0;
    double firstOpenStallMs = -1;
    double worstStallMs = 0;
    double worstCloseMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QElapsedTimer build;
        build.start();
        auto sheet = std::make_unique<LogDetailDialog>(run, f.job.name, clock, RunReader::from(history));
        sheet->show();
        const qint64 buildPass = build.nsecsElapsed();
        const qint64 untilFirst = spin([&] { return showsRows(*sheet); }, 600000);
        if (untilFirst < 0) {
            state.SkipWithError("the output never arrived");
            return;
        }
        // The pass that paints the first screen is part of it.
        QElapsedTimer paint;
        paint.start();
        QCoreApplication::processEvents();
        const qint64 paintPass = paint.nsecsElapsed();
        const double firstScreenMs = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(firstScreenMs / 1e3);
        worstFirstScreenMs = std::max(worstFirstScreenMs, firstScreenMs);
        // The rest arrives in the background; every pass until it is laid out counts.
        const qint64 untilWhole = spin([&] { return showsWholeOutput(*sheet); }, 600000);
        if (untilWhole < 0) {
            state.SkipWithError("the whole output never arrived");
            return;
        }
        QElapsedTimer lastPaint;
        lastPaint.start();
        QCoreApplication::processEvents();
        const qint64 lastPaintPass = lastPaint.nsecsElapsed();
        worstWholeMs = std::max(worstWholeMs, double(timer.nsecsElapsed()) / 1e6);
        // Closing drops the sheet; its output's memory goes back on workers.
        QElapsedTimer close;
        close.start();
        sheet.reset();
        const qint64 closePass = close.nsecsElapsed();
        worstCloseMs = std::max(worstCloseMs, double(closePass) / 1e6);
        const double stallMs =
            double(std::max({buildPass, untilFirst, paintPass, untilWhole, lastPaintPass, closePass})) / 1e6;
        // The first sheet of the process also sets up its style, fonts and symbols once; reported apart.
        if (firstOpenStallMs < 0) {
            firstOpenStallMs = stallMs;
        } else {
            worstStallMs = std::max(worstStallMs, stallMs);
        }
        state.PauseTiming();
        settle(history);
        state.ResumeTiming();
    }
    state.counters["first_screen_ms"] = worstFirstScreenMs;
    state.counters["first_screen_goal_ms"] = 300;
    state.counters["whole_output_ms"] = worstWholeMs;
    state.counters["first_open_pass_ms"] = firstOpenStallMs;
    state.counters["max_main_thread_pass_ms"] = worstStallMs;
    state.counters["max_main_thread_pass_goal_ms"] = 50;
    state.counters["close_ms"] = worstCloseMs;
}
BENCHMARK(BM_OpenRunLogOfTwoHundredMebibytes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

/** The resident memory of this process, in MiB. */
double residentMib()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(getpagesize()) / (1024.0 * 1024.0) : -1;
}

/**
 * Closing the 200 MiB sheet as soon as its first screen shows, while the whole output is still being read;
 * what the closed sheet left running must end on its own and give its memory back.
 */
void BM_CloseRunLogOfTwoHundredMebibytesWhileLoading(benchmark::State& state)
{
    const ExecutionLog& run = hugeRun();
    Fixture& f = fixture();
    SystemClock clock;
    RunHistoryStore history(RunHistoryStore::reads(*f.database));
    double worstCloseMs = 0;
    double worstStallMs = 0;
    double worstLeftMib = 0;
    for (auto _ : state) {
        const double before = residentMib();
        auto sheet = std::make_unique<LogDetailDialog>(run, f.job.name, clock, RunReader::from(history));
        sheet->show();
        if (spin([&] { return showsRows(*sheet); }, 600000) < 0) {
            state.SkipWithError("the output never arrived");
            return;
        }
        QElapsedTimer close;
        close.start();
        sheet.reset();
        const qint64 closePass = close.nsecsElapsed();
        // What the closed sheet left running ends on its own; its hand-overs must not hold this thread.
        QElapsedTimer after;
        after.start();
        qint64 longestAfter = 0;
        while (after.elapsed() < 3000) {
            QElapsedTimer pass;
            pass.start();
            QCoreApplication::processEvents();
            longestAfter = std::max(longestAfter, pass.nsecsElapsed());
            QThread::msleep(1);
        }
        state.SetIterationTime(double(closePass) / 1e9);
        worstCloseMs = std::max(worstCloseMs, double(closePass) / 1e6);
        worstStallMs = std::max(worstStallMs, double(std::max(closePass, longestAfter)) / 1e6);
        settle(history);
        worstLeftMib = std::max(worstLeftMib, residentMib() - before);
    }
    state.counters["close_ms"] = worstCloseMs;
    state.counters["resident_mib_left_after_close"] = worstLeftMib;
    state.counters["max_main_thread_pass_ms"] = worstStallMs;
    state.counters["max_main_thread_pass_goal_ms"] = 50;
}
BENCHMARK(BM_CloseRunLogOfTwoHundredMebibytesWhileLoading)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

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
