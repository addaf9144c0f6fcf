#include "core/present/dashboard/DashboardHistory.h"
#include "core/present/dashboard/DashboardModel.h"

#include "DashboardFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

// The dashboard keeps what it worked out of the history between evaluations and takes in only the lists
// that changed: each kind of change must leave every figure as a recomputation from scratch gives it.
namespace velmora {
namespace {

using namespace Qt::StringLiterals;
using test::DashboardFixture;
using test::localDateTime;

const QDateTime kHistoryNow = localDateTime(2026, 12, 15, 10, 5, 30);

QStringList historyRunIds(const QList<const RunSummary*>& runs)
{
    QStringList ids;
    for (const RunSummary* run : runs) {
        ids.append(run->id.toString());
    }
    return ids;
}

/** Every figure the page shows, compared between two evaluations of the same data. */
void expectSameFigures(const DashboardModel::Evaluation& kept, const DashboardModel::Evaluation& whole)
{
    const DashboardMetrics& a = kept.metrics;
    const DashboardMetrics& b = whole.metrics;
    EXPECT_EQ(a.runCount, b.runCount);
    EXPECT_EQ(historyRunIds(a.runs24h), historyRunIds(b.runs24h));
    EXPECT_EQ(a.runBuckets, b.runBuckets);
    EXPECT_EQ(historyRunIds(a.recentFailures), historyRunIds(b.recentFailures));
    EXPECT_EQ(a.history->durations(), b.history->durations());
    EXPECT_DOUBLE_EQ(a.durationP50, b.durationP50);
    EXPECT_DOUBLE_EQ(a.durationP95, b.durationP95);
    EXPECT_EQ(kept.showsMosaic, whole.showsMosaic);
    EXPECT_EQ(kept.heroStatus, whole.heroStatus);
    EXPECT_EQ(kept.heroTiles, whole.heroTiles);
    EXPECT_EQ(kept.schedule.summary, whole.schedule.summary);
    EXPECT_EQ(kept.schedule.pills, whole.schedule.pills);
    EXPECT_EQ(kept.schedule.maxValue, whole.schedule.maxValue);
    EXPECT_EQ(kept.attention.entries, whole.attention.entries);
    EXPECT_EQ(kept.attention.recentRows, whole.attention.recentRows);
    EXPECT_EQ(kept.attention.failureCount, whole.attention.failureCount);
    EXPECT_EQ(kept.topJobs.entries, whole.topJobs.entries);
    EXPECT_EQ(kept.durations.stats, whole.durations.stats);
    EXPECT_EQ(kept.durations.p50Text, whole.durations.p50Text);
    EXPECT_EQ(kept.durations.p95Text, whole.durations.p95Text);
}

/**
 * Four jobs over three days: hourly runs with varied durations and some failures, one list out of start
 * order, one still running; shared durations, so a multiset of them is what has to stay right.
 */
DashboardFixture historyFixture()
{
    DashboardFixture f(kHistoryNow);
    for (const QString& id : {u"a"_s, u"b"_s, u"c"_s, u"d"_s}) {
        f.addJob(id, u"ジョブ "_s + id);
    }
    for (qint64 hour = 72; hour >= 1; --hour) {
        const qint64 ago = hour * 3600 + 17;
        f.addRun(u"a"_s, ago, hour % 9 == 0 ? 1 : 0, static_cast<double>(hour % 5) * 2.0);
        f.addRun(u"b"_s, ago + 1200, hour % 13 == 0 ? 2 : 0, 30.0 + static_cast<double>(hour % 4));
        if (hour % 6 == 0) {
            f.addRun(u"c"_s, ago - 600, 0, 4.0);
        }
    }
    f.addRun(u"c"_s, 200000, 1, 4.0); // out of start order: windows are found run by run
    f.addRun(u"d"_s, 900, 0, 2.0);
    f.addRun(u"d"_s, 300, std::nullopt, std::nullopt);
    f.addRun(u"a"_s, 30, 0, 250.0); // slow against its baseline
    return f;
}

TEST(DashboardHistory, EachKindOfChange_KeptFiguresEqualAWholeRecomputation)
{
    struct Change
    {
        const char* name;
        std::function<void(DashboardData&)> apply;
        /** The job lists the update has to go over again. */
        qsizetype listsRead;
    };
    const Change changes[] = {
        {"new runs of one job",
         [](DashboardData& d) {
             QList<RunSummary>& runs = d.logsByJob[u"b"_s];
             RunSummary run = runs.last();
             run.id = u"b-new-1"_s;
             run.startedAt = d.now.addSecs(-20);
             run.finishedAt = d.now.addSecs(-5);
             run.exitCode = 3;
             runs.append(run);
             run.id = u"b-new-2"_s;
             run.startedAt = d.now.addSecs(-10);
             run.finishedAt.reset();
             run.exitCode.reset();
             runs.append(run);
         },
         1},
        {"a running run finishing with a duration already held",
         [](DashboardData& d) {
             RunSummary& run = d.logsByJob[u"d"_s].last();
             run.exitCode = 0;
             run.finishedAt = run.startedAt.addSecs(4);
         },
         1},
        {"the history's start sliding past the oldest runs",
         [](DashboardData& d) {
             d.logsByJob[u"a"_s].remove(0, 5);
             d.logsByJob[u"b"_s].remove(0, 3);
         },
         2},
        {"a deleted job's runs", [](DashboardData& d) { d.logsByJob.remove(u"a"_s); }, 0},
        {"the clock moving into the next day", [](DashboardData& d) { d.now = d.now.addSecs(86400 + 1500); }, 0},
        {"another zone", [](DashboardData& d) { d.timeZone = QTimeZone(QByteArrayLiteral("America/New_York")); }, 0},
        {"the same runs in a new history",
         [](DashboardData& d) {
             RunHistory read;
             for (auto it = d.logsByJob.cbegin(); it != d.logsByJob.cend(); ++it) {
                 read.insert(it.key(), it.value());
             }
             d.logsByJob = read;
         },
         0},
        {"a job's first runs", [](DashboardData& d) { d.logsByJob[u"e"_s] = d.logsByJob.value(u"d"_s); }, 1},
    };

    DashboardFixture f = historyFixture();
    std::shared_ptr<const DashboardModel::Evaluation> previous = DashboardModel::evaluate(f.data);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply(f.data);
        const auto kept = DashboardModel::evaluate(f.data, previous->metrics.history);
        const auto whole = DashboardModel::evaluate(f.data);
        EXPECT_EQ(kept->metrics.history->jobsRead(), change.listsRead);
        expectSameFigures(*kept, *whole);
        previous = kept;
    }
    // The fixture's figures are not all empty: the comparisons above compared something.
    EXPECT_FALSE(previous->attention.entries.isEmpty());
    EXPECT_FALSE(previous->metrics.recentFailures.isEmpty());
    EXPECT_FALSE(previous->topJobs.entries.isEmpty());
    EXPECT_FALSE(previous->durations.stats.isEmpty());
}

TEST(DashboardHistory, ListsInStartOrder_GiveTheWindowsOfTheSameRunsInAnyOrder)
{
    // In start order a list's windows are found by halving; out of order run by run. Runs on each edge:
    // 24 hours back, the 20-minute window's start and end, and the top jobs card's seven days.
    const QDateTime windowStart = localDateTime(2026, 12, 14, 10, 20);
    const QList<QDateTime> starts{
        kHistoryNow.addDays(-7).addSecs(-1), kHistoryNow.addDays(-7), kHistoryNow.addSecs(-86401),
        kHistoryNow.addSecs(-86400),         windowStart.addSecs(-1), windowStart,
        windowStart.addSecs(1199),           windowStart.addSecs(1200), localDateTime(2026, 12, 15, 10, 5),
        localDateTime(2026, 12, 15, 10, 20), kHistoryNow.addSecs(3600),
    };
    const auto build = [&](bool reversed) {
        DashboardFixture f(kHistoryNow);
        f.addJob(u"a"_s);
        for (qsizetype i = 0; i < starts.size(); ++i) {
            const qsizetype k = reversed ? starts.size() - 1 - i : i;
            f.addRunAt(u"a"_s, starts.at(k), k % 3 == 0 ? 1 : 0);
        }
        return f;
    };
    const DashboardFixture ordered = build(false);
    const DashboardFixture reversed = build(true);
    const auto inOrder = DashboardModel::evaluate(ordered.data);
    const auto outOfOrder = DashboardModel::evaluate(reversed.data);
    ASSERT_TRUE(inOrder->metrics.history->job(u"a"_s)->ordered);
    ASSERT_FALSE(outOfOrder->metrics.history->job(u"a"_s)->ordered);

    // The fixture names runs in the order they were added: the same run is the same start.
    const auto sortedStarts = [](const QList<const RunSummary*>& runs) {
        QList<QDateTime> sorted;
        for (const RunSummary* run : runs) {
            sorted.append(run->startedAt);
        }
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    };
    EXPECT_EQ(inOrder->metrics.runs24h.size(), 8);
    EXPECT_EQ(sortedStarts(inOrder->metrics.runs24h), sortedStarts(outOfOrder->metrics.runs24h));
    EXPECT_EQ(inOrder->metrics.runBuckets, outOfOrder->metrics.runBuckets);
    EXPECT_EQ(inOrder->metrics.runBuckets.at(0).total(), 2);
    ASSERT_EQ(inOrder->topJobs.entries.size(), 1);
    EXPECT_EQ(inOrder->topJobs.entries, outOfOrder->topJobs.entries);
    EXPECT_EQ(inOrder->topJobs.entries.first().runs, 10);
    EXPECT_EQ(inOrder->topJobs.entries.first().fails, 3);
}

} // namespace
} // namespace velmora
