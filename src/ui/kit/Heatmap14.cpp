/*
 * Supplies the heatmap row with cells made from a job's execution logs. The setters store their
 * value and ask for a repaint; cells() has the model sort the logs into day buckets relative to
 * `m_now`, then takes a tone and a tooltip for each bucket, and toneColor() turns the tone into a
 * theme colour. Nothing is cached, so painting and tooltips work from the same current inputs.
 */
#include "ui/kit/Heatmap14.h"

#include "ui/kit/VelmoraTheme.h"

#include <QTimeZone>

namespace velmora {

Heatmap14::Heatmap14(QWidget* parent)
    : DayHeatmapRow(parent)
{
    setObjectName(QStringLiteral("heatmap14"));
}

void Heatmap14::setLogs(const QList<ExecutionLog>& logs)
{
    m_logs = logs;
    update();
}

void Heatmap14::setJobActive(bool active)
{
    m_jobActive = active;
    update();
}

void Heatmap14::setNow(const QDateTime& now)
{
    // The clock is not read again after construction, so the days shown move on only through this
    // call.
    m_now = now;
    update();
}

QColor Heatmap14::toneColor(Heatmap14Model::Tone tone, const QWidget* context)
{
    using Tone = Heatmap14Model::Tone;
    switch (tone) {
    case Tone::EmptyInactive:
        return VelmoraTheme::withOpacity(VelmoraTheme::surfaceMuted(context), 0.6);
    case Tone::Empty:
    case Tone::Muted:
        return VelmoraTheme::surfaceMuted(context);
    case Tone::Success:
        return VelmoraTheme::success(context);
    case Tone::Danger:
        return VelmoraTheme::danger(context);
    case Tone::Warn:
        return VelmoraTheme::warn(context);
    case Tone::Running:
        return VelmoraTheme::info(context);
    }
    return VelmoraTheme::surfaceMuted(context);
}

QList<DayHeatmapRow::Cell> Heatmap14::cells() const
{
    // The zone is looked up at each paint, so a changed system zone shows at once.
    const auto buckets = Heatmap14Model::dayBuckets(m_logs, m_now, QTimeZone::systemTimeZone());
    QList<Cell> result;
    result.reserve(buckets.size());
    for (const auto& bucket : buckets) {
        result.append({toneColor(Heatmap14Model::tone(bucket, m_jobActive), this), Heatmap14Model::tooltip(bucket)});
    }
    return result;
}

} // namespace velmora
