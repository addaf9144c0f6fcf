/*
 * Builds the services screen and keeps it in step with its ServicesListModel. Changes in the model
 * queue one sync(), which refreshes the header, the notice and the empty page and then reconciles
 * the row widgets by service id. User input goes the other way: clicks, hovering and menu items
 * call the model, whose signals come back here to redraw or to open a sheet, an alert or a removal
 * confirmation. Flags and the current sheet pointer keep each of these from being opened twice.
 * The refresh timer runs only between showEvent() and hideEvent().
 */
#include "ui/servicesview/ServicesView.h"

#include "platform/DatabaseChangeSignal.h"
#include "services/launchd/ServiceStore.h"
#include "ui/kit/ScrollFocus.h"
#include "ui/kit/Surfaces.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraBadge.h"
#include "ui/kit/VelmoraCheckBox.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/kit/VelmoraMenu.h"
#include "ui/kit/VelmoraPrimaryButton.h"
#include "ui/kit/VelmoraSpinner.h"
#include "ui/kit/VelmoraTheme.h"
#include "ui/prompt/Prompter.h"
#include "ui/servicesview/ServiceFormDialog.h"
#include "ui/servicesview/ServiceGlassPanel.h"
#include "ui/servicesview/ServiceInspectorDialog.h"
#include "ui/servicesview/ServicePresentation.h"
#include "ui/servicesview/ServiceRowWidget.h"
#include "ui/servicesview/ServiceSheet.h"
#include "ui/servicesview/ServiceSymbol.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

// The label is created without a parent; the layout it is added to gives it one, and with it an
// owner.
VelmoraLabel* listText(const QString& value, qreal size, ThemeColor role, FontWeight weight = FontWeight::Regular)
{
    auto* label = new VelmoraLabel(value, role);
    label->setFont(VelmoraTheme::ui(size, weight));
    return label;
}

/** A borderless button that is only its symbol (the banner's close control). */
class PlainSymbolButton : public QAbstractButton
{
public:
    PlainSymbolButton(QString symbol, const QString& title, QWidget* parent = nullptr)
        : QAbstractButton(parent)
        , m_symbol(std::move(symbol))
    {
        setAccessibleName(title);
        setToolTip(title);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const qreal side = SymbolProvider::boxSize(12);
        // Centres the symbol's box in the button: with a width of 20, a side of 14 would leave (20
        // - 14) / 2 = 3 on the left and right.
        const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
        SymbolProvider::paint(painter, box, m_symbol,
                              isDown() ? VelmoraTheme::textPrimary(this) : VelmoraTheme::textSecondary(this));
        // The button draws itself entirely, so keyboard focus is visible only through this ring.
        // Half the width as radius makes it a circle.
        if (hasFocus()) {
            Surfaces::focusRing(painter, QRectF(rect()), VelmoraTheme::info(this), width() / 2.0);
        }
    }

private:
    QString m_symbol;
};

} // namespace

// The model is a child of this view and shares its lifetime; the prompter and the clock must
// outlive the view or at least its use of them. The builders fill the member pointers that sync()
// dereferences, so they all have to run before the call at the end.
ServicesView::ServicesView(ServiceStore& store, WindowVisibility& visibility, Prompter& prompter, Clock& clock,
                           DatabaseChangeSignal* changeSignal, QWidget* parent)
    : QWidget(parent)
    , m_model(new ServicesListModel(store, visibility, this))
    , m_prompter(prompter)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("servicesView"));
    m_timer.setInterval(refreshIntervalMs);
    connect(&m_timer, &QTimer::timeout, m_model, &ServicesListModel::onTimerTick);
    // The change signal is optional; without it, refreshes still come from the timer and from
    // showing the view or window.
    if (changeSignal) {
        connect(changeSignal, &DatabaseChangeSignal::changed, m_model, &ServicesListModel::onExternalChange);
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());

    m_warnings = listText(QString(), 13, ThemeColor::Danger);
    m_warnings->setObjectName(QStringLiteral("servicesImportWarnings"));
    m_warnings->setWordWrap(true);
    m_warnings->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* warningsBox = new QWidget;
    auto* warningsLayout = new QHBoxLayout(warningsBox);
    warningsLayout->setContentsMargins(19, 0, 19, 10);
    warningsLayout->addWidget(m_warnings);
    column->addWidget(warningsBox);
    // The surrounding box is toggled instead of the label, so that its bottom margin of 10
    // disappears along with the text. The text itself is set in sync().
    connect(m_model, &ServicesListModel::changed, warningsBox,
            [this, warningsBox] { warningsBox->setVisible(!m_model->warningsText().isEmpty()); });

    column->addWidget(buildNotice());

    m_body = new QStackedWidget;
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("servicesScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    ScrollFocus::follow(*m_scroll);
    auto* rows = new QWidget;
    rows->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(19, 0, 19, 19);
    m_rowsLayout->setSpacing(10);
    // The stretch stays last and takes the spare height, keeping a short list at the top.
    // syncRows() inserts rows by index ahead of it.
    m_rowsLayout->addStretch(1);
    m_scroll->setWidget(rows);
    // setWidget() turns the background on; the rows stand on the window's own background.
    rows->setAutoFillBackground(false);
    // The order of these two pages matters: sync() selects them by index, 0 for the rows and 1 for
    // the empty state.
    m_body->addWidget(m_scroll);
    m_body->addWidget(buildEmptyState());
    column->addWidget(m_body, 1);

    // Redrawing is queued, while the alert, removal and sheet signals below call their handlers
    // directly. Those handlers therefore also run for the closing half of a change and must return
    // quietly when there is nothing to open.
    connect(m_model, &ServicesListModel::changed, this, &ServicesView::scheduleSync);
    connect(m_model, &ServicesListModel::hoveredIDChanged, this, &ServicesView::scheduleSync);
    connect(m_model, &ServicesListModel::alertShownChanged, this, &ServicesView::presentAlert);
    connect(m_model, &ServicesListModel::removalChanged, this, &ServicesView::presentRemoval);
    connect(m_model, &ServicesListModel::showAddChanged, this, &ServicesView::showAddChanged);
    connect(m_model, &ServicesListModel::showAddChanged, this, &ServicesView::presentSheets);
    connect(m_model, &ServicesListModel::detailChanged, this, &ServicesView::presentSheets);
    // Called directly, so the widgets are filled from the store's present contents before the view
    // is first shown.
    sync();
}

// Fills the badge, toggle and spinner members. The badge's "0" is a placeholder that the first
// sync() replaces.
QWidget* ServicesView::buildHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(19, 19, 19, 19);
    row->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(5);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    VelmoraLabel* title =
        listText(QStringLiteral("サービス・LaunchAgent"), 17, ThemeColor::TextPrimary, FontWeight::Semibold);
    title->setObjectName(QStringLiteral("servicesTitle"));
    titleRow->addWidget(title);
    m_countBadge = new VelmoraBadge(QStringLiteral("0"), ThemeColor::TextSecondary, true);
    m_countBadge->setObjectName(QStringLiteral("servicesCountBadge"));
    titleRow->addWidget(m_countBadge, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    texts->addWidget(listText(QStringLiteral("ユーザーのLaunchAgentを自動取り込み · 実行はlaunchdが管理"), 13,
                              ThemeColor::TextTertiary));
    row->addLayout(texts, 1);
    m_hiddenToggle = new VelmoraCheckBox(QStringLiteral("非表示を含める"));
    m_hiddenToggle->setObjectName(QStringLiteral("servicesShowHiddenToggle"));
    m_hiddenToggle->setFont(VelmoraTheme::ui(13));
    // The binding runs one way, from the box to the model. The two agree at the start because both
    // begin switched off; a change made to the model elsewhere would not move the check mark.
    connect(m_hiddenToggle, &QCheckBox::toggled, m_model, &ServicesListModel::setShowHidden);
    row->addWidget(m_hiddenToggle);
    m_spinner = new VelmoraSpinner(16);
    m_spinner->setObjectName(QStringLiteral("servicesProgress"));
    row->addWidget(m_spinner);
    return header;
}

// Returns the outer row, which carries the margins, so hiding it in sync() leaves no gap. Closing
// the banner only asks the model to clear the notice; the row goes away through the resulting
// change.
QWidget* ServicesView::buildNotice()
{
    m_noticeRow = new QWidget;
    m_noticeRow->setObjectName(QStringLiteral("servicesNoticeBanner"));
    auto* outer = new QHBoxLayout(m_noticeRow);
    outer->setContentsMargins(19, 0, 19, 12);
    auto* panel = new ServiceGlassPanel(14);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(13, 13, 13, 13);
    row->setSpacing(10);
    row->addWidget(new ServiceSymbol(u"checkmark.circle"_sym, 13, ThemeColor::Success));
    m_noticeText = listText(QString(), 13, ThemeColor::TextSecondary);
    m_noticeText->setObjectName(QStringLiteral("servicesNoticeText"));
    m_noticeText->setWordWrap(true);
    row->addWidget(m_noticeText, 1);
    auto* close = new PlainSymbolButton(u"xmark"_sym, QStringLiteral("状態メッセージを閉じる"));
    close->setObjectName(QStringLiteral("servicesNoticeClose"));
    connect(close, &QAbstractButton::clicked, m_model, &ServicesListModel::dismissNotice);
    row->addWidget(close);
    outer->addWidget(panel);
    return m_noticeRow;
}

// One page serves both empty cases: sync() swaps its symbol and texts, and shows the add button
// only when nothing is registered at all.
QWidget* ServicesView::buildEmptyState()
{
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("servicesEmptyState"));
    auto* column = new QVBoxLayout(empty);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    column->addStretch(1);
    m_emptySymbol = new ServiceSymbol(u"server.rack"_sym, 33.5, ThemeColor::TextTertiary);
    m_emptySymbol->setObjectName(QStringLiteral("servicesEmptySymbol"));
    column->addWidget(m_emptySymbol, 0, Qt::AlignHCenter);
    m_emptyTitle = listText(QString(), 18, ThemeColor::TextPrimary, FontWeight::Semibold);
    m_emptyTitle->setObjectName(QStringLiteral("servicesEmptyTitle"));
    m_emptyTitle->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_emptyTitle);
    m_emptyText = listText(QString(), 14, ThemeColor::TextTertiary);
    m_emptyText->setObjectName(QStringLiteral("servicesSearchEmptyLabel"));
    m_emptyText->setAlignment(Qt::AlignHCenter);
    m_emptyText->setWordWrap(true);
    column->addWidget(m_emptyText);
    m_emptyButton = new VelmoraPrimaryButton(QStringLiteral("サービスを追加"), u"plus"_sym);
    m_emptyButton->setObjectName(QStringLiteral("servicesEmptyAddButton"));
    connect(m_emptyButton, &QAbstractButton::clicked, m_model, [this] { m_model->setShowAdd(true); });
    column->addWidget(m_emptyButton, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return empty;
}

// Merges a burst of signals into one redraw: three changes emitted in the same turn of the event
// loop queue a single sync(). The delay also matters for safety of the rows, since syncRows() may
// delete a row widget and must not do so inside that row's own signal.
void ServicesView::scheduleSync()
{
    if (m_syncQueued) {
        return;
    }
    m_syncQueued = true;
    QMetaObject::invokeMethod(this, &ServicesView::sync, Qt::QueuedConnection);
}

void ServicesView::sync()
{
    // Cleared before any work, so a change arriving while this runs queues another pass instead of
    // being lost.
    m_syncQueued = false;
    m_countBadge->setText(QString::number(m_model->totalCount()));
    m_spinner->setVisible(m_model->showsProgress());
    m_warnings->setText(m_model->warningsText());
    const std::optional<QString>& notice = m_model->store().notice();
    m_noticeRow->setVisible(notice.has_value());
    m_noticeText->setText(notice.value_or(QString()));

    const ServicesListModel::EmptyState empty = m_model->emptyState();
    if (empty == ServicesListModel::EmptyState::None) {
        m_body->setCurrentIndex(0);
    } else {
        const bool nothing = empty == ServicesListModel::EmptyState::NothingRegistered;
        m_emptySymbol->setSymbol(nothing ? u"server.rack"_sym : u"magnifyingglass"_sym);
        m_emptyTitle->setText(nothing ? QStringLiteral("サービスはまだありません") : QStringLiteral("一致するサービスがありません"));
        m_emptyText->setText(nothing ? QStringLiteral("フォアグラウンドコマンドまたは既存のLaunchAgentを登録します。\n"
                                                      "既存のlaunchd定期実行も取り込めます。")
                                     : QStringLiteral("名前、launchdラベル、TCPポートで検索できます。"
                                                      "非表示の項目は「非表示を含める」で確認できます。"));
        m_emptyButton->setVisible(nothing);
        m_body->setCurrentIndex(1);
    }
    syncRows();
}

// Works in two steps: widgets are created, moved or deleted only when the sequence of ids differs
// from the last one, then every shown row gets its current content. A status change alone goes
// straight to the second step.
void ServicesView::syncRows()
{
    const QList<ManagedService> shown = m_model->filtered();
    QStringList order;
    order.reserve(shown.size());
    for (const ManagedService& service : shown) {
        order.append(service.id);
    }
    if (order != m_rowOrder) {
        // Rows are kept by id, so a refresh that changes only statuses never rebuilds a widget.
        QHash<QString, ServiceRowWidget*> kept;
        for (const ManagedService& service : shown) {
            // Taking a reused row out of m_rows leaves only the rows no longer shown in it, which
            // are the ones deleted after this loop.
            ServiceRowWidget* row = m_rows.take(service.id);
            if (!row) {
                row = new ServiceRowWidget(service);
                // Copied because the hover handler outlives the list that `service` refers to. The
                // click and menu handlers capture the row instead and read its record when they
                // fire, so they use the copy it holds at that time.
                const QString id = service.id;
                connect(row, &ServiceRowWidget::activated, this, [this, row] { m_model->setDetail(row->service()); });
                connect(row, &ServiceRowWidget::hoverEntered, this, [this, id] { m_model->setHoveredID(id); });
                connect(row, &ServiceRowWidget::hoverLeft, this, [this] { m_model->setHoveredID(std::nullopt); });
                connect(row, &QWidget::customContextMenuRequested, this,
                        [this, row](const QPoint& position) { showContextMenu(row, position); });
            }
            kept.insert(service.id, row);
        }
        qDeleteAll(m_rows);
        m_rows = kept;
        for (int i = 0; i < order.size(); ++i) {
            ServiceRowWidget* row = m_rows.value(order.at(i));
            // Taking the row out first keeps the layout from holding it twice. Going from A, B, C
            // to C, A: B is already deleted, C moves to index 0, A to index 1, and the stretch
            // follows at 2.
            m_rowsLayout->removeWidget(row);
            m_rowsLayout->insertWidget(i, row);
            // Tab goes down the list as it reads, not in the order the rows were made.
            if (i > 0) {
                QWidget::setTabOrder(m_rows.value(order.at(i - 1)), row);
            }
        }
        m_rowOrder = order;
    }
    // Safe to look up without a check: after the step above, m_rows has an entry for each id in
    // `shown`.
    for (const ManagedService& service : shown) {
        m_rows.value(service.id)->setContent(service, m_model->row(service), m_model->hoveredID() == service.id);
    }
}

// The titles and enabled flags are read once, so an open menu does not follow later changes. Each
// item captures the record by value and keeps working on it even if a sync deletes the row
// underneath.
QMenu* ServicesView::buildMenu(const ManagedService& service, QWidget* parent)
{
    const ServicesListModel::Menu state = m_model->menu(service);
    const bool hidden = m_model->isHidden(service.id);
    auto* menu = new VelmoraMenu(parent);
    menu->setObjectName(QStringLiteral("serviceRowMenu"));
    QPointer<ServicesListModel> model = m_model;
    menu->addAction(QStringLiteral("詳細を表示"), this, [model, service] {
        if (model) {
            model->setDetail(service);
        }
    });
    // Uses the hidden state the title was chosen for, so the click does what the item says: "再表示"
    // passes false, "一覧から非表示" passes true.
    QAction* hide = menu->addAction(state.hideTitle, this, [model, service, hidden] {
        if (model) {
            model->setServiceHidden(service, !hidden);
        }
    });
    hide->setEnabled(state.hideEnabled);
    menu->addSeparator();
    menu->addAction(QStringLiteral("開始"), this, [model, service] { model->start(service); })
        ->setEnabled(state.startEnabled);
    menu->addAction(QStringLiteral("停止"), this, [model, service] { model->stop(service); })
        ->setEnabled(state.stopEnabled);
    menu->addAction(QStringLiteral("再起動"), this, [model, service] { model->restart(service); })
        ->setEnabled(state.restartEnabled);
    menu->addSeparator();
    QAction* remove = menu->addAction(QStringLiteral("登録を削除…"), this, [model, service] { model->requestRemoval(service); });
    remove->setEnabled(state.removeEnabled);
    VelmoraMenu::markDestructive(remove);
    return menu;
}

// The position arrives in the row's coordinates, hence the mapping. popup() returns at once, so
// the menu has to delete itself on closing; otherwise each opening would leave one behind as a
// child of the view.
void ServicesView::showContextMenu(ServiceRowWidget* row, const QPoint& position)
{
    QMenu* menu = buildMenu(row->service(), this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(row->mapToGlobal(position));
}

void ServicesView::presentAlert(bool shown)
{
    // m_alertOpen is needed besides the model's flag: opening and closing a sheet while the box is
    // up makes the model announce the alert again, which must not stack a second box.
    if (!shown || m_alertOpen) {
        return;
    }
    m_alertOpen = true;
    Prompter::Alert alert{QStringLiteral("サービスの操作に失敗しました"), m_model->store().error().value_or(QString()),
                          {{QStringLiteral("OK"), Prompter::ButtonRole::Default}}};
    // The answer may come after the view is gone, so the callback holds a guarded pointer and
    // gives up when it is null.
    QPointer<ServicesView> self = this;
    m_prompter.alert(this, alert, [self](int) {
        if (!self) {
            return;
        }
        // Whichever way the box went away, the error is spent.
        self->m_alertOpen = false;
        self->m_model->dismissError();
    });
}

// Also runs when the pending removal is cleared, since confirming and cancelling emit the same
// signal; the empty value ends it here.
void ServicesView::presentRemoval()
{
    const std::optional<ManagedService>& removal = m_model->removal();
    if (!removal || m_removalOpen) {
        return;
    }
    m_removalOpen = true;
    // The box's texts come from the copy taken when the item was chosen.
    Prompter::Alert alert{QStringLiteral("サービス登録を削除しますか？"),
                          ServicePresentation::serviceRemovalMessage(removal->isImported()),
                          {{removal->name + QStringLiteral("を削除"), Prompter::ButtonRole::Destructive},
                           {QStringLiteral("キャンセル"), Prompter::ButtonRole::Cancel}}};
    QPointer<ServicesView> self = this;
    m_prompter.alert(this, alert, [self](int index) {
        if (!self) {
            return;
        }
        // Reset before the model is told, because both calls below emit removalChanged() and
        // re-enter presentRemoval() at once.
        self->m_removalOpen = false;
        // Index 0 is the delete button, first in the list above, so reordering the buttons would
        // change what gets confirmed. Every other index cancels.
        if (index == 0) {
            self->m_model->confirmRemoval();
        } else {
            self->m_model->cancelRemoval();
        }
    });
}

// Picks the next sheet from the model's state, the add form ahead of the inspector. It runs on
// each change of that state and again after a sheet closes.
void ServicesView::presentSheets()
{
    // One sheet at a time; a request made while another is up is presented when that one closes.
    if (m_sheet) {
        return;
    }
    ServiceStore& store = m_model->store();
    const QString home = store.manager().home();
    if (m_model->showAdd()) {
        auto* form = new ServiceFormDialog(store, std::nullopt, home, m_prompter, this);
        m_sheet = form;
        ServiceSheet::open(form, this, [this] {
            // Cleared first, because setShowAdd(false) emits showAddChanged() and so re-enters
            // presentSheets(), which returns early while m_sheet is set. If that inner call opens
            // a waiting inspector, the explicit call below finds m_sheet set and does nothing.
            m_sheet = nullptr;
            m_model->setShowAdd(false);
            presentSheets();
        });
    } else if (const std::optional<ManagedService>& detail = m_model->detail()) {
        auto* inspector = new ServiceInspectorDialog(store, m_model->visibility(), m_clock, m_prompter, *detail, home, this);
        m_sheet = inspector;
        // Opened from its row: a row that went meanwhile (hidden or removed in the sheet) leaves its place to
        // the service's new row or the one now standing there, instead of the window's first control.
        const QPointer<QWidget> opener = window()->focusWidget();
        // The id and the position are copied now, as the model's detail is cleared and the list
        // may be reordered before the closing handler needs them.
        const QString id = detail->id;
        const qsizetype place = m_rowOrder.indexOf(id);
        // Only a sheet opened while its own row had the focus counts. One opened with the focus
        // elsewhere, or for a service not in the list, leaves the focus alone.
        const bool fromRow = place >= 0 && opener == m_rows.value(id);
        ServiceSheet::open(inspector, this, [this, opener, id, place, fromRow] {
            m_sheet = nullptr;
            m_model->setDetail(std::nullopt);
            presentSheets();
            // A null `opener` means the row widget was deleted while the sheet was up. If it still
            // exists, no replacement is sought.
            if (fromRow && !opener) {
                // After the sheet's own hand-back, which found its opener gone.
                QTimer::singleShot(0, this, [this, id, place] { focusRowInPlaceOf(id, place); });
            }
        });
    }
}

// Gives up when another sheet or modal window is up by the time the queued call runs, so focus is
// not pulled from under it. The service's own row comes first, as it may have been rebuilt under
// the same id.
void ServicesView::focusRowInPlaceOf(const QString& id, qsizetype place)
{
    if (m_sheet || !isVisible() || QApplication::activeModalWidget()) {
        return;
    }
    ServiceRowWidget* row = m_rows.value(id);
    if (!row && !m_rowOrder.isEmpty()) {
        // Clamps to the last row: if the fifth of five rows went, place is 4 and four rows remain,
        // so min(4, 3) = 3 picks the new last one. `place` is never negative here, since the
        // caller requires a row in the list.
        row = m_rows.value(m_rowOrder.at(std::min(place, m_rowOrder.size() - 1)));
    }
    if (row && row->isVisible()) {
        ScrollFocus::handTo(*row);
    }
}

// Refreshes at once instead of waiting a whole interval for the first tick; later ticks refresh
// only while the window counts as visible.
void ServicesView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer.start();
    m_model->onShown();
}

// Only the timer stops. The outside change signal and the window's visibility stay connected and
// can still refresh the store while this view is hidden.
void ServicesView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

} // namespace velmora
