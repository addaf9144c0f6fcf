#pragma once

#include "core/present/dashboard/DashboardHero.h"

#include <QWidget>

namespace velmora {

/** One key figure of the hero card: caption, optional symbol and figure, optional detail line. */
class HeroTileView : public QWidget
{
    Q_OBJECT

public:
    explicit HeroTileView(QWidget* parent = nullptr);

    const DashboardHero::Tile& tile() const { return m_tile; }
    void setTile(const DashboardHero::Tile& tile);

    /** The width that shows the caption and the figure whole; only the detail line gives way below it. */
    int wholeFigureWidth() const;
    /** The figure as painted at the current width. */
    QString displayedValue() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    /** Where the figure starts: after the symbol, if any. */
    qreal valueOffset() const;

    DashboardHero::Tile m_tile;
};

} // namespace velmora
