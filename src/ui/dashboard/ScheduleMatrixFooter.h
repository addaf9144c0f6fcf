#pragma once

#include "core/present/dashboard/ScheduleHover.h"

#include <QList>
#include <QRectF>
#include <QWidget>

#include <optional>

namespace velmora {

/** Under the matrix: the idle time labels, or the description of what the pointer selects. */
class ScheduleMatrixFooter : public QWidget
{
    Q_OBJECT

public:
    explicit ScheduleMatrixFooter(QWidget* parent = nullptr);

    /** Nothing shows the idle labels. */
    void setFooter(const std::optional<ScheduleHover::Footer>& footer);
    const std::optional<ScheduleHover::Footer>& footer() const { return m_footer; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::optional<ScheduleHover::Footer> m_footer;
    /** Where each listed run was painted, for its tooltip. */
    QList<std::pair<QRectF, QString>> m_entryRects;
};

} // namespace velmora
