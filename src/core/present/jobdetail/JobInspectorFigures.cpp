/*
 * Derives the job inspector's texts, counts and colours from a job and a list of its runs. The
 * lists must arrive newest first: previousRunText reads the first element, and statsOf reverses
 * the list before JobStats computes the series and the average. A missing exit code means a run in
 * progress for the counts, the colours and the exit text, while durationText goes by the finish
 * time instead. Nothing is stored between calls.
 */
#include "core/present/jobdetail/JobInspectorFigures.h"

#include "core/present/mainwindow/JobStats.h"
#include "core/schedule/CronParser.h"
#include "core/text/VelmoraFormat.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {

/** The job's runs oldest first, as the shared statistics take them. */
JobStats statsOf(const QList<ExecutionLog>& newestFirst)
{
    // The reverse iterators walk the list back to front, and a RunSummary is built from each log
    // on the way.
    const QList<RunSummary> oldestFirst(newestFirst.crbegin(), newestFirst.crend());
    return JobStats::from(oldestFirst);
}

} // namespace

QString JobInspectorFigures::bodyText(const CronJob& job)
{
    return isPrompt(job.jobType) ? job.prompt.value_or(QString()) : job.command;
}

QString JobInspectorFigures::symbol(CronJob::JobType type)
{
    switch (type) {
    case CronJob::JobType::Command:
        return u"terminal"_s;
    case CronJob::JobType::ClaudePrompt:
        return u"sparkle"_s;
    case CronJob::JobType::CodexPrompt:
        return u"cpu"_s;
    }
    return u"terminal"_s;
}

QList<QDateTime> JobInspectorFigures::upcomingRuns(const CronJob& job, const QDateTime& now, const QTimeZone& zone,
                                                   int count)
{
    QList<QDateTime> runs;
    if (!job.isActive) {
        return runs;
    }
    // A schedule that does not parse gives an empty list, the same answer as for a paused job.
    const std::optional<CronParser::Parsed> parsed = CronParser::parse(job.schedule);
    if (!parsed) {
        return runs;
    }
    // Each run found becomes the start of the next search, so progress depends on nextDate
    // answering with a time after the cursor. For a daily 09:00 job asked at 08:00 with a count of
    // 3, the list holds 09:00 today, tomorrow and the day after.
    QDateTime cursor = now;
    for (int i = 0; i < count; ++i) {
        const std::optional<QDateTime> next = parsed->nextDate(cursor, zone);
        // A schedule without a further date ends the search early, so the list can be shorter than
        // `count`.
        if (!next) {
            break;
        }
        runs.append(*next);
        cursor = *next;
    }
    return runs;
}

int JobInspectorFigures::successCount(const QList<ExecutionLog>& logs)
{
    // An empty optional never equals 0, so a run in progress is not counted as a success.
    return int(std::count_if(logs.cbegin(), logs.cend(), [](const ExecutionLog& log) { return log.exitCode == 0; }));
}

int JobInspectorFigures::failureCount(const QList<ExecutionLog>& logs)
{
    // The presence test is needed because an empty optional also differs from 0 and would count a
    // run in progress as failed. Such runs are in neither count, so the two need not add up to the
    // list's size.
    return int(std::count_if(logs.cbegin(), logs.cend(),
                             [](const ExecutionLog& log) { return log.exitCode && *log.exitCode != 0; }));
}

QList<double> JobInspectorFigures::durationSeries(const QList<ExecutionLog>& logs)
{
    return statsOf(logs).durationSeries;
}

QString JobInspectorFigures::averageDurationText(const QList<ExecutionLog>& logs)
{
    return statsOf(logs).avgDurationLabel;
}

QString JobInspectorFigures::durationText(const ExecutionLog& log)
{
    if (!log.finishedAt) {
        return u"—"_s;
    }
    // The shared duration text prints a negative span as it is; a clock step backwards is no run length.
    return VelmoraFormat::duration(std::max(0.0, log.startedAt.msecsTo(*log.finishedAt) / 1000.0));
}

QString JobInspectorFigures::previousRunText(const QList<ExecutionLog>& logs, const QDateTime& now)
{
    if (logs.isEmpty()) {
        return u"—"_s;
    }
    // The age counts from the start of the run, so a run still in progress has one too.
    return VelmoraFormat::relativePast(logs.first().startedAt, now);
}

ThemeColor JobInspectorFigures::statusColor(const ExecutionLog& log)
{
    if (!log.exitCode) {
        return ThemeColor::TextTertiary;
    }
    return *log.exitCode == 0 ? ThemeColor::Success : ThemeColor::Danger;
}

QString JobInspectorFigures::exitText(const ExecutionLog& log)
{
    if (!log.exitCode) {
        return u"実行中…"_s;
    }
    return u"終了コード "_s + QString::number(*log.exitCode);
}

ThemeColor JobInspectorFigures::exitColor(const ExecutionLog& log)
{
    if (!log.exitCode) {
        return ThemeColor::TextTertiary;
    }
    // Success stays muted here, unlike in statusColor, so only a failure makes the exit text stand
    // out.
    return *log.exitCode == 0 ? ThemeColor::TextTertiary : ThemeColor::Danger;
}

QString JobInspectorFigures::deleteMessage(const CronJob& job)
{
    return u"「"_s + job.name
           + u"」を削除しますか？ スケジュールとすべての実行履歴が削除されます。ジョブ設定は通知から復元できますが、実行履歴は戻せません。"_s;
}

} // namespace velmora
