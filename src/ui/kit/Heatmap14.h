#pragma once

#include "core/model/ExecutionLog.h"
#include "core/present/charts/Heatmap14Model.h"
#include "core/present/theme/ThemePalette.h"
#include "ui/kit/DayHeatmapRow.h"

namespace velmora {

/** A job's last fourteen days, one cell a day, coloured by how that day's runs ended. */
class Heatmap14 : public DayHeatmapRow
{
    Q_OBJECT

public:
    explicit Heatmap14(QWidget* parent = nullptr);

    void setLogs(const QList<ExecutionLog>& logs);
    void setJobActive(bool active);
    void setNow(const QDateTime& now);

    /** The theme colour and opacity of a tone. */
    static QColor toneColor(Heatmap14Model::Tone tone, const QWidget* context);

    QList<Cell> cells() const override;

private:
    QList<ExecutionLog> m_logs;
    bool m_jobActive = true;
    QDateTime m_now = QDateTime::currentDateTime();
};

} // namespace velmora
