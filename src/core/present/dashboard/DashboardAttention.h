#pragma once

#include "core/present/dashboard/DashboardData.h"
#include "core/present/dashboard/DashboardMetrics.h"
#include "core/present/theme/ThemeTint.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace velmora {

/** The attention card: runs in progress or stalled, last runs that failed or were slow, recent failures. */
class DashboardAttention
{
public:
    /** One row of the attention list, about one run of `job`. */
    struct Entry
    {
        /** "running:", "failure:" or "slow:" followed by the run id. */
        QString id;
        CronJob job;
        QString title;
        QString detail;
        QString metric;
        QString systemImage;
        ThemeTint color;
        /** 0 first. */
        int priority = 0;
        QDateTime startedAt;

        /** title · detail */
        QString tooltip() const;
        bool operator==(const Entry&) const = default;
    };

    /** One failed run under "最近の失敗". `job` is absent when the run's job is no longer known. */
    struct RecentRow
    {
        QString runID;
        std::optional<CronJob> job;
        QString jobName;
        ThemeTint statusColor;
        /** The trigger's stored name. */
        QString trigger;
        /** "実行中…" or "終了コード n". */
        QString outcome;
        ThemeTint outcomeColor;
        bool outcomeMono = false;
        QString duration;
        QString relativeStart;
        bool operator==(const RecentRow&) const = default;
    };

    struct Card
    {
        QList<Entry> entries;
        /** The newest failures shown, at most five. */
        QList<RecentRow> recentRows;
        /** Every loaded failure, shown or not. */
        qsizetype failureCount = 0;
        bool allClear = true;
        QString pillText;
        ThemeTint pillColor;
    };

    static constexpr qsizetype maxEntries = 6;
    static constexpr qsizetype maxRecentRows = 5;
    /** A run without an exit code counts as stalled once it has been going for longer than this. */
    static constexpr qint64 stalledAfterSeconds = 3600;

    /** Per job in list order: running or stalled, failed, slow; then by priority and newest start; six. */
    static QList<Entry> entries(const DashboardData& data, const DashboardMetrics& metrics);
    static Card card(const DashboardData& data, const DashboardMetrics& metrics);
    static RecentRow recentRow(const RunSummary& log, const CronJob* job, const QDateTime& now);
    /** The run's length, or "—" while it has no finish time. */
    static QString durationText(const RunSummary& log);
    static QString allClearText();
};

} // namespace velmora
