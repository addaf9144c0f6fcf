#pragma once

#include "core/present/theme/ThemePalette.h"

#include <QWidget>

namespace velmora {

/** A 4 px capsule track with a fill from the leading edge: value ÷ maximum of the width, at least 2 px. */
class DashboardBar : public QWidget
{
    Q_OBJECT

public:
    explicit DashboardBar(QWidget* parent = nullptr);

    void setValue(double value, double maximum, ThemeColor fill);
    /** The fill's width at the current width. */
    double fillWidth() const;
    ThemeColor fillColor() const { return m_fill; }

    QSize sizeHint() const override { return {40, 4}; }
    QSize minimumSizeHint() const override { return {4, 4}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_value = 0;
    double m_maximum = 1;
    ThemeColor m_fill = ThemeColor::ChartAccent;
};

} // namespace velmora
