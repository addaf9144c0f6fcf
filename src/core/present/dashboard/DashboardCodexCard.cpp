/*
 * Summarises the Codex automations into totals, a pill text and a limited number of rows. `card`
 * first counts over the whole list, then calls `row` for the leading automations in store order,
 * and reports the rest in a footer. Both count runs over the same `runDays` window.
 */
#include "core/present/dashboard/DashboardCodexCard.h"

#include "core/text/VelmoraFormat.h"

namespace velmora {

using namespace Qt::StringLiterals;

DashboardCodexCard::Card DashboardCodexCard::card(const DashboardData& data)
{
    Card card;
    // The same instant in the counting zone, converted once rather than once per automation.
    const QDateTime from =
        data.now.isValid() && data.timeZone.isValid() ? data.now.toTimeZone(data.timeZone) : data.now;
    for (const CodexAutomation& automation : data.automations) {
        if (automation.isActive()) {
            ++card.activeCount;
        }
        card.runTotal += automation.runCount(runDays, from, data.timeZone);
    }
    card.pillText = u"有効 "_s + QString::number(card.activeCount) + u"件 · "_s + QString::number(card.runTotal) +
                    u"回実行 · 14日間"_s;
    // Seven automations give five rows, a `hiddenCount` of 2 and a footer; five or fewer leave the
    // footer unset.
    const qsizetype shown = std::min(data.automations.size(), maxRows);
    for (qsizetype i = 0; i < shown; ++i) {
        card.rows.append(row(data.automations.at(i), data.now, data.clockNow, data.timeZone));
    }
    card.hiddenCount = data.automations.size() - shown;
    if (card.hiddenCount > 0) {
        card.footerText = u"~/.codex/automations にほか"_s + QString::number(card.hiddenCount) + u"件"_s;
    }
    return card;
}

// `now` is the base for the run count, the next run and the distance to it; `clockNow` goes only
// into the short time text.
DashboardCodexCard::Row DashboardCodexCard::row(const CodexAutomation& automation, const QDateTime& now,
                                                const QDateTime& clockNow, const QTimeZone& zone)
{
    Row row;
    row.automation = automation;
    row.statusColor = {automation.isActive() ? ThemeColor::Success : ThemeColor::TextTertiary};
    row.statusBadge = automation.status.toLower();
    // An empty string is treated like a missing value, so the badge stays unset rather than blank.
    if (automation.model && !automation.model->isEmpty()) {
        row.modelBadge = *automation.model;
    }
    if (automation.executionEnvironment && !automation.executionEnvironment->isEmpty()) {
        row.environmentBadge = *automation.executionEnvironment;
    }
    row.schedule = automation.scheduleDescription();
    const QString folder = automation.primaryCWDName();
    if (!folder.isEmpty()) {
        row.folder = u"· "_s + folder;
    }
    row.runCount14 = automation.runCount(runDays, now, zone);
    row.runCountText = QString::number(row.runCount14) + u"回実行 · 14日間"_s;
    // A count of zero is muted; one run is enough for the stronger colour.
    row.runCountColor = {row.runCount14 >= 1 ? ThemeColor::TextSecondary : ThemeColor::TextTertiary};
    // The time and the distance come from the same `next` value, so both texts describe one run.
    if (const auto next = automation.nextRun(now, zone)) {
        row.nextTime = VelmoraFormat::shortTime(*next, clockNow, zone);
        row.nextTimeColor = {ThemeColor::TextPrimary};
        row.nextRelative = VelmoraFormat::relativeFuture(*next, now);
    } else {
        row.nextTime = u"—"_s;
        row.nextTimeColor = {ThemeColor::TextTertiary};
        row.nextRelative = u"今後の予定なし"_s;
    }
    return row;
}

QString DashboardCodexCard::emptyText()
{
    return u"Codexオートメーションが見つかりません。"_s;
}

} // namespace velmora
