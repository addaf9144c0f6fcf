/*
 * Checks the dashboard cards: hero, attention, top jobs, durations and Codex automations, and then
 * the evaluation that brings them together. A DashboardFixture holds jobs, runs, automations and a
 * fixed clock; DashboardMetrics is computed from it, and most cards take both the data and the
 * metrics. Metrics reflect the fixture at the moment they are computed, so a test that adds a run
 * has to compute them again. The expected texts are Japanese, and many cases sit exactly on a
 * limit or one second beside it.
 */
#include "core/present/dashboard/DashboardAttention.h"
#include "core/present/dashboard/DashboardCodexCard.h"
#include "core/present/dashboard/DashboardDurations.h"
#include "core/present/dashboard/DashboardHero.h"
#include "core/present/dashboard/DashboardModel.h"
#include "core/present/dashboard/DashboardTopJobs.h"
#include "core/text/VelmoraFormat.h"

#include "DashboardFixture.h"

#include <gtest/gtest.h>

// Runs in Asia/Tokyo.
namespace velmora {
namespace {

using namespace Qt::StringLiterals;
using test::DashboardFixture;
using test::localDateTime;

// Runs are mostly placed by their age in seconds before this time, and a negative age puts a run
// in the future.
const QDateTime kCardsNow = localDateTime(2026, 12, 15, 10, 5, 30);

// Call this after the last change to the fixture, because the result does not follow runs added
// later.
DashboardMetrics cardsMetricsOf(const DashboardFixture& f)
{
    return DashboardMetrics::compute(f.data.jobs, f.data.logsByJob, f.data.now, f.data.timeZone);
}

// Hero card.

TEST(DashboardHero, Empty_NothingActiveAndEveryTileAtRest)
{
    DashboardFixture f(kCardsNow);
    const DashboardMetrics m = cardsMetricsOf(f);
    const auto status = DashboardHero::status(f.data, m);
    EXPECT_EQ(status.color, ThemeTint{ThemeColor::Success});
    EXPECT_EQ(status.heading, u"有効なジョブはありません"_s);
    EXPECT_EQ(status.summary, u"予約中 0件 · オートメーション 0件"_s);

    const auto tiles = DashboardHero::tiles(f.data, m);
    // The lines below reach into the list by index, so a wrong number of tiles has to stop the
    // test first.
    ASSERT_EQ(tiles.size(), 4);
    // The accessible name joins the tile's label, value and detail in this order, so one
    // comparison covers all three.
    EXPECT_EQ(tiles.at(0).accessibleName(), u"実行回数 · 24時間, 0, 実行履歴なし"_s);
    EXPECT_EQ(tiles.at(1).accessibleName(), u"失敗回数 · 24時間, 0, 問題なし"_s);
    EXPECT_EQ(tiles.at(1).icon, u"checkmark.circle.fill"_s);
    EXPECT_EQ(tiles.at(1).valueColor, ThemeTint{ThemeColor::Success});
    EXPECT_EQ(tiles.at(2).accessibleName(), u"次回実行, —, 予定されたジョブなし"_s);
    EXPECT_EQ(tiles.at(2).valueColor, ThemeTint{ThemeColor::TextTertiary});
    EXPECT_EQ(tiles.at(3).accessibleName(), u"有効なジョブ, 0, 全0件"_s);
}

TEST(DashboardHero, Status_FailingJobsFirstEvenPausedThenWaitingRunningOrClear)
{
    const struct
    {
        const char* name;
        // A plain function pointer is enough here, because the lambdas capture nothing and work
        // only on the fixture they are given.
        void (*build)(DashboardFixture&);
        ThemeColor color;
        QString heading;
    } cases[] = {
        {"paused job failed", [](DashboardFixture& f) {
             // The failure of the paused job p is five days old and still decides the heading. The
             // open run of a does not push it aside.
             f.addJob(u"a"_s);
             f.addJob(u"p"_s, {}, false);
             f.addRun(u"p"_s, 5 * 86400, 1);
             f.addRun(u"a"_s, 60, std::nullopt, std::nullopt);
         }, ThemeColor::Danger, u"確認が必要なジョブ 1件"_s},
        {"only old runs", [](DashboardFixture& f) {
             // The only run is two days old and went well, so nothing failed; with no recent run,
             // the heading says that the first one is awaited.
             f.addJob(u"a"_s);
             f.addRun(u"a"_s, 2 * 86400, 0);
         }, ThemeColor::Success, u"最初の実行を待っています"_s},
        {"one running", [](DashboardFixture& f) {
             f.addJob(u"a"_s);
             f.addRun(u"a"_s, 600, 0);
             f.addRun(u"a"_s, 60, std::nullopt, std::nullopt);
         }, ThemeColor::Info, u"ジョブの失敗はありません"_s},
        {"all paused, one running", [](DashboardFixture& f) {
             // Heading and colour follow different facts: no job is active, yet the open run still
             // turns the colour to Info.
             f.addJob(u"a"_s, {}, false);
             f.addRun(u"a"_s, 60, std::nullopt, std::nullopt);
         }, ThemeColor::Info, u"有効なジョブはありません"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DashboardFixture f(kCardsNow);
        c.build(f);
        const auto status = DashboardHero::status(f.data, cardsMetricsOf(f));
        EXPECT_EQ(status.color.color, c.color);
        EXPECT_EQ(status.heading, c.heading);
    }
}

TEST(DashboardHero, Tiles_RunningRunsLowerTheRateAndTheNextRunCountsDown)
{
    DashboardFixture f(kCardsNow);
    f.addJob(u"a"_s, u"バックアップ"_s);
    f.addJob(u"b"_s, u"paused"_s, false);
    f.addAutomation(u"x"_s, u"PAUSED"_s);
    f.addRun(u"a"_s, 900, 0);
    f.addRun(u"a"_s, 600, 0);
    f.addRun(u"a"_s, 60, std::nullopt, std::nullopt);
    // The next run is 25 minutes after the fixture's clock, which gives the tile its countdown;
    // the tile's detail is the name of that job.
    f.data.nextExecutionByJob = {{u"a"_s, kCardsNow.addSecs(25 * 60)}};
    const DashboardMetrics m = cardsMetricsOf(f);
    const auto tiles = DashboardHero::tiles(f.data, m);
    EXPECT_EQ(tiles.at(0).value, u"3"_s);
    // The open run counts as a run but not as a success: 2 of 3 is 67%. Leaving it out of the
    // total would give 100%.
    EXPECT_EQ(tiles.at(0).detail, u"成功率 67%"_s);
    EXPECT_EQ(tiles.at(1).value, u"0"_s);
    EXPECT_EQ(tiles.at(2).value, u"25分後"_s);
    EXPECT_EQ(tiles.at(2).valueColor, ThemeTint{ThemeColor::AccentText});
    EXPECT_EQ(tiles.at(2).detail, u"バックアップ"_s);
    EXPECT_EQ(tiles.at(3).accessibleName(), u"有効なジョブ, 1, 全2件"_s);
    // The paused automation is included in the automation count, while the paused job is left out
    // of the scheduled one.
    EXPECT_EQ(DashboardHero::status(f.data, m).summary, u"予約中 1件 · オートメーション 1件"_s);

    f.addRun(u"a"_s, 30, 4);
    // The metrics are computed anew here; the earlier ones in m don't know the failed run just
    // added.
    const auto failed = DashboardHero::tiles(f.data, cardsMetricsOf(f)).at(1);
    EXPECT_EQ(failed.accessibleName(), u"失敗回数 · 24時間, 1, 要確認"_s);
    EXPECT_EQ(failed.icon, u"exclamationmark.triangle.fill"_s);
    EXPECT_EQ(failed.detailColor, ThemeTint{ThemeColor::Danger});
}

TEST(DashboardHero, FormatPercent_PrintfRoundingAndBelowOnePercent)
{
    const struct
    {
        double fraction;
        // Exactly 0 stays 0%, but a fraction above 0 and below 0.01 shows as <1%, so a small share
        // is not taken for none. 0.125 is 12.5 percent and goes to the even 12, as printf does
        // with a tie.
        QString text;
    } cases[] = {
        {0, u"0%"_s},     {1.0 / 200, u"<1%"_s}, {0.0099, u"<1%"_s}, {0.01, u"1%"_s},
        {0.125, u"12%"_s}, {0.87, u"87%"_s},     {2.0 / 3, u"67%"_s}, {1, u"100%"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fraction);
        EXPECT_EQ(DashboardHero::formatPercent(c.fraction), c.text);
    }
}

// Attention card.

QStringList entryIds(const QList<DashboardAttention::Entry>& entries)
{
    // Only the ids are collected, in the order of the entries, so one comparison checks both which
    // entries exist and how they are sorted.
    QStringList ids;
    for (const auto& entry : entries) {
        ids.append(entry.id);
    }
    return ids;
}

TEST(DashboardAttention, OpenRun_StalledStrictlyAfterAnHourAndAnOlderOpenRunCounts)
{
    // An open run of exactly 3600 seconds is still running; one second more makes it stalled and
    // lifts its priority from 2 to 0. A start after the clock gives a duration of 0 and not a
    // negative one.
    const struct
    {
        qint64 secondsAgo;
        QString title;
        QString symbol;
        int priority;
        QString metric;
    } cases[] = {
        {3600, u"実行中"_s, u"play.fill"_s, 2, u"60分 0秒"_s},
        {3601, u"停止している可能性"_s, u"timer"_s, 0, u"60分 1秒"_s},
        {-120, u"実行中"_s, u"play.fill"_s, 2, u"0ms"_s}, // started after now
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondsAgo);
        DashboardFixture f(kCardsNow);
        f.addJob(u"a"_s, u"sync"_s);
        // The entry's id is built from the id of the open run, so this proves that the older open
        // run was picked and not the newer finished one.
        const QString open = f.addRun(u"a"_s, c.secondsAgo, std::nullopt, std::nullopt).id.toString();
        f.addRun(u"a"_s, -600, 0, 2.0); // a newer run that finished: the open one is still found
        const auto entries = DashboardAttention::entries(f.data, cardsMetricsOf(f));
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries.at(0).id, u"running:"_s + open);
        EXPECT_EQ(entries.at(0).title, c.title);
        EXPECT_EQ(entries.at(0).systemImage, c.symbol);
        EXPECT_EQ(entries.at(0).priority, c.priority);
        EXPECT_EQ(entries.at(0).metric, c.metric);
    }
    DashboardFixture f(kCardsNow);
    f.addJob(u"a"_s, u"sync"_s);
    f.addRun(u"a"_s, 125, std::nullopt, std::nullopt);
    const auto entry = DashboardAttention::entries(f.data, cardsMetricsOf(f)).at(0);
    // The age is cut to whole minutes: 125 seconds are 2 minutes.
    EXPECT_EQ(entry.tooltip(), u"実行中 · sync · 2分前に開始"_s);
    EXPECT_EQ(entry.color, ThemeTint{ThemeColor::Info});
}

TEST(DashboardAttention, Failed_OnlyWhenTheLastSettledRunFailed)
{
    DashboardFixture f(kCardsNow);
    f.addJob(u"a"_s, u"alpha"_s);
    // The order of these three runs matters: the success in the middle doesn't help alpha, because
    // a later run failed again. Beta ends with a success and gets no entry, although it failed
    // before.
    f.addRun(u"a"_s, 900, 1);
    f.addRun(u"a"_s, 800, 0);
    const QString last = f.addRun(u"a"_s, 700, 2, std::nullopt).id.toString(); // no finish time
    f.addJob(u"b"_s, u"beta"_s);
    f.addRun(u"b"_s, 900, 2);
    f.addRun(u"b"_s, 800, 0);
    f.addJob(u"c"_s, u"no runs"_s);

    const auto entries = DashboardAttention::entries(f.data, cardsMetricsOf(f));
    ASSERT_EQ(entryIds(entries), QStringList{u"failure:"_s + last});
    // 700 seconds are 11 full minutes. The exit code alone settles the run; without a finish time
    // there is no duration, so the metric is a dash.
    EXPECT_EQ(entries.at(0).detail, u"alpha · 終了コード 2 · 11分前"_s);
    EXPECT_EQ(entries.at(0).metric, u"—"_s);
    EXPECT_EQ(entries.at(0).color, ThemeTint{ThemeColor::Danger});
}

TEST(DashboardAttention, Slow_ThresholdsOverTheSevenSamplesBeforeTheLast)
{
    const struct
    {
        // Samples run from oldest to newest, and the last one is compared with a baseline from
        // those before it. With a baseline of 10, a last run of 30 gives 3.0; with a baseline of
        // 2, 13 gives 6.5. The limit is 12 seconds for a baseline of 2 and 10 seconds for a
        // baseline of 0, and it has to be exceeded.
        QList<double> samples;
        std::optional<QString> ratio;
    } cases[] = {
        {{10, 10, 30}, std::nullopt}, // three samples are too few
        {{10, 10, 10, 30}, u"3.0倍"_s},
        {{2, 2, 2, 12}, std::nullopt}, // threshold 12, not exceeded
        {{2, 2, 2, 13}, u"6.5倍"_s},
        {{0, 0, 0, 11}, u"110.0倍"_s}, // baseline 0 divides by 0.1
        {{0, 0, 0, 10}, std::nullopt},
        {{1000, 10, 10, 10, 10, 10, 10, 10, 30}, u"3.0倍"_s}, // the ninth-newest stays out
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.samples.size());
        DashboardFixture f(kCardsNow);
        f.addJob(u"a"_s, u"etl"_s);
        f.addSamples(u"a"_s, c.samples);
        const auto entries = DashboardAttention::entries(f.data, cardsMetricsOf(f));
        // A case without a ratio expects no entry at all; the job has no failure and no open run
        // that could add another one.
        if (!c.ratio) {
            EXPECT_TRUE(entries.isEmpty());
            continue;
        }
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries.at(0).detail, u"etl · 通常の"_s + *c.ratio);
        EXPECT_EQ(entries.at(0).systemImage, u"speedometer"_s);
        EXPECT_EQ(entries.at(0).priority, 1);
    }
}

TEST(DashboardAttention, Order_ByPriorityThenNewestStartAndSixKept)
{
    // This later clock leaves the run begun at 9:00 open for three and a half hours, so it is
    // stalled, and the one begun at 12:00 open for only thirty minutes.
    DashboardFixture f(localDateTime(2026, 12, 15, 12, 30));
    f.addJob(u"failed"_s);
    f.addRunAt(u"failed"_s, localDateTime(2026, 12, 15, 10, 0), 1);
    f.addJob(u"stalled"_s);
    f.addRunAt(u"stalled"_s, localDateTime(2026, 12, 15, 9, 0), std::nullopt, std::nullopt);
    f.addJob(u"slow"_s);
    // Three steady runs of 10 seconds form the baseline, and the 60 seconds at 11:00 make the job
    // slow.
    for (int hour : {7, 8, 9}) {
        f.addRunAt(u"slow"_s, localDateTime(2026, 12, 15, hour, 0), 0, 10.0);
    }
    f.addRunAt(u"slow"_s, localDateTime(2026, 12, 15, 11, 0), 0, 60.0);
    f.addJob(u"running"_s);
    f.addRunAt(u"running"_s, localDateTime(2026, 12, 15, 12, 0), std::nullopt, std::nullopt);
    QStringList kinds;
    for (const auto& entry : DashboardAttention::entries(f.data, cardsMetricsOf(f))) {
        // The text before the first dash leaves the kind and the job id, so the rest of the
        // entry's id doesn't matter to the comparison.
        kinds.append(entry.id.section(u'-', 0, 0));
    }
    // The slow job started at 11:00, later than the failure at 10:00 and the stalled run at 9:00,
    // yet comes after both: priority goes before time. Within the first two, the newer start
    // leads.
    EXPECT_EQ(kinds, (QStringList{u"failure:failed"_s, u"running:stalled"_s, u"slow:slow"_s, u"running:running"_s}));

    DashboardFixture many(kCardsNow);
    for (int i = 0; i < 8; ++i) {
        const QString id = u"j"_s + QString::number(i);
        many.addJob(id);
        // Each job fails one second earlier than the one before it, so j0 has the newest start and
        // has to be first. Eight entries are cut to six, and the pill counts those six.
        many.addRun(id, 60 + i, 1);
    }
    const auto card = DashboardAttention::card(many.data, cardsMetricsOf(many));
    EXPECT_EQ(card.entries.size(), 6);
    EXPECT_EQ(card.entries.first().job.id, u"j0"_s);
    EXPECT_EQ(card.pillText, u"6件のジョブ"_s);
}

TEST(DashboardAttention, Card_PillAllClearAndRecentFailureRows)
{
    DashboardFixture clear(kCardsNow);
    clear.addJob(u"a"_s);
    clear.addRun(u"a"_s, 60, 0);
    const auto allClear = DashboardAttention::card(clear.data, cardsMetricsOf(clear));
    EXPECT_TRUE(allClear.allClear);
    EXPECT_EQ(allClear.pillText, u"問題なし"_s);
    EXPECT_EQ(allClear.pillColor, ThemeTint{ThemeColor::Success});

    // Seven failures that are no longer any job's last settled run, one of a deleted job.
    DashboardFixture f(kCardsNow);
    f.addJob(u"a"_s, u"alpha"_s);
    for (int i = 0; i < 6; ++i) {
        f.addRun(u"a"_s, 7200 + i * 60, 3, 2.5, ExecutionLog::ExecutionTrigger::Manual);
    }
    // The newest settled run of the job is now a success, so its six failures no longer make an
    // entry. They still count as recent failures, which keeps the card from being all clear.
    f.addRun(u"a"_s, 60, 0);
    f.addRun(u"gone"_s, 7000, -1, std::nullopt);
    const auto card = DashboardAttention::card(f.data, cardsMetricsOf(f));
    EXPECT_FALSE(card.allClear);
    EXPECT_TRUE(card.entries.isEmpty());
    EXPECT_EQ(card.pillText, u"0件のジョブ"_s);
    EXPECT_EQ(card.failureCount, 7);
    // Seven failures are cut to five rows, newest first. The deleted job's run is 7000 seconds old
    // and leads; the newest of alpha is 7200 seconds old and comes next.
    ASSERT_EQ(card.recentRows.size(), 5);
    const auto& unknown = card.recentRows.at(0);
    // The row is kept without a job behind it, so code that uses the row has to handle a missing
    // job and show the substitute name.
    EXPECT_FALSE(unknown.job);
    EXPECT_EQ(unknown.jobName, u"不明"_s);
    EXPECT_EQ(unknown.outcome, u"終了コード -1"_s);
    EXPECT_EQ(unknown.duration, u"—"_s);
    EXPECT_EQ(unknown.trigger, u"scheduled"_s);
    const auto& known = card.recentRows.at(1);
    EXPECT_EQ(known.jobName, u"alpha"_s);
    EXPECT_EQ(known.trigger, u"manual"_s);
    EXPECT_EQ(known.duration, u"2.5s"_s);
    EXPECT_EQ(known.relativeStart, u"2時間前"_s);
    EXPECT_EQ(known.outcomeColor, ThemeTint{ThemeColor::Danger});
}

// Top jobs card.

TEST(DashboardTopJobs, Window_SevenCalendarDaysWithNoUpperBound)
{
    DashboardFixture f(kCardsNow);
    f.addJob(u"a"_s, u"a"_s);
    f.addJob(u"b"_s, u"b"_s);
    f.addRunAt(u"a"_s, kCardsNow.addDays(-7), 0);             // counts
    f.addRunAt(u"a"_s, kCardsNow.addDays(-7).addSecs(-1), 1); // a second earlier: does not
    f.addRun(u"a"_s, -3600, 0);                          // an hour ahead: counts
    f.addRun(u"b"_s, 60, std::nullopt, std::nullopt);    // running: a run, not a failure
    f.addRun(u"gone"_s, 60, 1);                          // a deleted job: dropped
    const auto card = DashboardTopJobs::card(f.data, cardsMetricsOf(f));
    ASSERT_EQ(card.entries.size(), 2);
    EXPECT_EQ(card.entries.at(0).job.id, u"a"_s);
    // The two are the run exactly on the cutoff and the one an hour ahead. The failed run lies one
    // second outside, which is why the failure count below is 0.
    EXPECT_EQ(card.entries.at(0).runs, 2);
    EXPECT_EQ(card.entries.at(0).fails, 0);
    EXPECT_EQ(card.entries.at(1).runs, 1);
    EXPECT_EQ(card.entries.at(1).failText(), u"失敗なし"_s);
    EXPECT_EQ(card.maxRuns, 2);
}

TEST(DashboardTopJobs, Ranking_ByRunsThenCaseInsensitiveNamesAndEightKept)
{
    DashboardFixture f(kCardsNow);
    const QStringList names{u"beta"_s, u"Alpha"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s, u"h"_s, u"few"_s};
    for (qsizetype i = 0; i < names.size(); ++i) {
        f.addJob(names.at(i));
        // Nine jobs: two with 5 runs, six with 3 and "few" with 1. Equal counts are ordered by
        // name, and the cut to eight drops "few".
        const int runs = i < 2 ? 5 : (i == 8 ? 1 : 3);
        for (int r = 0; r < runs; ++r) {
            f.addRun(names.at(i), 600 + r, 0);
        }
    }
    const auto card = DashboardTopJobs::card(f.data, cardsMetricsOf(f));
    ASSERT_EQ(card.entries.size(), 8);
    EXPECT_EQ(card.entries.at(0).job.name, u"Alpha"_s);
    EXPECT_EQ(card.entries.at(1).job.name, u"beta"_s);
    EXPECT_EQ(card.entries.at(2).job.name, u"c"_s);
    EXPECT_EQ(card.maxRuns, 5);
    for (const auto& entry : card.entries) {
        EXPECT_NE(entry.job.name, u"few"_s);
    }
}

TEST(DashboardTopJobs, RowTexts_FailuresTooltipAndBarFill)
{
    DashboardFixture f(kCardsNow);
    f.addJob(u"a"_s, u"nightly"_s, true, CronJob::JobType::ClaudePrompt);
    for (int i = 0; i < 10; ++i) {
        // The first three of the ten runs fail, which gives the 3 in the failure text and the
        // tooltip.
        f.addRun(u"a"_s, 600 + i, i < 3 ? 1 : 0);
    }
    const auto entry = DashboardTopJobs::card(f.data, cardsMetricsOf(f)).entries.at(0);
    EXPECT_EQ(entry.runsText(), u"10回"_s);
    EXPECT_EQ(entry.failText(), u"失敗 3回"_s);
    EXPECT_EQ(entry.failColor(), ThemeTint{ThemeColor::Danger});
    EXPECT_EQ(entry.tooltip(), u"nightly · 実行回数順 · 棒の長さは最多ジョブとの比較 · 10回実行、3回失敗"_s);
    EXPECT_EQ(DashboardTopJobs::symbol(entry.job.jobType), u"sparkle"_s);

    // The width is the job's share of the highest count: 1 of 100 over 150 would be 1.5, so the
    // minimum of 2 applies and the bar stays visible. The busiest job fills the whole width.
    EXPECT_DOUBLE_EQ(DashboardTopJobs::fillWidth(1, 100, 150), 2.0);
    EXPECT_DOUBLE_EQ(DashboardTopJobs::fillWidth(100, 100, 150), 150.0);
    EXPECT_DOUBLE_EQ(DashboardTopJobs::fillWidth(1, 1, 150), 150.0);

    DashboardFixture empty(kCardsNow);
    EXPECT_TRUE(DashboardTopJobs::card(empty.data, cardsMetricsOf(empty)).entries.isEmpty());
    // With no entries the maximum is 1 and not 0, so a share worked out from it never divides by
    // zero.
    EXPECT_EQ(DashboardTopJobs::card(empty.data, cardsMetricsOf(empty)).maxRuns, 1);
}

// Duration anomaly card.

TEST(DashboardDurations, IsSlow_StrictThresholds)
{
    // Two limits show here. With an average of 0 the latest run has to exceed 10 seconds, and with
    // an average of 20 it has to exceed 50, which is 2.5 times as much. A run of 5 seconds is not
    // slow, even at 500 times its average.
    const struct
    {
        double latest;
        double average;
        bool slow;
    } cases[] = {
        {5, 0, false}, {10, 0, false}, {10.5, 0, true}, {20, 4, true},
        {50, 20, false}, {50.1, 20, true}, {5.0, 0.01, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.latest);
        EXPECT_EQ(DashboardDurations::isSlow(c.latest, c.average), c.slow);
    }
}

TEST(DashboardDurations, Stats_TwoSamplesSufficeAndTheAverageUsesTheEightBeforeTheNewest)
{
    DashboardFixture f(kCardsNow);
    f.addJob(u"backup"_s);
    // The average is taken from the runs before the newest, here only the 4, so the ratio is 20 /
    // 4 = 5.0. Including the newest run would give an average of 12 and hide the jump.
    f.addSamples(u"backup"_s, {4, 20});
    f.addJob(u"twelve"_s);
    f.addSamples(u"twelve"_s, {100, 100, 100, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    f.addJob(u"single"_s);
    f.addSamples(u"single"_s, {3});
    f.addRun(u"single"_s, 30, std::nullopt, 9.0); // finished without a code: no sample
    f.addRun(u"single"_s, 20, 0, std::nullopt);   // a code without a finish: no sample

    const auto stats = DashboardDurations::jobStats(f.data.jobs, cardsMetricsOf(f));
    // The job "single" has one usable sample and needs two, so it is missing from the list.
    ASSERT_EQ(stats.size(), 2);
    const auto& backup = stats.at(0); // slow comes first
    EXPECT_EQ(backup.job.id, u"backup"_s);
    EXPECT_TRUE(backup.isSlow());
    EXPECT_EQ(backup.ratioText(), u"5.0x"_s);
    EXPECT_EQ(backup.slowTooltip(), u"backup · 通常より5.0倍低速"_s);
    EXPECT_EQ(backup.slowDetail(), u"最新 20.0s · 平均 4.0s"_s);

    const auto& twelve = stats.at(1);
    EXPECT_DOUBLE_EQ(twelve.avgSeconds, 4.5); // 1..8
    // Maximum, run count and percentiles cover all twelve samples; only the average is limited to
    // eight.
    EXPECT_DOUBLE_EQ(twelve.maxSeconds, 100);
    EXPECT_EQ(twelve.runCount, 12);
    // Sorted, the sixth and seventh of the twelve samples are 6 and 7, and the median lies halfway
    // between them.
    EXPECT_DOUBLE_EQ(twelve.p50Seconds, 6.5);
    EXPECT_EQ(twelve.longestTooltip(), u"twelve · p50 6.5s · p95 1分 40秒 · max 1分 40秒"_s);
}

TEST(DashboardDurations, Card_SlowRowsLongestRowsAndPageWidePills)
{
    DashboardFixture f(kCardsNow);
    // Seven jobs: four slow (latest 60 s after 1 s runs), three steady; "g" ties with "f" on p95.
    const QStringList ids{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s};
    for (qsizetype i = 0; i < ids.size(); ++i) {
        f.addJob(ids.at(i));
        if (i < 4) {
            // The last sample rises from 60 for a to 63 for d, which gives the four slow jobs
            // different p95 values and a fixed order.
            f.addSamples(ids.at(i), {1, 1, 60.0 + static_cast<double>(i)});
        } else {
            // Job e has two equal runs of 500 seconds: it is the longest of all but not slow,
            // since its latest run matches its average.
            f.addSamples(ids.at(i), {i == 4 ? 500.0 : 2.0, i == 4 ? 500.0 : 2.0});
        }
    }
    const DashboardMetrics m = cardsMetricsOf(f);
    const auto card = DashboardDurations::card(f.data, m);
    EXPECT_EQ(card.pillText, u"計測 7件"_s);
    // Four jobs are slow, three rows are kept, and the count text matches the rows.
    EXPECT_EQ(card.slowRows.size(), 3);
    EXPECT_EQ(card.slowCountText, u"3"_s);
    QStringList longest;
    for (const auto& row : card.longestRows) {
        longest.append(row.job.id);
    }
    // Five rows are kept by falling p95, slow or not: e with 500 leads, then d down to a. The jobs
    // f and g, with 2 seconds each, fall out.
    EXPECT_EQ(longest, (QStringList{u"e"_s, u"d"_s, u"c"_s, u"b"_s, u"a"_s}));
    EXPECT_DOUBLE_EQ(card.maxP95, 500);
    // The p50 text comes from the metrics over the samples of all jobs, not from the statistics of
    // one job.
    EXPECT_EQ(card.p50Text, VelmoraFormat::duration(m.durationP50));

    // A one-run job has no statistics of its own but moves the page-wide pills.
    f.addJob(u"h"_s);
    f.addSamples(u"h"_s, {9000});
    const auto moved = DashboardDurations::card(f.data, cardsMetricsOf(f));
    // The list stays at seven because h has a single sample, while that sample of 9000 seconds is
    // enough to change the p95 of the whole page.
    EXPECT_EQ(moved.stats.size(), 7);
    EXPECT_NE(moved.p95Text, card.p95Text);

    // The fraction is the value divided by the maximum, so half of 1 second fills half the bar.
    EXPECT_DOUBLE_EQ(DashboardDurations::barFraction(0.5, 1.0), 0.5);
    EXPECT_DOUBLE_EQ(DashboardDurations::barFraction(0.5, 0.5), 0.5); // measured against at least 1 s
    EXPECT_DOUBLE_EQ(DashboardDurations::barFraction(0, 1), 0.0);

    DashboardFixture empty(kCardsNow);
    empty.addJob(u"a"_s);
    empty.addRun(u"a"_s, 60, std::nullopt, std::nullopt);
    const auto none = DashboardDurations::card(empty.data, cardsMetricsOf(empty));
    EXPECT_TRUE(none.stats.isEmpty());
    EXPECT_EQ(none.pillText, u"計測 0件"_s);
    // An open run gives no sample, so there are no statistics; the maximum is then 1, which keeps
    // a bar fraction from dividing by zero.
    EXPECT_DOUBLE_EQ(none.maxP95, 1);
}

// Codex automation card.

TEST(DashboardCodexCard, Card_CountsEveryAutomationAndShowsFive)
{
    DashboardFixture f(kCardsNow);
    // The paused automations are added first and fill the five visible rows, so the two active
    // ones are hidden and show whether the totals include them.
    for (int i = 0; i < 5; ++i) {
        f.addAutomation(u"paused"_s + QString::number(i), u"PAUSED"_s);
    }
    f.addAutomation(u"hidden1"_s, u"Active"_s).runs = {
        {kCardsNow.addSecs(-3600), CodexAutomationRunOutcome::Success, {}, {}}};
    // Bound by reference, so the runs set below reach the automation held by the fixture. On a
    // copy the total would stay at 1.
    CodexAutomation& last = f.addAutomation(u"hidden2"_s, u"ACTIVE"_s);
    last.runs = {
        {localDateTime(2026, 12, 1, 23, 59), CodexAutomationRunOutcome::Success, {}, {}}, // 14 days back: no
        {localDateTime(2026, 12, 2, 0, 0), CodexAutomationRunOutcome::Failure, {}, {}},   // 13 days back: yes
        {localDateTime(2026, 12, 15, 23, 0), CodexAutomationRunOutcome::Success, {}, {}}, // later today: yes
    };
    const auto card = DashboardCodexCard::card(f.data);
    EXPECT_EQ(card.activeCount, 2);
    // One run of hidden1 and two of hidden2. The window is 14 calendar days with today as the
    // last, so it begins on 2 December at midnight.
    EXPECT_EQ(card.runTotal, 3);
    EXPECT_EQ(card.pillText, u"有効 2件 · 3回実行 · 14日間"_s);
    EXPECT_EQ(card.rows.size(), 5);
    EXPECT_EQ(card.hiddenCount, 2);
    EXPECT_EQ(card.footerText, u"~/.codex/automations にほか2件"_s);

    // With exactly five automations nothing is hidden, and the footer is absent and not just a
    // text with a zero.
    f.data.automations.resize(5);
    EXPECT_FALSE(DashboardCodexCard::card(f.data).footerText);
    DashboardFixture empty(kCardsNow);
    EXPECT_EQ(DashboardCodexCard::card(empty.data).pillText, u"有効 0件 · 0回実行 · 14日間"_s);
}

TEST(DashboardCodexCard, Row_BadgesScheduleAndNextRun)
{
    CodexAutomation automation;
    automation.id = u"x"_s;
    automation.status = u"Active"_s;
    automation.rrule = u"FREQ=DAILY;BYHOUR=9;BYMINUTE=0"_s;
    // An empty model text is treated like none, so no empty badge appears.
    automation.model = u""_s;
    automation.executionEnvironment = u"local"_s;
    automation.cwds = {u"/home/user/src/app"_s};
    const auto row = DashboardCodexCard::row(automation, kCardsNow, kCardsNow, QTimeZone::systemTimeZone());
    EXPECT_EQ(row.statusBadge, u"active"_s);
    EXPECT_EQ(row.statusColor, ThemeTint{ThemeColor::Success});
    EXPECT_FALSE(row.modelBadge);
    EXPECT_EQ(row.environmentBadge, u"local"_s);
    // Only the last part of the path is shown, with the separator dot in front of it.
    EXPECT_EQ(row.folder, u"· app"_s);
    // At 10:05:30 today's 09:00 has passed, so the next run is tomorrow. That is 22 hours, 54
    // minutes and 30 seconds away, cut to 22 hours.
    EXPECT_EQ(row.nextTime, u"明日 09:00"_s);
    EXPECT_EQ(row.nextRelative, u"22時間後"_s);
    EXPECT_EQ(row.runCountText, u"0回実行 · 14日間"_s);
    EXPECT_EQ(row.runCountColor, ThemeTint{ThemeColor::TextTertiary});

    // The automation is reused, with its schedule and folders cleared as well, so the second row
    // shows the substitute texts for each of them.
    automation.status = u"PAUSED"_s;
    automation.rrule.clear();
    automation.cwds.clear();
    const auto paused = DashboardCodexCard::row(automation, kCardsNow, kCardsNow, QTimeZone::systemTimeZone());
    EXPECT_EQ(paused.statusBadge, u"paused"_s);
    EXPECT_EQ(paused.statusColor, ThemeTint{ThemeColor::TextTertiary});
    EXPECT_EQ(paused.nextTime, u"—"_s);
    EXPECT_EQ(paused.nextTimeColor, ThemeTint{ThemeColor::TextTertiary});
    EXPECT_EQ(paused.nextRelative, u"今後の予定なし"_s);
    EXPECT_EQ(paused.folder, u"· 作業フォルダなし"_s);
}

// The whole evaluation.

TEST(DashboardModel, Evaluate_MosaicFromAnyLoadedRunAndFirstRunTexts)
{
    DashboardFixture f(kCardsNow);
    // With no jobs at all the page offers to create the first one.
    auto evaluation = DashboardModel::evaluate(f.data);
    EXPECT_FALSE(evaluation->showsMosaic);
    EXPECT_EQ(evaluation->firstRun.heading, u"最初のジョブを作成しましょう"_s);
    EXPECT_TRUE(evaluation->firstRun.primary);
    EXPECT_EQ(evaluation->firstRun.buttonTitle, u"新規ジョブ"_s);

    // The paused job is added first, and the button below names it: the first job in the list is
    // taken, whether or not it is active.
    f.addJob(u"b"_s, u"ログ整理"_s, false);
    f.addJob(u"a"_s, u"backup"_s);
    evaluation = DashboardModel::evaluate(f.data);
    EXPECT_FALSE(evaluation->showsMosaic);
    EXPECT_EQ(evaluation->firstRun.heading, u"実行履歴はまだありません"_s);
    EXPECT_EQ(evaluation->firstRun.buttonTitle, u"ログ整理を確認"_s);
    EXPECT_EQ(evaluation->firstRun.buttonSymbol, u"calendar"_s);

    // This run is 30 days old and still open, so it lies outside the windows of 24 hours, 7 days
    // and 14 days. Any loaded run is enough for the mosaic.
    f.addRun(u"a"_s, 30 * 86400, std::nullopt, std::nullopt);
    EXPECT_TRUE(DashboardModel::evaluate(f.data)->showsMosaic);
}

TEST(DashboardModel, Evaluate_AClockFarInTheFutureLeavesEveryWindowEmpty)
{
    // Runs of today seen from a clock thousands of years ahead: nothing falls in any window.
    DashboardFixture f(kCardsNow);
    f.addJob(u"a"_s, u"backup"_s);
    f.addSamples(u"a"_s, {1.0, 2.0, 90.0}, 0);
    f.addRun(u"a"_s, 30, 2, 1.0);
    f.addAutomation(u"daily"_s);
    f.data.nextExecutionByJob.insert(u"a"_s, kCardsNow.addSecs(300));
    // The clock moves to the year 9026 only after the runs and the next run were placed around
    // today, so they all end up far in its past.
    f.data.now = kCardsNow.addYears(7000);
    // Both clocks have to move together, or parts of the page would still be worked out from
    // today's time.
    f.data.clockNow = f.data.now;

    const auto evaluation = DashboardModel::evaluate(f.data);
    // The mosaic depends on loaded runs and not on a window, so it stays visible although the
    // lists below are empty.
    EXPECT_TRUE(evaluation->showsMosaic);
    EXPECT_TRUE(evaluation->metrics.runs24h.isEmpty());
    EXPECT_EQ(evaluation->schedule.totalRuns, 0);
    EXPECT_TRUE(evaluation->topJobs.entries.isEmpty());
    // The job's published next run lies in the past of that clock: it is no next-up entry.
    for (const NextUpEntry& entry : evaluation->nextUp) {
        EXPECT_FALSE(entry.id.startsWith(u"job:"_s));
    }
    // The automation keeps its row because rows come from the automations themselves, whether or
    // not any runs fall in the window.
    ASSERT_EQ(evaluation->codex.rows.size(), 1);
}

} // namespace
} // namespace velmora
