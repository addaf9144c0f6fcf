#pragma once

#include "ui/jobdetail/LogDetailModel.h"

#include <QDialog>

class QHBoxLayout;
class QTimer;

namespace velmora {

class VelmoraHeaderIcon;
class VelmoraLabel;
class VelmoraLogViewer;

/**
 * The output of one run, 744 × 576: a header with the run's result, start, trigger, duration and exit
 * code, and the log panel. It reads the full record once on show and, while the run goes on and live is
 * on, every two seconds; closing drops whatever is still being read. Make a fresh one for each run.
 */
class LogDetailDialog : public QDialog
{
    Q_OBJECT

public:
    LogDetailDialog(const ExecutionLog& log, const QString& jobName, Clock& clock, RunReader reader,
                    QWidget* parent = nullptr);

    LogDetailModel& model() { return *m_model; }
    VelmoraLogViewer* viewer() const { return m_viewer; }
    QTimer* refreshTimer() const { return m_timer; }

public slots:
    /** The 2-second tick, open to tests. */
    void onRefreshTick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildHeader();
    void sync();
    void rebuildRunLine();

    LogDetailModel* m_model;
    QTimer* m_timer;
    VelmoraHeaderIcon* m_icon = nullptr;
    QHBoxLayout* m_runLine = nullptr;
    VelmoraLogViewer* m_viewer = nullptr;
    bool m_appeared = false;
};

} // namespace velmora
