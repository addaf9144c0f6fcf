/*
 * Builds the panel for one routine as a header above a scrolled column of cards, and keeps the
 * parts that depend on the chosen run up to date. Text taken from the routine is laid out once, in
 * the constructor. After that the model's `changed` signal leads to `refresh`, which sets the open
 * button, rebuilds the history rows and has the run card redraw itself. A press on a row goes the
 * other way, to `select` on the model, so the view keeps no selection of its own. The timer and
 * the model's `appear` and `disappear` follow the show and hide events.
 */
#include "ui/routines/ClaudeRoutineInspectorView.h"

#include "core/text/VelmoraFormat.h"
#include "platform/Workspace.h"
#include "ui/jobdetail/DetailParts.h"
#include "ui/jobdetail/ElidedLabel.h"
#include "ui/kit/ReadingOrder.h"
#include "ui/kit/Surfaces.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraBadge.h"
#include "ui/kit/VelmoraCard.h"
#include "ui/kit/VelmoraCloseButton.h"
#include "ui/kit/VelmoraHeaderIcon.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/kit/VelmoraSecondaryButton.h"
#include "ui/kit/VelmoraTheme.h"
#include "ui/routines/ClaudeRoutineRunCard.h"
#include "ui/routines/RoutineHairline.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QTimeZone>
#include <QVBoxLayout>

namespace velmora {

namespace {

void copyRoutineText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

// The label is returned without a parent; the widget whose layout it is added to becomes its
// owner.
VelmoraLabel* label(const QString& value, qreal size, ThemeColor role, FontWeight weight = FontWeight::Regular,
                    bool mono = false)
{
    auto* result = new VelmoraLabel(value, role);
    result->setFont(mono ? VelmoraTheme::mono(size, weight) : VelmoraTheme::ui(size, weight));
    return result;
}

// Keeps the role rather than a colour and looks the colour up in each paint, so a repaint picks up
// the palette of that moment.
class Dot : public QWidget
{
public:
    explicit Dot(ThemeColor role)
        : m_role(role)
    {
        setFixedSize(7, 7);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The default pen would draw a dark outline around the circle.
        painter.setPen(Qt::NoPen);
        painter.setBrush(VelmoraTheme::color(m_role, this));
        painter.drawEllipse(QRectF(rect()));
    }

private:
    ThemeColor m_role;
};

class Symbol : public QWidget
{
public:
    Symbol(QString symbol, qreal size, ThemeColor role)
        : m_symbol(std::move(symbol))
        , m_role(role)
    {
        // The box is square and rounded to whole pixels, as `setFixedSize` takes integers; the
        // paint then fills exactly this box.
        const int side = qRound(SymbolProvider::boxSize(size));
        setFixedSize(side, side);
    }
    void setRole(ThemeColor role)
    {
        m_role = role;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        SymbolProvider::paint(painter, QRectF(rect()), m_symbol, VelmoraTheme::color(m_role, this), FontWeight::Semibold);
    }

private:
    QString m_symbol;
    ThemeColor m_role;
};

/** The flat glass bar behind the whole inspector and its header. */
class GlassBar : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        Surfaces::glassBar(painter, QRectF(rect()), VelmoraTheme::glassTint(this), this);
    }
};

/** The read-only notice's surface: glass of radius 12 tinted with `info` at 6 %. */
class NoticeSurface : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        Surfaces::glass(painter, Surfaces::reserveBorder(QRectF(rect())), 12,
                        VelmoraTheme::withOpacity(VelmoraTheme::info(this), 0.06), VelmoraTheme::border(this), this);
    }
};

/** A definition value: at most two lines, breaking anywhere when it has no blanks, cut in the middle when longer. */
ElidedLabel* definitionValue(const QString& full, bool mono)
{
    auto* value = new ElidedLabel(full, ThemeColor::TextPrimary, 2);
    value->setFont(mono ? VelmoraTheme::mono(13) : VelmoraTheme::ui(14, FontWeight::Medium));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return value;
}

// Each row has its own layout, so the values of different rows line up only because the name
// column is fixed at 98 pixels and the value takes the rest. The title is kept as given in
// `definitionLabel`, while the visible name is upper-cased.
QWidget* definitionRow(const QString& title, const QString& value, bool mono)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("definitionRow"));
    row->setProperty("definitionLabel", title);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    VelmoraLabel* name = label(title.toUpper(), 11, ThemeColor::TextTertiary, FontWeight::Semibold);
    name->setObjectName(QStringLiteral("definitionName"));
    // `font()` gives a read-only reference, so the spacing is set on a copy and written back.
    QFont font = name->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    name->setFont(font);
    name->setFixedWidth(98);
    name->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    ElidedLabel* shown = definitionValue(value, mono);
    shown->setObjectName(QStringLiteral("definitionValue"));
    layout->addWidget(name, 0, Qt::AlignTop);
    layout->addWidget(shown, 1);
    return row;
}

/** One run in the history: its time and session, its two verdicts; a press selects it. */
class RunRow : public QWidget
{
public:
    // Verdicts, time and selection are fixed at construction: a change to any of them needs a new
    // row, which `rebuildHistory` makes. An empty `onOpen` means the run has no page to open.
    RunRow(const ClaudeRoutineRun& run, const QString& time, const ClaudeRoutineRunAssessment& assessment,
           bool selected, std::function<void()> onSelect, std::function<void()> onOpen)
        : m_selected(selected)
        , m_onSelect(std::move(onSelect))
    {
        setObjectName(QStringLiteral("runRow"));
        // The class is local to this file, so these properties let the session and the selection
        // be read from a plain QWidget.
        setProperty("sessionId", run.id.rawValue());
        setProperty("selected", selected);
        setCursor(Qt::PointingHandCursor);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(7, 8, 7, 8);
        layout->setSpacing(10);
        layout->addWidget(new Dot(ClaudeRoutineInspectorModel::technicalColor(assessment.technical)));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        VelmoraLabel* created = label(time, 14, ThemeColor::TextPrimary, FontWeight::Regular, true);
        created->setObjectName(QStringLiteral("runTime"));
        texts->addWidget(created);
        texts->addWidget(label(run.id.rawValue(), 11.5, ThemeColor::TextTertiary, FontWeight::Regular, true));
        layout->addLayout(texts);
        layout->addStretch(1);
        auto* technical = new VelmoraBadge(ClaudeRoutineInspectorModel::technicalLabel(assessment.technical),
                                           ClaudeRoutineInspectorModel::technicalColor(assessment.technical));
        technical->setObjectName(QStringLiteral("runTechnicalBadge"));
        auto* goal = new VelmoraBadge(goalOutcomeLabel(assessment.goal),
                                      ClaudeRoutineInspectorModel::goalColor(assessment.goal));
        goal->setObjectName(QStringLiteral("runGoalBadge"));
        layout->addWidget(technical);
        layout->addWidget(goal);
        layout->addWidget(new Symbol(QStringLiteral("chevron.right"), 11,
                                     selected ? ThemeColor::AccentText : ThemeColor::TextTertiary));

        m_menu = new QMenu(this);
        m_menu->setObjectName(QStringLiteral("runMenu"));
        // An empty function tests as false, and the menu then holds the copy entry alone.
        if (onOpen) {
            m_menu->addAction(QStringLiteral("Claudeで開く"), this, std::move(onOpen));
        }
        // `run` is a reference that need not outlive the constructor, so the lambda keeps its own
        // copy of the ID.
        const QString session = run.id.rawValue();
        m_menu->addAction(QStringLiteral("Session IDをコピー"), this, [session] { copyRoutineText(session); });
    }

protected:
    // Acts on release, and only while the pointer is still over the row, so dragging off before
    // letting go leaves the selection as it was.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_onSelect();
        }
    }
    // `popup` returns at once, unlike `exec`, so no nested event loop runs inside the handler.
    void contextMenuEvent(QContextMenuEvent* event) override { m_menu->popup(event->globalPos()); }
    void paintEvent(QPaintEvent*) override
    {
        // An unselected row paints nothing of its own and the card behind shows through; the
        // selected one gets a 7 % `info` tint beneath its child widgets.
        if (!m_selected) {
            return;
        }
        QPainter painter(this);
        painter.fillRect(rect(), VelmoraTheme::withOpacity(VelmoraTheme::info(this), 0.07));
    }

private:
    bool m_selected;
    std::function<void()> m_onSelect;
    QMenu* m_menu;
};

} // namespace

// The order of the steps matters. The build functions create the widgets that `refresh` uses
// without a null check, so the first `refresh` comes after all of them. The timer is only
// configured here and does not run until the view is shown.
ClaudeRoutineInspectorView::ClaudeRoutineInspectorView(ClaudeRoutine routine, QDateTime now, QTimeZone zone,
                                                       ClaudeRoutineStore& store, Workspace& workspace,
                                                       std::function<void()> onClose, QWidget* parent)
    : QWidget(parent)
    , m_model(new ClaudeRoutineInspectorModel(std::move(routine), std::move(now), std::move(zone), store,
                                              std::move(onClose), this))
    , m_workspace(workspace)
    , m_refreshTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("claudeRoutineInspector"));
    m_refreshTimer->setInterval(refreshIntervalMs);
    connect(m_refreshTimer, &QTimer::timeout, m_model, &ClaudeRoutineInspectorModel::onRefreshTick);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addWidget(new RoutineHairline);

    // `m_historyCount`, `m_historyLayout` and `m_runCard` are created in this callback, so it must
    // have run before the `refresh` further down. A card added here that depends on the selected
    // run also needs a step in `refresh`.
    QScrollArea* body = DetailParts::scrolledBody([this](QVBoxLayout* column) {
        column->addWidget(buildNotice());
        column->addWidget(buildPromptCard());
        column->addWidget(buildSettingsCard());
        column->addWidget(buildHistoryCard());
        m_runCard = new ClaudeRoutineRunCard(*m_model);
        auto* resultCard = new VelmoraCard(m_runCard, {.title = QStringLiteral("選択した実行")});
        resultCard->setObjectName(QStringLiteral("resultCard"));
        column->addWidget(resultCard);
        // Takes up the spare height when the cards are shorter than the viewport, so they stay
        // together at the top instead of being spread out.
        column->addStretch(1);
    });
    // The stretch gives the body all height left over by the header, which therefore stays in
    // place while the cards scroll.
    layout->addWidget(body, 1);

    // The direct call after this connection fills what the build functions leave open: the count,
    // the history rows and the visibility of the open button.
    connect(m_model, &ClaudeRoutineInspectorModel::changed, this, &ClaudeRoutineInspectorView::refresh);
    refresh();
    // Its history and run card are built anew as events load and a verdict is chosen.
    ReadingOrder::follow(*this);
}

// Runs on each show, not just the first. The model is told before the timer starts, and the first
// tick comes a full interval later, so the initial load has to come from `appear`.
void ClaudeRoutineInspectorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_model->appear();
    m_refreshTimer->start();
}

// Undoes `showEvent` in reverse: the timer stops before the model is told, so no tick reaches a
// model that has already disappeared.
void ClaudeRoutineInspectorView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_refreshTimer->stop();
    m_model->disappear();
}

// Covers the whole panel; the header is a `GlassBar` and paints the same surface once more on top
// of this one.
void ClaudeRoutineInspectorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Surfaces::glassBar(painter, QRectF(rect()), VelmoraTheme::glassTint(this), this);
}

// Name, state and ID are read once and stay fixed for the life of the view. Only the open button
// is kept in a member, because its visibility changes with the selected run.
QWidget* ClaudeRoutineInspectorView::buildHeader()
{
    const ClaudeRoutine& routine = m_model->routine();
    auto* header = new GlassBar;
    header->setObjectName(QStringLiteral("inspectorHeader"));
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(19, 19, 19, 19);
    column->setSpacing(14);

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(new VelmoraHeaderIcon(QStringLiteral("cloud")));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    VelmoraLabel* name = label(routine.name, 17, ThemeColor::TextPrimary, FontWeight::Semibold);
    name->setObjectName(QStringLiteral("routineName"));
    titles->addWidget(name);
    auto* status = new QHBoxLayout;
    status->setSpacing(7);
    const bool active = routine.isActive();
    status->addWidget(new Dot(active ? ThemeColor::Success : ThemeColor::TextTertiary));
    VelmoraLabel* state = label(active ? QStringLiteral("有効") : QStringLiteral("停止中"), 12.5, ThemeColor::TextTertiary,
                                FontWeight::Medium);
    state->setObjectName(QStringLiteral("routineState"));
    status->addWidget(state);
    status->addWidget(label(QStringLiteral("· Claude Code Cloud"), 12.5, ThemeColor::TextTertiary, FontWeight::Medium));
    status->addStretch(1);
    titles->addLayout(status);
    top->addLayout(titles, 1);
    auto* close = new VelmoraCloseButton;
    close->setObjectName(QStringLiteral("closeButton"));
    // The close request goes to the model, which was handed `onClose` in the constructor; the view
    // does not hide itself here.
    connect(close, &QAbstractButton::clicked, m_model, &ClaudeRoutineInspectorModel::close);
    top->addWidget(close);
    column->addLayout(top);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(7);
    m_openButton = new VelmoraSecondaryButton(QStringLiteral("Claudeで開く"), QStringLiteral("arrow.up.forward.app"));
    m_openButton->setObjectName(QStringLiteral("openInClaudeButton"));
    // The button outlives many selections, so the run is looked up at the click rather than
    // captured when the button is built.
    connect(m_openButton, &QAbstractButton::clicked, this, [this] {
        if (const std::optional<ClaudeRoutineRun> run = m_model->selectedRun()) {
            openRun(*run);
        }
    });
    actions->addWidget(m_openButton);
    auto* copyId = new VelmoraSecondaryButton(QStringLiteral("Routine IDをコピー"), QStringLiteral("doc.on.doc"));
    copyId->setObjectName(QStringLiteral("copyRoutineIdButton"));
    // The ID, unlike the selected run, does not change while the button exists, so a copy is
    // captured here.
    const QString id = routine.id.rawValue();
    connect(copyId, &QAbstractButton::clicked, this, [id] { copyRoutineText(id); });
    actions->addWidget(copyId);
    actions->addStretch(1);
    column->addLayout(actions);
    return header;
}

QWidget* ClaudeRoutineInspectorView::buildNotice()
{
    auto* notice = new NoticeSurface;
    notice->setObjectName(QStringLiteral("readOnlyNotice"));
    auto* row = new QHBoxLayout(notice);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    auto* eye = new Symbol(QStringLiteral("eye"), 13, ThemeColor::Info);
    eye->setContentsMargins(0, 2, 0, 0);
    row->addWidget(eye, 0, Qt::AlignTop);
    VelmoraLabel* text = label(QStringLiteral("現在は読み取り専用です。作成・停止・今すぐ実行は、未検証のリモート更新を誤って"
                                              "行わないよう画面からは実行できません。"),
                               13, ThemeColor::TextSecondary);
    text->setObjectName(QStringLiteral("readOnlyText"));
    // Without wrapping, the label would ask for the width of the whole text on one line and widen
    // the panel.
    text->setWordWrap(true);
    row->addWidget(text, 1);
    return notice;
}

// The prompt sits in a scroll area of its own, at most 190 pixels high, so a long one does not
// push the other cards far down.
QWidget* ClaudeRoutineInspectorView::buildPromptCard()
{
    const QString prompt = m_model->routine().prompt();
    auto* copy = new VelmoraSecondaryButton(QStringLiteral("コピー"), QStringLiteral("doc.on.doc"));
    copy->setObjectName(QStringLiteral("promptCopyButton"));
    // An empty prompt is shown as a dash. The button copies `prompt` and not the shown text, and
    // is disabled when there is nothing to copy.
    copy->setEnabled(!prompt.isEmpty());
    connect(copy, &QAbstractButton::clicked, this, [prompt] { copyRoutineText(prompt); });

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the label follow the viewport's width, which makes the text wrap; with the horizontal
    // bar off, a wider label would be cut.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(190);
    scroll->viewport()->setAutoFillBackground(false);
    // Text only, and "コピー" takes all of it: not a stop that would show no mark.
    scroll->setFocusPolicy(Qt::NoFocus);
    VelmoraLabel* text = label(prompt.isEmpty() ? QStringLiteral("—") : prompt, 14, ThemeColor::TextPrimary,
                               FontWeight::Regular, true);
    text->setObjectName(QStringLiteral("promptText"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    scroll->setWidget(text);
    // Has to come after `setWidget`, which turns the background fill on for the widget it is
    // given. Together with the same call on the viewport it lets the card's surface show behind
    // the text.
    text->setAutoFillBackground(false);
    // A short prompt gets just its own height: a hint of 60 gives a minimum of 64. A long one with
    // a hint of 400 gives 190, equal to the maximum, so the area is fixed at that height and
    // scrolls.
    scroll->setMinimumHeight(std::min(190, text->sizeHint().height() + 4));
    auto* card = new VelmoraCard(scroll, {.title = QStringLiteral("プロンプト"), .trailing = copy});
    card->setObjectName(QStringLiteral("promptCard"));
    return card;
}

// Built once from the routine. Optional values that are absent are shown as a dash, so their rows
// keep their place, while the connector block is left out entirely when there are no connections.
QWidget* ClaudeRoutineInspectorView::buildSettingsCard()
{
    const ClaudeRoutine& routine = m_model->routine();
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    const QString none = QStringLiteral("—");
    const std::optional<QDateTime> next = routine.nextRunDate();
    const std::optional<QUrl> repository = routine.sourceRepositoryURL();
    rows->addWidget(definitionRow(QStringLiteral("ID"), routine.id.rawValue(), true));
    // The schedule and the next run both use the model's zone, so the two rows agree with each
    // other.
    rows->addWidget(definitionRow(QStringLiteral("スケジュール"),
                                  routine.scheduleDescription(QLocale::system(), m_model->zone()), true));
    rows->addWidget(definitionRow(QStringLiteral("次回実行"), next ? VelmoraFormat::isoMinute(*next, m_model->zone()) : none, true));
    rows->addWidget(definitionRow(QStringLiteral("モデル"), routine.model().value_or(none), false));
    rows->addWidget(definitionRow(QStringLiteral("権限モード"), routine.permissionMode().value_or(none), false));
    rows->addWidget(definitionRow(QStringLiteral("環境"), routine.environmentID(), true));
    rows->addWidget(definitionRow(QStringLiteral("リポジトリ"), repository ? repository->toString() : none, true));
    rows->addWidget(definitionRow(QStringLiteral("作成元"), m_model->creatorText(), false));
    if (!routine.mcpConnections.isEmpty()) {
        rows->addWidget(new RoutineHairline);
        bool first = true;
        for (const ClaudeMCPConnection& connection : routine.mcpConnections) {
            // Only the first connector carries the title. Later rows pass an empty one, yet their
            // fixed name column remains, so with three connections the names stand in one column
            // beside a single "Connector".
            rows->addWidget(definitionRow(first ? QStringLiteral("Connector") : QString(), connection.name, true));
            first = false;
        }
    }
    auto* card = new VelmoraCard(content, {.title = QStringLiteral("定義")});
    card->setObjectName(QStringLiteral("settingsCard"));
    return card;
}

// Creates only the empty frame. The count text and the rows are filled in by `rebuildHistory`,
// which is why the label and the layout are kept in members.
QWidget* ClaudeRoutineInspectorView::buildHistoryCard()
{
    m_historyCount = label(QString(), 12.5, ThemeColor::TextTertiary, FontWeight::Medium, true);
    m_historyCount->setObjectName(QStringLiteral("historyCount"));
    m_historyContent = new QWidget;
    m_historyLayout = new QVBoxLayout(m_historyContent);
    m_historyLayout->setContentsMargins(0, 0, 0, 0);
    m_historyLayout->setSpacing(0);
    auto* card = new VelmoraCard(m_historyContent, {.title = QStringLiteral("実行履歴"), .trailing = m_historyCount});
    card->setObjectName(QStringLiteral("historyCard"));
    return card;
}

// Runs on every `changed` signal and redraws from the model's current state, without asking what
// has changed. It can therefore be called at any time after construction.
void ClaudeRoutineInspectorView::refresh()
{
    const std::optional<ClaudeRoutineRun> selected = m_model->selectedRun();
    // The left side guards the dereference. The button is hidden both when no run is selected and
    // when the selected run has no URL that may be opened.
    m_openButton->setVisible(selected && ClaudeRoutineInspectorModel::openableUrl(*selected));
    rebuildHistory();
    m_runCard->refresh();
}

// Throws all rows away and makes new ones instead of comparing old with new, so a row never shows
// an outdated verdict or selection. Pointers to rows or separators must not be kept across a call.
void ClaudeRoutineInspectorView::rebuildHistory()
{
    while (QLayoutItem* item = m_historyLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // `deleteLater` leaves the old row alive as a child until the event loop runs again;
            // unless hidden now, it could be drawn together with the new rows.
            widget->hide();
            // The deletion must be deferred: when a press on a row makes the model emit `changed`,
            // this code runs inside that row's own mouse handler, and an immediate delete would
            // destroy the object still executing.
            widget->deleteLater();
        }
        // `takeAt` hands the item over to the caller, and deleting it does not delete the widget
        // it held.
        delete item;
    }
    const QList<ClaudeRoutineRun> runs = m_model->runs();
    m_historyCount->setText(QString::number(runs.size()) + QStringLiteral("件"));
    // The count has been set by now, so an empty history reads "0件" above this message.
    if (runs.isEmpty()) {
        VelmoraLabel* empty = label(QStringLiteral("セッションが作成された実行はありません。"), 13, ThemeColor::TextTertiary);
        empty->setObjectName(QStringLiteral("historyEmpty"));
        m_historyLayout->addWidget(empty);
        return;
    }
    // Compared with each run's ID below. With no resolved session, or one that matches no listed
    // run, every row stays unselected.
    const std::optional<ClaudeSessionID> resolved = m_model->resolvedSessionID();
    bool first = true;
    for (const ClaudeRoutineRun& run : runs) {
        // Lines go between rows and not around them: three runs get two lines.
        if (!first) {
            m_historyLayout->addWidget(new RoutineHairline);
        }
        first = false;
        const ClaudeSessionID session = run.id;
        // Left empty for a run without an openable URL, which makes `RunRow` omit the menu entry.
        std::function<void()> open;
        if (ClaudeRoutineInspectorModel::openableUrl(run)) {
            // `run` refers to an element of a local list, so the lambda copies the whole run to
            // use it after this function has returned.
            open = [this, run] { openRun(run); };
        }
        m_historyLayout->addWidget(new RunRow(run, m_model->runTimeText(run), m_model->assessment(run), resolved == run.id,
                                              [this, session] { m_model->select(session); }, std::move(open)));
    }
}

// Shared by the header button and the row menus. Both are offered only for a run with an openable
// URL, and a run without one is ignored here without a message.
void ClaudeRoutineInspectorView::openRun(const ClaudeRoutineRun& run)
{
    // Only https pages leave for the browser: an API answer must not start a local handler.
    if (const std::optional<QUrl> url = ClaudeRoutineInspectorModel::openableUrl(run)) {
        m_workspace.openUrl(*url);
    }
}

} // namespace velmora
