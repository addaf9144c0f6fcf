/*
 * Draws one job row by hand and passes its clicks on to the job store. setJob copies the job and
 * its last log, then refresh renews the tooltip and asks for a repaint; the store's two signals
 * call refresh as well. The running state, dot colour and next-run text are not cached but read
 * from the store at each use. layOut computes the geometry and the shortened texts for both
 * paintEvent and the displayed-text accessors, so the two cannot disagree. The switch is a real
 * child widget, which resizeEvent moves into the space that layOut leaves free.
 */
#include "ui/tray/MenuBarJobRow.h"

#include "core/present/tray/MenuBarPopoverMetrics.h"
#include "platform/Clock.h"
#include "services/jobs/JobStore.h"
#include "ui/kit/VelmoraTheme.h"
#include "ui/tray/PopoverSwitch.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>

#include <algorithm>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kJobRowPadding = 16;
constexpr qreal kJobRowSpacing = 10;
// The dot is centred in this slot: its left edge is 16 + (12 - 7) / 2 = 18.5, and the texts start
// at 16 + 12 + 10 = 38.
constexpr qreal kDotSlot = 12;
constexpr qreal kDotDiameter = 7;
constexpr qreal kLineGap = 1;

QFont jobRowNameFont()
{
    return VelmoraTheme::ui(14, FontWeight::Semibold);
}
QFont scheduleFont() { return VelmoraTheme::mono(12); }
QFont nextTimeFont() { return VelmoraTheme::mono(12, FontWeight::Medium); }

QString elided(const QString& text, const QFont& font, qreal width)
{
    // A negative width counts as zero, so a caller may pass whatever its subtraction gives.
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, std::max<qreal>(0, width), Qt::TextSingleLine);
}

} // namespace

MenuBarJobRow::MenuBarJobRow(JobStore& store, Clock& clock, const CronJob& job,
                             const std::optional<ExecutionLog>& lastLog, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_clock(clock)
    , m_switch(new PopoverSwitch(this))
{
    setObjectName(u"jobRow"_s);
    setFixedHeight(MenuBarPopoverMetrics::rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_switch->setObjectName(u"activeSwitch"_s);
    connect(m_switch, &PopoverSwitch::clicked, this, &MenuBarJobRow::toggle);
    // Running counts and next runs reach the row directly from the store. A changed job or last
    // log does not; the owner has to hand it over through setJob.
    connect(&m_store, &JobStore::runningJobCountsChanged, this, &MenuBarJobRow::refresh);
    connect(&m_store, &JobStore::nextExecutionByJobChanged, this, &MenuBarJobRow::refresh);
    setJob(job, lastLog);
}

void MenuBarJobRow::setJob(const CronJob& job, const std::optional<ExecutionLog>& lastLog)
{
    // The popover view also calls this with the row's own job(), so `job` may refer to m_job
    // itself. Do not clear or partly change m_job before the last use of the parameter. Both
    // values must be stored before refresh, which reads them.
    m_job = job;
    m_lastLog = lastLog;
    setProperty("jobId", job.id);
    setAccessibleName(job.name);
    m_switch->setOn(job.isActive);
    m_switch->setAccessibleName(MenuBarPopoverModel::toggleAccessibleName(job));
    refresh();
}

bool MenuBarJobRow::isRunning() const
{
    return MenuBarPopoverModel::isRunning(m_store.runningJobCounts(), m_job.id);
}

MenuBarPopoverModel::Dot MenuBarJobRow::dot() const
{
    return MenuBarPopoverModel::dotColor(m_job, isRunning(), m_lastLog);
}

QColor MenuBarJobRow::dotColor() const
{
    const MenuBarPopoverModel::Dot d = dot();
    return VelmoraTheme::withOpacity(VelmoraTheme::color(d.color, this), d.opacity);
}

std::optional<QString> MenuBarJobRow::nextTimeText() const
{
    // A job missing from the map has no next run; layOut then gives the free space to the name and
    // schedule.
    const auto next = m_store.nextExecutionByJob().constFind(m_job.id);
    if (next == m_store.nextExecutionByJob().cend()) {
        return std::nullopt;
    }
    return MenuBarPopoverModel::nextTimeText(*next, m_clock.now(), m_clock.timeZone());
}

QString MenuBarJobRow::displayedName() const
{
    // The layout is computed afresh on each call, so the text follows the current width without a
    // repaint.
    return layOut().shownName;
}

QString MenuBarJobRow::displayedSchedule() const
{
    return layOut().shownSchedule;
}

QSize MenuBarJobRow::sizeHint() const
{
    return {MenuBarPopoverMetrics::width, MenuBarPopoverMetrics::rowHeight};
}

QSize MenuBarJobRow::minimumSizeHint() const
{
    return {0, MenuBarPopoverMetrics::rowHeight};
}

void MenuBarJobRow::refresh()
{
    const QString tooltip = MenuBarPopoverModel::dotTooltip(m_job, isRunning(), m_lastLog);
    setToolTip(tooltip);
    setAccessibleDescription(tooltip);
    // A repaint is enough to show new store values, because paintEvent asks for the dot and the
    // next-run time again.
    update();
}

MenuBarJobRow::Layout MenuBarJobRow::layOut() const
{
    Layout g;
    const qreal w = width();
    const qreal h = height();
    const qreal centerY = h / 2;
    // In a row 50 px high the centre is 25, so the dot spans 21.5 to 28.5 vertically.
    g.dot =
        QRectF(kJobRowPadding + (kDotSlot - kDotDiameter) / 2, centerY - kDotDiameter / 2, kDotDiameter, kDotDiameter);

    // Right to left: the switch, then the next-run time; the texts take what is left and are cut to it.
    qreal right = w - kJobRowPadding - m_switch->width() - kJobRowSpacing;
    g.nextText = nextTimeText();
    if (g.nextText) {
        // For example, with a row 360 wide and a switch 32 wide, `right` starts at 360 - 16 - 32 -
        // 10 = 302. A time text 60 wide then begins at 242 and moves `right` to 232, which leaves
        // 232 - 38 = 194 for the name and schedule.
        const qreal textWidth = QFontMetricsF(nextTimeFont()).horizontalAdvance(*g.nextText);
        g.nextTime = QRectF(right - textWidth, 0, textWidth, h);
        right = g.nextTime.left() - kJobRowSpacing;
    }
    const qreal left = kJobRowPadding + kDotSlot + kJobRowSpacing;
    // The minimum width hint is 0, so the row can get narrower than its fixed parts; the clamp
    // keeps the text rectangles from having a negative width.
    const qreal available = std::max<qreal>(0, right - left);
    g.shownName = elided(m_job.name, jobRowNameFont(), available);
    g.shownSchedule = elided(m_job.schedule, scheduleFont(), available);

    const QFontMetricsF nameMetrics(jobRowNameFont());
    const QFontMetricsF scheduleMetrics(scheduleFont());
    // The two lines are centred as one block. With heights of 17 and 15 the block is 33 high, so
    // in a 50 px row the name starts at 8.5 and the schedule at 26.5.
    const qreal top = centerY - (nameMetrics.height() + kLineGap + scheduleMetrics.height()) / 2;
    g.name = QRectF(left, top, available, nameMetrics.height());
    g.schedule = QRectF(left, g.name.bottom() + kLineGap, available, scheduleMetrics.height());
    return g;
}

void MenuBarJobRow::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered) {
        // A tint of the text colour shows on both the light and the dark background.
        painter.fillRect(rect(), VelmoraTheme::withOpacity(VelmoraTheme::textPrimary(this), 0.07));
    }
    const Layout g = layOut();
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotColor());
    painter.drawEllipse(g.dot);

    // drawText never reads markup, so names and schedules always show as typed.
    const int textFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter.setFont(jobRowNameFont());
    painter.setPen(VelmoraTheme::textPrimary(this));
    painter.drawText(g.name, textFlags, g.shownName);
    painter.setFont(scheduleFont());
    painter.setPen(VelmoraTheme::textTertiary(this));
    painter.drawText(g.schedule, textFlags, g.shownSchedule);
    if (g.nextText) {
        painter.setFont(nextTimeFont());
        painter.setPen(VelmoraTheme::textSecondary(this));
        painter.drawText(g.nextTime, textFlags, *g.nextText);
    }
}

void MenuBarJobRow::placeSwitch()
{
    const QSize size = m_switch->size();
    // Uses the same right padding and switch width as the start of `right` in layOut. Change both
    // together, or the time text will run under the switch.
    m_switch->move(width() - static_cast<int>(kJobRowPadding) - size.width(), (height() - size.height()) / 2);
}

void MenuBarJobRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the switch, so it has to be placed again whenever the row's size changes.
    placeSwitch();
}

void MenuBarJobRow::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // A leave can go missing while a popup holds the pointer; only the row under it stays lit.
    if (parentWidget()) {
        // Rows share one parent, so its direct children of this type are the sibling rows; the
        // dividers between them are skipped.
        for (MenuBarJobRow* other : parentWidget()->findChildren<MenuBarJobRow*>(Qt::FindDirectChildrenOnly)) {
            if (other != this) {
                other->setHovered(false);
            }
        }
    }
    setHovered(true);
}

void MenuBarJobRow::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void MenuBarJobRow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A row can be hidden with the pointer still on it; clearing the flag here keeps it from being
    // lit when it is shown again.
    setHovered(false);
}

void MenuBarJobRow::setHovered(bool hovered)
{
    // enterEvent calls this on every sibling, so only a real change may trigger a repaint.
    if (hovered != m_hovered) {
        m_hovered = hovered;
        update();
    }
}

void MenuBarJobRow::contextMenuEvent(QContextMenuEvent* event)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(u"jobRowMenu"_s);
    // popup() returns at once, so the menu must outlive this function. It is deleted when it
    // closes, or together with the row that is its parent.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* runNow = menu->addAction(u"今すぐ実行"_s);
    runNow->setObjectName(u"runNowAction"_s);
    menu->addSeparator();
    QAction* toggle = menu->addAction(MenuBarPopoverModel::toggleMenuText(m_job.isActive));
    toggle->setObjectName(u"toggleAction"_s);
    connect(runNow, &QAction::triggered, this, &MenuBarJobRow::runNow);
    connect(toggle, &QAction::triggered, this, &MenuBarJobRow::toggle);
    // The menu takes the pointer: when it closes, the row is lit only if the pointer is back on it.
    connect(menu, &QMenu::aboutToHide, this,
            [this] { setHovered(isVisible() && rect().contains(mapFromGlobal(QCursor::pos()))); });
    menu->popup(event->globalPos());
    event->accept();
}

void MenuBarJobRow::toggle()
{
    // A refusal shows nothing: the switch keeps showing the stored state until the list changes.
    (void)m_store.toggleJob(m_job);
}

void MenuBarJobRow::runNow()
{
    // The runner owns the run from here: no context and no completion tie it to this row, which the next
    // list change may delete. Refusals and the record are not shown here.
    (void)m_store.runJobManually(m_job);
}

} // namespace velmora
