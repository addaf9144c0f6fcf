#pragma once

#include "core/present/dashboard/DashboardHero.h"

#include <QList>
#include <QWidget>

namespace velmora {

class HeroStatusView;
class HeroTileView;

/**
 * The first card of the dashboard: the verdict and the four key figures, in one row separated by
 * hairlines when the width allows it, else the verdict above a two-by-two grid. The choice is a pure
 * width test against the row's minimum width, made at every resize.
 */
class HeroCardView : public QWidget
{
    Q_OBJECT

public:
    explicit HeroCardView(QWidget* parent = nullptr);

    void setContent(const DashboardHero::Status& status, const QList<DashboardHero::Tile>& tiles);

    bool isWide() const;
    /** The width the single-row arrangement needs, padding included: each tile's equal share of the row
     *  shows every caption and figure whole. */
    int wideMinimumWidth() const;
    /** The verdict and the tiles of the arrangement on screen. */
    HeroStatusView* statusView() const;
    QList<HeroTileView*> tileViews() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void chooseArrangement(int width);

    QWidget* m_wide;
    QWidget* m_narrow;
    HeroStatusView* m_wideStatus;
    HeroStatusView* m_narrowStatus;
    QList<HeroTileView*> m_wideTiles;
    QList<HeroTileView*> m_narrowTiles;
};

} // namespace velmora
