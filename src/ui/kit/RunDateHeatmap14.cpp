/*
 * Turns run times and run records into one cell per day bucket, each with a colour and a tooltip.
 * The setters only store their input and ask for a repaint, so they can be called in any order.
 * `cells()` then builds the buckets afresh from that stored state, and `toneColor()` gives each
 * bucket's tone its theme colour.
 */
#include "ui/kit/RunDateHeatmap14.h"

#include "ui/kit/VelmoraTheme.h"

#include <QTimeZone>

namespace velmora {

RunDateHeatmap14::RunDateHeatmap14(QWidget* parent)
    : DayHeatmapRow(parent)
{
    setObjectName(QStringLiteral("runDateHeatmap14"));
}

void RunDateHeatmap14::setDates(const QList<QDateTime>& dates)
{
    m_dates = dates;
    update();
}

void RunDateHeatmap14::setRuns(const QList<CodexAutomationRun>& runs)
{
    m_runs = runs;
    update();
}

void RunDateHeatmap14::setNow(const QDateTime& now)
{
    // The time is otherwise taken only at construction, so the days move on only when a new one is
    // passed in.
    m_now = now;
    update();
}

void RunDateHeatmap14::setActiveColor(ThemeColor color)
{
    m_activeColor = color;
    update();
}

QColor RunDateHeatmap14::toneColor(RunDateHeatmap14Model::Tone tone) const
{
    using Tone = RunDateHeatmap14Model::Tone;
    switch (tone) {
    case Tone::Empty:
        return VelmoraTheme::surfaceMuted(this);
    case Tone::Active:
        return VelmoraTheme::color(m_activeColor, this);
    case Tone::PendingReview:
        return VelmoraTheme::info(this);
    case Tone::Failure:
        return VelmoraTheme::danger(this);
    case Tone::Unknown:
        return VelmoraTheme::warn(this);
    }
    // Reached only by a value outside the named tones, which then looks like an empty day.
    return VelmoraTheme::surfaceMuted(this);
}

QList<DayHeatmapRow::Cell> RunDateHeatmap14::cells() const
{
    const auto buckets = RunDateHeatmap14Model::dayBuckets(m_dates, m_runs, m_now, QTimeZone::systemTimeZone());
    QList<Cell> result;
    result.reserve(buckets.size());
    for (const auto& bucket : buckets) {
        result.append({toneColor(RunDateHeatmap14Model::tone(bucket)), RunDateHeatmap14Model::tooltip(bucket)});
    }
    return result;
}

} // namespace velmora
