/*
 * Measures and paints a single line: the upper-cased title and, when there is one, a detail in a
 * lighter weight and a fainter shade of the same colour. sizeHint() and paintEvent() take their
 * fonts from titleFont() and detailFont() and share one gap, so the size asked for matches what is
 * drawn. Both texts are fixed at construction, so the hint needs no refresh later.
 */
#include "ui/kit/VelmoraSectionHeader.h"

#include "ui/kit/VelmoraTheme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace velmora {

namespace {
constexpr qreal kSectionHeaderSpacing = 7;
} // namespace

VelmoraSectionHeader::VelmoraSectionHeader(const QString& title, const std::optional<QString>& detail, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_detail(detail)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Uses the title as given, not the upper-cased form that is painted: "Jobs" with the detail
    // "3" is announced as "Jobs 3".
    setAccessibleName(m_detail ? title + u' ' + *m_detail : title);
}

QFont VelmoraSectionHeader::titleFont()
{
    QFont font = VelmoraTheme::ui(12, FontWeight::Semibold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return font;
}

QFont VelmoraSectionHeader::detailFont()
{
    return VelmoraTheme::ui(12, FontWeight::Medium);
}

QSize VelmoraSectionHeader::sizeHint() const
{
    const QFontMetricsF title(titleFont());
    qreal width = title.horizontalAdvance(shownTitle());
    qreal height = title.height();
    if (m_detail) {
        const QFontMetricsF detail(detailFont());
        width += kSectionHeaderSpacing + detail.horizontalAdvance(*m_detail);
        height = std::max(height, detail.height());
    }
    // Rounded up because text advances are fractional: 80.2 becomes 81, where cutting to 80 could
    // clip the last letter.
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

QSize VelmoraSectionHeader::minimumSizeHint() const
{
    // A layout may squeeze the width to nothing, but never the line's height.
    return {0, sizeHint().height()};
}

void VelmoraSectionHeader::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const QColor tertiary = VelmoraTheme::textTertiary(this);
    const QFont title = titleFont();
    const QString shown = shownTitle();
    const qreal titleWidth = QFontMetricsF(title).horizontalAdvance(shown);
    const QRectF area(rect());
    painter.setFont(title);
    painter.setPen(tertiary);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    if (m_detail) {
        painter.setFont(detailFont());
        painter.setPen(VelmoraTheme::withOpacity(tertiary, 0.7));
        // The detail starts where the title's advance ends plus the gap: a title 60 wide puts it
        // at x = 67.
        painter.drawText(area.adjusted(titleWidth + kSectionHeaderSpacing, 0, 0, 0),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, *m_detail);
    }
}

} // namespace velmora
