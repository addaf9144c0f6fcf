#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

namespace velmora {

/**
 * The row of fourteen day cells shared by the job and the automation heatmaps: 10 × 17 cells, 3 apart,
 * each with its own tooltip. Subclasses decide the cells afresh at every paint and tooltip request.
 */
class DayHeatmapRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int cellWidth = 10;
    static constexpr int cellHeight = 17;
    static constexpr int cellSpacing = 3;
    static constexpr qreal cellRadius = 1.5;

    struct Cell
    {
        QColor color;
        QString tooltip;
    };

    explicit DayHeatmapRow(QWidget* parent = nullptr);

    /** The cells in the widget's current appearance, oldest day first. */
    virtual QList<Cell> cells() const = 0;

    /** The cell under a point of the widget, if any. */
    int cellIndexAt(const QPoint& position) const;
    QRect cellRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

} // namespace velmora
