/*
 * Measures, paints and hit-tests the rows of the job list: section headers, item cards and gaps.
 * The constructor picks the fonts and derives fixed heights from them, which sizeHint() and the
 * painting share. Rows come from the model, and an item's texts and states from the context at
 * each paint. The hover bar is not made of widgets: quickActionHits() computes its rectangles for
 * painting, mouse handling and help texts alike, so what is drawn and what reacts agree. A click
 * is a press that stores item and action, followed by a release on the same button.
 */
#include "ui/joblist/JobListDelegate.h"

#include "core/present/joblist/JobListRowText.h"
#include "ui/joblist/JobListModel.h"
#include "ui/kit/Sparkline.h"
#include "ui/kit/Surfaces.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraTheme.h"
#include "ui/mainwindow/MainWindowView.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <utility>
#include <cmath>

namespace velmora {

namespace {

// On a card's lines `itemSpacing` separates neighbours, while `minSpacer` is the least gap kept
// between the group on the left and the group on the right.
constexpr qreal cardPaddingX = 17;
constexpr qreal cardPaddingY = 12;
constexpr qreal lineSpacing = 7;
constexpr qreal itemSpacing = 10;
constexpr qreal minSpacer = 8;
constexpr qreal cardRadius = 14;
constexpr qreal sparklineWidth = 44;
constexpr qreal sparklineHeight = 14;
constexpr qreal chipPaddingX = 7;
constexpr qreal chipPaddingY = 2;
constexpr qreal headerLeading = 19;
constexpr qreal headerTop = 5;
constexpr qreal capsulePaddingX = 14;
constexpr qreal capsulePaddingY = 7;
constexpr qreal capsuleSpacing = 7;

/** Names and schedules are shown on one line, whatever line breaks they hold. */
QString oneLine(const QString& text)
{
    QString line = text;
    for (QChar& c : line) {
        // Each character is replaced by one space, so the length stays the same and a CR LF pair
        // leaves two spaces.
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            c = u' ';
        }
    }
    return line;
}

QColor colorOf(const ThemeTint& tint, const QWidget* widget)
{
    return VelmoraTheme::withOpacity(VelmoraTheme::color(tint.color, widget), tint.opacity);
}

/** Draws `text` elided into `width` from `left` on the line centred at `centreY`; gives the width used. */
qreal drawLine(QPainter& painter, const QFont& font, const QColor& color, const QString& text, qreal left,
               qreal centreY, qreal width)
{
    // Callers pass whatever room is left, which can be zero or negative in a narrow list; nothing
    // is drawn then.
    if (width <= 0 || text.isEmpty()) {
        return 0;
    }
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(oneLine(text), Qt::ElideRight, width);
    // The result never exceeds `width`, so a caller that adds it to its x stays within the room it
    // gave.
    const qreal used = std::min(width, metrics.horizontalAdvance(shown));
    painter.setFont(font);
    painter.setPen(color);
    // The box is one pixel wider than the measured text, which leaves room for rounding.
    const QRectF box(left, centreY - metrics.height() / 2, used + 1, metrics.height());
    QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::NoWrap);
    // Right-to-left names keep the row's left-to-right order around them.
    option.setTextDirection(Qt::LeftToRight);
    painter.drawText(box, shown, option);
    return used;
}

// The full width before eliding, measured on the same one-line form that drawLine() draws.
qreal advance(const QFont& font, const QString& text)
{
    return text.isEmpty() ? 0 : QFontMetricsF(font).horizontalAdvance(oneLine(text));
}

} // namespace

JobListDelegate::JobListDelegate(JobListContext& context, const JobListModel& model, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_context(context)
    , m_model(model)
{
    m_fonts.name = VelmoraTheme::ui(15.5, FontWeight::Semibold);
    m_fonts.countdown = VelmoraTheme::mono(14.5, FontWeight::Semibold);
    m_fonts.chip = VelmoraTheme::mono(12.5, FontWeight::Medium);
    m_fonts.description = VelmoraTheme::ui(12.5);
    m_fonts.trailingMedium = VelmoraTheme::mono(12.5, FontWeight::Medium);
    m_fonts.trailing = VelmoraTheme::mono(12.5);
    m_fonts.headerTitle = VelmoraTheme::ui(12, FontWeight::Semibold);
    m_fonts.headerTitle.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
    m_fonts.headerCount = VelmoraTheme::mono(12, FontWeight::Medium);
    m_fonts.headerDetail = VelmoraTheme::ui(12);

    const auto height = [](const QFont& font) { return QFontMetricsF(font).height(); };
    // At least 17 px, the side of the spinner's frame, so the spinner fits the line whatever the
    // fonts measure.
    m_lineOne = static_cast<int>(std::ceil(std::max({height(m_fonts.name), height(m_fonts.countdown), 17.0})));
    // The chip counts with its padding. The medium trailing font needs no entry of its own, since
    // it is requested with the same size and weight as the chip's.
    m_lineTwo = static_cast<int>(std::ceil(std::max(
        {height(m_fonts.chip) + 2 * chipPaddingY, height(m_fonts.description), height(m_fonts.trailing), sparklineHeight})));
    // Lines of 20 and 18 px, for example, give 2 * 12 + 20 + 7 + 18 = 69 px.
    m_cardHeight = static_cast<int>(2 * cardPaddingY + m_lineOne + lineSpacing + m_lineTwo);
    // This includes `headerTop`, the extra space above the capsule; paintHeader() subtracts it
    // again to get the capsule's own height.
    m_headerHeight = static_cast<int>(std::ceil(
        headerTop + 2 * capsulePaddingY +
        std::max({height(m_fonts.headerTitle), height(m_fonts.headerCount), height(m_fonts.headerDetail)})));
}

// The height depends on the row's kind and on whether it is the last one, not on its texts, which
// are all drawn on one line. An index without a row still gets the spacing.
QSize JobListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const JobListRow* row = m_model.rowAt(index.row());
    int height = 0;
    if (row) {
        switch (row->kind) {
        case JobListRow::Kind::Header:
            height = m_headerHeight;
            break;
        case JobListRow::Kind::Item:
            height = m_cardHeight;
            break;
        case JobListRow::Kind::Gap:
            height = gapHeight;
            break;
        }
    }
    // The spacing above every row; below the last, the list's bottom padding.
    height += spacing + (m_model.isLastRow(index.row()) ? spacing : 0);
    return {std::max(0, option.rect.width()), height};
}

// The spacing that sizeHint() adds lies above the card, so the card starts that far below the top
// of the row. A row narrower than its two margins gives a width of 0, not a negative one.
QRectF JobListDelegate::cardRect(const QRect& rowRect) const
{
    return {rowRect.left() + static_cast<qreal>(cardMargin), rowRect.top() + static_cast<qreal>(spacing),
            std::max<qreal>(0, rowRect.width() - 2.0 * cardMargin), static_cast<qreal>(m_cardHeight)};
}

// The content box of the first line. The dot, the name, the countdown and the hover buttons are
// all placed from it, so a change here moves the painted parts and the clickable ones together.
QRectF JobListDelegate::lineOne(const QRect& rowRect) const
{
    const QRectF card = cardRect(rowRect);
    return {card.left() + cardPaddingX, card.top() + cardPaddingY, std::max<qreal>(0, card.width() - 2 * cardPaddingX),
            static_cast<qreal>(m_lineOne)};
}

// Both sizes share the left edge and the centre line. The name starts from the right edge of this
// frame, so it moves by 17 - 8 = 9 px when the job starts or stops running.
QRectF JobListDelegate::dotFrame(const QRect& rowRect, bool running) const
{
    const QRectF line = lineOne(rowRect);
    const qreal side = running ? 17 : 8;
    return {line.left(), line.center().y() - side / 2, side, side};
}

void JobListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const JobListRow* row = m_model.rowAt(index.row());
    if (!row || row->kind == JobListRow::Kind::Gap) {
        return;
    }
    // The view goes on using this painter for other rows, so pens, brushes and hints set below
    // must not leak out. Gaps have already returned and need no restore.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    if (row->kind == JobListRow::Kind::Header) {
        paintHeader(*painter, option.rect, index.row(), option.widget);
    } else if (const JobListItem* item = m_model.itemAt(index.row())) {
        paintItem(*painter, option.rect, index, *item, option.widget);
    }
    painter->restore();
}

void JobListDelegate::paintHeader(QPainter& painter, const QRect& rowRect, int row, const QWidget* widget) const
{
    const JobListSection* section = m_model.sectionAt(row);
    if (!section) {
        return;
    }
    const QString title = JobListRowText::sectionTitle(section->title);
    const QString count = QString::number(section->items.size());
    const QString detail = QStringLiteral("· ") + section->detail;
    const qreal left = rowRect.left() + headerLeading;
    const qreal top = rowRect.top() + spacing + headerTop;
    const qreal height = m_headerHeight - headerTop;
    const qreal maxWidth = std::max<qreal>(0, rowRect.width() - 2 * headerLeading);
    // All of the capsule but the detail: two paddings of 14, the 6 px dot and three gaps of 7 make
    // 55 px, plus title and count. With 60 and 10 px for those, `fixed` is 125, and a `maxWidth`
    // of 180 leaves 55 px for the detail.
    const qreal fixed = 2 * capsulePaddingX + 6 + capsuleSpacing + advance(m_fonts.headerTitle, title) + capsuleSpacing +
                        advance(m_fonts.headerCount, count) + capsuleSpacing;
    // The detail gives way first. Once `maxWidth` is below `fixed` it gets 0, and the capsule
    // itself is cut to `maxWidth`.
    const qreal detailWidth = std::clamp(maxWidth - fixed, 0.0, advance(m_fonts.headerDetail, detail));
    const QRectF capsule(left, top, std::min(maxWidth, fixed + detailWidth), height);
    Surfaces::glassCapsule(painter, Surfaces::reserveBorder(capsule), VelmoraTheme::glassTint(widget),
                           VelmoraTheme::border(widget), widget);

    const qreal centreY = capsule.center().y();
    qreal x = capsule.left() + capsulePaddingX;
    const QColor dotColor = colorOf(section->color, widget);
    const QRectF dot(x, centreY - 3, 6, 6);
    Surfaces::glow(painter, dot, dotColor, 4, 0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotColor);
    painter.drawEllipse(dot);
    x += 6 + capsuleSpacing;
    const qreal end = capsule.right() - capsulePaddingX;
    // Each text may use the room up to `end`, so in a cut capsule the title is served first and
    // the later texts are elided or dropped.
    x += drawLine(painter, m_fonts.headerTitle, VelmoraTheme::textSecondary(widget), title, x, centreY, end - x) +
         capsuleSpacing;
    x += drawLine(painter, m_fonts.headerCount, VelmoraTheme::textTertiary(widget), count, x, centreY, end - x) +
         capsuleSpacing;
    drawLine(painter, m_fonts.headerDetail, VelmoraTheme::textTertiary(widget), detail, x, centreY, end - x);
}

void JobListDelegate::paintItem(QPainter& painter, const QRect& rowRect, const QModelIndex& index,
                                const JobListItem& item, const QWidget* widget) const
{
    // Asked for once per paint, so all parts of the card show the same state.
    const JobListRowFacts facts = m_context.facts(item);
    const QRectF card = cardRect(rowRect);

    // The card: material, the tint at its level, the border; the outline only when selected.
    const double level = JobListRowText::rowTintLevel(facts.selected, facts.hovered);
    // The level is taken relative to 0.1: a level of 0.1 passes a factor of 1 and 0.05 would pass
    // 0.5.
    Surfaces::glass(painter, Surfaces::reserveBorder(card), cardRadius,
                    VelmoraTheme::withOpacity(VelmoraTheme::glassTint(widget), level / 0.1),
                    facts.hovered ? VelmoraTheme::borderStrong(widget) : VelmoraTheme::border(widget), widget);
    if (facts.selected) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(VelmoraTheme::accentText(widget), 1.5));
        // The inset is half the pen's 1.5 px, so the whole stroke lies inside the card.
        painter.drawRoundedRect(card.adjusted(0.75, 0.75, -0.75, -0.75), cardRadius, cardRadius);
    }
    if (facts.focused) {
        // The keys act on this row: the focus ring inside the outline, whose blue it would barely change.
        Surfaces::focusRing(painter, card.adjusted(2, 2, -2, -2), VelmoraTheme::info(widget), cardRadius - 2);
    }

    // First line: dot, name, kind symbol, spacer, countdown.
    const QRectF line = lineOne(rowRect);
    const qreal centreOne = line.center().y();
    const QRectF dot = dotFrame(rowRect, facts.running);
    if (facts.running) {
        paintSpinner(painter, dot, widget);
    } else {
        const QColor color = colorOf(facts.dot, widget);
        Surfaces::glow(painter, dot, color, 4, 0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(dot);
    }
    // Capped at half the line, so a long countdown is elided and cannot push out the name.
    const qreal countdownWidth = std::min(advance(m_fonts.countdown, facts.countdown), line.width() / 2);
    const qreal countdownLeft = line.right() - countdownWidth;
    const qreal symbolSide = SymbolProvider::boxSize(12);
    qreal x = dot.right() + itemSpacing;
    // What remains for the name once the countdown, the least spacer, the symbol and the gap
    // before it are set aside.
    const qreal nameRoom = countdownLeft - minSpacer - symbolSide - itemSpacing - x;
    x += drawLine(painter, m_fonts.name, VelmoraTheme::textPrimary(widget), facts.name, x, centreOne, nameRoom);
    x += itemSpacing;
    // A name that fills its room puts the right edge of the symbol exactly at this limit, and the
    // 0.5 absorbs rounding. If the row is too narrow even for that, the symbol is left out.
    if (x + symbolSide <= countdownLeft - minSpacer + 0.5) {
        SymbolProvider::paint(painter, QRectF(x, centreOne - symbolSide / 2, symbolSide, symbolSide), facts.symbol,
                              VelmoraTheme::color(facts.symbolColor, widget), FontWeight::Medium);
    }
    // The bar takes the place of the countdown. Only the countdown's width was kept free above, so
    // a wider bar is painted over the end of the name and the symbol.
    const QList<ActionHit> actions = facts.hovered ? quickActionHits(index, rowRect) : QList<ActionHit>{};
    if (actions.isEmpty()) {
        drawLine(painter, m_fonts.countdown, VelmoraTheme::color(facts.countdownColor, widget), facts.countdown,
                 countdownLeft, centreOne, countdownWidth);
    } else {
        paintQuickActions(painter, actions, widget);
    }

    // Second line: chip, description, spacer, then the trailing texts and the sparkline.
    const qreal centreTwo = line.bottom() + lineSpacing + m_lineTwo / 2.0;
    qreal right = line.right();
    if (facts.hasSparkline) {
        right -= sparklineWidth;
        const QRectF spark(right, centreTwo - sparklineHeight / 2, sparklineWidth, sparklineHeight);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(VelmoraTheme::color(facts.sparklineColor, widget), 1.5, Qt::SolidLine, Qt::RoundCap,
                            Qt::RoundJoin));
        painter.drawPath(Sparkline::path(facts.series, spark));
        right -= itemSpacing;
    }
    // The trailing texts keep their width up to half the line; the chip and description take what is left.
    const qreal trailingLimit = line.width() / 2;
    // Goes from right to left. On a line from 0 to 400 with a sparkline, `right` starts at 400 -
    // 44 - 10 = 346 and the texts may reach back to 200. A last text of 60 px lands at 286 and
    // leaves `right` at 276; one before it that wants 90 gets 276 - 200 = 76 and is elided.
    for (qsizetype i = facts.trailing.size() - 1; i >= 0; --i) {
        const JobListTrailingText& text = facts.trailing[i];
        const QFont& font = text.medium ? m_fonts.trailingMedium : m_fonts.trailing;
        const qreal width = std::min(advance(font, text.text), std::max<qreal>(0, right - (line.right() - trailingLimit)));
        drawLine(painter, font, colorOf(text.tint, widget), text.text, right - width, centreTwo, width);
        right -= width + itemSpacing;
    }
    // Takes back the gap subtracted after the leftmost trailing text and keeps `minSpacer` in its
    // place. In the example above `right` ends at 190, so `leftRoom` is 190 + 10 - 8 = 192 and a
    // chip beside a description gets at most 96.
    const qreal leftRoom = right + itemSpacing - minSpacer - line.left();
    // A long stored schedule leaves the description at least half of the room.
    const qreal chipRoom = facts.description.isEmpty() ? leftRoom : leftRoom / 2;
    const qreal chipWidth = std::min(advance(m_fonts.chip, facts.chip) + 2 * chipPaddingX, std::max<qreal>(0, chipRoom));
    // A chip with no room beyond its two paddings is not drawn at all.
    if (chipWidth > 2 * chipPaddingX) {
        const qreal chipHeight = QFontMetricsF(m_fonts.chip).height() + 2 * chipPaddingY;
        const QRectF chip(line.left(), centreTwo - chipHeight / 2, chipWidth, chipHeight);
        Surfaces::glassCapsule(painter, Surfaces::reserveBorder(chip), VelmoraTheme::glassTint(widget),
                               VelmoraTheme::border(widget), widget);
        drawLine(painter, m_fonts.chip, VelmoraTheme::textSecondary(widget), facts.chip, chip.left() + chipPaddingX,
                 centreTwo, chipWidth - 2 * chipPaddingX);
    }
    const qreal descriptionLeft = line.left() + chipWidth + itemSpacing;
    // The width is what the chip left of `leftRoom`; if that is negative, drawLine() draws
    // nothing.
    drawLine(painter, m_fonts.description, VelmoraTheme::textTertiary(widget), facts.description, descriptionLeft,
             centreTwo, line.left() + leftRoom - descriptionLeft);
}

void JobListDelegate::paintSpinner(QPainter& painter, const QRectF& frame, const QWidget* widget) const
{
    // The small spinner (16 px) at 0.55 of its size, centred in its 17 px frame.
    const qreal side = 16 * 0.55;
    const qreal width = 1.5;
    const QRectF ring(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(VelmoraTheme::border(widget), width));
    painter.drawEllipse(ring);
    painter.setPen(QPen(VelmoraTheme::textSecondary(widget), width, Qt::SolidLine, Qt::RoundCap));
    // Angles are counterclockwise sixteenths of a degree, so the minus sign turns the quarter arc
    // clockwise as the spinner's angle grows.
    painter.drawArc(ring, -m_spinnerAngle * 16, 90 * 16);
}

// Gives the buttons of the hovered item and nothing for other rows, so neither painting nor a
// click nor a help text finds a button where no bar is shown.
QList<JobListDelegate::ActionHit> JobListDelegate::quickActionHits(const QModelIndex& index, const QRect& rowRect) const
{
    const JobListItem* item = m_model.itemAt(index.row());
    if (!item || m_context.root().hoveredJobID() != item->id()) {
        return {};
    }
    const QList<JobListQuickAction> actions = m_context.quickActions(*item);
    if (actions.isEmpty()) {
        return {};
    }
    const QRectF line = lineOne(rowRect);
    const qreal side = quickActionSide;
    // The bar ends at the right edge of the line: 10 px of lead-in, the buttons, and 4 px between
    // them. Four buttons take 10 + 4 * side + 12, with the first one starting 10 px inside the bar
    // and the last one ending at line.right().
    const qreal width = 10 + actions.size() * side + (actions.size() - 1) * 4.0;
    qreal x = line.right() - width + 10;
    QList<ActionHit> hits;
    for (const JobListQuickAction& action : actions) {
        hits.append({action, QRectF(x, line.center().y() - side / 2, side, side)});
        x += side + 4;
    }
    return hits;
}

// The list must not be empty, since its first and last entries are read without a test;
// paintItem() calls this only when there are buttons.
void JobListDelegate::paintQuickActions(QPainter& painter, const QList<ActionHit>& hits, const QWidget* widget) const
{
    // Rebuilt from the hits with the same 10 px of lead-in, so a change to that number in
    // quickActionHits() has to be made here too.
    const QRectF bar(hits.first().rect.left() - 10, hits.first().rect.top(),
                     hits.last().rect.right() - hits.first().rect.left() + 10, quickActionSide);
    Surfaces::glass(painter, Surfaces::reserveBorder(bar), 10, VelmoraTheme::glassTintStrong(widget),
                    VelmoraTheme::border(widget), widget);
    const qreal symbolSide = SymbolProvider::boxSize(12);
    for (const ActionHit& hit : hits) {
        // Saved for each button, so the lower opacity of a disabled one does not carry over to the
        // next.
        painter.save();
        if (!hit.action.enabled) {
            painter.setOpacity(0.4);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(VelmoraTheme::surfaceMuted(widget));
        painter.drawRoundedRect(hit.rect, 5, 5);
        const QRectF symbol(hit.rect.center().x() - symbolSide / 2, hit.rect.center().y() - symbolSide / 2, symbolSide,
                            symbolSide);
        SymbolProvider::paint(painter, symbol, hit.action.symbol, VelmoraTheme::textSecondary(widget),
                              FontWeight::Semibold);
        painter.restore();
    }
}

// Returning true tells the view that the event is used up, and false leaves it to the view. Events
// other than press, release and double click are turned away at once.
bool JobListDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick) {
        return false;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPointF pos = mouse->position();
    const QList<ActionHit> hits = quickActionHits(index, option.rect);
    const auto hit = std::find_if(hits.cbegin(), hits.cend(), [&](const ActionHit& h) { return h.rect.contains(pos); });
    const JobListItem* item = m_model.itemAt(index.row());
    if (type == QEvent::MouseButtonRelease) {
        if (!m_pressed) {
            return false;
        }
        const auto pressed = *m_pressed;
        // Cleared before acting and whatever the release hits, so one press leads to one action at
        // most.
        m_pressed.reset();
        // The press is matched by item id and action, not by position: if the rows moved in
        // between and another button now lies under the pointer, nothing happens. A disabled
        // button swallows the click.
        if (hit != hits.cend() && item && pressed.first == item->id() && pressed.second == hit->action.id &&
            hit->action.enabled) {
            // Acting may rebuild the rows; the item is taken by value first.
            const JobListItem target = *item;
            m_context.perform(hit->action.id, target);
        }
        return true;
    }
    // Away from the buttons the event is left to the view.
    if (hit == hits.cend() || !item) {
        return false;
    }
    // Only a left press arms an action. A double click on a button is consumed without arming it,
    // so the release that follows finds nothing pressed and the action is not run twice.
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        m_pressed = std::make_pair(item->id(), hit->action.id);
    }
    return true;
}

// Buttons are tried before the dot. A disabled button answers too, so Run can still give its help
// text while the job is running. Elsewhere on the row the result is empty.
QString JobListDelegate::helpAt(const QModelIndex& index, const QRect& rowRect, const QPoint& pos) const
{
    const JobListItem* item = m_model.itemAt(index.row());
    if (!item) {
        return {};
    }
    for (const ActionHit& hit : quickActionHits(index, rowRect)) {
        if (hit.rect.contains(pos)) {
            return hit.action.help;
        }
    }
    const JobListRowFacts facts = m_context.facts(*item);
    // The dot is small: its 17 px frame answers whether it shows the dot or the spinner.
    const QRectF dot = dotFrame(rowRect, true);
    // Two pixels on each side make the target a square of 21 px.
    if (dot.adjusted(-2, -2, 2, 2).contains(pos)) {
        return facts.dotHelp;
    }
    return {};
}

} // namespace velmora
