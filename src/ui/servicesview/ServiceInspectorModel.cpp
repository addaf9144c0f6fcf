/*
 * Answers the inspector sheet from the store's current lists and keeps only the sheet's own state:
 * the log cache per stream, the flags for editing and removal, and whether the alert shows. Each
 * query looks the record or its status up again by id, so nothing needs syncing when the store
 * publishes; its signals are passed on as `changed`, closing or alert updates. Service actions
 * capture the record by value and go through the store's `perform`, while log reads go through the
 * runner. A log read takes a request number, and its answer is stored only if that number is still
 * the newest.
 */
#include "ui/servicesview/ServiceInspectorModel.h"

#include "core/text/CommandPresentation.h"
#include "core/text/PlatformWording.h"
#include "platform/Clock.h"
#include "services/launchd/ServiceStore.h"
#include "services/shell/WindowVisibility.h"
#include "ui/servicesview/ServicePresentation.h"

#include <QClipboard>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace velmora {

namespace {

// Index into the per-stream arrays. Anything but Stderr maps to 0, so the result stays inside
// their two elements.
int slot(LogStream stream)
{
    return stream == LogStream::Stderr ? 1 : 0;
}

QString streamName(LogStream stream)
{
    return stream == LogStream::Stderr ? QStringLiteral("stderr") : QStringLiteral("stdout");
}

QString joined(const QList<qint32>& pids)
{
    QStringList texts;
    for (const qint32 pid : pids) {
        texts.append(QString::number(pid));
    }
    return texts.join(QStringLiteral(", "));
}

} // namespace

// `store`, `visibility` and `clock` are kept as plain pointers and must outlive the model. The
// runner is settled before the signals are connected.
ServiceInspectorModel::ServiceInspectorModel(ServiceStore& store, WindowVisibility& visibility, Clock& clock,
                                             ManagedService service, LogRunner runner, QObject* parent)
    : QObject(parent)
    , m_store(&store)
    , m_visibility(&visibility)
    , m_clock(&clock)
    , m_original(std::move(service))
    , m_runner(std::move(runner))
{
    if (!m_runner) {
        // Two threads let a read of the newly chosen stream start while one older read is still
        // running.
        m_pool.setMaxThreadCount(2);
        m_runner = [this](std::function<LogRead()> read, QObject* context, std::function<void(LogRead)> done) {
            // The context owns the watcher, so when the context is destroyed first the watcher
            // goes with it and `done` is not called.
            auto* watcher = new QFutureWatcher<LogRead>(context);
            connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)] {
                // Deletion waits for the event loop, so the watcher is still valid when its result
                // is read on the next line.
                watcher->deleteLater();
                done(watcher->future().result());
            });
            // Set only after `finished` is connected, so that a read that ends at once is not
            // missed.
            watcher->setFuture(QtConcurrent::run(&m_pool, std::move(read)));
        };
    }
    // These three signals only alter what the queries return, so a plain `changed` is enough. A
    // new service list may also close the sheet and an error may raise the alert, so those two get
    // their own handlers below.
    for (auto signal : {&ServiceStore::hiddenIDsChanged, &ServiceStore::statusesChanged, &ServiceStore::busyChanged}) {
        connect(m_store, signal, this, &ServiceInspectorModel::changed);
    }
    connect(m_store, &ServiceStore::servicesChanged, this, &ServiceInspectorModel::onServicesPublished);
    connect(m_store, &ServiceStore::errorChanged, this, &ServiceInspectorModel::evaluateAlert);
}

ServiceInspectorModel::~ServiceInspectorModel()
{
    // A read still running finishes with its own copies; its answer has no one to go to.
    m_pool.waitForDone();
}

// Returns a copy, so an action can keep it while the store replaces its list. The fallback keeps
// the texts filled once the record has left the list, for example while the sheet is closing.
ManagedService ServiceInspectorModel::service() const
{
    for (const ManagedService& record : m_store->services()) {
        if (record.id == m_original.id) {
            return record;
        }
    }
    return m_original;
}

// Empty until the store holds a status under this id. Callers must treat that as "not known yet",
// which is different from a status whose state is Unknown.
std::optional<ServiceStatus> ServiceInspectorModel::status() const
{
    const auto found = m_store->statuses().constFind(m_original.id);
    if (found == m_store->statuses().constEnd()) {
        return std::nullopt;
    }
    return *found;
}

void ServiceInspectorModel::onServicesPublished()
{
    // A failed refresh publishes nothing, so only a list that really lost the record closes the sheet.
    bool present = false;
    for (const ManagedService& record : m_store->services()) {
        present = present || record.id == m_original.id;
    }
    if (!present) {
        // No `changed` follows, because there is no current record left to show.
        close();
        return;
    }
    emit changed();
}

QString ServiceInspectorModel::stateTitle() const
{
    return ServicePresentation::stateTitle(status());
}

ThemeColor ServiceInspectorModel::stateColor() const
{
    const std::optional<ServiceStatus> known = status();
    return ServicePresentation::serviceColor(known ? std::optional(known->state) : std::nullopt);
}

bool ServiceInspectorModel::busy() const
{
    return m_store->busy();
}

bool ServiceInspectorModel::loaded() const
{
    return ServicePresentation::isLoaded(status());
}

bool ServiceInspectorModel::startShown() const
{
    return ServicePresentation::canStartService(status());
}

bool ServiceInspectorModel::stopEnabled() const
{
    return !busy() && loaded();
}

bool ServiceInspectorModel::restartEnabled() const
{
    return !busy() && loaded();
}

// A loaded service can be stopped and a startable one started, so neither needs a hint. Of the
// rest, an Unknown state asks for a refresh first, and an External one is reported as not
// controllable through this registration.
std::optional<QString> ServiceInspectorModel::controlHint() const
{
    if (loaded() || startShown()) {
        return std::nullopt;
    }
    const std::optional<ServiceStatus> known = status();
    if (known && known->state == ServiceStatus::State::Unknown) {
        return QStringLiteral("操作する前にサービスの状態を更新してください。");
    }
    return QStringLiteral("このプロセスは、この登録からは操作できません。");
}

// Imported services are exempt, so they can be edited and removed while loaded. An own service has
// to be stopped first, and `editEnabled` and `removeEnabled` both build on this rule.
bool ServiceInspectorModel::showsStopHints() const
{
    return !service().isImported() && loaded();
}

bool ServiceInspectorModel::editEnabled() const
{
    return !busy() && !showsStopHints();
}

QString ServiceInspectorModel::editToolTip() const
{
    return service().isImported() ? QStringLiteral("名前・ポート・LaunchAgent設定を編集")
                                  : QStringLiteral("コマンドを編集する前にサービスを停止");
}

bool ServiceInspectorModel::autoStartOn() const
{
    return ServicePresentation::autoStartShown(service(), status());
}

// Stays off until a definite state is known, since the toggle writes the opposite of the value
// shown and that value could otherwise be just the record's fallback.
bool ServiceInspectorModel::autoStartEnabled() const
{
    const std::optional<ServiceStatus> known = status();
    return !busy() && known && known->state != ServiceStatus::State::Unknown;
}

QString ServiceInspectorModel::autoStartTitle() const
{
    return service().isImported() ? QStringLiteral("LaunchAgentを有効にする") : QStringLiteral("ログイン時に起動");
}

QString ServiceInspectorModel::autoStartHelp() const
{
    return service().isImported()
               ? QStringLiteral("元のplistの実行条件を有効にします。「停止」ではこの設定は変わりません。")
               : PlatformWording::apply(QStringLiteral("Macへのログイン時にサービスを開始します。「停止」ではこの設定は変わりません。"));
}

QString ServiceInspectorModel::optionNote() const
{
    const ManagedService record = service();
    if (record.isImported()) {
        return QStringLiteral("元のLaunchAgentと再起動設定を使用します。");
    }
    return QStringLiteral("終了後に再起動：") + (record.keepAlive ? QStringLiteral("オン") : QStringLiteral("オフ"));
}

bool ServiceInspectorModel::hidden() const
{
    return m_store->hiddenIDs().contains(m_original.id);
}

QString ServiceInspectorModel::hideTitle() const
{
    return hidden() ? QStringLiteral("一覧に再表示") : QStringLiteral("一覧から非表示");
}

bool ServiceInspectorModel::hideEnabled() const
{
    return !busy();
}

bool ServiceInspectorModel::removeEnabled() const
{
    return !busy() && !showsStopHints();
}

QString ServiceInspectorModel::summary() const
{
    return CommandPresentation::summary(service().command);
}

QString ServiceInspectorModel::pidText() const
{
    const std::optional<ServiceStatus> known = status();
    return known && known->pid ? QString::number(*known->pid) : QStringLiteral("未検出");
}

// Compares the listener list with a list holding just the process's own PID. With PID 812,
// listeners {812} give no value, {812, 815} give "812, 815", and an empty list gives "未検出".
// Without a PID and without listeners both lists are empty, so again there is no value.
std::optional<QString> ServiceInspectorModel::listenersText() const
{
    const std::optional<ServiceStatus> known = status();
    const QList<qint32> listeners = known ? known->listenerPIDs : QList<qint32>{};
    const QList<qint32> own = known && known->pid ? QList<qint32>{*known->pid} : QList<qint32>{};
    if (listeners == own) {
        return std::nullopt;
    }
    return listeners.isEmpty() ? QStringLiteral("未検出") : joined(listeners);
}

QString ServiceInspectorModel::exitCodeText() const
{
    const std::optional<ServiceStatus> known = status();
    return known && known->lastExitCode ? QString::number(*known->lastExitCode) : QStringLiteral("未検出");
}

QString ServiceInspectorModel::removalTitle() const
{
    return service().name + QStringLiteral("を削除しますか？");
}

QString ServiceInspectorModel::removalMessage() const
{
    return ServicePresentation::serviceRemovalMessage(service().isImported());
}

// Common path of the actions other than removal: it drops the store's result, since a failure
// reaches the sheet through `errorChanged`. Actions must capture what they need by value and not
// touch the model.
void ServiceInspectorModel::act(const QString& notice, std::function<void(const ServiceManager&)> action)
{
    m_store->perform(notice, std::move(action));
}

void ServiceInspectorModel::start()
{
    const ManagedService record = service();
    act(record.name + QStringLiteral("：開始を要求しました。"), [record](const ServiceManager& manager) { manager.start(record); });
}

void ServiceInspectorModel::stop()
{
    const ManagedService record = service();
    act(QStringLiteral("停止しました。自動起動の有効設定は変更していません。"),
        [record](const ServiceManager& manager) { manager.stop(record); });
}

void ServiceInspectorModel::restart()
{
    const ManagedService record = service();
    act(record.name + QStringLiteral("：再起動を要求しました。"), [record](const ServiceManager& manager) { manager.restart(record); });
}

void ServiceInspectorModel::toggleHidden()
{
    const ManagedService record = service();
    // The target value is fixed at the press, so the action does not depend on what the store
    // publishes before it runs.
    const bool hide = !hidden();
    act(hide ? QStringLiteral("非表示にしました。実行は継続します。") : QStringLiteral("再表示しました。"),
        [record, hide](const ServiceManager& manager) { manager.setHidden(record, hide); });
}

void ServiceInspectorModel::toggleAutoStart()
{
    const ManagedService record = service();
    // Negates the value the switch shows, which comes from the status when it has one, and not the
    // record's own field. If the record says on but the status says off, a press enables.
    const bool enable = !autoStartOn();
    act(QStringLiteral("自動起動の有効設定を更新しました。現在のプロセスは変更していません。"),
        [record, enable](const ServiceManager& manager) { manager.setAutoStart(record, enable); });
}

void ServiceInspectorModel::copyCommand()
{
    QGuiApplication::clipboard()->setText(service().command);
}

// The alert is held back while the form is open, so it is evaluated again on each change. An error
// that arrived during editing and is still set shows as soon as the form closes.
void ServiceInspectorModel::setEditing(bool editing)
{
    if (m_editing != editing) {
        m_editing = editing;
        emit changed();
        evaluateAlert();
    }
}

void ServiceInspectorModel::setRemoving(bool removing)
{
    if (m_removing != removing) {
        m_removing = removing;
        emit changed();
    }
}

// Leaves the confirming state before the work starts, so the flag is already clear if the removal
// fails and the sheet stays open.
void ServiceInspectorModel::confirmRemoval()
{
    setRemoving(false);
    const ManagedService record = service();
    QFuture<bool> removed = m_store->perform(QStringLiteral("登録を削除しました。ログは残しています。"),
                                             [record](const ServiceManager& manager) { manager.remove(record); });
    // Owned by the model, so a removal that finishes after the model is gone calls nothing here.
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (watcher->future().result()) {
            // The published list may already have closed the sheet by now; `close` ignores the
            // second request.
            close();
        }
    });
    watcher->setFuture(removed);
}

bool ServiceInspectorModel::alertShown() const
{
    return m_store->error().has_value() && !m_editing;
}

// Signals only a change between shown and not shown. A second error that replaces the first while
// the alert is up emits nothing.
void ServiceInspectorModel::evaluateAlert()
{
    const bool shown = alertShown();
    if (shown != m_alertShown) {
        m_alertShown = shown;
        emit alertShownChanged(shown);
    }
}

// Clears only the store's error. The alert state follows through `errorChanged`, so it is not set
// here.
void ServiceInspectorModel::dismissError()
{
    m_store->setError(std::nullopt);
}

// Emits `closeRequested` at most once per model, since a successful removal can arrive here twice:
// from the vanished record and from the finished future.
void ServiceInspectorModel::close()
{
    if (!m_closed) {
        m_closed = true;
        emit closeRequested();
    }
}

void ServiceInspectorModel::setStream(LogStream stream)
{
    if (m_stream == stream) {
        return;
    }
    m_stream = stream;
    // Shows the other stream's cached text at once, before the new read returns.
    emit logChanged();
    reloadLog();
}

// Switching live off leaves a running read alone, and its answer is still stored. Switching it on
// reads right away instead of waiting for the next tick.
void ServiceInspectorModel::setLive(bool live)
{
    if (m_live == live) {
        return;
    }
    m_live = live;
    emit logChanged();
    if (live) {
        reloadLog();
    }
}

QString ServiceInspectorModel::logText() const
{
    return m_outputs.at(slot(m_stream));
}

std::optional<QString> ServiceInspectorModel::logError() const
{
    return m_logErrors.at(slot(m_stream));
}

std::optional<QDateTime> ServiceInspectorModel::logUpdatedAt() const
{
    return m_updatedAt.at(slot(m_stream));
}

bool ServiceInspectorModel::logHasFile() const
{
    return m_fromFile.at(slot(m_stream));
}

void ServiceInspectorModel::reloadLog()
{
    // Taking a new number retires older reads. If read 4 on stdout is running when the user
    // switches to stderr, that read becomes 5, and 4 is dropped when it returns.
    const quint64 request = ++m_requestID;
    m_readingLog = true;
    emit logChanged();
    // Manager, stream and record are copied here because the read runs on a worker thread and must
    // not reach into the model or the store.
    const ServiceManager manager = m_store->manager();
    const LogStream stream = m_stream;
    const ManagedService record = service();
    m_runner(
        [manager, record, stream] {
            try {
                const ServiceManager::LogTail tail = manager.logTail(record, stream == LogStream::Stderr);
                return LogRead{true, tail.text, tail.fromFile};
            } catch (const std::exception& error) {
                // The failure becomes a value on the worker, so `done` runs in either case and can
                // end the loading state.
                return LogRead{false, QString::fromUtf8(error.what())};
            }
        },
        this,
        [this, request, stream](const LogRead& read) {
            // Only the newest read stores anything or ends the loading state.
            if (request != m_requestID) {
                return;
            }
            // Uses the stream the read was started for, so the text lands in the matching slot.
            const int index = slot(stream);
            if (read.ok) {
                m_outputs[index] = read.text;
                m_fromFile[index] = read.fromFile;
                m_logErrors[index].reset();
                m_updatedAt[index] = m_clock->now();
            } else {
                // Only the error is replaced: the last good text and its time stay, so the log
                // remains readable next to the message.
                m_logErrors[index] = streamName(stream) + QStringLiteral("を読み込めませんでした：") + read.text;
            }
            m_readingLog = false;
            emit logChanged();
        });
}

// Ignores the live switch and window visibility, so the sheet has a log even when live display is
// off.
void ServiceInspectorModel::appear()
{
    reloadLog();
}

// Skipping a tick during a read matters for slow reads: with a tick every 5 s, a read taking 7 s
// would be retired by the next one and its text never shown.
void ServiceInspectorModel::onLogTick()
{
    if (m_visibility->isVisible() && m_live && !m_readingLog) {
        reloadLog();
    }
}

} // namespace velmora
