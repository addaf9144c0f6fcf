/*
 * Lays out one automation's sheet as a fixed header above a scrolled column of four cards, and
 * keeps it in step with its model. The header is built once and its widgets are updated in place;
 * each card is thrown away and built anew in its own slot layout. Control runs in a circle:
 * buttons call the model, the model signals a change, and refresh reads everything back from it.
 * The header widgets and the slots must therefore exist before refresh first runs. Object names
 * given here are also what lets keyboard focus survive a rebuild.
 */
#include "ui/jobdetail/AutomationInspectorView.h"

#include "core/text/VelmoraFormat.h"
#include "ui/jobdetail/BoundedTextArea.h"
#include "ui/jobdetail/DetailDot.h"
#include "ui/jobdetail/DetailParts.h"
#include "ui/jobdetail/DetailPlainButton.h"
#include "ui/jobdetail/DetailRowButton.h"
#include "ui/jobdetail/ElidedLabel.h"
#include "ui/kit/ReadingOrder.h"
#include "ui/kit/RunDateHeatmap14.h"
#include "ui/kit/Surfaces.h"
#include "ui/kit/VelmoraCard.h"
#include "ui/kit/VelmoraCloseButton.h"
#include "ui/kit/VelmoraElidedLabel.h"
#include "ui/kit/VelmoraHeaderIcon.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/kit/VelmoraSecondaryButton.h"
#include "ui/kit/VelmoraTheme.h"
#include "ui/tray/PopoverSwitch.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {

// The new card is already complete when it arrives here, and gets its parent only when the slot
// takes it in. Focus moves from the old card to the new one by object name, so a focusable control
// in a card needs the same name in each build.
void replaceInSlot(QVBoxLayout* slot, QWidget* widget)
{
    DetailParts::rebuildKeepingFocus(slot, [slot, widget] { slot->addWidget(widget); });
}

// The two copy buttons look alike and differ only in name and in what the caller connects.
DetailPlainButton* copyButton(const QString& name)
{
    auto* button = new DetailPlainButton(u"doc.on.doc"_s, u"コピー"_s, ThemeColor::TextSecondary);
    button->setObjectName(name);
    return button;
}

// The name goes on the inner label that holds the text, not on the scroll area around it. An empty
// text shows as "-".
BoundedTextArea* boundedText(const QString& text, qreal size, ThemeColor role, int maxHeight, const QString& name)
{
    auto* area = new BoundedTextArea(text, u"-"_s, size, role, maxHeight, true);
    area->label()->setObjectName(name);
    return area;
}

// Returns a layout with no parent: the caller has to install it on a widget, which then owns the
// caption. The fixed caption width makes the values line up from row to row, the file row
// included, and the top alignment keeps the caption beside the first line of a value that wraps.
QHBoxLayout* rowWithCaption(const QString& caption)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    VelmoraLabel* name = DetailParts::caption(caption);
    name->setObjectName(u"detailLabel"_s);
    name->setFixedWidth(98);
    name->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    row->addWidget(name, 0, Qt::AlignTop);
    return row;
}

// All rows share one object name, so the label and the mono flag are kept as properties to tell
// them apart. The value wraps to two lines at most.
QWidget* detailRow(const AutomationInspectorFigures::Row& row)
{
    auto* widget = new QWidget;
    widget->setObjectName(u"detailRow"_s);
    widget->setProperty("detailLabel", row.label);
    QHBoxLayout* line = rowWithCaption(row.label);
    widget->setLayout(line);
    line->setContentsMargins(0, 0, 0, 0);
    auto* value = new ElidedLabel(row.value, ThemeColor::TextPrimary, 2);
    value->setObjectName(u"detailValue"_s);
    value->setProperty("mono", row.mono);
    value->setFont(row.mono ? VelmoraTheme::mono(13) : VelmoraTheme::ui(14, FontWeight::Medium));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line->addWidget(value, 1);
    return widget;
}

} // namespace

// The model is a child of the view and is deleted with it, so the raw pointer needs no cleanup.
AutomationInspectorView::AutomationInspectorView(const CodexAutomation& automation, const QDateTime& now,
                                                 const QTimeZone& zone, Workspace& workspace,
                                                 AutomationInspectorModel::Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_model(new AutomationInspectorModel(automation, now, zone, workspace, std::move(actions), this))
{
    setObjectName(u"automationInspector"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addWidget(DetailParts::hairline());

    // The lambda runs before scrolledBody returns, so the four slots are set by the time refresh
    // uses them. They stay in place for good and fix the order of the cards; the stretch below
    // them takes up spare height, which keeps short cards at the top.
    QScrollArea* body = DetailParts::scrolledBody([this](QVBoxLayout* column) {
        m_promptSlot = new QVBoxLayout;
        m_settingsSlot = new QVBoxLayout;
        m_runsSlot = new QVBoxLayout;
        m_configSlot = new QVBoxLayout;
        column->addLayout(m_promptSlot);
        column->addLayout(m_settingsSlot);
        column->addLayout(m_runsSlot);
        column->addLayout(m_configSlot);
        column->addStretch(1);
    });
    layout->addWidget(body, 1);

    // Connected before the first refresh, which is called by hand because no change signal has
    // reached this view yet.
    connect(m_model, &AutomationInspectorModel::changed, this, &AutomationInspectorView::refresh);
    refresh();
    // Its cards are built anew on every change.
    ReadingOrder::follow(*this);
}

// Hands both values to the model and touches no widget itself; the display follows through the
// changed signal. This overload hides QWidget::update, so a plain repaint request through this
// type has to name the base class.
void AutomationInspectorView::update(const CodexAutomation& automation, const QDateTime& now)
{
    m_model->setAutomation(automation);
    m_model->setNow(now);
}

// Runs at every show, not just the first, and relies on the model to read the definition once.
// Until that text is there, the config card shows "-" and its copy button is disabled.
void AutomationInspectorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_model->appear();
}

// Covers the whole sheet; the scrolled body fills no background of its own, so this surface shows
// behind the cards. The tint is looked up at each paint.
void AutomationInspectorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Surfaces::glassBar(painter, QRectF(rect()), VelmoraTheme::glassTint(this), this);
}

// Called once, from the constructor. The name and state text start empty and are filled by
// refresh, which is why those widgets are kept as members while the other buttons are not.
QWidget* AutomationInspectorView::buildHeader()
{
    QWidget* header = DetailParts::glassBar();
    header->setObjectName(u"inspectorHeader"_s);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(19, 19, 19, 19);
    column->setSpacing(14);

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(new VelmoraHeaderIcon(u"sparkles"_s));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_name = new VelmoraElidedLabel(QString(), ThemeColor::TextPrimary);
    m_name->setFont(VelmoraTheme::ui(17, FontWeight::Semibold));
    m_name->setObjectName(u"automationName"_s);
    titles->addWidget(m_name);
    auto* status = new QHBoxLayout;
    status->setSpacing(7);
    m_stateDot = new DetailDot(ThemeColor::Success);
    m_stateDot->setObjectName(u"stateDot"_s);
    status->addWidget(m_stateDot);
    m_stateText = DetailParts::label(QString(), 12.5, ThemeColor::TextTertiary, FontWeight::Medium);
    m_stateText->setObjectName(u"stateText"_s);
    status->addWidget(m_stateText);
    status->addWidget(DetailParts::label(u"· 読み取り専用"_s, 12.5, ThemeColor::TextTertiary, FontWeight::Medium));
    status->addStretch(1);
    titles->addLayout(status);
    top->addLayout(titles, 1);
    m_switch = new PopoverSwitch;
    m_switch->setObjectName(u"activeSwitch"_s);
    m_switch->setAccessibleName(u"有効"_s);
    // Uses clicked, which Qt emits for a press and not when a button's checked state is merely
    // set, so refresh can set the switch without asking the model to toggle again.
    connect(m_switch, &QAbstractButton::clicked, m_model, &AutomationInspectorModel::toggle);
    top->addWidget(m_switch);
    auto* close = new VelmoraCloseButton;
    close->setObjectName(u"closeButton"_s);
    connect(close, &QAbstractButton::clicked, m_model, &AutomationInspectorModel::close);
    top->addWidget(close);
    column->addLayout(top);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(7);
    auto* open = new VelmoraSecondaryButton(u"定義を開く"_s, u"square.and.pencil"_s);
    open->setObjectName(u"openDefinitionButton"_s);
    connect(open, &QAbstractButton::clicked, m_model, &AutomationInspectorModel::openDefinition);
    // Kept because its tool tip comes from the model and is renewed on each refresh.
    m_openDefinition = open;
    actions->addWidget(open);
    auto* folder = new VelmoraSecondaryButton(u"フォルダを開く"_s, u"folder"_s);
    folder->setObjectName(u"revealDefinitionButton"_s);
    connect(folder, &QAbstractButton::clicked, m_model, &AutomationInspectorModel::revealDefinition);
    actions->addWidget(folder);
    auto* copyPath = new VelmoraSecondaryButton(u"パスをコピー"_s, u"doc.on.doc"_s);
    copyPath->setObjectName(u"copyPathButton"_s);
    connect(copyPath, &QAbstractButton::clicked, m_model, &AutomationInspectorModel::copyPath);
    actions->addWidget(copyPath);
    actions->addStretch(1);
    column->addLayout(actions);
    return header;
}

// The copy button is disabled for an empty prompt, since the "-" on show is only a placeholder and
// there is nothing to copy.
QWidget* AutomationInspectorView::buildPromptCard()
{
    const QString prompt = m_model->automation().prompt;
    DetailPlainButton* copy = copyButton(u"promptCopyButton"_s);
    copy->setEnabled(!prompt.isEmpty());
    connect(copy, &QAbstractButton::clicked, m_model, &AutomationInspectorModel::copyPrompt);
    // The text area is as tall as its text up to 204 pixels: a prompt needing 60 gets 60, one
    // needing 500 gets 204 and scrolls inside.
    auto* card = new VelmoraCard(boundedText(prompt, 14, ThemeColor::TextPrimary, 204, u"promptText"_s),
                                 {.title = u"プロンプト"_s, .trailing = copy});
    card->setObjectName(u"promptCard"_s);
    return card;
}

// The plain rows come from the model; the file row is added by hand because its value is a button
// rather than selectable text.
QWidget* AutomationInspectorView::buildSettingsCard()
{
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    const QList<AutomationInspectorFigures::Row> all = m_model->settingsRows();
    for (qsizetype i = 0; i < all.size(); ++i) {
        // Draws a divider before the ninth row. With eleven rows, indices 0 to 7 stand above it
        // and 8 to 10 below; with eight or fewer there is none. The split depends on the order of
        // settingsRows, so a row inserted there early shifts the grouping here.
        if (i == 8) {
            rows->addWidget(DetailParts::hairline());
        }
        rows->addWidget(detailRow(all.at(i)));
    }
    auto* link = new QWidget;
    link->setObjectName(u"fileRow"_s);
    QHBoxLayout* line = rowWithCaption(u"ファイル"_s);
    line->setContentsMargins(0, 0, 0, 0);
    link->setLayout(line);
    auto* button = new DetailRowButton;
    button->setObjectName(u"fileLink"_s);
    const QString help = m_model->openDefinitionHelp();
    button->setToolTip(help);
    // The path is drawn by a child label, not as the button's own text, so the button is given it
    // as its accessible name.
    button->setAccessibleName(m_model->automation().filePath);
    button->setAccessibleDescription(help);
    auto* buttonLayout = new QHBoxLayout(button);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    auto* path = new ElidedLabel(m_model->automation().filePath, ThemeColor::AccentText, 2);
    QFont font = VelmoraTheme::mono(13);
    font.setUnderline(true);
    path->setFont(font);
    path->setToolTip(help);
    // The label covers the button; letting mouse events pass through it makes a click on the path
    // a click on the button.
    path->setAttribute(Qt::WA_TransparentForMouseEvents);
    buttonLayout->addWidget(path, 1);
    connect(button, &QAbstractButton::clicked, m_model, &AutomationInspectorModel::openDefinition);
    line->addWidget(button, 1);
    rows->addWidget(link);
    auto* card = new VelmoraCard(content, {.title = u"設定"_s});
    card->setObjectName(u"settingsCard"_s);
    return card;
}

// Takes the answer about Codex links as an argument so that the header button and every run row
// agree within one rebuild.
QWidget* AutomationInspectorView::buildRunsCard(bool links)
{
    const CodexAutomation& automation = m_model->automation();
    const int count = m_model->recentCount();
    auto* trailing = new QWidget;
    auto* trail = new QHBoxLayout(trailing);
    trail->setContentsMargins(0, 0, 0, 0);
    trail->setSpacing(10);
    if (links) {
        auto* open = new DetailPlainButton(u"arrow.up.forward.app"_s, u"Codexで開く"_s, ThemeColor::TextSecondary);
        open->setObjectName(u"openInCodexButton"_s);
        open->setToolTip(u"最新の実行タスクをCodexアプリで開く"_s);
        connect(open, &QAbstractButton::clicked, m_model, &AutomationInspectorModel::openInCodex);
        trail->addWidget(open);
    }
    VelmoraLabel* total = DetailParts::label(QString::number(count) + u"回実行"_s, 12.5, ThemeColor::TextTertiary,
                                             FontWeight::Medium, true);
    total->setObjectName(u"recentCount"_s);
    trail->addWidget(total);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* heatmap = new RunDateHeatmap14;
    heatmap->setObjectName(u"runHeatmap"_s);
    // The heatmap gets the automation's own runs and the model's clock, whereas the list further
    // down shows only what recentRuns returns.
    heatmap->setDates(automation.runDates());
    heatmap->setRuns(automation.runs);
    heatmap->setNow(m_model->now());
    heatmap->setActiveColor(ThemeColor::Success);
    column->addWidget(heatmap);

    // Either date may be missing and then shows as "-". The last run is asked of the automation
    // itself, not taken from the recent runs.
    const std::optional<QDateTime> next = m_model->nextRun();
    const std::optional<QDateTime> last = automation.lastRunDate();
    auto* stats = new QHBoxLayout;
    stats->addWidget(DetailParts::statRow(u"実行回数"_s, QString::number(count), true, u"statRunCount"_s));
    stats->addWidget(DetailParts::hairline(Qt::Vertical, 22));
    stats->addWidget(DetailParts::statRow(
        u"次回"_s, next ? VelmoraFormat::shortTime(*next, m_model->now(), m_model->zone()) : u"-"_s, true,
        u"statNext"_s));
    stats->addWidget(DetailParts::hairline(Qt::Vertical, 22));
    stats->addWidget(DetailParts::statRow(u"前回"_s, last ? VelmoraFormat::isoDay(*last, m_model->zone()) : u"-"_s,
                                          true, u"statLast"_s));
    column->addLayout(stats);

    const QList<CodexAutomationRun> runs = m_model->recentRuns();
    if (runs.isEmpty()) {
        VelmoraLabel* empty = DetailParts::label(u"記録された実行はまだありません。"_s, 13, ThemeColor::TextTertiary);
        empty->setObjectName(u"runsEmpty"_s);
        empty->setContentsMargins(0, 2, 0, 0);
        column->addWidget(empty);
    } else {
        auto* list = new QVBoxLayout;
        list->setSpacing(0);
        // A line goes before each row, the first included, so it also parts the list from the
        // figures above.
        for (const CodexAutomationRun& run : runs) {
            list->addWidget(DetailParts::hairline());
            // Set only if the desktop handles Codex links and this run yields a URL. It decides
            // three things together: whether the row is a button, its "linked" property, and the
            // arrow at its end.
            const std::optional<QUrl> url = links ? AutomationInspectorModel::threadURL(run) : std::nullopt;
            QWidget* row = nullptr;
            if (url) {
                auto* button = new DetailRowButton;
                button->setToolTip(u"この実行タスクをCodexで開く"_s);
                // The run is captured by value because the list it comes from is local and is gone
                // when this method returns, long before a click.
                connect(button, &QAbstractButton::clicked, m_model, [this, run] { m_model->openRun(run); });
                row = button;
            } else {
                row = new QWidget;
            }
            row->setObjectName(u"automationRun"_s);
            // The rows all have the same object name, so this property is what identifies a run
            // when focus is carried over. If the focused run was first and a newer one pushes it
            // to second place, focus goes to the second row.
            row->setProperty("runPath", run.path);
            row->setProperty("linked", url.has_value());
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 8, 0, 8);
            line->setSpacing(10);
            line->addWidget(new DetailDot(AutomationInspectorFigures::outcomeColor(run.outcome)));
            line->addWidget(DetailParts::label(VelmoraFormat::isoDay(run.date, m_model->zone()), 14,
                                               ThemeColor::TextPrimary, FontWeight::Regular, true));
            line->addStretch(1);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            // The inner call is a free function that gives the outcome's text, not
            // DetailParts::label.
            VelmoraLabel* outcome = DetailParts::label(label(run.outcome), 12.5,
                                                       AutomationInspectorFigures::outcomeColor(run.outcome),
                                                       FontWeight::Medium, true);
            outcome->setObjectName(u"runOutcome"_s);
            outcome->setAlignment(Qt::AlignTrailing);
            texts->addWidget(outcome, 0, Qt::AlignTrailing);
            auto* detail = new ElidedLabel(AutomationInspectorFigures::runDetailText(run), ThemeColor::TextTertiary, 1);
            detail->setObjectName(u"runDetail"_s);
            detail->setFont(VelmoraTheme::mono(12));
            detail->setAlignment(Qt::AlignTrailing);
            // Reserves the text's full width up to 320 pixels: a hint of 180 gives a minimum of
            // 180, a hint of 500 gives 320 and the rest may be elided. The font is set first so
            // that the hint is taken with it.
            detail->setMinimumWidth(std::min(320, detail->sizeHint().width()));
            texts->addWidget(detail);
            line->addLayout(texts);
            if (url) {
                line->addWidget(DetailParts::symbol(u"arrow.up.forward"_s, 11, ThemeColor::TextTertiary));
            }
            list->addWidget(row);
        }
        column->addLayout(list);
    }
    auto* card = new VelmoraCard(content, {.title = u"過去14日間"_s, .trailing = trailing});
    card->setObjectName(u"runsCard"_s);
    return card;
}

// Reads the text the model holds at this moment, so the card needs another refresh once the
// definition has been read.
QWidget* AutomationInspectorView::buildConfigCard()
{
    const QString& raw = m_model->rawConfig();
    DetailPlainButton* copy = copyButton(u"configCopyButton"_s);
    copy->setEnabled(!raw.isEmpty());
    connect(copy, &QAbstractButton::clicked, m_model, &AutomationInspectorModel::copyRawConfig);
    auto* card = new VelmoraCard(boundedText(raw, 12.5, ThemeColor::TextSecondary, 216, u"configText"_s),
                                 {.title = u"automation.toml"_s, .trailing = copy});
    card->setObjectName(u"configCard"_s);
    return card;
}

// Any change, even of the clock alone, rebuilds all four cards. Their text areas start again
// unscrolled and with nothing selected, so state that must outlast a change belongs in the model
// or the header.
void AutomationInspectorView::refresh()
{
    const CodexAutomation& automation = m_model->automation();
    const bool active = m_model->isActive();
    m_name->setFullText(automation.name);
    m_stateDot->setRole(active ? ThemeColor::Success : ThemeColor::TextTertiary);
    m_stateText->setText(active ? u"有効"_s : u"無効"_s);
    m_switch->setOn(active);
    m_openDefinition->setToolTip(m_model->openDefinitionHelp());
    // The desktop is asked once for the whole rebuild.
    const bool links = m_model->codexLinksAvailable();
    // Each slot is replaced separately, and only the one that holds the focused control moves the
    // focus. A focused header button is left alone.
    replaceInSlot(m_promptSlot, buildPromptCard());
    replaceInSlot(m_settingsSlot, buildSettingsCard());
    replaceInSlot(m_runsSlot, buildRunsCard(links));
    replaceInSlot(m_configSlot, buildConfigCard());
}

} // namespace velmora
