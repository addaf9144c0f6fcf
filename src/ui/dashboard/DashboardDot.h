#pragma once

#include "core/present/theme/ThemeTint.h"

#include <QWidget>

namespace velmora {

/** A filled circle of `diameter` in a palette tint, centred in a box `boxWidth` wide. */
class DashboardDot : public QWidget
{
    Q_OBJECT

public:
    DashboardDot(qreal diameter, int boxWidth, ThemeTint color, QWidget* parent = nullptr);

    ThemeTint color() const { return m_color; }
    void setColor(ThemeTint color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_diameter;
    int m_boxWidth;
    ThemeTint m_color;
};

} // namespace velmora
