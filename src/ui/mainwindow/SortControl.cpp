/*
 * Shows the current sort key with a direction arrow and offers the keys in a menu. A choice only
 * emits `picked`; label and arrow change when the owner answers with `setOrder()`, so the owner
 * decides whether picking the same key again flips the direction. Text and arrow are painted by
 * hand, and `sizeHint()` and `paintEvent()` must measure them alike.
 */
#include "ui/mainwindow/SortControl.h"

#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraTheme.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velmora {

namespace {

constexpr qreal kSortSpacing = 4;
constexpr qreal kArrowSize = 11;
constexpr int kHeight = 30;

QFont sortLabelFont()
{
    return VelmoraTheme::ui(13, FontWeight::Medium);
}

} // namespace

SortControl::SortControl(QWidget* parent)
    : QToolButton(parent)
{
    setObjectName(QStringLiteral("sortToolButton"));
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("並び順"));
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("sortMenu"));
    // Plain items: the button shows the key and direction, so the menu carries no check marks.
    for (const JobSort key : allJobSorts()) {
        QAction* action = m_menu->addAction(jobSortLabel(key));
        // The key is captured by value because the loop variable is gone by the time an item is
        // triggered.
        connect(action, &QAction::triggered, this, [this, key] { emit picked(key); });
    }
    setMenu(m_menu);
    // Fills in the label and the spoken description from the initial order, so the button is never
    // measured with an empty text.
    setOrder(m_sort, m_ascending);
}

QString SortControl::directionSymbol() const
{
    return m_ascending ? u"arrow.up"_sym : u"arrow.down"_sym;
}

void SortControl::setOrder(JobSort sort, bool ascending)
{
    m_sort = sort;
    m_ascending = ascending;
    // The text is set before `updateGeometry()` because `sizeHint()` measures it. The arrow is
    // only painted, so the description has to put the direction into words.
    setText(jobSortLabel(sort));
    setAccessibleDescription(jobSortLabel(sort) + (ascending ? QStringLiteral("、昇順") : QStringLiteral("、降順")));
    updateGeometry();
    update();
}

QSize SortControl::sizeHint() const
{
    // A label 40 wide and an arrow box of 14 give 40 + 4 + 14 = 58, plus 6 on each side = 70.
    const qreal width =
        QFontMetricsF(sortLabelFont()).horizontalAdvance(text()) + kSortSpacing + SymbolProvider::boxSize(kArrowSize);
    return {static_cast<int>(std::ceil(width)) + 2 * 6, kHeight};
}

void SortControl::enterEvent(QEnterEvent* event)
{
    QToolButton::enterEvent(event);
    m_hovered = true;
    update();
}

void SortControl::leaveEvent(QEvent* event)
{
    QToolButton::leaveEvent(event);
    m_hovered = false;
    update();
}

void SortControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Borderless: only the pointer or an open menu shows the button's extent.
    if (m_hovered || isDown()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0, 2, 0, -2), 8, 8);
        painter.fillPath(shape, VelmoraTheme::surfaceMuted(this));
    }
    if (hasFocus()) {
        painter.setPen(QPen(VelmoraTheme::info(this), 2.0));
        painter.setBrush(Qt::NoBrush);
        // Set 1 further in than the fill, with the radius 1 smaller, so the outer edge of the 2
        // pixel stroke follows the fill's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 3, -1, -3), 7, 7);
    }
    const QFont font = sortLabelFont();
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text());
    const qreal arrow = SymbolProvider::boxSize(kArrowSize);
    // Text and arrow are centred as one block: at the preferred 70 this is (70 - 58) / 2 = 6.
    const qreal left = (width() - (textWidth + kSortSpacing + arrow)) / 2;
    painter.setFont(font);
    painter.setPen(VelmoraTheme::textPrimary(this));
    // The spare pixel keeps rounding from clipping the last letter; the arrow's position below
    // does not count it.
    painter.drawText(QRectF(left, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    SymbolProvider::paint(painter, QRectF(left + textWidth + kSortSpacing, (height() - arrow) / 2, arrow, arrow),
                          directionSymbol(), VelmoraTheme::textSecondary(this), FontWeight::Semibold);
}

} // namespace velmora
