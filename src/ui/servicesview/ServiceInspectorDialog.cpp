/*
 * Shows one launchd service in a sheet: its state and actions, its log, its launch settings and
 * its last result. The constructor builds the widgets once; after that refresh() and refreshLog()
 * copy the model's state into them whenever the model signals a change. Clicks travel the other
 * way, into the model, and their effect comes back through those same signals. The edit form, the
 * error alert and the removal prompt are opened from here, each behind a check against a second
 * one, and each tells the model when it ends. The log timer runs between show and hide.
 */
#include "ui/servicesview/ServiceInspectorDialog.h"

#include "services/launchd/ServiceStore.h"
#include "ui/kit/ScrollFocus.h"
#include "ui/kit/Surfaces.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraCard.h"
#include "ui/kit/VelmoraCloseButton.h"
#include "ui/kit/VelmoraHeaderIcon.h"
#include "ui/kit/VelmoraElidedLabel.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/kit/VelmoraLogViewer.h"
#include "ui/kit/VelmoraPrimaryButton.h"
#include "ui/kit/VelmoraSecondaryButton.h"
#include "ui/kit/VelmoraSpinner.h"
#include "ui/kit/VelmoraTheme.h"
#include "ui/kit/VelmoraToolButton.h"
#include "ui/kit/WorkFocus.h"
#include "ui/prompt/Prompter.h"
#include "ui/servicesview/ServiceFormDialog.h"
#include "ui/servicesview/ServiceGlassPanel.h"
#include "ui/servicesview/ServicePresentation.h"
#include "ui/servicesview/ServiceSheet.h"
#include "ui/servicesview/ServiceSymbol.h"
#include "ui/tray/PopoverSwitch.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The label is made without a parent; the layout it is added to gives it one and with it an owner.
// Word wrap is on, so its height depends on the width it gets.
VelmoraLabel* inspectorText(const QString& value, qreal size, ThemeColor role, FontWeight weight = FontWeight::Regular,
                            bool mono = false)
{
    auto* label = new VelmoraLabel(value, role);
    label->setFont(mono ? VelmoraTheme::mono(size, weight) : VelmoraTheme::ui(size, weight));
    label->setWordWrap(true);
    return label;
}

// Hands back the label it was given, so it can be wrapped around the call that creates it.
// Selection works with the mouse and leaves the label out of keyboard selection.
VelmoraLabel* selectable(VelmoraLabel* label)
{
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Gives the line no color: paintEvent() finds it by its object name and writes the theme's border
// into its palette, which the filled background then shows. Another name here would leave the line
// in the default window color.
QFrame* inspectorDivider()
{
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setObjectName(QStringLiteral("serviceDivider"));
    line->setAutoFillBackground(true);
    return line;
}

/** A disclosure toggle: an arrow and a title; the content beside it shows while it is open. */
QToolButton* disclosure(const QString& title, qreal size, QWidget* content, const char* name)
{
    auto* toggle = new VelmoraToolButton;
    toggle->setObjectName(QLatin1String(name));
    toggle->setText(title);
    toggle->setCheckable(true);
    toggle->setChecked(false);
    toggle->setAutoRaise(true);
    toggle->setArrowType(Qt::RightArrow);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setFont(VelmoraTheme::ui(size));
    // Closed by hand to match the unchecked toggle, since toggled is not emitted for the starting
    // state. The content has no parent yet; hidden explicitly now, it stays hidden when it joins
    // the card's layout.
    content->setVisible(false);
    // The content is the connection's context, so once it is destroyed the lambda, which holds a
    // plain pointer to it, is no longer called.
    QObject::connect(toggle, &QToolButton::toggled, content, [toggle, content](bool open) {
        toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        content->setVisible(open);
    });
    return toggle;
}

// Keeps a row readable when its value is empty: an empty working folder shows as a dash, not as a
// blank beside its title.
QString orDash(const QString& value)
{
    return value.isEmpty() ? QStringLiteral("—") : value;
}

} // namespace

// The model is created in the initializer list because buildHeader() and the card builders connect
// their buttons to it. The first refresh comes at the very end, since it writes to widgets from
// every builder.
ServiceInspectorDialog::ServiceInspectorDialog(ServiceStore& store, WindowVisibility& visibility, Clock& clock,
                                               Prompter& prompter, const ManagedService& service, const QString& home,
                                               QWidget* parent, ServiceInspectorModel::LogRunner runner)
    : QDialog(parent)
    , m_model(new ServiceInspectorModel(store, visibility, clock, service, std::move(runner), this))
    , m_prompter(prompter)
    , m_home(home)
{
    setObjectName(QStringLiteral("serviceInspectorDialog"));
    setWindowTitle(service.name);
    ServiceSheet::shape(*this, 720, 800, 520, 940);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(inspectorDivider());

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("serviceInspectorScroll"));
    // The content follows the viewport's width, so long commands and paths wrap instead of running
    // off to the side, where no horizontal bar would reach them.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the bar permanently in place the viewport keeps its width when a disclosure opens and
    // the content grows, so the wrapped texts do not reflow at that moment.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->viewport()->setAutoFillBackground(false);
    ScrollFocus::follow(*m_scroll);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(16);

    // Built empty and kept for the sheet's lifetime; refresh() shows it while the status carries a
    // detail text and hides it otherwise, which closes the gap in the stack.
    m_detailBanner = new ServiceGlassPanel(12);
    m_detailBanner->setObjectName(QStringLiteral("serviceDetailBanner"));
    auto* bannerRow = new QHBoxLayout(m_detailBanner);
    bannerRow->setContentsMargins(14, 14, 14, 14);
    bannerRow->setSpacing(8);
    bannerRow->addWidget(new ServiceSymbol(u"exclamationmark.circle"_sym, 14, ThemeColor::Warn), 0, Qt::AlignTop);
    m_detailText = selectable(inspectorText(QString(), 14, ThemeColor::Warn));
    m_detailText->setObjectName(QStringLiteral("serviceDetailText"));
    bannerRow->addWidget(m_detailText, 1);
    stack->addWidget(m_detailBanner);

    m_logViewer = new VelmoraLogViewer;
    m_logViewer->setObjectName(QStringLiteral("serviceLogViewer"));
    m_logViewer->setLiveAvailable(true);
    // The panel fills the card's height, placeholder or not.
    m_logViewer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The size and the seconds are written out as text and are not derived from logIntervalMs, so
    // a change to the interval has to be made here as well.
    m_logViewer->setNote(QStringLiteral("最新64 KiB · ライブ表示は5秒ごとに更新"));
    VelmoraCardOptions logOptions;
    logOptions.title = QStringLiteral("ログ");
    logOptions.expands = true;
    m_logsCard = new VelmoraCard(m_logViewer, logOptions);
    m_logsCard->setObjectName(QStringLiteral("serviceLogsCard"));
    stack->addWidget(m_logsCard);
    stack->addWidget(buildCommandCard());
    stack->addWidget(buildRuntimeCard());
    // Takes up spare height below the cards, so they keep their own heights in a tall window and
    // stay at the top.
    stack->addStretch(1);
    m_scroll->setWidget(content);
    // setWidget() turns the background on; the cards stand on the sheet's glass.
    content->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    // The viewer reports the user's choices and the model does the reading; the outcome returns
    // through logChanged, and refreshLog() puts it into the viewer.
    connect(m_logViewer, &VelmoraLogViewer::streamChanged, m_model, &ServiceInspectorModel::setStream);
    connect(m_logViewer, &VelmoraLogViewer::liveChanged, m_model, &ServiceInspectorModel::setLive);
    connect(m_logViewer, &VelmoraLogViewer::refreshRequested, m_model, &ServiceInspectorModel::reloadLog);
    // Sets the interval without starting the timer; showEvent() does that, so a sheet that has
    // been built but not shown causes no ticks.
    m_logTimer.setInterval(ServiceInspectorModel::logIntervalMs);
    connect(&m_logTimer, &QTimer::timeout, m_model, &ServiceInspectorModel::onLogTick);

    connect(m_model, &ServiceInspectorModel::changed, this, &ServiceInspectorDialog::refresh);
    connect(m_model, &ServiceInspectorModel::logChanged, this, &ServiceInspectorDialog::refreshLog);
    connect(m_model, &ServiceInspectorModel::alertShownChanged, this, &ServiceInspectorDialog::presentAlert);
    // An edit form still open is a dialog over this one, so it is deleted before the sheet accepts
    // and cannot stay behind on a closed sheet. With no form open the delete does nothing.
    connect(m_model, &ServiceInspectorModel::closeRequested, this, [this] {
        delete m_form;
        accept();
    });
    // The signals report later changes, so the starting state has to be copied once by hand;
    // without this the labels would stay empty until the model's first change.
    refresh();
    refreshLog();
}

QWidget* ServiceInspectorDialog::buildHeader()
{
    auto* header = new QWidget;
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(19, 19, 19, 19);
    column->setSpacing(14);

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(new VelmoraHeaderIcon(u"server.rack"_sym), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    // At most two lines; a longer name is cut at its end as the other sheets' titles are.
    m_name = new VelmoraElidedLabel(QString(), ThemeColor::TextPrimary);
    m_name->setFont(VelmoraTheme::ui(17, FontWeight::Semibold));
    m_name->setMaximumLines(2);
    selectable(m_name);
    m_name->setObjectName(QStringLiteral("serviceInspectorName"));
    texts->addWidget(m_name);
    auto* stateRow = new QHBoxLayout;
    stateRow->setSpacing(5);
    m_stateDot = new ServiceSymbol(u"circle.fill"_sym, 8, ThemeColor::TextTertiary);
    stateRow->addWidget(m_stateDot);
    m_state = inspectorText(QString(), 12.5, ThemeColor::TextTertiary);
    m_state->setObjectName(QStringLiteral("serviceInspectorState"));
    stateRow->addWidget(m_state, 1);
    texts->addLayout(stateRow);
    m_port = inspectorText(QString(), 12.5, ThemeColor::TextSecondary, FontWeight::Regular, true);
    m_port->setObjectName(QStringLiteral("serviceInspectorPort"));
    texts->addWidget(m_port);
    top->addLayout(texts, 1);
    m_spinner = new VelmoraSpinner(16);
    m_spinner->setObjectName(QStringLiteral("serviceInspectorProgress"));
    top->addWidget(m_spinner);
    auto* close = new VelmoraCloseButton;
    close->setObjectName(QStringLiteral("serviceInspectorCloseButton"));
    // The button asks the model and does not close the dialog itself; the sheet goes away when
    // closeRequested comes back, the same path that also removes an open form.
    connect(close, &QAbstractButton::clicked, m_model, &ServiceInspectorModel::close);
    top->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(top);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_startButton = new VelmoraPrimaryButton(QStringLiteral("開始"), u"play.fill"_sym);
    m_startButton->setObjectName(QStringLiteral("startButton"));
    // The three action buttons call the model directly and change nothing here. Their visibility
    // and enabled state are set in refresh(), from the model's answers.
    connect(m_startButton, &QAbstractButton::clicked, m_model, &ServiceInspectorModel::start);
    buttons->addWidget(m_startButton);
    m_stopButton = new VelmoraSecondaryButton(QStringLiteral("停止"), u"stop.fill"_sym);
    m_stopButton->setObjectName(QStringLiteral("stopButton"));
    connect(m_stopButton, &QAbstractButton::clicked, m_model, &ServiceInspectorModel::stop);
    buttons->addWidget(m_stopButton);
    m_restartButton = new VelmoraSecondaryButton(QStringLiteral("再起動"), u"arrow.clockwise"_sym);
    m_restartButton->setObjectName(QStringLiteral("restartButton"));
    connect(m_restartButton, &QAbstractButton::clicked, m_model, &ServiceInspectorModel::restart);
    buttons->addWidget(m_restartButton);
    buttons->addStretch(1);
    column->addLayout(buttons);
    m_controlHint = inspectorText(QString(), 12.5, ThemeColor::TextSecondary);
    m_controlHint->setObjectName(QStringLiteral("serviceControlHint"));
    column->addWidget(m_controlHint);
    return header;
}

// Builds a title beside a value and gives the caller both parts: the returned row, to hide title
// and value together, and through `value` the label that refresh() fills. `value` is written
// without a check and must not be null. The label's object name extends the row's: servicePidRow
// holds servicePidRowValue.
QWidget* ServiceInspectorDialog::metadataRow(const QString& title, VelmoraLabel** value, const char* name)
{
    auto* row = new QWidget;
    row->setObjectName(QLatin1String(name));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    VelmoraLabel* label = inspectorText(title, 12.5, ThemeColor::TextTertiary);
    // One fixed width for the titles makes the values of separate rows start at the same x
    // position, although each row has a layout of its own.
    label->setFixedWidth(100);
    layout->addWidget(label, 0, Qt::AlignTop);
    *value = selectable(inspectorText(QString(), 12.5, ThemeColor::TextSecondary, FontWeight::Regular, true));
    (*value)->setObjectName(QLatin1String(name) + QStringLiteral("Value"));
    layout->addWidget(*value, 1, Qt::AlignTop);
    return row;
}

// The launch settings: the command's summary and folder, the start options behind a disclosure,
// and the edit button in the card's options. The texts left empty here are filled by refresh().
QWidget* ServiceInspectorDialog::buildCommandCard()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_summary = selectable(inspectorText(QString(), 14, ThemeColor::TextPrimary, FontWeight::Regular, true));
    m_summary->setObjectName(QStringLiteral("serviceCommandSummary"));
    column->addWidget(m_summary);
    column->addWidget(metadataRow(QStringLiteral("作業フォルダ"), &m_directory, "serviceDirectoryRow"));
    m_commandStopHint =
        inspectorText(QStringLiteral("コマンドまたは作業フォルダを編集するには、サービスを停止してください。"), 12.5,
                      ThemeColor::TextSecondary);
    m_commandStopHint->setObjectName(QStringLiteral("serviceCommandStopHint"));
    column->addWidget(m_commandStopHint);

    m_options = new QWidget;
    auto* options = new QVBoxLayout(m_options);
    // The gap above the options is a margin inside them, so it disappears together with them when
    // the disclosure is closed.
    options->setContentsMargins(0, 12, 0, 0);
    options->setSpacing(12);
    auto* switchRow = new QHBoxLayout;
    switchRow->setSpacing(10);
    auto* switchTexts = new QVBoxLayout;
    switchTexts->setSpacing(4);
    m_loginTitle = inspectorText(QString(), 14.5, ThemeColor::TextPrimary, FontWeight::Medium);
    switchTexts->addWidget(m_loginTitle);
    m_loginHelp = inspectorText(QString(), 12.5, ThemeColor::TextTertiary);
    switchTexts->addWidget(m_loginHelp);
    switchRow->addLayout(switchTexts, 1);
    m_loginSwitch = new PopoverSwitch;
    m_loginSwitch->setObjectName(QStringLiteral("loginToggleSwitch"));
    // Connected to clicked, which stands for a press, and not to a change of state; the position
    // that refresh() writes from the model is therefore not taken for a request by the user.
    connect(m_loginSwitch, &QAbstractButton::clicked, m_model, &ServiceInspectorModel::toggleAutoStart);
    switchRow->addWidget(m_loginSwitch, 0, Qt::AlignTop);
    options->addLayout(switchRow);
    m_optionNote = inspectorText(QString(), 12.5, ThemeColor::TextTertiary);
    m_optionNote->setObjectName(QStringLiteral("serviceOptionNote"));
    options->addWidget(m_optionNote);
    // The disclosure needs its content to exist, so the options are built first, yet the toggle is
    // added to the column before them and stands above.
    m_optionsToggle = disclosure(QStringLiteral("起動オプション"), 14, m_options, "serviceOptionsToggle");
    column->addWidget(m_optionsToggle, 0, Qt::AlignLeft);
    column->addWidget(m_options);

    m_editButton = new VelmoraSecondaryButton(QStringLiteral("編集"), u"pencil"_sym);
    m_editButton->setObjectName(QStringLiteral("editButton"));
    connect(m_editButton, &QAbstractButton::clicked, this, &ServiceInspectorDialog::openEditForm);
    VelmoraCardOptions card;
    card.title = QStringLiteral("起動設定");
    card.trailing = m_editButton;
    auto* result = new VelmoraCard(content, card);
    result->setObjectName(QStringLiteral("serviceCommandCard"));
    return result;
}

// The last exit result with its explanation and the hide button are in plain view; process
// details, the full command and the removal sit behind a disclosure that starts closed.
QWidget* ServiceInspectorDialog::buildRuntimeCard()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_lastResult = inspectorText(QString(), 15.5, ThemeColor::TextTertiary, FontWeight::Semibold);
    m_lastResult->setObjectName(QStringLiteral("serviceLastResult"));
    column->addWidget(m_lastResult);
    column->addWidget(inspectorText(
        QStringLiteral("launchdが保持する直近の終了コードです。0は成功、それ以外は失敗として表示します。"
                       "再読み込み後など、結果がない場合は未確認になります。処理内容の成否はログも確認してください。"),
        13, ThemeColor::TextTertiary));
    // The sheet's own button, with its padding and height, like every other action of the sheet.
    m_hideButton = new VelmoraSecondaryButton(QString());
    m_hideButton->setObjectName(QStringLiteral("hideButton"));
    connect(m_hideButton, &QAbstractButton::clicked, m_model, &ServiceInspectorModel::toggleHidden);
    column->addWidget(m_hideButton, 0, Qt::AlignLeft);

    m_technical = new QWidget;
    auto* technical = new QVBoxLayout(m_technical);
    technical->setContentsMargins(0, 12, 0, 0);
    technical->setSpacing(12);
    technical->addWidget(metadataRow(QStringLiteral("プロセスID"), &m_pid, "servicePidRow"));
    // The row itself is kept, besides its value label, because refresh() hides it when the model
    // has no listener text. The plist row below is kept for the same reason.
    m_listenersRow = metadataRow(QStringLiteral("待受中のPID"), &m_listeners, "serviceListenersRow");
    technical->addWidget(m_listenersRow);
    technical->addWidget(metadataRow(QStringLiteral("前回の終了コード"), &m_exitCode, "serviceExitCodeRow"));
    technical->addWidget(metadataRow(QStringLiteral("launchdラベル"), &m_label, "serviceLabelRow"));
    m_plistRow = metadataRow(QStringLiteral("読み込んだplist"), &m_plist, "servicePlistRow");
    technical->addWidget(m_plistRow);
    technical->addWidget(
        inspectorText(QStringLiteral("完全な起動コマンド"), 13, ThemeColor::TextPrimary, FontWeight::Semibold));
    m_fullCommand = selectable(inspectorText(QString(), 14, ThemeColor::TextPrimary, FontWeight::Regular, true));
    m_fullCommand->setObjectName(QStringLiteral("serviceFullCommand"));
    technical->addWidget(m_fullCommand);
    auto* copy = new VelmoraSecondaryButton(QStringLiteral("完全なコマンドをコピー"), u"doc.on.doc"_sym);
    copy->setObjectName(QStringLiteral("copyCommandButton"));
    connect(copy, &QAbstractButton::clicked, m_model, &ServiceInspectorModel::copyCommand);
    technical->addWidget(copy, 0, Qt::AlignLeft);
    technical->addWidget(inspectorDivider());
    m_removeButton = new VelmoraSecondaryButton(QStringLiteral("登録を削除…"));
    m_removeButton->setObjectName(QStringLiteral("removeButton"));
    // The model is told that a removal is being asked about before the prompt opens; the answer
    // either confirms it or takes that state back.
    connect(m_removeButton, &QAbstractButton::clicked, this, [this] {
        m_model->setRemoving(true);
        presentRemoval();
    });
    technical->addWidget(m_removeButton, 0, Qt::AlignLeft);
    m_removeStopHint = inspectorText(QStringLiteral("登録を削除する前にサービスを停止してください。"), 12.5,
                                     ThemeColor::TextSecondary);
    m_removeStopHint->setObjectName(QStringLiteral("serviceRemoveStopHint"));
    technical->addWidget(m_removeStopHint);
    m_technicalToggle = disclosure(QStringLiteral("技術情報"), 14.5, m_technical, "serviceTechnicalToggle");
    column->addWidget(m_technicalToggle, 0, Qt::AlignLeft);
    column->addWidget(m_technical);

    auto* result = new VelmoraCard(content);
    result->setObjectName(QStringLiteral("serviceRuntimeCard"));
    return result;
}

// Copies the model's whole state into the header and the two lower cards on each change, with no
// record of what differed. Anything new that depends on the service or its status belongs here;
// the log has its own refreshLog().
void ServiceInspectorDialog::refresh()
{
    const ServiceInspectorModel& model = *m_model;
    const ManagedService service = model.service();
    const std::optional<ServiceStatus> status = model.status();
    m_name->setFullText(service.name);
    setWindowTitle(service.name);
    m_stateDot->setRole(model.stateColor());
    m_state->setText(model.stateTitle());
    m_state->setRole(model.stateColor());
    m_port->setVisible(service.port.has_value());
    // Without a port the text becomes "ポート 0", but the label has just been hidden, so the zero is
    // not seen. A service on port 8080 reads "ポート 8080".
    m_port->setText(QStringLiteral("ポート ") + QString::number(service.port.value_or(0)));
    const bool busy = model.busy();
    m_spinner->setVisible(busy);
    // An action disables its button while it runs; the focus comes back to it, or to the one that took its
    // place: 停止 after 開始 and the other way round, so each of the two is set once more once both have changed.
    for (int pass = 0; pass < 2; ++pass) {
        WorkFocus::set(*m_startButton, model.startShown(), !busy, m_stopButton);
        // 停止 stays in view and just changes between enabled and disabled, while 開始 can also be
        // hidden; each names the other as the place for the focus to go.
        WorkFocus::set(*m_stopButton, true, model.stopEnabled(), m_startButton);
    }
    WorkFocus::set(*m_restartButton, true, model.restartEnabled(), m_startButton);
    const std::optional<QString> hint = model.controlHint();
    m_controlHint->setVisible(hint.has_value());
    m_controlHint->setText(hint.value_or(QString()));

    // A missing status and a status without a detail both end as nothing here, and either one
    // hides the banner.
    const std::optional<QString> detail = status ? status->detail : std::nullopt;
    m_detailBanner->setVisible(detail.has_value());
    m_detailText->setText(detail.value_or(QString()));

    WorkFocus::set(*m_editButton, true, model.editEnabled());
    m_editButton->setToolTip(model.editToolTip());
    m_summary->setText(model.summary());
    m_directory->setText(orDash(service.workingDirectory));
    m_commandStopHint->setVisible(model.showsStopHints());
    m_loginTitle->setText(model.autoStartTitle());
    m_loginHelp->setText(model.autoStartHelp());
    // The switch carries no text of its own and its visible title is a separate label, so the
    // title is repeated as its accessible name. It changes with the model, hence the update on
    // each refresh.
    m_loginSwitch->setAccessibleName(model.autoStartTitle());
    m_loginSwitch->setOn(model.autoStartOn());
    WorkFocus::set(*m_loginSwitch, true, model.autoStartEnabled());
    m_optionNote->setText(model.optionNote());

    // The status is passed on as an optional: a missing one has its own wording and color,
    // distinct from an exit code of 0, which the card's text calls a success.
    m_lastResult->setText(ServicePresentation::lastResultText(status));
    m_lastResult->setRole(ServicePresentation::lastResultColor(status));
    m_hideButton->setText(model.hideTitle());
    m_hideButton->setAccessibleName(model.hideTitle());
    WorkFocus::set(*m_hideButton, true, model.hideEnabled());
    m_pid->setText(model.pidText());
    // No text hides the whole row. A text, even an empty one, keeps it visible, which is why the
    // optional is tested and not the string.
    const std::optional<QString> listeners = model.listenersText();
    m_listenersRow->setVisible(listeners.has_value());
    m_listeners->setText(listeners.value_or(QString()));
    m_exitCode->setText(model.exitCodeText());
    m_label->setText(orDash(service.label()));
    // The path row belongs to imported services; for others it is hidden, and the dash written on
    // the next line is not seen.
    m_plistRow->setVisible(service.isImported());
    m_plist->setText(orDash(service.importedPlistPath.value_or(QString())));
    m_fullCommand->setText(orDash(service.command));
    WorkFocus::set(*m_removeButton, true, model.removeEnabled());
    m_removeStopHint->setVisible(model.showsStopHints());
}

// Separate from refresh() so that a log tick does not rewrite the header and the cards. It too
// copies everything it covers, including the loading state and the error, so an old error goes
// away once the model has none.
void ServiceInspectorDialog::refreshLog()
{
    const ServiceInspectorModel& model = *m_model;
    // The viewer's streamChanged is wired to the model, so the stream is written back just when
    // the two differ and an ordinary log update does not touch the user's choice.
    if (m_logViewer->stream() != model.stream()) {
        m_logViewer->setStream(model.stream());
    }
    m_logViewer->setLive(model.live());
    m_logViewer->setText(model.logText());
    // A notice about a missing file is no file's content: it has no size to show.
    m_logViewer->setShowsSize(model.logHasFile());
    m_logViewer->setLoading(model.readingLog());
    m_logViewer->setError(model.logError());
    m_logViewer->setUpdatedAt(model.logUpdatedAt());
}

ServiceFormDialog* ServiceInspectorDialog::editForm() const
{
    return m_form;
}

void ServiceInspectorDialog::openEditForm()
{
    // A second call while the form is open does nothing, and editEnabled() is asked again here so
    // that the rule holds for callers other than the button.
    if (m_form || !m_model->editEnabled()) {
        return;
    }
    // The form is a dialog of its own over this one; the inspector follows its saves through the store.
    m_form = new ServiceFormDialog(m_model->store(), m_model->service(), m_home, m_prompter, this);
    // Set before the form opens, so that the callback at its end, which sets it back to false,
    // comes after it. In the other order the model could be left in editing with no form on
    // screen.
    m_model->setEditing(true);
    ServiceSheet::open(m_form, this, [this] { m_model->setEditing(false); });
}

// Follows the model's alert state. A change to false needs no prompt, and while one alert is open
// another is not put on top of it. The error text is read when the alert opens and is empty if the
// store holds none.
void ServiceInspectorDialog::presentAlert(bool shown)
{
    if (!shown || m_alertOpen) {
        return;
    }
    m_alertOpen = true;
    const Prompter::Alert alert{QStringLiteral("サービスの操作に失敗しました"), m_model->store().error().value_or(QString()),
                                {{QStringLiteral("OK"), Prompter::ButtonRole::Default}}};
    // The answer may arrive after the sheet has been destroyed. The QPointer is null by then and
    // the callback does nothing, where a captured `this` would dangle.
    QPointer<ServiceInspectorDialog> self = this;
    m_prompter.alert(this, alert, [self](int) {
        if (self) {
            // Cleared before dismissError(), so that an alert signal raised during that call is
            // not dropped by the check at the top.
            self->m_alertOpen = false;
            self->m_model->dismissError();
        }
    });
}

// Asks before the registration is removed, with one prompt at a time. The title and message come
// from the model when the prompt opens.
void ServiceInspectorDialog::presentRemoval()
{
    if (m_removalOpen) {
        return;
    }
    m_removalOpen = true;
    const Prompter::Alert alert{m_model->removalTitle(), m_model->removalMessage(),
                                {{QStringLiteral("登録を削除"), Prompter::ButtonRole::Destructive},
                                 {QStringLiteral("キャンセル"), Prompter::ButtonRole::Cancel}}};
    QPointer<ServiceInspectorDialog> self = this;
    m_prompter.alert(this, alert, [self](int index) {
        if (!self) {
            return;
        }
        self->m_removalOpen = false;
        // The index follows the order of the buttons above: 0 is the destructive 登録を削除, 1 is
        // キャンセル. Any other value also counts as a cancel, so reordering the buttons means changing
        // this test.
        if (index == 0) {
            self->m_model->confirmRemoval();
        } else {
            self->m_model->setRemoving(false);
        }
    });
}

// Ties the log card's height to the viewport, leaving 140 px for what surrounds it, but not below
// 280. A viewport of 600 gives 460; one of 400 would give 260 and is raised to 280, after which
// the sheet scrolls.
void ServiceInspectorDialog::fitLogs()
{
    m_logsCard->setFixedHeight(std::max(m_scroll->viewport()->height() - 140, 280));
}

// Runs each time the sheet is shown: the log card is fitted to the viewport, the timer starts and
// the model does its opening work through appear().
void ServiceInspectorDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    fitLogs();
    m_logTimer.start();
    m_model->appear();
}

// Stops the ticks while the sheet is out of sight; the next show starts them again.
void ServiceInspectorDialog::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    m_logTimer.stop();
}

// The log card has a fixed height, which no layout would adjust, so it is computed anew for each
// new window size.
void ServiceInspectorDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    fitLogs();
}

// Recolors the dividers and then paints the sheet's background. The colors are fetched here
// because a theme change repaints the sheet, and so reaches the lines without a handler of its
// own.
void ServiceInspectorDialog::paintEvent(QPaintEvent*)
{
    for (QFrame* line : findChildren<QFrame*>(QStringLiteral("serviceDivider"))) {
        QPalette p = line->palette();
        const QColor border = VelmoraTheme::border(this);
        // Writing a palette makes the line repaint, so it is done just when the border color
        // differs; otherwise every paint of the sheet would cause further painting.
        if (p.color(QPalette::Window) != border) {
            p.setColor(QPalette::Window, border);
            line->setPalette(p);
        }
    }
    QPainter painter(this);
    // The background comes first and the glass is drawn over it; the other way round the fill
    // would cover the glass.
    painter.fillRect(rect(), VelmoraTheme::bg(this));
    Surfaces::glassBar(painter, QRectF(rect()), VelmoraTheme::glassTint(this), this);
}

} // namespace velmora
