/*
 * Draws a job type as a card by hand and measures it with the same font, padding and symbol boxes
 * that the painting uses. The constructor stores the title as the button's text, which sizeHint()
 * measures and paintEvent() draws. The selection comes in through setSelected() and changes only
 * the outline, the mark and the accessible description; nothing here reacts to a click. A size
 * changed in the painting must be changed in sizeHint() too.
 */
#include "ui/editor/JobKindCard.h"

#include "ui/kit/Surfaces.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraTheme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {

constexpr int padding = 12;
constexpr qreal kindSymbolSize = 17;
constexpr qreal markSize = 18;
constexpr qreal titleSize = 15;

} // namespace

JobKindCard::JobKindCard(CronJob::JobType type, QWidget* parent)
    : VelmoraHoverButton(parent)
    , m_type(type)
{
    setText(title(type));
    // Qt renders a tooltip that looks like markup as rich text, so the subtitle is escaped to keep
    // its characters literal.
    setToolTip(subtitle(type).toHtmlEscaped());
    // The subtitle is not painted on the card, so screen readers get it as part of the name.
    setAccessibleName(title(type) + u", "_s + subtitle(type));
    setCursor(Qt::PointingHandCursor);
    // The card takes the focus by Tab but not by a click, so clicking it does not bring up the
    // focus ring.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void JobKindCard::setSelected(bool selected)
{
    if (selected == m_selected) {
        return;
    }
    m_selected = selected;
    // The mark is only painted, so assistive tools learn of the selection from this text;
    // deselecting clears it.
    setAccessibleDescription(selected ? u"選択中"_s : QString());
    update();
}

QString JobKindCard::title(CronJob::JobType type)
{
    switch (type) {
    case CronJob::JobType::Command:
        return u"シェルコマンド"_s;
    case CronJob::JobType::ClaudePrompt:
        return u"Claudeプロンプト"_s;
    // The last type leaves the switch and shares the final return, which gives every path a value
    // without a default label.
    case CronJob::JobType::CodexPrompt:
        break;
    }
    return u"Codexプロンプト"_s;
}

QString JobKindCard::subtitle(CronJob::JobType type)
{
    switch (type) {
    case CronJob::JobType::Command:
        return u"スクリプトまたはバイナリを実行"_s;
    case CronJob::JobType::ClaudePrompt:
        return u"Claude Codeでプロンプトを実行"_s;
    case CronJob::JobType::CodexPrompt:
        break;
    }
    return u"Codex CLIでプロンプトを実行"_s;
}

QString JobKindCard::symbol(CronJob::JobType type)
{
    switch (type) {
    case CronJob::JobType::Command:
        return u"terminal"_s;
    case CronJob::JobType::ClaudePrompt:
        return u"sparkle"_s;
    case CronJob::JobType::CodexPrompt:
        break;
    }
    return u"cpu"_s;
}

QSize JobKindCard::sizeHint() const
{
    const QFontMetricsF metrics(VelmoraTheme::ui(titleSize, FontWeight::Semibold));
    const qreal top = SymbolProvider::boxSize(markSize);
    // Rounding up keeps a fractional text width from being cut. The 8 is the gap between symbol
    // row and title, repeated in paintEvent().
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()))) + 2 * padding,
                 int(std::ceil(top + 8 + metrics.height())) + 2 * padding);
}

QSize JobKindCard::minimumSizeHint() const
{
    // The width may shrink to 10 because the title is elided; the height stays fixed.
    return QSize(10, sizeHint().height());
}

void JobKindCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    QPainterPath shape;
    shape.addRoundedRect(area, 12, 12);
    painter.fillPath(shape, VelmoraTheme::surface(this));
    if (m_selected) {
        QPen pen(VelmoraTheme::textPrimary(this), 1.5);
        // A 1.5 wide pen is centred on its path, so an inset of 0.75 keeps the whole stroke inside
        // the card, and the radius shrinks from 12 to 11.25 to match.
        painter.setPen(pen);
        painter.drawRoundedRect(area.adjusted(0.75, 0.75, -0.75, -0.75), 11.25, 11.25);
    } else {
        Surfaces::border(painter, area, VelmoraTheme::controlBorder(this), 12);
    }
    if (hasFocus()) {
        // Inside the outline, so a selected card shows both its selection and the focus.
        Surfaces::focusRing(painter, area.adjusted(2, 2, -2, -2), VelmoraTheme::info(this), 10);
    }

    const QColor primary = VelmoraTheme::textPrimary(this);
    const qreal markBox = SymbolProvider::boxSize(markSize);
    const qreal kindBox = SymbolProvider::boxSize(kindSymbolSize);
    // Half the difference of the two boxes centres the smaller kind symbol vertically on the mark
    // at the right.
    SymbolProvider::paint(painter, QRectF(padding, padding + (markBox - kindBox) / 2, kindBox, kindBox), symbol(m_type),
                          primary, FontWeight::Medium);
    SymbolProvider::paint(painter, QRectF(width() - padding - markBox, padding, markBox, markBox),
                          m_selected ? u"checkmark.circle.fill"_s : u"circle"_s,
                          m_selected ? primary : VelmoraTheme::textTertiary(this));

    const QFont font = VelmoraTheme::ui(titleSize, FontWeight::Semibold);
    painter.setFont(font);
    painter.setPen(primary);
    const QRectF titleRect(padding, padding + markBox + 8, width() - 2 * padding, QFontMetricsF(font).height());
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(text(), Qt::ElideRight, titleRect.width()));
}

} // namespace velmora
