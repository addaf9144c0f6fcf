/*
 * Turns the state of the job, settings and update stores, the login item and the notification
 * service into badges, rows and texts, and runs the actions behind them. The static builders
 * compute a text from plain inputs; the const overloads feed them current values. The constructor
 * forwards the stores' signals to changed(), on which views re-read. Permission reads and the log
 * cleanup end in callbacks that store their result in members and then emit changed(). A cleanup
 * passes through prepareCleanup, confirmCleanup and deleteLogs, with m_cleaning set while counting
 * and deleting but not while the question is open.
 */
#include "ui/settings/SettingsModel.h"

#include "core/text/PlatformWording.h"
#include "services/jobs/JobStore.h"
#include "services/jobs/NotificationService.h"
#include "services/shell/BackgroundTask.h"
#include "services/shell/UpdateChecker.h"
#include "platform/Workspace.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/prompt/Prompter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QTimeZone>
#include <QWidget>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

// On this desktop the status reads "denied" exactly when nothing owns the notification service on the
// session bus. No settings program can change that: a notification daemon has to be started, after which
// a re-check finds it.
QString noServiceText()
{
    return u"セッションバスで通知サービスが動いていないため、通知を表示できません。"
           u"通知デーモン（dunst、mako、xfce4-notifyd など）を起動してから再確認してください。"_s;
}

// Without a session bus nothing can be shown, whatever runs. A re-check connects anew, so a bus that has
// come up at the session's address since is found.
QString noSessionBusText()
{
    return u"D-Busのセッションバスに接続できないため、通知を表示できません。"_s
           u"セッションバスのあるデスクトップセッションでVelmoraを起動するか、セッションバスが動いてから再確認してください。"_s;
}

// Permission alone does not produce failure notices, so the text also points to the switch above
// it.
QString grantedText()
{
    return PlatformWording::apply(u"macOSの通知は許可されています。失敗時に通知するには上のスイッチも有効にしてください。"_s);
}

} // namespace

// The entries must stay in the order of the Section enum, because info() uses the enum value as an
// index into this list.
const QList<SettingsModel::SectionInfo>& SettingsModel::sections()
{
    static const QList<SectionInfo> all{
        {Section::General, u"general"_s, u"一般"_s, u"gearshape"_sym},
        {Section::Notifications, u"notifications"_s, u"通知"_s, u"bell"_sym},
        {Section::Data, u"data"_s, u"データ"_s, u"externaldrive"_sym},
        {Section::System, u"system"_s, u"システム"_s, u"waveform.path.ecg"_sym},
    };
    return all;
}

const SettingsModel::SectionInfo& SettingsModel::info(Section section)
{
    // Section::Data has the value 2 and so picks the third entry. A section added to the enum
    // without an entry here would fail the bounds assertion of at() in a debug build.
    return sections().at(static_cast<int>(section));
}

const QList<int>& SettingsModel::retentionOptions()
{
    static const QList<int> options{7, 14, 30, 60, 90};
    return options;
}

// Running jobs take precedence over scheduled ones. Counts of 2 and 1 for two jobs give a badge
// for 3 running, however many are active; with nothing running, the active jobs are counted, and
// with none of those either the badge says idle.
SettingsModel::Badge SettingsModel::schedulerStatus(const QList<CronJob>& jobs,
                                                    const QHash<QString, int>& runningJobCounts)
{
    qint64 running = 0;
    for (int count : runningJobCounts) {
        running += count;
    }
    if (running >= 1) {
        return {QString::number(running) + u"件のジョブを実行中"_s, ThemeColor::Info};
    }
    const auto active = std::count_if(jobs.begin(), jobs.end(), [](const CronJob& job) { return job.isActive; });
    if (active == 0) {
        return {u"ジョブは待機中"_s, ThemeColor::TextTertiary};
    }
    return {QString::number(active) + u"件のジョブをスケジュール中"_s, ThemeColor::Success};
}

// The checks run in order: nothing read yet, then an unreadable status, then the known values.
// `requesting` affects just the rows with a button, where it changes the title and disables the
// button so that a second press cannot start another request.
SettingsModel::PermissionRow SettingsModel::permissionRow(std::optional<Notifier::AuthorizationStatus> permission,
                                                          bool requesting, bool knownStatus)
{
    if (!permission) {
        return {PlatformWording::apply(u"macOSの通知許可を確認中…"_s), PermissionControl::Spinner, {}, true,
                ThemeColor::TextSecondary};
    }
    if (!knownStatus) {
        // A status this build cannot read is never presented as granted.
        return {u"通知の許可状態を確認できません。"_s, PermissionControl::UnknownLabel, u"不明"_s, true,
                ThemeColor::TextSecondary};
    }
    switch (*permission) {
    case Notifier::AuthorizationStatus::NotDetermined:
        return {u"通知の許可はまだ確認していません。"_s, PermissionControl::RequestButton,
                requesting ? u"確認中…"_s : u"通知を許可"_s, !requesting, ThemeColor::TextPrimary};
    case Notifier::AuthorizationStatus::Denied:
        return {noServiceText(), PermissionControl::RecheckButton, requesting ? u"確認中…"_s : u"再確認"_s,
                !requesting, ThemeColor::TextPrimary};
    case Notifier::AuthorizationStatus::Authorized:
        return {grantedText(), PermissionControl::GrantedLabel, u"許可済み"_s, true, ThemeColor::Success};
    case Notifier::AuthorizationStatus::NoSessionBus:
        return {noSessionBusText(), PermissionControl::RecheckButton, requesting ? u"確認中…"_s : u"再確認"_s,
                !requesting, ThemeColor::TextPrimary};
    }
    // Reached when the stored value matches no enumerator. Calling again with knownStatus false
    // ends in the neutral "unknown" row after one step, since `permission` is known to hold a
    // value here.
    return permissionRow(permission, requesting, false);
}

// A missing status and a value outside the enum both end as "unknown", so neither can pass for
// registered.
SettingsModel::Badge SettingsModel::loginItemBadge(std::optional<LoginItem::Status> status)
{
    if (!status) {
        return {u"不明"_s, ThemeColor::TextSecondary};
    }
    switch (*status) {
    case LoginItem::Status::NotRegistered:
        return {u"未登録"_s, ThemeColor::TextSecondary};
    case LoginItem::Status::Enabled:
        return {u"登録済み"_s, ThemeColor::SuccessDark};
    case LoginItem::Status::RequiresApproval:
        return {u"承認が必要"_s, ThemeColor::Warn};
    case LoginItem::Status::NotFound:
        return {u"見つかりません"_s, ThemeColor::TextSecondary};
    }
    return {u"不明"_s, ThemeColor::TextSecondary};
}

// An available update wins over a running check: its download button stays enabled, while the
// check button is disabled and retitled as long as checking() is true.
SettingsModel::UpdateRow SettingsModel::updateRow(const UpdateChecker& updates)
{
    UpdateRow row{updates.statusTitle(), updates.statusDetail(), updates.updateAvailable(), {}, true};
    if (row.offersDownload) {
        row.buttonTitle = u"ダウンロード"_s;
    } else {
        row.buttonTitle = updates.checking() ? u"確認中…"_s : u"確認"_s;
        row.buttonEnabled = !updates.checking();
    }
    return row;
}

QString SettingsModel::cutoffText(const QDateTime& cutoff)
{
    // The conversion can move the date as well as the time: a cutoff of 20:00 UTC reads 05:00 on
    // the next day in a UTC+9 zone.
    const QDateTime local = cutoff.toTimeZone(QTimeZone::systemTimeZone());
    const QLocale locale = QLocale::system();
    return locale.toString(local.date(), QLocale::ShortFormat) + u' ' +
           locale.toString(local.time(), QLocale::ShortFormat);
}

// Cutoff and count come from the same preview, so the question describes one consistent selection
// of runs.
QString SettingsModel::cleanupQuestion(const SettingsStore::CleanupPreview& preview)
{
    return cutoffText(preview.cutoff) + u"より前の実行ログ"_s + QString::number(preview.count) +
           u"件を完全に削除します。ジョブとサービスのログファイルには影響しません。この操作は取り消せません。"_s;
}

SettingsModel::SettingsModel(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
{
    // The default reader captures the service and not the model, because it runs on a worker and
    // may still be busy when the model is destroyed. A reader supplied by the caller is kept as
    // given.
    if (!m_deps.readPermission) {
        NotificationService* notifications = &m_deps.notifications;
        m_deps.readPermission = [notifications] { return notifications->authorizationStatus(); };
    }
    // Signal-to-signal connections: a change in one of these stores reaches the views without the
    // model copying any of its data. The login item has no connection here, so its badge is
    // refreshed when some other change makes the views re-read.
    connect(&m_deps.jobs, &JobStore::jobsChanged, this, &SettingsModel::changed);
    connect(&m_deps.jobs, &JobStore::runningJobCountsChanged, this, &SettingsModel::changed);
    connect(&m_deps.settings, &SettingsStore::changed, this, &SettingsModel::changed);
    connect(&m_deps.updates, &UpdateChecker::changed, this, &SettingsModel::changed);
}

SettingsModel::~SettingsModel() = default;

void SettingsModel::setDialog(QWidget* dialog)
{
    // Kept in a QPointer, which turns null if the dialog is destroyed before an alert is shown
    // over it.
    m_dialog = dialog;
}

SettingsModel::Badge SettingsModel::schedulerStatus() const
{
    return schedulerStatus(m_deps.jobs.jobs(), m_deps.jobs.runningJobCounts());
}

SettingsModel::PermissionRow SettingsModel::permissionRow() const
{
    // knownStatus keeps its default of true; a value outside the enum is still caught after the
    // switch in the static overload.
    return permissionRow(m_permission, m_requestingPermission);
}

SettingsModel::Badge SettingsModel::loginItemBadge() const
{
    return loginItemBadge(m_deps.loginItem.status());
}

SettingsModel::UpdateRow SettingsModel::updateRow() const
{
    return updateRow(m_deps.updates);
}

QString SettingsModel::retentionLabel() const
{
    return QString::number(m_deps.settings.logRetentionDays()) + u"日"_s;
}

QString SettingsModel::cleanupButtonTitle() const
{
    return m_cleaning ? u"処理中…"_s : u"削除内容を確認…"_s;
}

QString SettingsModel::footerText() const
{
    return u"v"_s + m_deps.updates.currentVersion();
}

// Selecting the section already shown does nothing, so no signal is sent and no update check
// starts.
void SettingsModel::selectSection(Section section)
{
    if (section == m_selectedSection) {
        return;
    }
    // Stored before the signals go out, so handlers that read selectedSection() see the new
    // section. runPaneTask() depends on it as well.
    m_selectedSection = section;
    emit sectionChanged();
    emit changed();
    runPaneTask();
}

void SettingsModel::appeared()
{
    readPermission();
    runPaneTask();
}

void SettingsModel::applicationBecameActive()
{
    readPermission();
}

// Only a checker that is still Unchecked is started, so coming back to the system section does not
// repeat a check that has already produced a status.
void SettingsModel::runPaneTask()
{
    if (m_selectedSection == Section::System &&
        m_deps.updates.status().kind == UpdateChecker::StatusKind::Unchecked) {
        m_deps.updates.check();
    }
}

void SettingsModel::readPermission()
{
    // Reads may overlap (appearing, then becoming active); whichever finishes last is shown.
    BackgroundTask::run(this, m_deps.readPermission, [this](const Outcome<Notifier::AuthorizationStatus>& status) {
        // A failed read keeps the previous status and emits nothing; if no read has succeeded yet,
        // the row stays on the spinner.
        if (status.ok()) {
            setPermission(*status.value);
        }
    });
}

void SettingsModel::setPermission(Notifier::AuthorizationStatus status)
{
    m_permission = status;
    emit changed();
}

void SettingsModel::requestPermission()
{
    // One request at a time. The flag is set before the task starts, so a second call returns here
    // until the callback has cleared it.
    if (m_requestingPermission) {
        return;
    }
    m_requestingPermission = true;
    emit changed();
    NotificationService* notifications = &m_deps.notifications;
    // The request on this desktop cannot fail, so `permissionError` has nothing to report; the status
    // read afterwards decides what the row shows.
    BackgroundTask::run(
        this,
        [notifications, read = m_deps.readPermission] {
            // Request and read share one worker function, so the read cannot start before the
            // request has returned.
            notifications->requestAuthorization();
            return read();
        },
        [this](const Outcome<Notifier::AuthorizationStatus>& status) {
            if (status.ok()) {
                // Assigned directly instead of through setPermission(), so the new status and the
                // cleared flag reach the views in a single changed().
                m_permission = *status.value;
            }
            // Cleared after a failed read too; otherwise the button would stay disabled.
            m_requestingPermission = false;
            emit changed();
        });
}

void SettingsModel::setLaunchAtLogin(bool enabled)
{
    m_deps.settings.setLaunchAtLogin(enabled);
}

void SettingsModel::setNotificationsEnabled(bool enabled)
{
    m_deps.settings.setNotificationsEnabled(enabled);
}

// Passes the value on without comparing it to retentionOptions(). Like the two setters above, it
// emits nothing itself and leaves that to the forwarded SettingsStore::changed.
void SettingsModel::chooseRetention(int days)
{
    m_deps.settings.setLogRetentionDays(days);
}

// First step of the cleanup: nothing is deleted here. The old message is cleared at once, so a
// result from an earlier run is not shown beside the new count.
void SettingsModel::prepareCleanup()
{
    if (m_cleaning) {
        return;
    }
    m_cleaning = true;
    m_cleanupMessage.reset();
    m_cleanupFailed = false;
    emit changed();
    m_deps.settings.previewLogCleanup(this, [this](const SettingsStore::Outcome<SettingsStore::CleanupPreview>& outcome) {
        // Counting is over before the question opens, so the button title does not read as busy
        // while the user decides.
        m_cleaning = false;
        if (!outcome.ok()) {
            m_cleanupFailed = true;
            m_cleanupMessage = u"ログ件数を確認できませんでした："_s + outcome.error;
        } else if (outcome.value->count == 0) {
            // An empty result is not a failure: m_cleanupFailed stays false and no question is
            // asked.
            m_cleanupMessage = u"保存期間を過ぎた実行ログはありません。"_s;
        } else {
            confirmCleanup(*outcome.value);
        }
        // Covers all three outcomes, including confirmCleanup(), which does not emit when it opens
        // the question.
        emit changed();
    });
}

void SettingsModel::confirmCleanup(const SettingsStore::CleanupPreview& preview)
{
    m_cleanupPreview = preview;
    const Prompter::Alert alert{u"古い実行ログを削除しますか？"_s, cleanupQuestion(preview),
                                {{u"キャンセル"_s, Prompter::ButtonRole::Cancel},
                                 {u"ログを削除"_s, Prompter::ButtonRole::Destructive}}};
    // The prompter is given no context object, so the answer may arrive after the model is gone;
    // the guard then turns it into a no-op.
    QPointer<SettingsModel> guard(this);
    // The preview is captured here, so the deletion acts on exactly what the user was shown.
    m_deps.prompter.alert(m_dialog, alert, [guard, preview](int index) {
        if (!guard) {
            return;
        }
        guard->m_cleanupPreview.reset();
        // The index follows the button list above: 0 is cancel, 1 is delete. Any other value
        // counts as cancel, and reordering the buttons means changing this test.
        if (index == 1) {
            // deleteLogs() emits changed() itself, so only the cancel branch has to announce the
            // cleared preview.
            guard->deleteLogs(preview);
        } else {
            emit guard->changed();
        }
    });
}

// Takes the confirmed preview and not a fresh count, and marks the model busy again for the time
// of the deletion.
void SettingsModel::deleteLogs(const SettingsStore::CleanupPreview& confirmed)
{
    m_cleaning = true;
    emit changed();
    m_deps.settings.cleanOldLogs(confirmed, this, [this](const SettingsStore::Outcome<qint64>& outcome) {
        m_cleaning = false;
        if (outcome.ok()) {
            m_cleanupFailed = false;
            // The number comes from the store's result and not from the preview.
            m_cleanupMessage = u"実行ログを"_s + QString::number(*outcome.value) + u"件削除しました。"_s;
        } else {
            m_cleanupFailed = true;
            m_cleanupMessage = u"ログを削除できませんでした："_s + outcome.error;
        }
        emit changed();
    });
}

// A missing file cannot be selected, so its folder is opened: for /a/b/x.db without x.db that is
// /a/b. The folder itself is not checked for existence.
void SettingsModel::revealInFinder(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists()) {
        m_deps.workspace.revealFile(path);
    } else {
        m_deps.workspace.openFolder(info.absolutePath());
    }
}

void SettingsModel::checkForUpdates()
{
    m_deps.updates.check();
}

void SettingsModel::download()
{
    m_deps.workspace.openUrl(m_deps.updates.downloadUrl());
}

} // namespace velmora
