/*
 * Words and colours the rows of a list that holds cron jobs, Codex automations and Claude Code
 * routines. The three countdown functions share countdownOrDash; they differ in the wording for a
 * stopped entry and in the source of the next run, which a routine carries itself and the other
 * two receive as an argument. The accessibility texts of a job take a finished countdown text, so
 * the caller must work that out first. No state is kept here.
 */
#include "core/present/joblist/JobListRowText.h"

#include "core/text/VelmoraFormat.h"

#include <QStringList>

namespace velmora {

using namespace Qt::StringLiterals;

QString JobListRowText::rowHint()
{
    return u"クリックして詳細を開く"_s;
}

QString JobListRowText::relativeAge(const QDateTime& from, const QDateTime& to)
{
    // Integer division truncates toward zero, as the age is defined.
    const qint64 seconds = from.msecsTo(to) / 1000;
    // 4999 ms are cut to 4 and still read as just now; 5000 ms are the first to show seconds.
    if (seconds <= 4) {
        return u"たった今"_s;
    }
    if (seconds < 60) {
        return QString::number(seconds) + u"秒前"_s;
    }
    if (seconds < 3600) {
        // Whole minutes only: 119 seconds read as 1 minute, 120 as 2.
        return QString::number(seconds / 60) + u"分前"_s;
    }
    // Hours grow without limit, so an age of two days, 172800 seconds, reads as 48 hours.
    return QString::number(seconds / 3600) + u"時間前"_s;
}

QString JobListRowText::failureBadgeText(const JobStats& stats)
{
    if (!stats.lastExitCode) {
        return u"失敗"_s;
    }
    return u"終了コード "_s + QString::number(*stats.lastExitCode);
}

TintedText JobListRowText::lastResultLabel(const JobStats& stats, const QDateTime& clockTick)
{
    switch (stats.lastOutcome) {
    case JobStats::LastOutcome::Success:
        // A success without a finish time keeps its check mark and shows a dash in place of the
        // age.
        return {u"✓ "_s + (stats.lastFinishedAt ? relativeAge(*stats.lastFinishedAt, clockTick) : u"—"_s),
                {ThemeColor::Success, 1.0}};
    case JobStats::LastOutcome::Failure:
        return {u"✗ "_s + failureBadgeText(stats), {ThemeColor::Danger, 1.0}};
    case JobStats::LastOutcome::Unknown:
        // Leaves the switch for the neutral "no runs" label below, which also serves a value that
        // no case handles.
        break;
    }
    return {u"実行なし"_s, {ThemeColor::TextTertiary, 1.0}};
}

QString JobListRowText::jobDotHelp(const CronJob& job, const JobStats& stats)
{
    // A pause outranks the last outcome: a paused job whose last run failed is described as paused
    // only.
    if (!job.isActive) {
        return u"一時停止中"_s;
    }
    switch (stats.lastOutcome) {
    case JobStats::LastOutcome::Success:
        return u"前回の実行は成功"_s;
    case JobStats::LastOutcome::Failure:
        return u"前回の実行は失敗"_s;
    case JobStats::LastOutcome::Unknown:
        break;
    }
    return u"完了した実行はまだありません"_s;
}

namespace {

QString countdownOrDash(bool active, const QString& inactiveText, const std::optional<QDateTime>& nextRun,
                        const QDateTime& clockTick, const QDateTime& now, const QTimeZone& zone)
{
    // Tested before the date, so a stopped entry shows its stopped text even when a next run is
    // known.
    if (!active) {
        return inactiveText;
    }
    // An invalid date counts as a missing one, so the formatter receives only valid dates.
    if (!nextRun || !nextRun->isValid()) {
        return u"—"_s;
    }
    return VelmoraFormat::countdown(*nextRun, clockTick, now, zone);
}

QString lastPathComponent(const QString& address)
{
    QString path = address;
    // Without this a trailing slash would give an empty name; "team/repo/" has to yield "repo". A
    // text made of slashes alone shrinks to empty, which ends the loop.
    while (path.endsWith(u'/')) {
        path.chop(1);
    }
    // Without a slash the index is -1 and the whole text is the name.
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

} // namespace

QString JobListRowText::jobCountdown(const CronJob& job, const std::optional<QDateTime>& nextRun,
                                     const QDateTime& clockTick, const QDateTime& now, const QTimeZone& zone)
{
    return countdownOrDash(job.isActive, u"一時停止"_s, nextRun, clockTick, now, zone);
}

QString JobListRowText::automationCountdown(const CodexAutomation& automation, const std::optional<QDateTime>& nextRun,
                                            const QDateTime& clockTick, const QDateTime& now, const QTimeZone& zone)
{
    return countdownOrDash(automation.isActive(), u"一時停止"_s, nextRun, clockTick, now, zone);
}

QString JobListRowText::routineCountdown(const JobListItem::Routine& routine, const QDateTime& clockTick,
                                         const QDateTime& now, const QTimeZone& zone)
{
    return countdownOrDash(routine.isActive(), u"停止中"_s, routine.nextRunDate, clockTick, now, zone);
}

QString JobListRowText::jobAccessibilitySummary(const CronJob& job, bool running, const QString& countdown)
{
    QStringList parts;
    // Running is tested first, so a paused job that is running now reads as running. It still gets
    // no next-run part, because that one depends on isActive alone.
    parts.append(running ? u"実行中"_s : job.isActive ? u"有効"_s : u"一時停止中"_s);
    parts.append(u"スケジュール "_s + job.schedule);
    if (job.isActive) {
        parts.append(u"次回 "_s + countdown);
    }
    parts.removeAll(QString());
    return parts.join(u", "_s);
}

QString JobListRowText::jobAccessibleLabel(const CronJob& job, bool running, const QString& countdown)
{
    return job.name + u", "_s + jobAccessibilitySummary(job, running, countdown);
}

QString JobListRowText::automationAccessibleLabel(const CodexAutomation& automation)
{
    return automation.name + u"、Codexオートメーション、"_s + automation.scheduleDescription();
}

QString JobListRowText::routineAccessibleLabel(const JobListItem::Routine& routine)
{
    return routine.name + u"、Claude Code Routine、"_s + routine.scheduleDescription;
}

QString JobListRowText::codexAutomationDescription(const CodexAutomation& automation)
{
    return automation.model.value_or(u"codex"_s) + u" - "_s + automation.primaryCWDName();
}

QString JobListRowText::automationDotHelp(bool active)
{
    return active ? u"Codexオートメーションは有効です"_s : u"Codexオートメーションは無効です"_s;
}

QString JobListRowText::routineDotHelp(bool active)
{
    return active ? u"Claude Code Routineは有効です"_s : u"Claude Code Routineは停止中です"_s;
}

QString JobListRowText::routineDescription(const JobListItem::Routine& routine)
{
    QStringList parts;
    // Each part is added only when present, so a lone model has no separator and a routine with
    // neither gives an empty text.
    if (routine.model) {
        parts.append(*routine.model);
    }
    if (routine.sourceRepositoryURL) {
        parts.append(lastPathComponent(*routine.sourceRepositoryURL));
    }
    return parts.join(u" · "_s);
}

QString JobListRowText::claudeOutcomeSummary(const ClaudeRoutineRunAssessment& assessment)
{
    // The technical result is asked first; the goal is worded only for a run that did not fail and
    // has a known result.
    switch (assessment.technical) {
    case ClaudeTechnicalOutcome::Failed:
        return u"処理失敗"_s;
    case ClaudeTechnicalOutcome::Unknown:
        return u"実行結果なし"_s;
    case ClaudeTechnicalOutcome::Succeeded:
        break;
    }
    return u"目的: "_s + goalOutcomeLabel(assessment.goal);
}

ThemeColor JobListRowText::claudeOutcomeColor(const ClaudeRoutineRunAssessment& assessment)
{
    // A technical failure is shown as danger whatever the goal says, just as claudeOutcomeSummary
    // names the failure before it looks at the goal.
    if (assessment.technical == ClaudeTechnicalOutcome::Failed) {
        return ThemeColor::Danger;
    }
    switch (assessment.goal) {
    case ClaudeGoalOutcome::Met:
        return ThemeColor::Success;
    case ClaudeGoalOutcome::NotMet:
        return ThemeColor::Danger;
    // A goal that still needs review takes the neutral colour below, neither success nor danger.
    case ClaudeGoalOutcome::NeedsReview:
        break;
    }
    return ThemeColor::TextTertiary;
}

double JobListRowText::rowTintLevel(bool selected, bool hovered)
{
    // Selection is tested before hovering, so a row that is both keeps 0.13.
    return selected ? 0.13 : hovered ? 0.10 : 0.06;
}

QString JobListRowText::sectionTitle(const QString& title)
{
    QString result;
    result.reserve(title.size());
    // Works on one QChar at a time, so the result has the length of the title and the reserve
    // above is exact. "Codex 自動" becomes "CODEX 自動"; spaces and digits do not belong to the Latin
    // script and pass through unchanged.
    for (const QChar c : title) {
        // One character for one: a letter that would grow (ß) stays as it is.
        const QChar upper = c.toUpper();
        result.append(c.script() == QChar::Script_Latin ? upper : c);
    }
    return result;
}

QString JobListRowText::runHelp(bool running)
{
    return running ? u"実行中…"_s : u"今すぐ実行"_s;
}

QString JobListRowText::runAccessibleName(const QString& name, bool running)
{
    // The job's name is part of the text only while the entry can start it; during a run the state
    // alone is read out.
    return running ? u"実行中"_s : name + u"を今すぐ実行"_s;
}

} // namespace velmora
