#pragma once

#include "core/codex/CodexAutomation.h"
#include "core/model/CronJob.h"
#include "core/model/RunSummary.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace velmora {

/**
 * Everything the dashboard's figures are computed from, as the main window holds it at one moment.
 * Results of the dashboard functions may point into `jobs` and `logsByJob`: keep this value alive and
 * unchanged while they are in use.
 */
struct DashboardData
{
    /** The job store's list, in its order (by name). */
    QList<CronJob> jobs;
    /** The runs the window has loaded, per job id, oldest first. */
    RunHistory logsByJob;
    /** The job store's next run of each active job. */
    QHash<QString, QDateTime> nextExecutionByJob;
    /** The automation store's list, in its order. */
    QList<CodexAutomation> automations;
    /** The window's clock value: every age, countdown and 24-hour figure is taken against it. */
    QDateTime now;
    /** The clock reading that date texts judge "today" and "tomorrow" by. */
    QDateTime clockNow;
    /** The zone of calendar arithmetic (window ends, calendar days). */
    QTimeZone timeZone;
    /** Names are ordered by this locale's collation. */
    QLocale locale;
};

} // namespace velmora
