/*
 * Shows one run's output in a sheet and mirrors the state of a LogDetailModel. The constructor
 * builds the header and the viewer, wires them to the model and calls sync() once; after that,
 * each changed() from the model runs sync() again, which pushes the state into the widgets. User
 * input travels the other way: the viewer's signals call the model's setters or ask for a reload,
 * and the model answers with changed(). Showing the sheet starts the timer, hiding it stops the
 * timer and drops the reads in flight.
 */
#include "ui/jobdetail/LogDetailDialog.h"

#include "core/present/jobdetail/RunLogFigures.h"
#include "services/shell/BackgroundTask.h"
#include "ui/jobdetail/DetailParts.h"
#include "ui/kit/ReadingOrder.h"
#include "ui/kit/SheetScreenFit.h"
#include "ui/kit/VelmoraBadge.h"
#include "ui/kit/VelmoraCloseButton.h"
#include "ui/kit/VelmoraElidedLabel.h"
#include "ui/kit/VelmoraHeaderIcon.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/kit/VelmoraLogViewer.h"
#include "ui/kit/VelmoraSpinner.h"
#include "ui/kit/VelmoraTheme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmora {

LogDetailDialog::LogDetailDialog(const ExecutionLog& log, const QString& jobName, Clock& clock, RunReader reader,
                                 QWidget* parent)
    : QDialog(parent)
    , m_model(new LogDetailModel(log, jobName, clock, std::move(reader), this))
    , m_timer(new QTimer(this))
{
    setObjectName(u"logDetailSheet"_s);
    setWindowTitle(jobName);
    setFixedSize(744, 576);
    SheetScreenFit::apply(*this);
    m_timer->setInterval(LogDetailModel::refreshIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &LogDetailDialog::onRefreshTick);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // buildHeader() reads m_model and creates m_icon and m_runLine. It has to run before the first
    // sync(), which uses both without a null check.
    column->addWidget(buildHeader());
    column->addWidget(DetailParts::hairline());

    m_viewer = new VelmoraLogViewer;
    m_viewer->setObjectName(u"runLogViewer"_s);
    // Outputs written by other tools can run to hundreds of megabytes.
    m_viewer->setOffThread([](QObject* context, std::function<void()> work, std::function<void()> done) {
        // The viewer's work has no result of its own, so true fills in as the task's value, and
        // done() runs whatever the outcome holds.
        BackgroundTask::run(
            context,
            [work = std::move(work)] {
                work();
                return true;
            },
            [done = std::move(done)](const Outcome<bool>&) { done(); });
    });
    m_viewer->setNote(RunLogFigures::note());
    auto* body = new QWidget;
    auto* inset = new QVBoxLayout(body);
    inset->setContentsMargins(20, 20, 20, 20);
    inset->addWidget(m_viewer);
    column->addWidget(body, 1);

    connect(m_viewer, &VelmoraLogViewer::streamChanged, m_model, &LogDetailModel::setSelectedTab);
    connect(m_viewer, &VelmoraLogViewer::liveChanged, m_model, &LogDetailModel::setLive);
    // Forced, so that a read goes out even when a record is already loaded.
    connect(m_viewer, &VelmoraLogViewer::refreshRequested, m_model, [this] { m_model->loadOutputIfNeeded(true); });
    connect(m_model, &LogDetailModel::changed, this, &LogDetailDialog::sync);
    // However the sheet goes, nothing still being read may reach it.
    connect(this, &QDialog::finished, m_model, &LogDetailModel::cancelReads);
    sync();
    // The run's line is built anew as the run goes on.
    ReadingOrder::follow(*this);
}

void LogDetailDialog::onRefreshTick()
{
    // No condition is checked here: the model ignores the tick when live is off, the run has ended
    // or a refresh is still out.
    m_model->onRefreshTick();
}

void LogDetailDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show asks for the load, while the timer below starts again on every show.
    if (!m_appeared) {
        m_appeared = true;
        m_model->loadOutputIfNeeded(false);
    }
    m_timer->start();
}

void LogDetailDialog::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Stopping the timer keeps new refreshes from starting, and cancelling drops those already
    // out. It also frees the refresh slot, so the first tick after another show can read again.
    m_timer->stop();
    m_model->cancelReads();
}

void LogDetailDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), VelmoraTheme::bg(this));
}

QWidget* LogDetailDialog::buildHeader()
{
    QWidget* header = DetailParts::glassBar();
    header->setObjectName(u"logHeader"_s);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(14);
    m_icon = new VelmoraHeaderIcon(RunLogFigures::statusGlyph(m_model->display()));
    m_icon->setObjectName(u"statusGlyph"_s);
    row->addWidget(m_icon);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* name = new VelmoraElidedLabel(m_model->jobName(), ThemeColor::TextPrimary);
    name->setFont(VelmoraTheme::ui(16, FontWeight::Semibold));
    name->setObjectName(u"jobName"_s);
    titles->addWidget(name);
    // Stays empty here; rebuildRunLine() fills it on each sync().
    m_runLine = new QHBoxLayout;
    m_runLine->setSpacing(7);
    titles->addLayout(m_runLine);
    row->addLayout(titles, 1);
    auto* close = new VelmoraCloseButton;
    close->setObjectName(u"closeButton"_s);
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    row->addWidget(close, 0, Qt::AlignTop);
    return header;
}

void LogDetailDialog::rebuildRunLine()
{
    DetailParts::clear(m_runLine);
    // The reference points into the model and is good for this call only, since a later load
    // replaces the record behind it.
    const ExecutionLog& shown = m_model->display();
    auto dot = [] { return DetailParts::label(u"·"_s, 13, ThemeColor::TextTertiary); };
    VelmoraLabel* date = DetailParts::label(m_model->formattedDate(), 13, ThemeColor::TextSecondary,
                                            FontWeight::Regular, true);
    date->setObjectName(u"runDate"_s);
    m_runLine->addWidget(date);
    m_runLine->addWidget(dot());
    auto* badge = new VelmoraBadge(toString(shown.trigger));
    badge->setObjectName(u"triggerBadge"_s);
    m_runLine->addWidget(badge);
    // The separator is added together with the duration, so a run without one doesn't get two dots
    // in a row. A finished run reads date · trigger · duration · exit text.
    if (const std::optional<QString> duration = RunLogFigures::formattedDuration(shown)) {
        m_runLine->addWidget(dot());
        VelmoraLabel* text = DetailParts::label(*duration, 13, ThemeColor::TextSecondary, FontWeight::Regular, true);
        text->setObjectName(u"runDuration"_s);
        m_runLine->addWidget(text);
    }
    m_runLine->addWidget(dot());
    // A missing exit code means the run is still going. Both branches name their label runState,
    // so one lookup finds the state either way.
    if (!shown.exitCode) {
        auto* spinner = new VelmoraSpinner(12);
        spinner->setObjectName(u"runningSpinner"_s);
        m_runLine->addWidget(spinner);
        VelmoraLabel* running = DetailParts::label(u"実行中…"_s, 13, ThemeColor::TextTertiary);
        running->setObjectName(u"runState"_s);
        m_runLine->addWidget(running);
    } else {
        VelmoraLabel* exit = DetailParts::label(RunLogFigures::exitText(*shown.exitCode), 13,
                                                RunLogFigures::exitColor(*shown.exitCode), FontWeight::Medium, true);
        exit->setObjectName(u"runState"_s);
        m_runLine->addWidget(exit);
    }
    m_runLine->addStretch(1);
}

void LogDetailDialog::sync()
{
    m_icon->setSymbol(RunLogFigures::statusGlyph(m_model->display()));
    rebuildRunLine();
    // If the viewer reports this change back through streamChanged, setSelectedTab() finds the
    // value unchanged and emits nothing, which keeps the two from calling each other in a loop.
    m_viewer->setStream(m_model->selectedTab());
    // Once a refresh brings a record with an exit code, live is no longer offered.
    m_viewer->setLiveAvailable(m_model->isUnfinished());
    if (m_viewer->live() != m_model->live()) {
        m_viewer->setLive(m_model->live());
    }
    m_viewer->setError(m_model->outputError());
    m_viewer->setUpdatedAt(m_model->updatedAt());
    m_viewer->setLoading(m_model->viewerLoading());
    // The last lines' size would pass for the whole output's.
    m_viewer->setShowsSize(!m_model->showsPreview());
    m_viewer->setText(m_model->currentOutput());
}

} // namespace velmora
