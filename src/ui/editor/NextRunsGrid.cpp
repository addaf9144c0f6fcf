/*
 * Lays out day cards in rows, with as many columns as the width allows and each row as tall as its
 * tallest card. setCards() rebuilds the widgets and places them, and resizeEvent() places them
 * again. heightForWidth() repeats the row arithmetic of place() without moving anything, so the
 * two must change together for the reserved height to fit.
 */
#include "ui/editor/NextRunsGrid.h"

#include "ui/editor/FormBox.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/kit/VelmoraTheme.h"

#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

// The parent owns the returned box, and the box owns its layout, labels and chips, so deleting the
// card frees them all.
QWidget* makeCard(const NextRunsGrid::Card& card, QWidget* parent)
{
    auto* box = new FormBox(ThemeColor::Surface, ThemeColor::Border, 12, parent);
    box->setObjectName(QStringLiteral("runDayCard"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(1);
    auto* title = new VelmoraLabel(card.title, ThemeColor::TextPrimary, box);
    title->setObjectName(QStringLiteral("runDayTitleLabel"));
    title->setFont(VelmoraTheme::ui(12, FontWeight::Semibold));
    auto* subtitle = new VelmoraLabel(card.subtitle, ThemeColor::TextTertiary, box);
    subtitle->setObjectName(QStringLiteral("runDaySubtitleLabel"));
    subtitle->setFont(VelmoraTheme::mono(11.5));
    column->addWidget(title);
    column->addWidget(subtitle);
    column->addSpacing(6);
    for (const QString& time : card.times) {
        auto* chip = new FormBox(ThemeColor::SurfaceMuted, std::nullopt, 4, box);
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(7, 2, 7, 2);
        auto* label = new VelmoraLabel(time, ThemeColor::TextSecondary, chip);
        label->setObjectName(QStringLiteral("runTimeLabel"));
        label->setFont(VelmoraTheme::mono(12.5, FontWeight::Medium));
        row->addWidget(label);
        column->addWidget(chip, 0, Qt::AlignLeft);
        column->addSpacing(2);
    }
    // When a taller neighbour stretches the card, the spare height collects here and the times
    // stay at the top.
    column->addStretch(1);
    return box;
}

} // namespace

NextRunsGrid::NextRunsGrid(QWidget* parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void NextRunsGrid::setCards(const QList<Card>& cards)
{
    // The old cards are deleted at once, so pointers taken earlier from cardWidgets() are invalid
    // after this call.
    qDeleteAll(m_widgets);
    m_widgets.clear();
    m_cards = cards;
    for (const Card& card : cards) {
        QWidget* widget = makeCard(card, this);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        widget->show();
        m_widgets.append(widget);
    }
    place(width());
    // New cards can change the height at the same width, so the parent layout has to ask again.
    updateGeometry();
}

int NextRunsGrid::columnCount(int width)
{
    // The last column needs no gap, so one gap is added to the width first: 395 gives 405 / 135 =
    // 3 columns, 394 gives 2, and 100 gives 0, raised to 1.
    return std::max(1, (width + spacing) / (minimumColumnWidth + spacing));
}

int NextRunsGrid::heightForWidth(int width) const
{
    const int columns = columnCount(width);
    int height = 0;
    for (int start = 0; start < m_widgets.size(); start += columns) {
        int rowHeight = 0;
        for (int i = start; i < std::min<int>(start + columns, int(m_widgets.size())); ++i) {
            rowHeight = std::max(rowHeight, m_widgets[i]->sizeHint().height());
        }
        height += (start > 0 ? spacing : 0) + rowHeight;
    }
    return height;
}

QSize NextRunsGrid::sizeHint() const
{
    const int w = std::max(width(), minimumColumnWidth);
    return QSize(w, heightForWidth(w));
}

void NextRunsGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place(width());
}

void NextRunsGrid::place(int width)
{
    const int columns = columnCount(width);
    // Integer division leaves spare pixels at the right: 400 wide with 3 columns gives (400 - 20)
    // / 3 = 126, which fills 398.
    const int columnWidth = std::max(1, (width - (columns - 1) * spacing) / columns);
    int y = 0;
    for (int start = 0; start < m_widgets.size(); start += columns) {
        const int end = std::min<int>(start + columns, int(m_widgets.size()));
        int rowHeight = 0;
        for (int i = start; i < end; ++i) {
            // The row is measured completely before any of its cards is placed, since all of them
            // get the tallest height.
            rowHeight = std::max(rowHeight, m_widgets[i]->sizeHint().height());
        }
        for (int i = start; i < end; ++i) {
            m_widgets[i]->setGeometry((i - start) * (columnWidth + spacing), y, columnWidth, rowHeight);
        }
        y += rowHeight + spacing;
    }
}

} // namespace velmora
