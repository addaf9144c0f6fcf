/*
 * Answers questions about one automation from its stored fields: when it ran, how often lately, in
 * which folder, and when it is due next. Nothing is cached: the schedule methods build a
 * CodexScheduleRule from the rule text on every call. The caller passes the time zone, which
 * decides the calendar day a run falls on.
 */
#include "core/codex/CodexAutomation.h"

#include "core/codex/CodexScheduleRule.h"

#include <algorithm>

namespace velmora {

bool CodexAutomation::isActive() const
{
    return status.toUpper() == QStringLiteral("ACTIVE");
}

QList<QDateTime> CodexAutomation::runDates() const
{
    QList<QDateTime> dates;
    dates.reserve(runs.size());
    for (const CodexAutomationRun& run : runs) {
        dates.append(run.date);
    }
    return dates;
}

std::optional<QDateTime> CodexAutomation::lastRunDate() const
{
    if (runs.isEmpty()) {
        return std::nullopt;
    }
    // Searching for the maximum keeps the answer right even if the list is not in date order.
    const auto latest =
        std::max_element(runs.cbegin(), runs.cend(), [](const auto& a, const auto& b) { return a.date < b.date; });
    return latest->date;
}

int CodexAutomation::runCount(int lastDays, const QDateTime& from, const QTimeZone& zone) const
{
    if (lastDays <= 0) {
        return 0;
    }
    const QDate last = from.toTimeZone(zone).date();
    // The day of `from` is itself one of the days, hence the 1: for 7 days ending on 10 May,
    // addDays(-6) gives 4 May.
    QDate first = last.addDays(1 - static_cast<qint64>(lastDays));
    if (!first.isValid()) {
        first = last;
    }
    const auto inWindow = [&](const CodexAutomationRun& run) {
        const QDate day = run.date.toTimeZone(zone).date();
        return day >= first && day <= last;
    };
    const QDateTime windowStart = first.startOfDay(zone);
    // Start of the next day, not 24 hours later: a day with a clock change is shorter or longer.
    const QDateTime windowEnd = last.addDays(1).startOfDay(zone);
    if (!zone.isValid() || !last.isValid() || !windowStart.isValid() || !windowEnd.isValid()) {
        return static_cast<int>(std::count_if(runs.cbegin(), runs.cend(), inWindow));
    }
    // Converting every run into the zone is what this costs; only runs within three days of an edge of the
    // window need it, as no zone's offset moves a day further than that.
    constexpr qint64 margin = 3 * 86400 * 1000LL;
    const qint64 startMs = windowStart.toMSecsSinceEpoch();
    const qint64 endMs = windowEnd.toMSecsSinceEpoch();
    int count = 0;
    for (const CodexAutomationRun& run : runs) {
        if (!run.date.isValid()) {
            continue;
        }
        const qint64 ms = run.date.toMSecsSinceEpoch();
        // Runs this deep inside the window count without conversion. A one-day window has no such
        // middle, so there every run near it is checked by inWindow.
        if (ms >= startMs + margin && ms < endMs - margin) {
            ++count;
        } else if ((ms >= startMs - margin && ms < startMs + margin) || (ms >= endMs - margin && ms < endMs + margin)) {
            count += inWindow(run) ? 1 : 0;
        }
    }
    return count;
}

QString CodexAutomation::primaryCWDName() const
{
    if (cwds.isEmpty() || cwds.first().isEmpty()) {
        return QString::fromUtf16(kNoWorkingFolderText);
    }
    // QFileInfo::fileName() gives "" for a trailing slash; the folder's own name is wanted.
    QStringView path = cwds.first();
    // "/a/b//" becomes "/a/b" and yields "b"; the size test leaves one slash of a path made only
    // of slashes.
    while (path.size() > 1 && path.endsWith(u'/')) {
        path.chop(1);
    }
    if (path == u"/") {
        return QStringLiteral("/");
    }
    // Without a slash lastIndexOf gives -1, so the whole text is kept.
    return path.mid(path.lastIndexOf(u'/') + 1).toString();
}

std::optional<QDateTime> CodexAutomation::nextRun(const QDateTime& after, const QTimeZone& zone) const
{
    return CodexScheduleRule(rrule).nextRun(after, zone);
}

QString CodexAutomation::scheduleDescription() const
{
    return CodexScheduleRule(rrule).description();
}

} // namespace velmora
