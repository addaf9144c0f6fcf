/*
 * Keeps two complete arrangements of the same status and four tiles, a single row and a stacked
 * grid, and shows one of them. `setContent` feeds both, so switching needs no data and moves no
 * widgets. `chooseArrangement` compares the card's width with what the row needs, after each
 * content change and each resize. The accessors go by the arrangement chosen last.
 */
#include "ui/dashboard/HeroCardView.h"

#include "ui/dashboard/HeroStatusView.h"
#include "ui/dashboard/HeroTileView.h"
#include "ui/kit/Surfaces.h"
#include "ui/kit/VelmoraTheme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

// These measures build the row and also enter the sum in `wideMinimumWidth`; a change to the row's
// structure must be repeated there.
constexpr int kHeroCardPadding = 24;
constexpr int kStatusWidth = 252;
constexpr int kWideSpacing = 29;
constexpr int kTileGap = 22;

/** A 1 px hairline in `border`, `height` high. */
class HeroHairline : public QWidget
{
public:
    HeroHairline(int height, QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(1, height);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), VelmoraTheme::border(this));
    }
};

} // namespace

HeroCardView::HeroCardView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("heroCard"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kHeroCardPadding, kHeroCardPadding, kHeroCardPadding, kHeroCardPadding);
    outer->setSpacing(0);

    m_wide = new QWidget(this);
    m_wide->setObjectName(QStringLiteral("heroWideWidget"));
    auto* row = new QHBoxLayout(m_wide);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_wideStatus = new HeroStatusView(m_wide);
    m_wideStatus->setFixedWidth(kStatusWidth);
    row->addWidget(m_wideStatus, 0, Qt::AlignVCenter);
    row->addSpacing(kWideSpacing);
    row->addWidget(new HeroHairline(58, m_wide), 0, Qt::AlignVCenter);
    row->addSpacing(kWideSpacing);
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            row->addSpacing(kTileGap);
            row->addWidget(new HeroHairline(43, m_wide), 0, Qt::AlignVCenter);
            row->addSpacing(kTileGap);
        }
        auto* tile = new HeroTileView(m_wide);
        m_wideTiles.append(tile);
        // Equal stretch gives each tile the same share of the room, which the width test relies
        // on.
        row->addWidget(tile, 1, Qt::AlignVCenter);
    }
    outer->addWidget(m_wide);

    m_narrow = new QWidget(this);
    m_narrow->setObjectName(QStringLiteral("heroNarrowWidget"));
    auto* column = new QVBoxLayout(m_narrow);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);
    m_narrowStatus = new HeroStatusView(m_narrow);
    column->addWidget(m_narrowStatus);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(19);
    for (int i = 0; i < 4; ++i) {
        auto* tile = new HeroTileView(m_narrow);
        m_narrowTiles.append(tile);
        grid->addWidget(tile, i / 2, i % 2);
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    outer->addWidget(m_narrow);
    // The card starts narrow; `isWide` reads this flag, so exactly one arrangement has to be
    // hidden from the start.
    m_wide->hide();
}

void HeroCardView::setContent(const DashboardHero::Status& status, const QList<DashboardHero::Tile>& tiles)
{
    m_wideStatus->setStatus(status);
    m_narrowStatus->setStatus(status);
    // Tiles beyond the fourth are ignored, and with fewer than four the remaining views keep what
    // they showed.
    for (qsizetype i = 0; i < std::min<qsizetype>(tiles.size(), 4); ++i) {
        m_wideTiles.at(i)->setTile(tiles.at(i));
        m_narrowTiles.at(i)->setTile(tiles.at(i));
    }
    // New figures can change the width the row needs without any resize happening, so the choice
    // is made again here.
    chooseArrangement(width());
}

bool HeroCardView::isWide() const
{
    // Tests the explicit hidden flag, not `isVisible`, so the answer is right even while the card
    // itself is not on screen.
    return !m_wide->isHidden();
}

int HeroCardView::wideMinimumWidth() const
{
    // The row shares its room equally among the tiles, whatever each would like: it fits when every share
    // shows the widest caption or figure whole. A long detail line ends in an ellipsis instead.
    int share = 0;
    for (const HeroTileView* tile : m_wideTiles) {
        share = std::max(share, tile->wholeFigureWidth());
    }
    // Status, two spacings and the 1 px hairline, then three separators of 22 + 1 + 22: 252 + 58 +
    // 1 + 135 = 446. With a widest share of 90 the four tiles add 360 and the padding 48, so the
    // row needs 854 px.
    const int fixed = kStatusWidth + 2 * kWideSpacing + 1 + 3 * (2 * kTileGap + 1);
    return fixed + static_cast<int>(m_wideTiles.size()) * share + 2 * kHeroCardPadding;
}

HeroStatusView* HeroCardView::statusView() const
{
    return isWide() ? m_wideStatus : m_narrowStatus;
}

QList<HeroTileView*> HeroCardView::tileViews() const
{
    return isWide() ? m_wideTiles : m_narrowTiles;
}

void HeroCardView::chooseArrangement(int width)
{
    const bool wide = width >= wideMinimumWidth();
    // Most resizes don't cross the threshold; returning here avoids touching visibility, and with
    // it the layout, each time.
    if (wide == isWide()) {
        return;
    }
    m_wide->setVisible(wide);
    m_narrow->setVisible(!wide);
}

void HeroCardView::resizeEvent(QResizeEvent* event)
{
    chooseArrangement(event->size().width());
    QWidget::resizeEvent(event);
}

void HeroCardView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    Surfaces::solidSurface(painter, Surfaces::reserveBorder(QRectF(rect())), 14, VelmoraTheme::border(this), this);
}

} // namespace velmora
