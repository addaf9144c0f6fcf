/*
 * Builds the column once, from top to bottom, and afterwards only rewrites its texts, counts and
 * colours. `refresh()` pulls one input from the source and derives the badges, the status line and
 * the footer from it; the constructor does not call it, so those stay blank until the owner does.
 * A click travels from a row through `selectSidebar()` out as `destinationChosen`, and nothing is
 * highlighted on the way: the chosen row moves when `refreshSelection()` next reads the source.
 * The source is held by reference, so it must outlive the column and already answer
 * `sidebarItem()` while the column is constructed.
 */
#include "ui/mainwindow/Sidebar.h"

#include "core/present/mainwindow/SidebarFigures.h"
#include "services/launchd/ServiceStore.h"
#include "services/routines/ClaudeRoutineStore.h"
#include "ui/jobdetail/DetailDot.h"
#include "ui/kit/AccessibilityHidden.h"
#include "ui/kit/Surfaces.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/kit/VelmoraSectionHeader.h"
#include "ui/kit/VelmoraTheme.h"
#include "ui/mainwindow/SidebarRow.h"
#include "ui/mainwindow/SidebarSource.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

/** A hairline across the column in `border`. */
class Hairline : public QWidget
{
public:
    explicit Hairline(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        AccessibilityHidden::hide(this);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        // The temporary painter lives until the end of this statement, so painting has finished
        // before the handler returns.
        QPainter(this).fillRect(rect(), VelmoraTheme::border(this));
    }
};

/** The footer's plain gear button: no chrome, no help text. */
class SettingsButton : public QAbstractButton
{
public:
    explicit SettingsButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setObjectName(u"sidebarSettingsButton"_s);
        setFixedSize(29, 29);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(u"設定"_s);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The symbol's box is centred in the fixed 29 pixel square: a box 19 wide would start at
        // (29 - 19) / 2 = 5.
        const qreal side = SymbolProvider::boxSize(14.5);
        SymbolProvider::paint(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                              u"gearshape"_sym, VelmoraTheme::textSecondary(this), FontWeight::Medium);
        // Tab focus only, so focus here always came from the keyboard.
        if (hasFocus()) {
            painter.setPen(QPen(VelmoraTheme::info(this), 2));
            painter.setBrush(Qt::NoBrush);
            // A 2 pixel pen straddles its path, so insetting the path by 1 puts the stroke between
            // 0 and 2 and nothing is cut off at the widget's edge.
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
        }
    }
};

/** A destination group's caption, inset as the list's rows are. */
QWidget* sectionHeader(const QString& title, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    // These 12 pixels add to the list's own margin of 12, so a caption starts 24 from the column's
    // edge, where a row's symbol slot starts too.
    layout->setContentsMargins(12, 16, 12, 4);
    layout->setSpacing(0);
    layout->addWidget(new VelmoraSectionHeader(title, std::nullopt, holder));
    return holder;
}

} // namespace

Sidebar::Sidebar(const SidebarSource& source, QWidget* parent)
    : QWidget(parent)
    , m_source(source)
{
    setObjectName(u"sidebar"_s);
    setFixedWidth(columnWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildStatusLine());
    column->addWidget(buildNavigation());
    // The stretch takes all spare height, which keeps the hairline and the footer at the bottom.
    column->addStretch(1);
    column->addWidget(new Hairline(this));
    column->addWidget(buildFooter());

    // Needs the rows that `buildNavigation()` put into `m_rows`, so it comes after the building.
    refreshSelection();
}

QWidget* Sidebar::buildStatusLine()
{
    auto* line = new QWidget(this);
    line->setObjectName(u"sidebarStatus"_s);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(20, 28, 20, 10);
    layout->setSpacing(8);
    // Decoration only: the text beside it says the same.
    m_statusDot = new DetailDot(ThemeColor::Success, 7, line);
    m_statusDot->setObjectName(u"sidebarStatusDot"_s);
    AccessibilityHidden::hide(m_statusDot);
    layout->addWidget(m_statusDot, 0, Qt::AlignVCenter);
    m_statusLabel = new VelmoraLabel(QString(), ThemeColor::TextSecondary, line);
    m_statusLabel->setObjectName(u"sidebarStatusLabel"_s);
    m_statusLabel->setFont(VelmoraTheme::ui(13, FontWeight::Medium));
    // Long counts are clipped by the fixed column rather than widening it.
    m_statusLabel->setMinimumWidth(0);
    m_statusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(m_statusLabel, 1);
    return line;
}

QWidget* Sidebar::buildNavigation()
{
    auto* list = new QWidget(this);
    list->setObjectName(u"sidebarNavigation"_s);
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(12, 12, 12, 0);
    layout->setSpacing(2);
    // Registers each row under its item, which is how `refresh()` and `refreshSelection()` reach
    // it. The order on screen comes from the calls below, not from the map, which sorts by item. A
    // destination without a row here gets neither a badge nor a highlight.
    const auto addRow = [&](SidebarItem item) {
        auto* row = new SidebarRow(item, list);
        connect(row, &SidebarRow::activated, this, &Sidebar::selectSidebar);
        m_rows.insert(item, row);
        layout->addWidget(row);
    };
    addRow(SidebarItem::Overview);
    layout->addWidget(sectionHeader(u"スケジュール実行"_s, list));
    addRow(SidebarItem::AllJobs);
    addRow(SidebarItem::Running);
    addRow(SidebarItem::Failing);
    addRow(SidebarItem::Paused);
    layout->addWidget(sectionHeader(u"連携"_s, list));
    addRow(SidebarItem::Automations);
    layout->addWidget(sectionHeader(u"launchd管理"_s, list));
    addRow(SidebarItem::Services);
    return list;
}

QWidget* Sidebar::buildFooter()
{
    auto* footer = new QWidget(this);
    footer->setObjectName(u"sidebarFooter"_s);
    auto* layout = new QHBoxLayout(footer);
    layout->setContentsMargins(20, 14, 20, 14);
    layout->setSpacing(10);
    m_footerLabel = new VelmoraLabel(QString(), ThemeColor::TextTertiary, footer);
    m_footerLabel->setObjectName(u"sidebarFooterLabel"_s);
    m_footerLabel->setFont(VelmoraTheme::mono(12, FontWeight::Medium));
    // The text's own width is ignored, so a long footer cannot push the button out. The label gets
    // what is left: 232 - 40 for the margins - 10 spacing - 29 for the button = 153 pixels.
    m_footerLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(m_footerLabel, 1);
    m_settingsButton = new SettingsButton(footer);
    connect(m_settingsButton, &QAbstractButton::clicked, this, &Sidebar::settingsRequested);
    layout->addWidget(m_settingsButton);
    return footer;
}

// Leaves the rows alone: the highlight follows the source, so a choice the owner does not adopt
// never shows as chosen.
void Sidebar::selectSidebar(SidebarItem item)
{
    emit destinationChosen(item);
}

QString Sidebar::statusText() const
{
    return m_statusLabel->text();
}

QString Sidebar::footerText() const
{
    return m_footerLabel->text();
}

// Connects to the service store once it exists. Comparing with the store already followed matters
// because this runs on each refresh: without it every pass would add another connection, and one
// change of the services would then refresh the column many times over.
void Sidebar::followServiceStore()
{
    ServiceStore* store = m_source.serviceStore();
    if (store == m_serviceStore) {
        return;
    }
    m_serviceStore = store;
    if (store) {
        connect(store, &ServiceStore::servicesChanged, this, &Sidebar::refresh);
    }
}

void Sidebar::refresh()
{
    followServiceStore();
    // One copy of the input serves the badges, the status and the routines' week, so they all
    // refer to the same clock tick.
    const MainWindowModel::Input input = m_source.modelInput();
    // Without a store the services count as zero.
    const qsizetype services = m_serviceStore ? m_serviceStore->services().size() : 0;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        it.value()->setCount(SidebarFigures::sidebarCount(it.key(), input, m_source.model(), services));
    }

    const SidebarFigures::SchedulerStatus status = SidebarFigures::schedulerStatus(input);
    // Kept beside the dot so that `statusColor()` can answer. Both start as `Success`, so they
    // agree before the first refresh as well.
    m_statusColor = status.color;
    m_statusDot->setRole(status.color);
    m_statusLabel->setText(status.description);

    // Counted from a hidden window's kept runs the week would look nearly empty: the last whole count stays until
    // the history is read again.
    if (m_footerCounted && !m_source.historyComplete()) {
        // Badges and status line are already renewed at this point; only the footer keeps its old
        // text. Before the first whole count this return is not taken, so a partial figure is
        // shown rather than an empty footer.
        return;
    }
    // The model counts the history's runs on its worker; only the routines' few are counted here.
    const ClaudeRoutineStore* routines = m_source.claudeRoutineStore();
    const qsizetype routineRuns =
        routines ? SidebarFigures::routineRunsLast7d(routines->runsByRoutine(), input.clockTick, input.zone) : 0;
    // Both parts cover seven days: 40 runs in the model and 2 of routines are shown as 42.
    m_footerLabel->setText(SidebarFigures::footerText(m_source.model().runsLast7d + routineRuns));
    // Once true this stays true, because a later pass gets here only with a complete history. For
    // example a partial 3 is shown, a complete 42 replaces it, and a later partial 5 leaves the 42
    // standing.
    m_footerCounted = m_source.historyComplete();
}

void Sidebar::refreshSelection()
{
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        // Items are unique keys, so at most one row ends up chosen. `setChosen()` ignores rows
        // whose state stays the same, so a move touches just the old and the new one.
        it.value()->setChosen(it.key() == m_source.sidebarItem());
    }
}

void Sidebar::paintEvent(QPaintEvent* /*event*/)
{
    // A parent paints before its children, so the glass lies beneath the rows and labels.
    QPainter painter(this);
    Surfaces::glassBar(painter, QRectF(rect()), VelmoraTheme::glassTint(this), this);
}

} // namespace velmora
