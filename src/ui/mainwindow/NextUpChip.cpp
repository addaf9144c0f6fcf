#include "ui/mainwindow/NextUpChip.h"

#include "ui/kit/VelmoraTheme.h"

#include <QFontMetrics>
#include <QPainter>

namespace velmora {

namespace {

QFont nameFont()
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
    const bool resized = entry.name != m_entry.name || countdown != m_countdown;
    m_entry = entry;
    m_countdown = countdown;
    describe();
    if (resized) {
        updateGeometry();
    }
    update();
}

void NextUpChip::describe()
{
    setToolTip(m_entry.name);
    setAccessibleName(m_entry.name + QStringLiteral("、次回実行 ") + m_countdown);
}

QSize NextUpChip::sizeHint() const
{
    const int name = QFontMetrics(nameFont()).horizontalAdvance(m_entry.name);
    const int countdown = QFontMetrics(countdownFont()).horizontalAdvance(m_countdown);
    return {horizontalPadding * 2 + dotSize + spacing + name + spacing + countdown, 46};
}

void NextUpChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    int x = horizontalPadding;
    const QColor dot =
        VelmoraTheme::withOpacity(VelmoraTheme::color(m_entry.color.color, this), m_entry.color.opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);
    painter.drawEllipse(QRectF(x, (height() - dotSize) / 2.0, dotSize, dotSize));
    x += dotSize + spacing;

    painter.setFont(nameFont());
    painter.setPen(VelmoraTheme::color(ThemeColor::TextPrimary, this));
    const int name = QFontMetrics(nameFont()).horizontalAdvance(m_entry.name);
    painter.drawText(QRect(x, 0, name, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_entry.name);
    x += name + spacing;

    painter.setFont(countdownFont());
    painter.setPen(VelmoraTheme::color(ThemeColor::AccentText, this));
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     m_countdown);
}

} // namespace velmora
