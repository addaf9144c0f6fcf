#pragma once

#include "core/present/theme/ThemePalette.h"

#include <QPainterPath>
#include <QWidget>

namespace velmora {

/**
 * A series of numbers stroked as a polyline across the widget. Callers that paint rows themselves take
 * the path from `path` and stroke it in their own colour.
 */
class Sparkline : public QWidget
{
    Q_OBJECT

public:
    explicit Sparkline(QWidget* parent = nullptr);

    /** The series' polyline inside `rect`, evenly spaced, scaled between its extremes. */
    static QPainterPath path(const QList<double>& values, const QRectF& rect);

    const QList<double>& values() const { return m_values; }
    void setValues(const QList<double>& values);

    void setStroke(ThemeColor color, qreal width = 1.5, qreal opacity = 1.0);
    ThemeColor strokeColor() const { return m_strokeColor; }

    QSize sizeHint() const override { return {80, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<double> m_values;
    ThemeColor m_strokeColor = ThemeColor::ChartAccent;
    qreal m_strokeWidth = 1.5;
    qreal m_strokeOpacity = 1.0;
};

} // namespace velmora
