/*
 * Builds a padded panel in its constructor and afterwards paints only its background. The
 * constructor stacks an optional header row over the content in one column layout, and adding the
 * widgets to that layout makes them children of the card. paintEvent() draws the glass or solid
 * surface from the stored options, under those children. The options are read for layout only
 * during construction, so padding, title and sizing stay as they were given.
 */
#include "ui/kit/VelmoraCard.h"

#include "ui/kit/Surfaces.h"
#include "ui/kit/VelmoraSectionHeader.h"
#include "ui/kit/VelmoraTheme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace velmora {

namespace {
constexpr qreal kCardRadius = 12;
} // namespace

VelmoraCard::VelmoraCard(QWidget* content, VelmoraCardOptions options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_content(content)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(m_options.padding);
    column->setSpacing(12);

    // The test is whether a title was given, not whether it has text: an empty string still makes
    // a header row.
    if (m_options.title || m_options.trailing != nullptr) {
        m_header = new QWidget(this);
        m_header->setObjectName(QStringLiteral("cardHeaderWidget"));
        auto* row = new QHBoxLayout(m_header);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        if (m_options.title) {
            m_titleHeader = new VelmoraSectionHeader(*m_options.title, std::nullopt, m_header);
            row->addWidget(m_titleHeader, 1, Qt::AlignVCenter);
        } else {
            // The stretch stands in for the title, so a trailing view alone still lands at the
            // trailing edge.
            row->addStretch(1);
        }
        if (m_options.trailing != nullptr) {
            row->addWidget(m_options.trailing, 0, Qt::AlignVCenter);
        }
        column->addWidget(m_header);
    }

    if (m_content != nullptr) {
        // The content fills the width; unless it grows itself, it keeps its height at the top.
        const bool contentGrows = (m_content->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag) != 0;
        column->addWidget(m_content, 1, contentGrows ? Qt::Alignment() : Qt::AlignTop);
    }

    // Maximum makes the size hint the upper limit for the height, so a parent layout with room to
    // spare cannot stretch the card.
    setSizePolicy(QSizePolicy::Expanding, m_options.expands ? QSizePolicy::Expanding : QSizePolicy::Maximum);
    if (m_options.minHeight) {
        setMinimumHeight(*m_options.minHeight);
    }
}

void VelmoraCard::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const QRectF surface = Surfaces::reserveBorder(QRectF(rect()));
    if (m_options.usesMaterial) {
        Surfaces::glass(painter, surface, kCardRadius, VelmoraTheme::glassTint(this), VelmoraTheme::border(this), this);
    } else {
        Surfaces::solidSurface(painter, surface, kCardRadius, VelmoraTheme::border(this), this);
    }
}

} // namespace velmora
