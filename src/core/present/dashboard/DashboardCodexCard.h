#pragma once

#include "core/present/dashboard/DashboardData.h"
#include "core/present/theme/ThemeTint.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

/** The Codex automation card: counts over every automation, one row for each of the first five. */
class DashboardCodexCard
{
public:
    struct Row
    {
        CodexAutomation automation;
        ThemeTint statusColor;
        /** The status in lower case. */
        QString statusBadge;
        std::optional<QString> modelBadge;
        std::optional<QString> environmentBadge;
        QString schedule;
        /** "· " + the working folder's name, or empty. */
        QString folder;
        int runCount14 = 0;
        /** "n回実行 · 14日間" */
        QString runCountText;
        ThemeTint runCountColor;
        /** The next run's short time, or "—". */
        QString nextTime;
        ThemeTint nextTimeColor;
        /** The distance to the next run, or "今後の予定なし". */
        QString nextRelative;
        bool operator==(const Row&) const = default;
    };

    struct Card
    {
        int activeCount = 0;
        /** The 14-day run counts of every automation, shown or not, active or not. */
        int runTotal = 0;
        QString pillText;
        QList<Row> rows;
        qsizetype hiddenCount = 0;
        /** Present only when automations are hidden. */
        std::optional<QString> footerText;
    };

    static constexpr qsizetype maxRows = 5;
    static constexpr int runDays = 14;

    static Card card(const DashboardData& data);
    static Row row(const CodexAutomation& automation, const QDateTime& now, const QDateTime& clockNow,
                   const QTimeZone& zone);
    static QString emptyText();
};

} // namespace velmora
