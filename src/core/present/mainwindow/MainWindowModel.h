#pragma once

#include "core/codex/CodexAutomation.h"
#include "core/model/CronJob.h"
#include "core/model/RunSummary.h"
#include "core/present/mainwindow/JobListItem.h"
#include "core/present/mainwindow/JobListSection.h"
#include "core/present/mainwindow/JobSort.h"
#include "core/present/mainwindow/JobStats.h"
#include "core/present/mainwindow/NextUpEntry.h"
#include "core/present/mainwindow/SidebarItem.h"
#include "core/present/theme/ThemeTint.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class SearchMemo;

/**
 * What the main window shows, as pure functions of the window's state and the stores' published values:
 * the unified list of jobs, automations and routines, its sidebar scopes, the search, the three sorts,
 * the sections of the all-jobs list, the next-up strip and each job's statistics, plus the decisions of
 * keyboard navigation, selection pruning and the history window. The window evaluates the model again on
 * every change; with a `SearchMemo` a keystroke only searches and groups the last evaluation without a search,
 * over texts folded once per item. Colours are palette roles, never QColors.
 */
class MainWindowModel
{
public:
    /**
     * Everything the list depends on, as the root holds it at one moment. A field the evaluation reads
     * must also be compared where SearchMemo decides whether its kept evaluation still holds.
     */
    struct Input
    {
        /** The job store's list, in its order (by name). */
        QList<CronJob> jobs;
        QHash<QString, int> runningJobCounts;
        /** Active jobs' next runs. */
        QHash<QString, QDateTime> nextExecutionByJob;
        /** The automation store's list, in its order. */
        QList<CodexAutomation> automations;
        QList<JobListItem::Routine> routines;
        /** Each job's runs of the loaded history, oldest first. */
        RunHistory logsByJob;
        /** The window's clock. */
        QDateTime clockTick;
        QString searchText;
        /** What earlier evaluations leave for a keystroke; without one everything is worked out afresh. */
        std::shared_ptr<SearchMemo> searchMemo;
        SidebarItem sidebarItem = SidebarItem::Overview;
        JobSort sort = JobSort::NextRun;
        bool sortAscending = true;
        std::optional<QString> selectedItemID;
        /** Names are ordered by this locale's collation. */
        QLocale locale;
        /** The zone local times are read in when dates are compared: the caller's clock's, never assumed. */
        QTimeZone zone;
    };

    /** One evaluation of the whole model. */
    struct Snapshot
    {
        /** The scoped, searched and sorted items: every list scope's rows and the order the arrow keys follow. */
        QList<JobListItem> filteredItems;
        /** The all-jobs list's sections over `filteredItems` (computed for every destination). */
        QList<JobListSection> sections;
        QList<NextUpEntry> nextUp;
        /** Statistics of every job in `filteredItems` and in `nextUp`, by job id. */
        QHash<QString, JobStats> statsByJob;
        /** How many items each sidebar destination holds, unsearched. */
        QMap<SidebarItem, qsizetype> scopeCounts;
        /** Loaded job runs and automation runs of the last seven days (the sidebar's footer adds routines'). */
        qsizetype runsLast7d = 0;
    };

    /** The next-up strip shows at most this many entries. */
    static constexpr qsizetype nextUpLimit = 6;
    /** How far back the window's run history reaches at least, in calendar days. */
    static constexpr int historyDays = 14;

    /** The whole model, evaluated once. */
    static Snapshot evaluate(const Input& input);

    /** Jobs in store order, then automations in store order, then routines. */
    static QList<JobListItem> allJobListItems(const Input& input);
    /** The newest run with an exit code failed; running runs are passed over. */
    static bool isFailing(const CronJob& job, const RunHistory& logsByJob);
    /** A job with at least one run in progress; never another kind. */
    static bool isRunningItem(const JobListItem& item, const QHash<QString, int>& runningJobCounts);
    /** The items of one destination, in the order of `all`. */
    static QList<JobListItem> scopedItems(const QList<JobListItem>& all, SidebarItem destination, const Input& input);
    /** Whether the item matches a query that is already lower-cased (it is not trimmed). */
    static bool matchesSearch(const JobListItem& item, const QString& lower);
    /** The scoped items matching the search text, stably sorted. */
    static QList<JobListItem> filteredJobListItems(const Input& input);

    /** Inactive items have none; a job's comes from the store, an automation's from its rule after `clockTick`. */
    static std::optional<QDateTime> nextRunDate(const JobListItem& item, const Input& input);
    /** A job's newest loaded run, finished or not; an automation's latest run date. */
    static std::optional<QDateTime> lastRunDate(const JobListItem& item, const Input& input);
    /** Undated never comes first; dated comes before undated; otherwise by the direction. */
    static bool dateComesBefore(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b, bool ascending);
    /** Sorts stably by the input's key and direction; a fresh comparator each time. */
    static void sortItems(QList<JobListItem>& items, const Input& input);

    /** The all-jobs sections over already filtered items; empty sections are dropped. */
    static QList<JobListSection> groupedJobListSections(const QList<JobListItem>& filtered, const Input& input);

    /** At most six upcoming runs, strictly after `clockTick`; jobs before automations on equal dates. */
    static QList<NextUpEntry> nextUpEntries(const Input& input);
    /** A paused job is dimmed; otherwise the colour of its last outcome. */
    static ThemeTint dotColor(const CronJob& job, const JobStats& stats);

    /** The first job in list order whose id follows "job:". */
    static std::optional<CronJob> jobForRowID(const QString& rowID, const QList<CronJob>& jobs);
    static std::optional<CodexAutomation> automationForRowID(const QString& rowID,
                                                             const QList<CodexAutomation>& automations);

    /**
     * The selection after an arrow key over the filtered items: one step from the selected row (held at
     * the ends), else the last item for a step below 1 and the first otherwise; nothing for an empty list.
     */
    static std::optional<QString> keyboardSelection(const QList<JobListItem>& filtered,
                                                    const std::optional<QString>& selected, int step);
    /** The row Return opens: the selection when it is in the filtered list. */
    static std::optional<QString> openableSelection(const QList<JobListItem>& filtered,
                                                    const std::optional<QString>& selected);

    /** Which of the selection and the detail target name an automation that is gone. */
    struct Prune
    {
        bool clearSelection = false;
        bool clearTarget = false;
    };
    static Prune pruneAutomationSelection(const std::optional<QString>& selected, const std::optional<QString>& target,
                                          const QList<CodexAutomation>& automations);
    static Prune pruneRoutineSelection(const std::optional<QString>& selected, const std::optional<QString>& target,
                                       const QList<JobListItem::Routine>& routines);

    /** A search typed on the overview moves to the all-jobs list; a blank one, or another destination, stays. */
    static SidebarItem sidebarAfterSearchChange(SidebarItem current, const QString& searchText);

    /**
     * The start of the window's run history: the earlier of 14 calendar days before `now` (same wall time;
     * `now` when that cannot be formed) and the first of `now`'s month at the start of the day in `zone`.
     */
    static QDateTime historyStart(const QDateTime& now, const QTimeZone& zone);

private:
    /** Automations' next runs within one evaluation, by schedule rule: each rule is worked out once. */
    class NextRunMemo;

    static Snapshot evaluateUnsearched(const Input& input);

    static QList<JobListItem> filteredJobListItems(const Input& input, NextRunMemo& memo);
    static std::optional<QDateTime> nextRunDate(const JobListItem& item, const Input& input, NextRunMemo& memo);
    static void sortItems(QList<JobListItem>& items, const Input& input, NextRunMemo& memo);
    static QList<NextUpEntry> nextUpEntries(const Input& input, NextRunMemo& memo);
};

} // namespace velmora
