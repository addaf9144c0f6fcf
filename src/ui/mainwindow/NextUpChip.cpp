/*
 * Paints one chip of the strip and lets it dissolve towards the strip's edges. The owner passes
 * the edge geometry and the chip's position through setFade, which only stores them and asks for a
 * repaint. At paint time the mask worked out from them decides between drawing straight onto the
 * widget and going through an off-screen layer. Measuring and painting repeat the same sums with
 * the same fonts, so a change to the layout has to be made in both sizeHint and paintContent.
 */
#include "ui/mainwindow/NextUpChip.h"

#include "ui/kit/VelmoraTheme.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace velmora {

namespace {

QFont chipNameFont()
{
    return VelmoraTheme::ui(14, FontWeight::Medium);
}

QFont countdownFont()
{
    return VelmoraTheme::mono(13, FontWeight::Semibold);
}

} // namespace

NextUpChip::NextUpChip(const NextUpEntry& entry, const QString& countdown, QWidget* parent)
    : QAbstractButton(parent)
    , m_entry(entry)
    , m_countdown(countdown)
{
    setObjectName(QStringLiteral("nextUpChip"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    describe();
}

void NextUpChip::setEntry(const NextUpEntry& entry, const QString& countdown)
{
    if (entry == m_entry && countdown == m_countdown) {
        return;
    }
    // Only the name and the countdown enter the width. A change of date or colour alone needs a
    // repaint but no new layout.
    const bool resized = entry.name != m_entry.name || countdown != m_countdown;
    m_entry = entry;
    m_countdown = countdown;
    describe();
    if (resized) {
        updateGeometry();
    }
    update();
}

// Each active edge contributes a linear ramp and the lower one wins. With a width of 32 and 300
// visible, a trailing edge gives (300 - 284) / 32 = 0.5 at x 284, and 0 from x 300 on.
qreal NextUpChip::EdgeFade::opacityAt(qreal x) const
{
    qreal opacity = 1;
    if (width <= 0) {
        return opacity;
    }
    if (leading) {
        opacity = std::min(opacity, std::clamp(x / width, 0.0, 1.0));
    }
    if (trailing) {
        opacity = std::min(opacity, std::clamp((visibleWidth - x) / width, 0.0, 1.0));
    }
    return opacity;
}

// Collects the chip's ends and the ramp corners that fall inside it. For x 250, length 100, width
// 32, 300 visible and only a trailing fade, the corners 268 and 300 become points 18 and 50,
// giving opacities 1, 1, 0, 0 at stops 0, 0.18, 0.5 and 1. The points needn't be sorted, because
// the gradient orders its stops.
std::optional<QLinearGradient> NextUpChip::EdgeFade::mask(qreal x, qreal length) const
{
    // The opacity is linear between these points, so stops at them describe it exactly.
    QList<qreal> points = {0, length};
    for (const qreal edge : {qreal(0), width, visibleWidth - width, visibleWidth}) {
        if (edge - x > 0 && edge - x < length) {
            points.append(edge - x);
        }
    }
    bool faded = false;
    for (const qreal point : std::as_const(points)) {
        faded = faded || opacityAt(x + point) < 1;
    }
    // A zero length must leave here, since the stops below divide by it.
    if (!faded || length <= 0) {
        return std::nullopt;
    }
    QLinearGradient gradient(0, 0, length, 0);
    for (const qreal point : std::as_const(points)) {
        QColor stop(Qt::black);
        stop.setAlphaF(static_cast<float>(opacityAt(x + point)));
        gradient.setColorAt(point / length, stop);
    }
    return gradient;
}

void NextUpChip::setFade(const EdgeFade& fade, qreal x)
{
    // Compared field by field, so a field added to EdgeFade must be added here too, or a change in
    // it alone would not repaint the chip.
    const bool changed = fade.leading != m_fade.leading || fade.trailing != m_fade.trailing
                         || fade.visibleWidth != m_fade.visibleWidth || fade.width != m_fade.width || x != m_x;
    m_fade = fade;
    m_x = x;
    if (changed) {
        update();
    }
}

void NextUpChip::describe()
{
    setToolTip(m_entry.name);
    setAccessibleName(m_entry.name + QStringLiteral("、次回実行 ") + m_countdown);
}

QSize NextUpChip::sizeHint() const
{
    const int name = QFontMetrics(chipNameFont()).horizontalAdvance(m_entry.name);
    const int countdown = QFontMetrics(countdownFont()).horizontalAdvance(m_countdown);
    // A name of 80 and a countdown of 40 give 24 + 6 + 8 + 80 + 8 + 40 = 166. The height equals
    // NextUpRibbon::stripHeight.
    return {horizontalPadding * 2 + dotSize + spacing + name + spacing + countdown, 46};
}

void NextUpChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const std::optional<QLinearGradient> mask = m_fade.mask(m_x, width());
    if (!mask) {
        paintContent(painter);
        return;
    }
    // Cut by an edge of the strip: drawn on a layer that fades out towards it.
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels to stay sharp: at a ratio of 2, a 166 by 46 chip gets a 332 by 92
    // image, still painted in logical coordinates.
    QImage layer((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, so it has to be cleared first.
    layer.fill(Qt::transparent);
    {
        QPainter content(&layer);
        paintContent(content);
        // Keeps what is already drawn, scaled by the alpha of the mask. The black of the gradient
        // never shows.
        content.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        content.fillRect(rect(), *mask);
    }
    painter.drawImage(0, 0, layer);
}

void NextUpChip::paintContent(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    int x = horizontalPadding;
    const QColor dot =
        VelmoraTheme::withOpacity(VelmoraTheme::color(m_entry.color.color, this), m_entry.color.opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);
    painter.drawEllipse(QRectF(x, (height() - dotSize) / 2.0, dotSize, dotSize));
    x += dotSize + spacing;

    painter.setFont(chipNameFont());
    painter.setPen(VelmoraTheme::color(ThemeColor::TextPrimary, this));
    const int name = QFontMetrics(chipNameFont()).horizontalAdvance(m_entry.name);
    painter.drawText(QRect(x, 0, name, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_entry.name);
    x += name + spacing;

    painter.setFont(countdownFont());
    painter.setPen(VelmoraTheme::color(ThemeColor::AccentText, this));
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     m_countdown);
}

} // namespace velmora
