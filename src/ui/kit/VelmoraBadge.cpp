/*
 * Measures and paints a padded text tag whose text and background come from one colour, held
 * either as a palette role or as a fixed value. The size methods and the painting share the same
 * font, padding and, where text wraps, the same flags, so these must change together or the text
 * will no longer fit the measured box. Setters schedule a repaint, and a text change also asks the
 * layout to measure again.
 */
#include "ui/kit/VelmoraBadge.h"

#include "ui/kit/VelmoraTheme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace velmora {

namespace {
constexpr int kPadX = 7;
constexpr int kPadY = 3;
constexpr qreal kBadgeRadius = 4;
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
} // namespace

VelmoraBadge::VelmoraBadge(const QString& text, ThemeColor role, bool mono, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(role)
    , m_mono(mono)
{
    // Maximum lets a layout shrink the badge below its one-line width, where the text wraps, but
    // not stretch it beyond.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAccessibleName(text);
}

VelmoraBadge::VelmoraBadge(const QString& text, const QColor& color, bool mono, QWidget* parent)
    : VelmoraBadge(text, ThemeColor::TextSecondary, mono, parent)
{
    // The delegated constructor has stored a role; assigning a QColor switches the variant, so
    // `role` then returns nullopt.
    m_color = color;
}

void VelmoraBadge::setText(const QString& text)
{
    m_text = text;
    setAccessibleName(text);
    // The size hints depend on the text. `setRole` and `setColor` skip this because colour does
    // not affect size.
    updateGeometry();
    update();
}

std::optional<ThemeColor> VelmoraBadge::role() const
{
    if (const auto* role = std::get_if<ThemeColor>(&m_color)) {
        return *role;
    }
    return std::nullopt;
}

void VelmoraBadge::setRole(ThemeColor role)
{
    m_color = role;
    update();
}

void VelmoraBadge::setColor(const QColor& color)
{
    m_color = color;
    update();
}

QColor VelmoraBadge::resolvedColor() const
{
    if (const auto* role = std::get_if<ThemeColor>(&m_color)) {
        // Looked up on each call, so a role follows the current theme while a fixed colour does
        // not.
        return VelmoraTheme::color(*role, this);
    }
    return std::get<QColor>(m_color);
}

QFont VelmoraBadge::textFont() const
{
    return m_mono ? VelmoraTheme::mono(12, FontWeight::Medium) : VelmoraTheme::ui(12, FontWeight::Medium);
}

QSize VelmoraBadge::sizeHint() const
{
    const QFontMetrics metrics(textFont());
    return {metrics.horizontalAdvance(m_text) + 2 * kPadX + 1, metrics.height() + 2 * kPadY};
}

QSize VelmoraBadge::minimumSizeHint() const
{
    const QFontMetrics metrics(textFont());
    return {metrics.averageCharWidth() + 2 * kPadX, metrics.height() + 2 * kPadY};
}

int VelmoraBadge::heightForWidth(int width) const
{
    const QFontMetrics metrics(textFont());
    // A width of 60 leaves 46 for text after the padding. The floor of 1 keeps the rectangle valid
    // for widths of 14 or less, and the large height leaves room for all wrapped lines.
    const QRect bounds = metrics.boundingRect(QRect(0, 0, std::max(1, width - 2 * kPadX), 100000), kTextFlags, m_text);
    // Empty text still gets the height of one line.
    return std::max(bounds.height(), metrics.height()) + 2 * kPadY;
}

void VelmoraBadge::paintEvent(QPaintEvent* /*event*/)
{
    const QColor color = resolvedColor();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), kBadgeRadius, kBadgeRadius);
    painter.fillPath(background, VelmoraTheme::withOpacity(color, 0.1));
    painter.setFont(textFont());
    painter.setPen(color);
    painter.drawText(rect().adjusted(kPadX, kPadY, -kPadX, -kPadY), kTextFlags, m_text);
}

} // namespace velmora
