#pragma once

#include "core/codex/CodexAutomation.h"
#include "core/model/CronJob.h"
#include "core/present/mainwindow/JobListItem.h"
#include "core/present/mainwindow/JobStats.h"
#include "core/present/theme/ThemeTint.h"
#include "core/routines/ClaudeRoutineRunAssessment.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace velmora {

/** A text and the palette colour it is drawn in. */
struct TintedText
{
    QString text;
    ThemeTint tint;

    bool operator==(const TintedText&) const = default;
};

/**
 * The texts and colours of the list's rows and section headings. Ages and countdowns are measured against
 * the window's clock tick, never the wall clock; `now` only decides what "today" is.
 */
class JobListRowText
{
public:
    /** The accessibility hint every row carries. */
    static QString rowHint();

    /** Whole seconds cut toward zero: "たった今" up to 4 (negative included), then 秒前, 分前, 時間前 (no days). */
    static QString relativeAge(const QDateTime& from, const QDateTime& to);
    /** "失敗" without an exit code, else "終了コード " and the code. */
    static QString failureBadgeText(const JobStats& stats);
    static TintedText lastResultLabel(const JobStats& stats, const QDateTime& clockTick);
    /** The dot's help: paused, or what the last finished run did. */
    static QString jobDotHelp(const CronJob& job, const JobStats& stats);
    /** "一時停止", "—" without a next run, else the countdown from the clock tick. */
    static QString jobCountdown(const CronJob& job, const std::optional<QDateTime>& nextRun, const QDateTime& clockTick,
                                const QDateTime& now, const QTimeZone& zone);
    static QString automationCountdown(const CodexAutomation& automation, const std::optional<QDateTime>& nextRun,
                                       const QDateTime& clockTick, const QDateTime& now, const QTimeZone& zone);
    /** A stopped routine reads "停止中" rather than "一時停止". */
    static QString routineCountdown(const JobListItem::Routine& routine, const QDateTime& clockTick,
                                    const QDateTime& now, const QTimeZone& zone);
    /** State, schedule and (active jobs only) next run, the empty parts dropped, joined with ", ". */
    static QString jobAccessibilitySummary(const CronJob& job, bool running, const QString& countdown);
    static QString jobAccessibleLabel(const CronJob& job, bool running, const QString& countdown);
    static QString automationAccessibleLabel(const CodexAutomation& automation);
    static QString routineAccessibleLabel(const JobListItem::Routine& routine);
    /** The model ("codex" only when there is none at all), " - ", the first working folder's name. */
    static QString codexAutomationDescription(const CodexAutomation& automation);
    static QString automationDotHelp(bool active);
    static QString routineDotHelp(bool active);
    /** The model and the repository's last path component, those present joined by " · ". */
    static QString routineDescription(const JobListItem::Routine& routine);
    static QString claudeOutcomeSummary(const ClaudeRoutineRunAssessment& assessment);
    static ThemeColor claudeOutcomeColor(const ClaudeRoutineRunAssessment& assessment);
    /** The card's tint strength: 0.13 selected, 0.10 hovered, 0.06 otherwise. */
    static double rowTintLevel(bool selected, bool hovered);
    /** A section title with its Latin letters in capitals; every other script unchanged. */
    static QString sectionTitle(const QString& title);

    /** Quick-action and menu texts of a job's run entry. */
    static QString runHelp(bool running);
    static QString runAccessibleName(const QString& name, bool running);
};

} // namespace velmora
