/*
 * Holds one DashboardData and fills it through small add methods, so a test states just the jobs,
 * runs and automations it needs. The constructor fixes the current time; addRun turns an age in
 * seconds into a start time and passes it to addRunAt, and addSamples goes through addRun. Tests
 * read or edit the public data directly, as with nextExecutionByJob, which the fixture leaves
 * unfilled.
 */
#pragma once

#include "core/present/dashboard/DashboardData.h"
#include "support/LocalDateTime.h"

#include <QTimeZone>

#include <optional>

namespace velmora::test {

/** Builds dashboard inputs: jobs, runs relative to a fixed `now`, automations. */
class DashboardFixture
{
public:
    explicit DashboardFixture(QDateTime now)
    {
        data.now = now;
        data.clockNow = now;
        data.timeZone = QTimeZone::systemTimeZone();
        data.locale = QLocale(QLocale::Japanese, QLocale::Japan);
    }

    // Duplicate ids are accepted and appended as further jobs, which the tests on repeated ids
    // rely on. The reference points into the list, so finish with it before the next addJob.
    CronJob& addJob(const QString& id, const QString& name = {}, bool active = true,
                    CronJob::JobType type = CronJob::JobType::Command)
    {
        CronJob job;
        job.id = id;
        job.name = name.isEmpty() ? id : name;
        job.schedule = QStringLiteral("*/5 * * * *");
        job.isActive = active;
        job.jobType = type;
        data.jobs.append(job);
        return data.jobs.last();
    }

    /** A run of `jobId` started `secondsAgo` before now (negative: in the future), appended as the newest. */
    RunSummary& addRun(const QString& jobId, qint64 secondsAgo, std::optional<qint64> exitCode,
                         std::optional<double> durationSeconds = 1.0,
                         ExecutionLog::ExecutionTrigger trigger = ExecutionLog::ExecutionTrigger::Scheduled)
    {
        return addRunAt(jobId, data.now.addSecs(-secondsAgo), exitCode, durationSeconds, trigger);
    }

    RunSummary& addRunAt(const QString& jobId, const QDateTime& start, std::optional<qint64> exitCode,
                           std::optional<double> durationSeconds = 1.0,
                           ExecutionLog::ExecutionTrigger trigger = ExecutionLog::ExecutionTrigger::Scheduled)
    {
        RunSummary log;
        // One counter serves all jobs, so run ids differ across the whole fixture: a run of a
        // followed by one of b gives a-1 and b-2.
        log.id = QString(jobId + u'-' + QString::number(++m_runs));
        log.jobId = jobId;
        log.startedAt = start;
        log.exitCode = exitCode;
        log.trigger = trigger;
        // Finish time and exit code are set independently: a run without an exit code still gets a
        // finish time unless the duration is also empty.
        if (durationSeconds) {
            log.finishedAt = start.addMSecs(static_cast<qint64>(*durationSeconds * 1000.0));
        }
        QList<RunSummary>& list = data.logsByJob[jobId];
        list.append(log);
        return list.last();
    }

    /** Finished runs of the given durations, oldest first, an hour apart, ending a minute ago. */
    void addSamples(const QString& jobId, const QList<double>& seconds, qint64 exitCode = 0)
    {
        for (qsizetype i = 0; i < seconds.size(); ++i) {
            // Three samples land 7260, 3660 and 60 seconds before now.
            addRun(jobId, 60 + (seconds.size() - 1 - i) * 3600, exitCode, seconds.at(i));
        }
    }

    CodexAutomation& addAutomation(const QString& id, const QString& status = QStringLiteral("ACTIVE"),
                                   const QString& rrule = QStringLiteral("FREQ=DAILY;BYHOUR=9;BYMINUTE=0"))
    {
        CodexAutomation automation;
        automation.id = id;
        automation.name = id;
        automation.status = status;
        automation.rrule = rrule;
        automation.filePath = QStringLiteral("/home/user/.codex/automations/") + id + QStringLiteral("/automation.toml");
        data.automations.append(automation);
        return data.automations.last();
    }

    DashboardData data;

private:
    int m_runs = 0;
};

} // namespace velmora::test
