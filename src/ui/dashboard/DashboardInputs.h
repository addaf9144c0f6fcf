#pragma once

#include "core/codex/CodexAutomation.h"
#include "core/model/CronJob.h"
#include "core/model/RunSummary.h"
#include "core/routines/ClaudeRoutine.h"
#include "core/routines/ClaudeRoutineRun.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>

#include <functional>

namespace velmora {

/**
 * What the main window hands the dashboard page at each evaluation. The page only reads it; every
 * figure, countdown and age on the page is taken against `now`, never against the system clock.
 * The routines and the agent credit are handed over with the rest but no card shows them yet.
 */
struct DashboardInputs
{
    /** `JobStore::jobs()`, in its order (by name). */
    QList<CronJob> jobs;
    /** The runs the window has loaded, per job id, oldest first. */
    RunHistory logsByJob;
    /** `JobStore::nextExecutionByJob()`: the next run of each active job. */
    QHash<QString, QDateTime> nextExecutionByJob;
    /** `CodexAutomationStore::automations()`, in its order. */
    QList<CodexAutomation> codexAutomations;
    /** `ClaudeRoutineStore::routines()` and its runs per routine. */
    QList<ClaudeRoutine> claudeRoutines;
    QHash<ClaudeRoutineID, QList<ClaudeRoutineRun>> claudeRunsByRoutine;
    /** The window's clock value (`clockTick`). */
    QDateTime now;
    /** The label of the chosen agent credit plan and its monthly limit in US dollars. */
    QString claudeAgentCreditPlanName;
    double claudeAgentCreditLimitUSD = 0;
    /** Opens a job (its row in the all-jobs list and its detail). Empty: job rows do nothing. */
    std::function<void(const CronJob&)> onOpenJob;
    /** Opens a scheduled item that is not a job, by its row id ("automation:" + id). Empty: nothing. */
    std::function<void(const QString&)> onOpenScheduledItem;
    /** Job names are ordered by this locale's collation. */
    QLocale locale;
};

} // namespace velmora
