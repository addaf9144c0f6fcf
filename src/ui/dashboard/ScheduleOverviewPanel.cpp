/*
 * Builds the schedule card and keeps its parts in step. setEvaluation hands new data to the
 * summary, grid, axis and pills. Pointer reports from the grid and axis go to setSelection, and
 * refreshSelectionViews passes the stored selection on to the grid, its tooltip and the footer. A
 * clear button covers the card at first; its click runs enableInspection, which starts pointer
 * tracking and removes the button. The inspection flag and the selection are held apart from the
 * evaluation, so replacing or releasing the data leaves them as they are.
 */
#include "ui/dashboard/ScheduleOverviewPanel.h"

#include "ui/dashboard/DashboardCardHeader.h"
#include "ui/dashboard/DashboardDivider.h"
#include "ui/dashboard/DashboardLabel.h"
#include "ui/dashboard/DashboardMetricPill.h"
#include "ui/dashboard/ScheduleMatrixFooter.h"
#include "ui/dashboard/ScheduleMatrixGrid.h"
#include "ui/dashboard/ScheduleTimeAxis.h"
#include "ui/kit/Surfaces.h"
#include "ui/kit/VelmoraCard.h"
#include "ui/kit/VelmoraTheme.h"
#include "ui/kit/WorkFocus.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

/** The legend's square and label of one state. */
class LegendItem : public QWidget
{
public:
    LegendItem(RunStatusColumn status, QWidget* parent)
        : QWidget(parent)
        , m_status(status)
    {
        const QFontMetricsF metrics(VelmoraTheme::ui(12));
        // The 12 is the square of 8 plus a gap of 4, matching the offsets in paintEvent. Rounding
        // up keeps the label from losing part of a pixel.
        setFixedSize(static_cast<int>(std::ceil(12 + metrics.horizontalAdvance(label(status)))),
                     static_cast<int>(std::ceil(metrics.height())));
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(VelmoraTheme::color(color(m_status), this));
        painter.drawRoundedRect(QRectF(0, (height() - 8) / 2.0, 8, 8), 1.5, 1.5);
        painter.setFont(VelmoraTheme::ui(12));
        painter.setPen(VelmoraTheme::textTertiary(this));
        painter.drawText(QRectF(12, 0, width() - 12, height()), Qt::AlignLeft | Qt::AlignVCenter, label(m_status));
    }

private:
    RunStatusColumn m_status;
};

/** The transparent layer that turns inspection on: a button for accessibility, drawn as nothing. */
class InspectLayer : public QAbstractButton
{
public:
    explicit InspectLayer(QWidget* parent)
        : QAbstractButton(parent)
    {
        setObjectName(u"inspectScheduleButton"_s);
        setAccessibleName(u"スケジュールの詳細を確認"_s);
        setCursor(Qt::PointingHandCursor);
        // A click on the card leaves the keys where they were; only the keyboard stops here.
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    // Clear over the card, so the card shows through; from the keyboard, the card's edge shows the focus.
    void paintEvent(QPaintEvent* /*event*/) override
    {
        // Nothing is drawn without focus, yet the widget still takes clicks over its whole area.
        if (hasFocus()) {
            QPainter painter(this);
            Surfaces::focusRing(painter, QRectF(rect()), VelmoraTheme::info(this), 12);
        }
    }
};

/** The card's edge drawn over it while the panel itself holds the focus; the pointer goes through. */
class PanelFocusEdge : public QWidget
{
public:
    explicit PanelFocusEdge(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(u"scheduleFocusEdge"_s);
        // The edge covers the whole panel when shown, so without this it would keep the pointer
        // from the grid and axis.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        // It stays hidden until focusInEvent shows it.
        hide();
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        Surfaces::focusRing(painter, QRectF(rect()), VelmoraTheme::info(this), 12);
    }
};

} // namespace

/** The totals and shares of success and failed beside the matrix. */
class ScheduleOverviewPanel::Summary : public QWidget
{
public:
    explicit Summary(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(u"scheduleSummaryWidget"_s);
        setFixedWidth(90);
        // Room for the top offset of 24, two entries of 36 and the 13 between them: 109 in all.
        // The offset and the gap are repeated in paintEvent.
        setMinimumHeight(24 + 2 * 36 + 13);
    }

    void setSummary(const QList<ScheduleOverview::Summary>& summary)
    {
        // Equal content needs no repaint, so setEvaluation can pass the summary on each time.
        if (summary != m_summary) {
            m_summary = summary;
            update();
        }
    }
    const QList<ScheduleOverview::Summary>& summary() const { return m_summary; }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont labelFont = VelmoraTheme::ui(13, FontWeight::Semibold);
        const QFont countFont = VelmoraTheme::mono(13, FontWeight::Medium);
        const QFont shareFont = VelmoraTheme::mono(12, FontWeight::Medium);
        const QFontMetricsF labelMetrics(labelFont);
        const QFontMetricsF countMetrics(countFont);
        // y is the top of the current entry; each one takes a name line and, 2 pixels below, a
        // line with count and share.
        qreal y = 24;
        for (const ScheduleOverview::Summary& entry : std::as_const(m_summary)) {
            const QColor stateColor = VelmoraTheme::color(color(entry.status), this);
            painter.setPen(Qt::NoPen);
            painter.setBrush(stateColor);
            painter.drawEllipse(QRectF(0, y + (labelMetrics.height() - 7) / 2, 7, 7));
            painter.setFont(labelFont);
            painter.setPen(VelmoraTheme::textPrimary(this));
            painter.drawText(QRectF(17, y, width() - 17, labelMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             label(entry.status));
            const qreal line = y + labelMetrics.height() + 2;
            const QString count = QString::number(entry.count);
            painter.setFont(countFont);
            painter.setPen(VelmoraTheme::textSecondary(this));
            painter.drawText(QRectF(17, line, width() - 17, countMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             count);
            painter.setFont(shareFont);
            painter.setPen(stateColor);
            // The share follows the count as measured, not in a fixed column: a count 16 pixels
            // wide puts it at 17 + 16 + 10 = 43. The width passed to drawText is kept from going
            // negative when a long count uses up the space.
            const qreal shareX = 17 + countMetrics.horizontalAdvance(count) + 10;
            painter.drawText(QRectF(shareX, line, std::max<qreal>(0, width() - shareX), countMetrics.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, entry.share);
            y = line + countMetrics.height() + 13;
        }
    }

private:
    QList<ScheduleOverview::Summary> m_summary;
};

ScheduleOverviewPanel::ScheduleOverviewPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"scheduleOverviewCard"_s);
    // Vertically the panel may shrink below its size hint but does not grow past it, so spare
    // height goes elsewhere in the layout.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);

    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_header = new DashboardCardHeader(u"calendar.badge.clock"_s, u"スケジュール概要"_s, content);
    column->addWidget(m_header);

    auto* legend = new QHBoxLayout();
    legend->setSpacing(12);
    for (RunStatusColumn status : matrixRunStatusColumns()) {
        legend->addWidget(new LegendItem(status, content));
    }
    legend->addStretch(1);
    legend->addWidget(new DashboardLabel(VelmoraTheme::ui(12), {ThemeColor::TextTertiary}, u"20分単位"_s, content));
    column->addLayout(legend);

    auto* matrixRow = new QHBoxLayout();
    matrixRow->setSpacing(19);
    m_summary = new Summary(content);
    matrixRow->addWidget(m_summary, 0, Qt::AlignTop);
    auto* matrix = new QVBoxLayout();
    matrix->setSpacing(8);
    auto* axisRow = new QHBoxLayout();
    axisRow->setSpacing(2);
    auto* stateLabel = new DashboardLabel(VelmoraTheme::ui(11, FontWeight::Semibold), {ThemeColor::TextTertiary},
                                          u"状態"_s, content);
    // With the spacing of 2, the axis starts 58 pixels in from the grid's left edge. This column
    // and the grid's own label column have to be changed together to keep the times over their
    // cells.
    stateLabel->setFixedWidth(56);
    axisRow->addWidget(stateLabel);
    m_axis = new ScheduleTimeAxis(content);
    axisRow->addWidget(m_axis, 1);
    matrix->addLayout(axisRow);
    m_grid = new ScheduleMatrixGrid(content);
    matrix->addWidget(m_grid);
    matrixRow->addLayout(matrix, 1);
    column->addLayout(matrixRow);

    m_footer = new ScheduleMatrixFooter(content);
    column->addWidget(m_footer);
    column->addWidget(new DashboardDivider(content));

    auto* figures = new QHBoxLayout();
    figures->setSpacing(12);
    // The order matters: setEvaluation fills the pills by position, not by label.
    for (const QString& label : {u"実行回数"_s, u"成功率"_s, u"失敗回数"_s, u"24時間以内"_s, u"次回実行"_s}) {
        auto* pill = new DashboardMetricPill(label, content);
        m_pills.append(pill);
        figures->addWidget(pill, 1);
    }
    column->addLayout(figures);

    VelmoraCardOptions options;
    options.usesMaterial = false;
    m_card = new VelmoraCard(content, options, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_card);

    // Both sources end in the same setter, so the grid and the axis share one selection and the
    // later report wins.
    connect(m_grid, &ScheduleMatrixGrid::pointerMoved, this, &ScheduleOverviewPanel::setSelection);
    connect(m_axis, &ScheduleTimeAxis::pointerMoved, this, &ScheduleOverviewPanel::setSelection);

    // The edge and the button are direct children outside any layout, created after the card so
    // that they lie above it. resizeEvent gives them their size.
    m_focusEdge = new PanelFocusEdge(this);
    m_inspectButton = new InspectLayer(this);
    connect(m_inspectButton, &QAbstractButton::clicked, this, &ScheduleOverviewPanel::enableInspection);
    m_inspectButton->raise();
    m_header->setPill(ScheduleOverview::headerPillText(false), ScheduleOverview::headerPillColor(false));
}

ScheduleOverviewPanel::~ScheduleOverviewPanel() = default;

void ScheduleOverviewPanel::setEvaluation(std::shared_ptr<const DashboardModel::Evaluation> evaluation)
{
    // The evaluation is read straight away, so it must not be null; releaseEvaluation is the way
    // to drop it. Holding the shared pointer also keeps the figures reference below valid.
    m_evaluation = std::move(evaluation);
    const ScheduleOverview::Figures& figures = m_evaluation->schedule;
    m_summary->setSummary(figures.summary);
    m_grid->setBuckets(m_evaluation->metrics.runBuckets, figures.maxValue);
    // The axis gets the bucket count along with its labels, taken from the same list the grid has
    // just received.
    m_axis->setLabels(figures.axisLabels, static_cast<int>(m_evaluation->metrics.runBuckets.size()));
    // The shorter list sets the limit: with five pills and four values, the fifth pill keeps its
    // text.
    for (qsizetype i = 0; i < std::min(m_pills.size(), figures.pills.size()); ++i) {
        m_pills.at(i)->setValue(figures.pills.at(i).value);
    }
    // The selection is unchanged, but its footer and tooltip texts come from the metrics and must
    // be made again from the new ones.
    refreshSelectionViews();
}

void ScheduleOverviewPanel::releaseEvaluation()
{
    // The views are not refreshed here, so they keep showing what they were last given.
    m_evaluation.reset();
}

void ScheduleOverviewPanel::setSelection(const ScheduleSelection& selection)
{
    // The pointer reports many positions within one cell; stopping equal selections here spares
    // the views and the listeners.
    if (selection == m_selection) {
        return;
    }
    m_selection = selection;
    // The views are brought up to date before the signal, so a slot that reads selection() or the
    // footer sees the new state.
    refreshSelectionViews();
    emit selectionChanged();
}

void ScheduleOverviewPanel::refreshSelectionViews()
{
    // The highlight needs no metrics, so it follows the selection even after a release. The
    // tooltip and footer below do need them and keep their last content until setEvaluation calls
    // this again.
    m_grid->setSelection(m_selection);
    if (!m_evaluation) {
        return;
    }
    const DashboardMetrics& metrics = m_evaluation->metrics;
    // Before inspection the tooltip is cleared, whereas the footer follows whatever selection is
    // stored.
    m_grid->setToolTip(m_inspecting ? ScheduleHover::help(m_selection, metrics) : QString());
    m_footer->setFooter(ScheduleHover::footer(m_selection, metrics));
}

void ScheduleOverviewPanel::enableInspection()
{
    // Inspection goes one way, and a second call would have nothing left to switch on.
    if (m_inspecting) {
        return;
    }
    m_inspecting = true;
    m_header->setPill(ScheduleOverview::headerPillText(true), ScheduleOverview::headerPillColor(true));
    m_grid->setTracking(true);
    m_axis->setTracking(true);
    if (m_inspectButton) {
        // Pressed from the keyboard, it leaves the focus on the card it covered, not on the next control; the
        // card's edge then shows it, and Tab goes on from there.
        WorkFocus::set(*m_inspectButton, false, true);
        // This runs inside the button's own clicked signal, so deleting it at once would destroy
        // the sender while it is still in use. Clearing the pointer straight away makes
        // resizeEvent and inspectButton() treat it as gone before the event loop deletes it.
        m_inspectButton->deleteLater();
        m_inspectButton = nullptr;
    }
    // The selection has not changed, but the grid's tooltip depends on the flag that was just set.
    refreshSelectionViews();
}

void ScheduleOverviewPanel::resizeEvent(QResizeEvent* event)
{
    // After inspection is on there is no button left to place. Until then it must cover the full
    // panel and stay on top, or clicks would reach the card instead.
    if (m_inspectButton) {
        m_inspectButton->setGeometry(rect());
        m_inspectButton->raise();
    }
    m_focusEdge->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void ScheduleOverviewPanel::focusInEvent(QFocusEvent* event)
{
    // The edge is fitted and raised before it is shown, so it appears above the card at the
    // current size.
    m_focusEdge->setGeometry(rect());
    m_focusEdge->raise();
    m_focusEdge->show();
    QWidget::focusInEvent(event);
}

void ScheduleOverviewPanel::focusOutEvent(QFocusEvent* event)
{
    // Hidden as soon as the panel itself loses focus, also when the focus moves to one of its
    // children.
    m_focusEdge->hide();
    QWidget::focusOutEvent(event);
}

} // namespace velmora
