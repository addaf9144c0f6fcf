#pragma once

#include "core/present/dashboard/DashboardAttention.h"
#include "core/present/dashboard/DashboardCodexCard.h"
#include "core/present/dashboard/DashboardData.h"
#include "core/present/dashboard/DashboardDurations.h"
#include "core/present/dashboard/DashboardHero.h"
#include "core/present/dashboard/DashboardMetrics.h"
#include "core/present/dashboard/DashboardSchedule.h"
#include "core/present/dashboard/DashboardTopJobs.h"
#include "core/present/dashboard/ScheduleOverview.h"

#include <QList>
#include <QString>

#include <memory>

namespace velmora {

/**
 * One evaluation of the whole dashboard: the metrics computed once and every card's content derived
 * from them. The evaluation keeps its own copy of the data (sharing the caller's lists), which its
 * metrics point into, so it is handed around by shared pointer and never copied.
 */
class DashboardModel
{
public:
    /** The first-run card's texts: with jobs, a look at the first one; without, a new job. */
    struct FirstRun
    {
        QString heading;
        QString explanation;
        QString buttonTitle;
        QString buttonSymbol;
        bool primary = false;
        bool operator==(const FirstRun&) const = default;
    };

    struct Evaluation
    {
        DashboardData data;
        DashboardMetrics metrics;
        DashboardHero::Status heroStatus;
        QList<DashboardHero::Tile> heroTiles;
        QList<DashboardSchedule::ScheduleEntry> scheduleEntries;
        /** The next-up strip's entries. */
        QList<NextUpEntry> nextUp;
        /** Whether any run is loaded: the card mosaic, else the first-run card. */
        bool showsMosaic = false;
        FirstRun firstRun;
        ScheduleOverview::Figures schedule;
        DashboardAttention::Card attention;
        DashboardTopJobs::Card topJobs;
        DashboardDurations::Card durations;
        DashboardCodexCard::Card codex;

        Evaluation() = default;
        Evaluation(const Evaluation&) = delete;
        Evaluation& operator=(const Evaluation&) = delete;
    };

    /**
     * Evaluates the page. With `previous`, the history kept by an earlier evaluation, only the job lists
     * that changed since are gone over again; the result is the same. `metrics.history` is what the next
     * evaluation takes up.
     */
    static std::shared_ptr<const Evaluation> evaluate(DashboardData data,
                                                      const std::shared_ptr<const DashboardHistory>& previous = {});
    static FirstRun firstRun(const QList<CronJob>& jobs);
};

} // namespace velmora
