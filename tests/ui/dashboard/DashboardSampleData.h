/*
 * Builds dashboard inputs from offsets to `now`: a table of jobs is expanded into job records,
 * next run times and run histories, oldest run first. Two histories are then adjusted by job id,
 * one to end in an unusually long run and one to end in an unfinished run, and the automations are
 * added last. The ids come from table positions, so reordering the table would move those
 * adjustments to other jobs.
 */
#pragma once

#include "ui/dashboard/DashboardInputs.h"

namespace velmora::test {

/**
 * A realistic dashboard: twelve jobs (one paused) with two weeks of runs every few hours, a handful
 * of failures, one run still going, one job whose last run took far longer than usual, and three
 * Codex automations. Deterministic: the same `now` gives the same inputs.
 */
inline DashboardInputs sampleDashboardInputs(const QDateTime& now)
{
    struct SampleJob
    {
        const char16_t* name;
        CronJob::JobType type;
        int everyMinutes;
        double seconds;
        int failEvery; // 0: never
        bool active;
    };
    const SampleJob samples[] = {
        {u"DBバックアップ", CronJob::JobType::Command, 240, 42, 0, true},
        {u"ログ整理", CronJob::JobType::Command, 180, 3.2, 0, true},
        {u"依存関係の更新確認", CronJob::JobType::ClaudePrompt, 360, 95, 9, true},
        {u"週次レポート作成", CronJob::JobType::CodexPrompt, 720, 310, 0, true},
        {u"画像キャッシュ削除", CronJob::JobType::Command, 120, 1.4, 0, true},
        {u"Slack通知まとめ", CronJob::JobType::ClaudePrompt, 90, 12, 13, true},
        {u"sitemap生成", CronJob::JobType::Command, 300, 8.5, 0, true},
        {u"E2Eテスト夜間実行", CronJob::JobType::Command, 480, 640, 5, true},
        {u"証明書の期限チェック", CronJob::JobType::Command, 720, 0.4, 0, true},
        {u"issueトリアージ", CronJob::JobType::CodexPrompt, 240, 48, 0, true},
        {u"メトリクス集計", CronJob::JobType::Command, 60, 6, 0, true},
        {u"古いブランチ整理", CronJob::JobType::Command, 1440, 20, 0, false},
    };
    DashboardInputs inputs;
    inputs.now = now;
    int runNumber = 0;
    for (int i = 0; i < static_cast<int>(std::size(samples)); ++i) {
        const SampleJob& sample = samples[i];
        CronJob job;
        job.id = QStringLiteral("job-%1").arg(i, 2, 10, QLatin1Char('0'));
        job.name = QString::fromUtf16(sample.name);
        // The cron text is the same for all jobs; the spacing of their runs comes from
        // `everyMinutes`, not from here.
        job.schedule = QStringLiteral("0 */4 * * *");
        job.jobType = sample.type;
        job.isActive = sample.active;
        inputs.jobs.append(job);
        if (sample.active) {
            // Next runs are staggered by table position: 300 s ahead for the first job, 817 s for
            // the second. A paused job gets no entry.
            inputs.nextExecutionByJob.insert(job.id, now.addSecs(300 + 517 * i));
        }
        QList<RunSummary>& logs = inputs.logsByJob[job.id];
        const qint64 step = sample.everyMinutes * 60;
        int index = 0;
        // Stops more than 120 s before `now`, so the unfinished run added below, started 95 s ago,
        // stays the newest. The 137 s shift per job keeps their runs from starting together. For
        // job-00, 1209600 s in steps of 14400 s gives 84 runs, the last one four hours ago.
        for (qint64 ago = 14 * 86400 - 137 * i; ago > 120; ago -= step, ++index) {
            RunSummary log;
            log.id = QStringLiteral("run-%1").arg(++runNumber);
            log.jobId = job.id;
            log.startedAt = now.addSecs(-ago);
            log.trigger = index % 17 == 0 ? ExecutionLog::ExecutionTrigger::Manual
                                          : ExecutionLog::ExecutionTrigger::Scheduled;
            // With `failEvery` 5, indexes 4, 9, 14 and so on fail. Zero is ruled out first,
            // because a remainder by zero is undefined.
            const bool fails = sample.failEvery > 0 && index % sample.failEvery == sample.failEvery - 1;
            // The remainder less 2 runs from -2 to 2, so durations vary between 0.85 and 1.15
            // times the base without randomness: the first run of job-00 takes 42 * 0.85 = 35.7 s.
            const double jitter = 1.0 + 0.15 * ((index * 7 + i) % 5 - 2) / 2.0;
            log.exitCode = fails ? (i == 7 ? 2 : 1) : 0;
            log.finishedAt = log.startedAt.addMSecs(static_cast<qint64>(sample.seconds * jitter * 1000));
            logs.append(log);
        }
    }
    // "ログ整理" ran far longer than usual last time; "メトリクス集計" is running now.
    RunSummary& slow = inputs.logsByJob[QStringLiteral("job-01")].last();
    slow.finishedAt = slow.startedAt.addSecs(48);
    // No end time or exit code is set on this run, and appending it keeps the list in start order.
    RunSummary running;
    running.id = QStringLiteral("run-running");
    running.jobId = QStringLiteral("job-10");
    running.startedAt = now.addSecs(-95);
    running.trigger = ExecutionLog::ExecutionTrigger::Scheduled;
    inputs.logsByJob[running.jobId].append(running);

    const auto automation = [&](const QString& id, const QString& name, const QString& status, const QString& rrule,
                                const QString& model, const QString& environment, const QString& cwd, int runs) {
        CodexAutomation a;
        a.id = id;
        a.name = name;
        a.status = status;
        a.rrule = rrule;
        a.model = model;
        a.executionEnvironment = environment;
        a.cwds = {cwd};
        a.filePath = QStringLiteral("/home/user/.codex/automations/") + id + QStringLiteral("/automation.toml");
        for (int r = 0; r < runs; ++r) {
            // Runs lie a day apart with the newest 23 hours ago, and the second newest fails: r =
            // 7 of 9 runs, or the older of 2. With 0 runs the loop adds nothing.
            a.runs.append({now.addSecs(-86400 * (runs - r) + 3600), r == runs - 2 ? CodexAutomationRunOutcome::Failure
                                                                                : CodexAutomationRunOutcome::Success,
                           QStringLiteral("thread-%1-%2").arg(id).arg(r), std::nullopt});
        }
        inputs.codexAutomations.append(a);
    };
    automation(QStringLiteral("daily-review"), QStringLiteral("毎朝のPRレビュー"), QStringLiteral("ACTIVE"),
               QStringLiteral("FREQ=DAILY;BYHOUR=9;BYMINUTE=0"), QStringLiteral("gpt-5-codex"),
               QStringLiteral("worktree"), QStringLiteral("/home/user/src/web"), 9);
    automation(QStringLiteral("weekly-deps"), QStringLiteral("依存パッケージ更新"), QStringLiteral("ACTIVE"),
               QStringLiteral("FREQ=WEEKLY;BYDAY=MO;BYHOUR=10;BYMINUTE=30"), QString(), QStringLiteral("local"),
               QStringLiteral("/home/user/src/api"), 2);
    automation(QStringLiteral("paused-docs"), QStringLiteral("ドキュメント整備"), QStringLiteral("PAUSED"),
               QStringLiteral("FREQ=HOURLY;INTERVAL=6"), QString(), QString(), QString(), 0);
    return inputs;
}

} // namespace velmora::test
