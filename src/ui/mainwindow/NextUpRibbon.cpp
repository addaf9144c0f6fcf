#include "ui/mainwindow/NextUpRibbon.h"

#include "core/text/VelmoraFormat.h"
#include "platform/Clock.h"
#include "ui/kit/Surfaces.h"
#include "ui/kit/VelmoraTheme.h"
#include "ui/mainwindow/NextUpChip.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>

namespace velmora {

namespace {

/** The 1 px line between two chips. */
class ChipDivider : public QWidget
{
public:
    explicit ChipDivider(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(1, NextUpRibbon::dividerHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), VelmoraTheme::color(ThemeColor::Border, this));
    }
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
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
    hide();
}

QString NextUpRibbon::countdownText(const QDateTime& date, const QDateTime& now) const
{
    return VelmoraFormat::countdown(date, now, m_clock.now(), m_clock.timeZone());
}

void NextUpRibbon::setEntries(const QList<NextUpEntry>& entries, const QDateTime& now)
{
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

void NextUpRibbon::rebuild()
{
    setVisible(!m_entries.isEmpty());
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
        NextUpChip* chip = kept.take(entry.id);
        if (chip) {
            chip->setEntry(entry, countdown);
        } else {
            chip = new NextUpChip(entry, countdown, m_row);
            connect(chip, &NextUpChip::clicked, this, [this, chip] { emit entrySelected(chip->entry().id); });
        }
        m_layout->addWidget(chip, 0, Qt::AlignVCenter);
        chip->show();
        m_chips.append(chip);
    }
    qDeleteAll(kept);
    m_layout->addStretch(1);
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
