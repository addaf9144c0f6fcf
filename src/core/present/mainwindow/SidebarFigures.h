#pragma once

#include "core/present/mainwindow/MainWindowModel.h"
#include "core/present/mainwindow/SidebarItem.h"
#include "core/present/theme/ThemePalette.h"
#include "core/routines/ClaudeRoutineID.h"
#include "core/routines/ClaudeRoutineRun.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace velmora {

/**
 * What the main window's sidebar shows, as pure functions of the list model's input and evaluation and
 * the stores the model does not cover (services, routine runs). Nothing is kept between calls.
 */
class SidebarFigures
{
public:
    /** The one-line scheduler state above the destinations. */
    struct SchedulerStatus
    {
        ThemeColor color = ThemeColor::Success;
        QString description;

        bool operator==(const SchedulerStatus&) const = default;
    };

    /**
     * A destination's badge: none for the overview; the list destinations count the unsearched items of
     * their scope (automations never run or fail), the automations and services their stores' records.
     */
    static std::optional<qsizetype> sidebarCount(SidebarItem item, const MainWindowModel::Input& input,
                                                 const MainWindowModel::Snapshot& model, qsizetype serviceCount);
    /** The red capsule: failing jobs only, and only when there are some. */
    static bool isAlertBadge(SidebarItem item, qsizetype count);

    /**
     * Danger while active jobs have no next run at all, else info while anything runs (runs of jobs no
     * longer listed included), else success.
     */
    static SchedulerStatus schedulerStatus(const MainWindowModel::Input& input);
    /** Runs in progress first, then active jobs, then idle. */
    static QString schedulerDescription(qsizetype active, qsizetype running);

    /** Seven calendar days before the tick at the same wall time in `zone`; the tick when that cannot be formed. */
    static QDateTime sevenDayCutoff(const QDateTime& clockTick, const QTimeZone& zone);
    /**
     * Runs of the last seven days: loaded job runs started at or after the cutoff, each automation's runs
     * of the seven calendar days ending with the tick's day, and routine runs created at or after the
     * cutoff (an unreadable creation date does not count).
     */
    static qsizetype totalRunsLast7d(const MainWindowModel::Input& input,
                                     const QHash<ClaudeRoutineID, QList<ClaudeRoutineRun>>& runsByRoutine);
    /** The loaded job runs and automation runs of that count: the part the model works out off the main thread. */
    static qsizetype historyRunsLast7d(const MainWindowModel::Input& input);
    /** The routine runs of that count. */
    static qsizetype routineRunsLast7d(const QHash<ClaudeRoutineID, QList<ClaudeRoutineRun>>& runsByRoutine,
                                       const QDateTime& clockTick, const QTimeZone& zone);
    /** The count followed by "回実行 · 7日間". */
    static QString footerText(qsizetype runs);
};

} // namespace velmora
