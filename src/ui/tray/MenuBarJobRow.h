#pragma once

#include "core/model/CronJob.h"
#include "core/model/ExecutionLog.h"
#include "core/present/tray/MenuBarPopoverModel.h"

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <optional>

class QMenu;

namespace velmora {

class Clock;
class JobStore;
class PopoverSwitch;

/**
 * One job in the tray popover, 50 px high: a status dot, the name and raw schedule (each one line, cut
 * with an ellipsis), the next run when the job has one, and a switch that pauses or resumes the job.
 * Its tooltip tells the job's state; its context menu runs the job now or pauses/resumes it. Changes go
 * to the job store and come back only through its published state; the row never edits its own copy.
 */
class MenuBarJobRow : public QWidget
{
    Q_OBJECT

public:
    MenuBarJobRow(JobStore& store, Clock& clock, const CronJob& job, const std::optional<ExecutionLog>& lastLog,
                  QWidget* parent = nullptr);

    const CronJob& job() const { return m_job; }
    const std::optional<ExecutionLog>& lastLog() const { return m_lastLog; }
    /** Shows new values for the same or a rebuilt job. */
    void setJob(const CronJob& job, const std::optional<ExecutionLog>& lastLog);

    bool isHovered() const { return m_hovered; }
    bool isRunning() const;
    MenuBarPopoverModel::Dot dot() const;
    /** The dot's colour as painted now, opacity included. */
    QColor dotColor() const;
    /** The next-run text, or nothing when the store has no next run for the job. */
    std::optional<QString> nextTimeText() const;
    /** The name and schedule as painted at the current width. */
    QString displayedName() const;
    QString displayedSchedule() const;
    PopoverSwitch* activeSwitch() const { return m_switch; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    /** Re-reads the store's running counts and next runs. */
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    /** Where each part of the row goes at the current size. */
    struct Layout
    {
        QRectF dot;
        QRectF name;
        QRectF schedule;
        QRectF nextTime;
        QString shownName;
        QString shownSchedule;
        std::optional<QString> nextText;
    };
    Layout layOut() const;
    void placeSwitch();
    void toggle();
    void setHovered(bool hovered);
    void runNow();

    JobStore& m_store;
    Clock& m_clock;
    CronJob m_job;
    std::optional<ExecutionLog> m_lastLog;
    bool m_hovered = false;
    PopoverSwitch* m_switch;
};

} // namespace velmora
