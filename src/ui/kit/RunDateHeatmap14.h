#pragma once

#include "core/codex/CodexAutomationRun.h"
#include "core/present/charts/RunDateHeatmap14Model.h"
#include "core/present/theme/ThemePalette.h"
#include "ui/kit/DayHeatmapRow.h"

namespace velmora {

/** A Codex automation's last fourteen days, coloured by the worst outcome of each day's runs. */
class RunDateHeatmap14 : public DayHeatmapRow
{
    Q_OBJECT

public:
    explicit RunDateHeatmap14(QWidget* parent = nullptr);

    /** Run times used only while no run records are set. */
    void setDates(const QList<QDateTime>& dates);
    void setRuns(const QList<CodexAutomationRun>& runs);
    void setNow(const QDateTime& now);
    /** The colour of good days; both inspectors pass `success`. */
    void setActiveColor(ThemeColor color);

    QList<Cell> cells() const override;

private:
    QColor toneColor(RunDateHeatmap14Model::Tone tone) const;

    QList<QDateTime> m_dates;
    QList<CodexAutomationRun> m_runs;
    QDateTime m_now = QDateTime::currentDateTime();
    ThemeColor m_activeColor = ThemeColor::Success;
};

} // namespace velmora
