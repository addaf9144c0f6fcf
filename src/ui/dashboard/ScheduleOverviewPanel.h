#pragma once

#include "core/present/dashboard/DashboardModel.h"
#include "core/present/dashboard/ScheduleHover.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace velmora {

class DashboardCardHeader;
class DashboardMetricPill;
class ScheduleMatrixFooter;
class ScheduleMatrixGrid;
class ScheduleTimeAxis;
class VelmoraCard;

/**
 * "スケジュール概要": the last 24 hours as a matrix of success and failed runs per twenty minutes, with
 * totals, shares, a time axis, a footer and five figures. A click anywhere on the card turns inspection
 * on for as long as the panel lives; from then on the pointer over the matrix or its axis selects a
 * cell, row or column. The inspection flag and the selection survive new content.
 */
class ScheduleOverviewPanel : public QWidget
{
    Q_OBJECT

public:
    explicit ScheduleOverviewPanel(QWidget* parent = nullptr);
    ~ScheduleOverviewPanel() override;

    void setEvaluation(std::shared_ptr<const DashboardModel::Evaluation> evaluation);
    /** Lets go of the evaluation, keeping what the panel shows; the selection's details wait for the next. */
    void releaseEvaluation();

    bool isInspectionEnabled() const { return m_inspecting; }
    const ScheduleSelection& selection() const { return m_selection; }
    /** Stores a selection; an equal one writes and repaints nothing. */
    void setSelection(const ScheduleSelection& selection);

    DashboardCardHeader* header() const { return m_header; }
    ScheduleMatrixGrid* grid() const { return m_grid; }
    ScheduleTimeAxis* axis() const { return m_axis; }
    ScheduleMatrixFooter* footer() const { return m_footer; }
    /** The click layer while inspection is off, else null. */
    QAbstractButton* inspectButton() const { return m_inspectButton; }
    QList<DashboardMetricPill*> figurePills() const { return m_pills; }

signals:
    void selectionChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    class Summary;
    void enableInspection();
    void refreshSelectionViews();

    std::shared_ptr<const DashboardModel::Evaluation> m_evaluation;
    VelmoraCard* m_card = nullptr;
    DashboardCardHeader* m_header = nullptr;
    Summary* m_summary = nullptr;
    ScheduleMatrixGrid* m_grid = nullptr;
    ScheduleTimeAxis* m_axis = nullptr;
    ScheduleMatrixFooter* m_footer = nullptr;
    QList<DashboardMetricPill*> m_pills;
    QPointer<QAbstractButton> m_inspectButton;
    QWidget* m_focusEdge = nullptr;
    bool m_inspecting = false;
    ScheduleSelection m_selection;
};

} // namespace velmora
