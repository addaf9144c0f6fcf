/*
 * Builds the rows of a settings screen from labels, badges and controls, and paints the small
 * widgets they use. The SettingsRows functions return a new widget owned by the given parent, and
 * take over the controls passed in by making them children of the row. The custom widgets read
 * their colours from the theme in each paint, so they hold no colour that could go stale. Where a
 * widget both measures and draws text, the two must use the same font and spacing.
 */
#include "ui/settings/SettingsRows.h"

#include "ui/kit/AccessibilityHidden.h"
#include "ui/kit/Surfaces.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraBadge.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/kit/VelmoraTheme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionToolButton>
#include <QVBoxLayout>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

// Shared by both row builders, so titles, values and details follow the same alignment and
// wrapping rules.
VelmoraLabel* textLabel(const QString& text, ThemeColor role, const QFont& font, bool wrap, QWidget* parent)
{
    auto* label = new VelmoraLabel(text, role, parent);
    label->setFont(font);
    label->setWordWrap(wrap);
    // A wrapped label can be given more height than its lines need; the text stays at the top of it.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (wrap) {
        // Minimum makes the size hint the lower bound for the height, so a tight layout cannot
        // squeeze wrapped lines away.
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    }
    return label;
}

// Painted from the theme at every paint, so it follows light and dark.
class DividerLine : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), VelmoraTheme::border(this));
    }
};

} // namespace

namespace SettingsRows {

// The texts take all spare width through their stretch of 1, while the trailing control keeps its
// own width and is centred against the full height of the texts.
QWidget* settingRow(const QString& title, const QString& detail, QWidget* trailing, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* titleLabel = textLabel(title, ThemeColor::TextPrimary, VelmoraTheme::ui(15, FontWeight::Semibold), true, row);
    titleLabel->setObjectName(u"settingTitleLabel"_s);
    texts->addWidget(titleLabel);
    auto* detailLabel = textLabel(detail, ThemeColor::TextSecondary, VelmoraTheme::ui(13), true, row);
    detailLabel->setObjectName(u"settingDetailLabel"_s);
    texts->addWidget(detailLabel);
    layout->addLayout(texts, 1);
    layout->addSpacing(19);
    // Adding the control to the layout also makes it a child of the row, which deletes it from
    // then on.
    layout->addWidget(trailing, 0, Qt::AlignVCenter);
    return row;
}

// Unlike settingRow(), the icon and the badge align to the top, so they stay level with the label
// when the detail wraps over several lines.
QWidget* systemStatusRow(const QString& icon, const QString& label, const QString& value, const QString& detail,
                         VelmoraBadge* badge, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(new SettingsIconTile(icon, row), 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(textLabel(label, ThemeColor::TextPrimary, VelmoraTheme::ui(15, FontWeight::Semibold), false, row));
    // An empty value gets no label at all; an empty one would still take up a line and its
    // spacing.
    if (!value.isEmpty()) {
        auto* valueLabel =
            textLabel(value, ThemeColor::TextSecondary, VelmoraTheme::mono(12.5, FontWeight::Medium), false, row);
        valueLabel->setObjectName(u"statusValueLabel"_s);
        texts->addWidget(valueLabel);
    }
    texts->addWidget(textLabel(detail, ThemeColor::TextSecondary, VelmoraTheme::ui(12.5), true, row));
    layout->addLayout(texts, 1);
    // `badge` must not be null. The row becomes its parent and so its owner.
    badge->setParent(row);
    layout->addWidget(badge, 0, Qt::AlignTop);
    return row;
}

QWidget* divider(QWidget* parent)
{
    auto* line = new DividerLine(parent);
    line->setObjectName(u"settingsDivider"_s);
    line->setFixedHeight(1);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return line;
}

// Moves the row into a new box with the same space above and below: a `vertical` of 12 makes the
// box 24 taller than the row. The returned box owns the row, so callers place the box and not the
// row.
QWidget* padded(QWidget* row, int vertical, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, vertical, 0, vertical);
    layout->setSpacing(0);
    row->setParent(box);
    layout->addWidget(row);
    return box;
}

} // namespace SettingsRows

SettingsIconTile::SettingsIconTile(const QString& symbol, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
{
    setFixedSize(26, 26);
    // The tile is decoration without text of its own; the label beside it carries the meaning for
    // screen readers.
    AccessibilityHidden::hide(this);
}

void SettingsIconTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(VelmoraTheme::withOpacity(VelmoraTheme::info(this), 0.12));
    painter.drawEllipse(QRectF(rect()));
    const qreal side = SymbolProvider::boxSize(14.5);
    // Centres the symbol in the tile: with a side of 18, the 26 wide tile leaves 4 on each edge.
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    SymbolProvider::paint(painter, box, m_symbol, VelmoraTheme::info(this), FontWeight::Semibold);
}

MiddleElidedLabel::MiddleElidedLabel(const QString& text, ThemeColor role, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_role(role)
{
    // Tooltip and accessible name hold the full text, since the painted one may have its middle
    // cut out.
    setToolTip(text);
    setAccessibleName(text);
    // Ignored lets the layout choose the width whatever the text's length, so a long text is
    // shortened instead of widening its container.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QString MiddleElidedLabel::shownText() const
{
    // Worked out from the present width on every call, so a resize needs no stored text to be
    // updated. Text that fits comes back unchanged.
    return fontMetrics().elidedText(m_text, Qt::ElideMiddle, width());
}

QSize MiddleElidedLabel::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()};
}

// A width of zero lets the label shrink below its text; the height still keeps one full line.
QSize MiddleElidedLabel::minimumSizeHint() const
{
    return {0, fontMetrics().height()};
}

void MiddleElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(VelmoraTheme::color(m_role, this));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

SelectorButton::SelectorButton(QWidget* parent)
    : QToolButton(parent)
{
    // InstantPopup opens the menu on press, without the delay or the separate arrow area of the
    // other modes.
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setCursor(Qt::PointingHandCursor);
    // Set once here because sizeHint() and paintEvent() both measure with font().
    setFont(VelmoraTheme::ui(14, FontWeight::Medium));
}

QSize SelectorButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int chevron = qRound(SymbolProvider::boxSize(9.5));
    // Left margin, text, gap, chevron, right margin: a text 40 wide and a chevron of 12 give 12 +
    // 40 + 8 + 12 + 12 = 84. The height is the taller of the two plus 8 above and below.
    // paintEvent() repeats the 12 and the 8, so change them together.
    return {12 + metrics.horizontalAdvance(text()) + 8 + chevron + 12, qMax(metrics.height(), chevron) + 16};
}

// Draws the whole button without calling the base class, so the style adds no frame or menu arrow
// of its own.
void SelectorButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 wide pen on pixel centres, which keeps the outline sharp and
    // inside the widget.
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the height as radius gives fully rounded ends at any size.
    const qreal radius = outline.height() / 2;
    painter.setPen(QPen(VelmoraTheme::controlBorder(this), 1));
    painter.setBrush(VelmoraTheme::surfaceMuted(this));
    painter.drawRoundedRect(outline, radius, radius);
    if (hasFocus()) {
        // Inside the edge: a pen centred on it lost half its width to the clip and, in light, nearly matched it.
        Surfaces::focusRing(painter, QRectF(rect()).adjusted(1, 1, -1, -1), VelmoraTheme::info(this), radius - 1);
    }

    const QColor ink = VelmoraTheme::textPrimary(this);
    painter.setPen(ink);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const QRectF textRect(12, 0, metrics.horizontalAdvance(text()), height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
    const qreal chevron = SymbolProvider::boxSize(9.5);
    // The chevron follows the text and not the right edge: a text 40 wide ends at 52, so the
    // chevron starts at 60. In a button wider than its size hint, the extra space falls to the
    // right of it.
    SymbolProvider::paint(painter, QRectF(textRect.right() + 8, (height() - chevron) / 2, chevron, chevron),
                          u"chevron.down"_sym, ink, FontWeight::Semibold);
}

} // namespace velmora
