/*
 * Turns the store's records and statuses into what a list of services, its context menus and its
 * alert show, and turns the user's choices into store operations. Most store signals are folded
 * into one changed(), after which the listener asks again for filtered(), row() and menu(); these
 * are computed afresh on each call. Setters emit only when the value differs. The alert is the
 * exception to recomputing: its last announced state is kept, so that only transitions are
 * signalled. Row actions pass through act(), and refreshes are requested from the visibility,
 * timer and change slots.
 */
#include "ui/servicesview/ServicesListModel.h"

#include "services/launchd/ServiceStore.h"
#include "services/shell/WindowVisibility.h"
#include "ui/servicesview/ServicePresentation.h"

namespace velmora {

ServicesListModel::ServicesListModel(ServiceStore& store, WindowVisibility& visibility, QObject* parent)
    : QObject(parent)
    , m_store(&store)
    , m_visibility(&visibility)
{
    // The braced list deduces a single pointer type, so a signal with a different signature needs
    // its own connect(). The error signal is left out because it drives the alert and not the
    // rows.
    for (auto signal : {&ServiceStore::servicesChanged, &ServiceStore::hiddenIDsChanged, &ServiceStore::statusesChanged,
                        &ServiceStore::busyChanged, &ServiceStore::refreshingChanged,
                        &ServiceStore::importWarningsChanged, &ServiceStore::noticeChanged}) {
        connect(m_store, signal, this, &ServicesListModel::changed);
    }
    connect(m_store, &ServiceStore::errorChanged, this, &ServicesListModel::evaluateAlert);
    connect(m_visibility, &WindowVisibility::visibilityChanged, this, &ServicesListModel::onVisibilityChanged);
}

void ServicesListModel::setSearchText(const QString& text)
{
    if (m_searchText != text) {
        m_searchText = text;
        emit changed();
    }
}

// The alert is evaluated last because an open sheet holds it back. An error set while this sheet
// is up gives alertShown() == false; closing the sheet makes it true, and alertShownChanged(true)
// goes out then.
void ServicesListModel::setShowAdd(bool show)
{
    if (m_showAdd != show) {
        m_showAdd = show;
        emit showAddChanged(show);
        emit changed();
        evaluateAlert();
    }
}

void ServicesListModel::setDetail(const std::optional<ManagedService>& service)
{
    if (m_detail != service) {
        m_detail = service;
        emit detailChanged();
        emit changed();
        evaluateAlert();
    }
}

void ServicesListModel::setShowHidden(bool show)
{
    if (m_showHidden != show) {
        m_showHidden = show;
        emit changed();
    }
}

// Emits its own signal instead of changed(), so listeners can tell pointer movement from a change
// of data.
void ServicesListModel::setHoveredID(const std::optional<QString>& id)
{
    if (m_hoveredID != id) {
        m_hoveredID = id;
        emit hoveredIDChanged();
    }
}

bool ServicesListModel::matches(const ManagedService& service, const QString& search)
{
    if (search.isEmpty()) {
        return true;
    }
    // One joined text lets a search run across fields: name "Web", label "com.a" and port 8080
    // give "Web com.a 8080", which "a 80" matches. The search is not trimmed, so its blanks count
    // too.
    QString searched = service.name + u' ' + service.label() + u' ';
    if (service.port) {
        searched += QString::number(*service.port);
    }
    return searched.contains(search, Qt::CaseInsensitive);
}

QList<ManagedService> ServicesListModel::filtered() const
{
    QList<ManagedService> result;
    for (const ManagedService& service : m_store->services()) {
        // Hidden services drop out before the search is tried, so searching for one by its exact
        // name finds nothing until the hidden toggle is on.
        if (!m_showHidden && m_store->hiddenIDs().contains(service.id)) {
            continue;
        }
        if (matches(service, m_searchText)) {
            result.append(service);
        }
    }
    return result;
}

ServicesListModel::EmptyState ServicesListModel::emptyState() const
{
    if (m_store->services().isEmpty()) {
        return EmptyState::NothingRegistered;
    }
    // A store holding only hidden services ends up here as NothingMatches, even with an empty
    // search text.
    return filtered().isEmpty() ? EmptyState::NothingMatches : EmptyState::None;
}

int ServicesListModel::totalCount() const
{
    return static_cast<int>(m_store->services().size());
}

bool ServicesListModel::showsProgress() const
{
    return m_store->busy() || m_store->refreshing();
}

QString ServicesListModel::warningsText() const
{
    return m_store->importWarnings().join(u'\n');
}

std::optional<ServiceStatus> ServicesListModel::status(const QString& id) const
{
    const auto found = m_store->statuses().constFind(id);
    if (found == m_store->statuses().constEnd()) {
        // No entry is a case of its own, distinct from any reported state: row() announces it as
        // 確認中.
        return std::nullopt;
    }
    return *found;
}

bool ServicesListModel::isHidden(const QString& id) const
{
    return m_store->hiddenIDs().contains(id);
}

ServicesListModel::Row ServicesListModel::row(const ManagedService& service) const
{
    const std::optional<ServiceStatus> known = status(service.id);
    Row row;
    row.stateColor = ServicePresentation::serviceColor(known ? std::optional(known->state) : std::nullopt);
    row.stateTitle = ServicePresentation::stateTitle(known);
    const QString port = service.port ? QString::number(*service.port) : QString();
    row.portText = QStringLiteral("ポート ") + (service.port ? port : QStringLiteral("—"));
    QString pid = QStringLiteral("—");
    // The service's own process id wins, and the first listener stands in for it: with no pid and
    // listeners 412 and 413 the row reads "PID 412". Without either, the dash stays.
    if (known && known->pid) {
        pid = QString::number(*known->pid);
    } else if (known && !known->listenerPIDs.isEmpty()) {
        pid = QString::number(known->listenerPIDs.constFirst());
    }
    row.pidText = QStringLiteral("PID ") + pid;
    row.hidden = isHidden(service.id);
    row.resultText = ServicePresentation::lastResultText(known);
    row.resultColor = ServicePresentation::lastResultColor(known);
    row.loginText = (service.isImported() ? QStringLiteral("LaunchAgent") : QStringLiteral("ログイン時")) + u' '
                    + (ServicePresentation::autoStartShown(service, known) ? QStringLiteral("オン") : QStringLiteral("オフ"));
    // A missing port is put into words here, while the visible portText shows a dash for it.
    row.accessibleName = service.name + QStringLiteral("、") + (known ? title(known->state) : QStringLiteral("確認中"))
                         + QStringLiteral("、ポート ") + (service.port ? port : QStringLiteral("未設定"));
    row.accessibleHint = QStringLiteral("サービスの詳細と操作を開く");
    return row;
}

// A snapshot: the flags hold for the moment of the call, and a busy store turns them all off. When
// idle, a loaded service can be stopped and restarted; starting is judged separately by
// canStartService().
ServicesListModel::Menu ServicesListModel::menu(const ManagedService& service) const
{
    const std::optional<ServiceStatus> known = status(service.id);
    const bool busy = m_store->busy();
    const bool loaded = ServicePresentation::isLoaded(known);
    Menu menu;
    menu.hideTitle = isHidden(service.id) ? QStringLiteral("再表示") : QStringLiteral("一覧から非表示");
    menu.hideEnabled = !busy;
    menu.startEnabled = !busy && ServicePresentation::canStartService(known);
    menu.stopEnabled = !busy && loaded;
    menu.restartEnabled = !busy && loaded;
    // An imported agent only leaves the list, so it may go while it runs; an own service must stop first.
    menu.removeEnabled = !busy && (service.isImported() || !loaded);
    return menu;
}

bool ServicesListModel::alertShown() const
{
    return m_store->error().has_value() && !m_detail && !m_showAdd;
}

// Compares with the last announced state, so repeated errors or sheet changes that leave the
// outcome the same emit nothing. The flag is stored before emitting, so a listener that re-enters
// this method sees the new state.
void ServicesListModel::evaluateAlert()
{
    const bool shown = alertShown();
    if (shown != m_alertShown) {
        m_alertShown = shown;
        emit alertShownChanged(shown);
    }
}

void ServicesListModel::dismissError()
{
    m_store->setError(std::nullopt);
}

void ServicesListModel::dismissNotice()
{
    m_store->setNotice(std::nullopt);
}

// Common path of the row actions. Callers capture the record by value, so the closure does not
// depend on the caller's reference whenever the store runs it.
void ServicesListModel::act(const QString& notice, std::function<void(const ServiceManager&)> action)
{
    // The result is not needed: the store shows the notice or the error and refreshes itself.
    m_store->perform(notice, std::move(action));
}

void ServicesListModel::setServiceHidden(const ManagedService& service, bool hidden)
{
    act(hidden ? QStringLiteral("非表示にしました。実行は継続します。") : QStringLiteral("再表示しました。"),
        [service, hidden](const ServiceManager& manager) { manager.setHidden(service, hidden); });
}

void ServicesListModel::start(const ManagedService& service)
{
    act(QStringLiteral("開始を要求しました。"), [service](const ServiceManager& manager) { manager.start(service); });
}

void ServicesListModel::stop(const ManagedService& service)
{
    act(QStringLiteral("停止しました。自動起動の有効設定は変更していません。"),
        [service](const ServiceManager& manager) { manager.stop(service); });
}

void ServicesListModel::restart(const ManagedService& service)
{
    act(QStringLiteral("再起動を要求しました。"), [service](const ServiceManager& manager) { manager.restart(service); });
}

// Nothing is removed yet. Emits even for the same service, since the listener opens its
// confirmation on this signal.
void ServicesListModel::requestRemoval(const ManagedService& service)
{
    m_removal = service;
    emit removalChanged();
}

void ServicesListModel::confirmRemoval()
{
    if (!m_removal) {
        return;
    }
    // The copy is taken out before the reset destroys the original. Clearing ahead of act() means
    // a second confirmation finds nothing pending and returns without another removal.
    const ManagedService service = *m_removal;
    m_removal.reset();
    emit removalChanged();
    act(QStringLiteral("登録を削除しました。ログは残しています。"),
        [service](const ServiceManager& manager) { manager.remove(service); });
}

void ServicesListModel::cancelRemoval()
{
    if (m_removal) {
        m_removal.reset();
        emit removalChanged();
    }
}

// Refreshes without asking for the window's visibility, unlike the timer and change slots.
void ServicesListModel::onShown()
{
    m_store->refresh();
}

void ServicesListModel::onTimerTick()
{
    if (m_visibility->isVisible()) {
        m_store->refresh();
    }
}

void ServicesListModel::onExternalChange()
{
    if (m_visibility->isVisible()) {
        m_store->refresh();
    }
}

// Becoming visible makes up for the ticks and outside changes that were skipped meanwhile;
// becoming hidden needs no work.
void ServicesListModel::onVisibilityChanged(bool visible)
{
    if (visible) {
        m_store->refresh();
    }
}

} // namespace velmora
