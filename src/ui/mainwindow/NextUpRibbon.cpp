/*
 * Keeps a scrollable row of chips in step with a list of entries and fades whatever the strip's
 * edges cut. New entries or a new reference time lead to a rebuild, which reuses chips by entry id
 * and makes the dividers afresh. The rebuild doesn't set the fade itself: moved chips, a resized
 * viewport and changes of the scroll bar's value or range each trigger updateFade. That method
 * reads the scroll position and hands the chips and dividers their place in the viewport.
 */
#include "ui/mainwindow/NextUpRibbon.h"

#include "core/text/VelmoraFormat.h"
#include "platform/Clock.h"
#include "ui/kit/Surfaces.h"
#include "ui/kit/VelmoraTheme.h"
#include "ui/mainwindow/NextUpChip.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QWheelEvent>
#include <QPainter>
#include <QScrollArea>

namespace velmora {

namespace {

/** The 1 px line between two chips; under a faded edge it fades with the chips. */
class ChipDivider : public QWidget
{
public:
    explicit ChipDivider(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(1, NextUpRibbon::dividerHeight);
    }

    void setOpacity(qreal opacity)
    {
        if (opacity != m_opacity) {
            m_opacity = opacity;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.fillRect(rect(), VelmoraTheme::color(ThemeColor::Border, this));
    }

private:
    qreal m_opacity = 1;
};

} // namespace

NextUpRibbon::NextUpRibbon(const Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("nextUpRibbon"));
    setFixedHeight(stripHeight);
    setAccessibleName(QStringLiteral("次回実行"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(4, 0, 4, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The hidden bar still keeps its range and value, which the wheel handling and the fade rely
    // on.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row fills the viewport when there is room. When there isn't, the chips' minimum size
    // keeps them at full width and the row overflows into the scroll range.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_row = new QWidget(m_scroll);
    m_row->setAutoFillBackground(false);
    m_layout = new QHBoxLayout(m_row);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addStretch(1);
    m_scroll->setWidget(m_row);
    outer->addWidget(m_scroll);
    m_scroll->viewport()->installEventFilter(this);
    QScrollBar* bar = m_scroll->horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &NextUpRibbon::updateFade);
    // The range can change while the value stays put, for example when a chip is added at the end,
    // and that alone can switch the trailing fade on or off.
    connect(bar, &QScrollBar::rangeChanged, this, &NextUpRibbon::updateFade);
    hide();
}

QString NextUpRibbon::countdownText(const QDateTime& date, const QDateTime& now) const
{
    return VelmoraFormat::countdown(date, now, m_clock.now(), m_clock.timeZone());
}

void NextUpRibbon::setEntries(const QList<NextUpEntry>& entries, const QDateTime& now)
{
    // The time counts as well, because the countdown texts are derived from it even when the
    // entries are the same.
    if (entries == m_entries && now == m_now) {
        return;
    }
    m_entries = entries;
    m_now = now;
    rebuild();
}

void NextUpRibbon::setUsesMaterial(bool usesMaterial)
{
    if (m_usesMaterial != usesMaterial) {
        m_usesMaterial = usesMaterial;
        update();
    }
}

// Reconciles the row with m_entries. With chips A, B, C and entries B, D, it reuses B, creates D
// and deletes A and C. Entry ids are expected to be unique, as the hash holds one chip per id.
void NextUpRibbon::rebuild()
{
    setVisible(!m_entries.isEmpty());
    // Deletes only the layout items; the chips stay alive as children of the row and are laid out
    // again below.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        delete item;
    }
    qDeleteAll(m_dividers);
    m_dividers.clear();
    QHash<QString, NextUpChip*> kept;
    for (NextUpChip* chip : std::as_const(m_chips)) {
        kept.insert(chip->entry().id, chip);
    }
    m_chips.clear();
    for (const NextUpEntry& entry : std::as_const(m_entries)) {
        if (!m_chips.isEmpty()) {
            auto* divider = new ChipDivider(m_row);
            m_layout->addWidget(divider, 0, Qt::AlignVCenter);
            m_dividers.append(divider);
        }
        const QString countdown = countdownText(entry.date, m_now);
        // Taking the chip out of the hash leaves only those without an entry there, which are
        // deleted after the loop.
        NextUpChip* chip = kept.take(entry.id);
        if (chip) {
            chip->setEntry(entry, countdown);
        } else {
            chip = new NextUpChip(entry, countdown, m_row);
            chip->installEventFilter(this);
            connect(chip, &NextUpChip::clicked, this, [this, chip] { emit entrySelected(chip->entry().id); });
        }
        m_layout->addWidget(chip, 0, Qt::AlignVCenter);
        // A child created under an already visible parent starts hidden.
        chip->show();
        m_chips.append(chip);
    }
    qDeleteAll(kept);
    // Takes up the spare width, so a short row stays packed at its leading end.
    m_layout->addStretch(1);
}

bool NextUpRibbon::eventFilter(QObject* watched, QEvent* event)
{
    // A chip moves within the row when the layout places it, for instance after an earlier chip's
    // countdown grew. Scrolling moves the row instead and arrives through the scroll bar's signal.
    if (event->type() == QEvent::Move && qobject_cast<NextUpChip*>(watched)) {
        updateFade();
    }
    if (watched == m_scroll->viewport()) {
        if (event->type() == QEvent::Resize) {
            updateFade();
        } else if (event->type() == QEvent::Wheel) {
            // A mouse has only the vertical wheel; here it moves the row sideways.
            auto* wheel = static_cast<QWheelEvent*>(event);
            const QPoint delta = wheel->angleDelta();
            if (delta.x() == 0 && delta.y() != 0) {
                QScrollBar* bar = m_scroll->horizontalScrollBar();
                // With a single step of 20, one notch of 120 moves the row by 120 * 20 / 40 = 60
                // pixels. A positive delta goes back towards the start, and setValue clamps at
                // both ends.
                bar->setValue(bar->value() - delta.y() * bar->singleStep() / 40);
                // Consumed here so that the scroll area doesn't handle the same event again.
                // Events with a horizontal delta are left to it.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NextUpRibbon::updateFade()
{
    const QScrollBar* bar = m_scroll->horizontalScrollBar();
    QWidget* viewport = m_scroll->viewport();
    NextUpChip::EdgeFade fade;
    fade.leading = bar->value() > bar->minimum();
    fade.trailing = bar->value() < bar->maximum();
    fade.visibleWidth = viewport->width();
    // At most a third of the view, so the two ramps can't meet: 600 pixels give the full 32, 60
    // pixels give 20 and leave the middle 20 opaque.
    fade.width = std::min<qreal>(fadeWidth, fade.visibleWidth / 3);
    // Scrolling moves the row's pixels without repainting them; the fade stays with the strip's edges.
    for (NextUpChip* chip : std::as_const(m_chips)) {
        // Mapping to the viewport includes the scroll offset, so a chip at 100 in a row scrolled
        // by 120 gets -20.
        chip->setFade(fade, chip->mapTo(viewport, QPoint(0, 0)).x());
    }
    for (QWidget* divider : std::as_const(m_dividers)) {
        // A divider is one pixel wide, so a single opacity is enough. The cast holds because
        // rebuild puts only ChipDivider objects in this list.
        static_cast<ChipDivider*>(divider)->setOpacity(fade.opacityAt(divider->mapTo(viewport, QPoint(0, 0)).x()));
    }
}

void NextUpRibbon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF surface = Surfaces::reserveBorder(rect());
    if (m_usesMaterial) {
        Surfaces::glass(painter, surface, 12, VelmoraTheme::color(ThemeColor::GlassTint, this),
                        VelmoraTheme::color(ThemeColor::Border, this), this);
    } else {
        Surfaces::solidSurface(painter, surface, 12, VelmoraTheme::color(ThemeColor::Border, this), this);
    }
}

} // namespace velmora
