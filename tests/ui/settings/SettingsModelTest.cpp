/*
 * Checks the settings model in two layers: its static functions, which turn a state into text,
 * colour and control, and a live model over the fixture's stores. The live tests share one
 * pattern: prepare the fakes, build the model, trigger an action, check the state that changes at
 * once, then wait for the result to arrive. The wait matters because permission reads, cleanups
 * and update checks finish after the call that started them has returned. Cleanup also pauses
 * halfway for an answer from the prompter, so those tests wait twice.
 */
#include "ui/settings/SettingsFixture.h"

#include "support/SignalWait.h"

#include <QLocale>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace velmora {
namespace {

using namespace Qt::StringLiterals;
using Status = Notifier::AuthorizationStatus;
using Control = SettingsModel::PermissionControl;

// Sets just the two fields the scheduler status cases vary, and leaves the rest at their defaults.
CronJob job(const QString& id, bool active)
{
    CronJob j;
    j.id = id;
    j.isActive = active;
    return j;
}

// Runs in progress take precedence over the schedule, even for a paused job: one inactive job with
// one run reads as 1 running, not as idle. Without runs the active jobs are counted, so two active
// and one paused give 2. The 1200 case holds the number to plain digits, with no separator.
TEST(SettingsModelTexts, SchedulerStatusCountsRunsFirstThenActiveJobs)
{
    struct Case
    {
        const char* name;
        QList<CronJob> jobs;
        QHash<QString, int> running;
        SettingsModel::Badge expected;
    };
    const QList<Case> cases{
        {"no jobs", {}, {}, {u"ジョブは待機中"_s, ThemeColor::TextTertiary}},
        {"all paused", {job(u"a"_s, false)}, {}, {u"ジョブは待機中"_s, ThemeColor::TextTertiary}},
        {"two of three active", {job(u"a"_s, true), job(u"b"_s, true), job(u"c"_s, false)}, {},
         {u"2件のジョブをスケジュール中"_s, ThemeColor::Success}},
        {"manual run of a paused job", {job(u"a"_s, false)}, {{u"a"_s, 1}}, {u"1件のジョブを実行中"_s, ThemeColor::Info}},
        {"runs of two jobs", {job(u"a"_s, true), job(u"b"_s, true)}, {{u"a"_s, 1}, {u"b"_s, 1}},
         {u"2件のジョブを実行中"_s, ThemeColor::Info}},
        {"no digit grouping", QList<CronJob>(1200, job(u"a"_s, true)), {},
         {u"1200件のジョブをスケジュール中"_s, ThemeColor::Success}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SettingsModel::schedulerStatus(c.jobs, c.running), c.expected);
    }
}

// The third argument says whether the status could be told at all, and it outranks the status
// itself: Authorized with known set to false must give the unknown label in the secondary colour,
// not the granted one. While a request is in flight the description and the kind of control stay
// as they were; only the button's text changes and it is disabled.
TEST(SettingsModelTexts, PermissionRowPerStatusNeverShowsAnUnknownStatusAsGranted)
{
    struct Case
    {
        const char* name;
        std::optional<Status> status;
        bool requesting;
        bool known;
        QString description;
        Control control;
        QString controlText;
        bool enabled;
        ThemeColor color;
    };
    const QList<Case> cases{
        {"not read yet", std::nullopt, false, true, u"システムの通知許可を確認中…"_s, Control::Spinner, {}, true,
         ThemeColor::TextSecondary},
        {"not determined", Status::NotDetermined, false, true, u"通知の許可はまだ確認していません。"_s,
         Control::RequestButton, u"通知を許可"_s, true, ThemeColor::TextPrimary},
        {"requesting", Status::NotDetermined, true, true, u"通知の許可はまだ確認していません。"_s,
         Control::RequestButton, u"確認中…"_s, false, ThemeColor::TextPrimary},
        // Denied here means no notification service on the session bus: say so, and offer a re-check
        // rather than a settings program that could not change it.
        {"no service", Status::Denied, false, true,
         u"セッションバスで通知サービスが動いていないため、通知を表示できません。"
         u"通知デーモン（dunst、mako、xfce4-notifyd など）を起動してから再確認してください。"_s,
         Control::RecheckButton, u"再確認"_s, true, ThemeColor::TextPrimary},
        {"re-checking", Status::Denied, true, true,
         u"セッションバスで通知サービスが動いていないため、通知を表示できません。"
         u"通知デーモン（dunst、mako、xfce4-notifyd など）を起動してから再確認してください。"_s,
         Control::RecheckButton, u"確認中…"_s, false, ThemeColor::TextPrimary},
        {"authorised", Status::Authorized, false, true,
         u"システムの通知は許可されています。失敗時に通知するには上のスイッチも有効にしてください。"_s,
         Control::GrantedLabel, u"許可済み"_s, true, ThemeColor::Success},
        {"unknown", Status::Authorized, false, false, u"通知の許可状態を確認できません。"_s, Control::UnknownLabel,
         u"不明"_s, true, ThemeColor::TextSecondary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SettingsModel::PermissionRow row = SettingsModel::permissionRow(c.status, c.requesting, c.known);
        EXPECT_EQ(row.description, c.description);
        EXPECT_EQ(row.control, c.control);
        EXPECT_EQ(row.controlText, c.controlText);
        EXPECT_EQ(row.enabled, c.enabled);
        EXPECT_EQ(row.color, c.color);
    }
}

// An absent status has its own badge, distinct from NotFound although both use the same colour.
TEST(SettingsModelTexts, LoginItemBadgeAndCleanupQuestion)
{
    using LS = LoginItem::Status;
    const QList<std::pair<std::optional<LS>, SettingsModel::Badge>> badges{
        {LS::NotRegistered, {u"未登録"_s, ThemeColor::TextSecondary}},
        {LS::Enabled, {u"登録済み"_s, ThemeColor::SuccessDark}},
        {LS::RequiresApproval, {u"承認が必要"_s, ThemeColor::Warn}},
        {LS::NotFound, {u"見つかりません"_s, ThemeColor::TextSecondary}},
        {std::nullopt, {u"不明"_s, ThemeColor::TextSecondary}},
    };
    for (const auto& [status, badge] : badges) {
        EXPECT_EQ(SettingsModel::loginItemBadge(status), badge);
    }

    // The expected opening is built with cutoffText(), so this ties the question to that
    // function's date format without fixing the format here. The count 1234 must appear ungrouped.
    const QDateTime cutoff(QDate(2026, 2, 18), QTime(12, 0));
    const QString question = SettingsModel::cleanupQuestion({QUuid::createUuid(), cutoff, 1234});
    EXPECT_TRUE(question.startsWith(SettingsModel::cutoffText(cutoff) + u"より前の実行ログ1234件を完全に削除します。"_s))
        << question.toStdString();
    EXPECT_TRUE(question.endsWith(u"ジョブとサービスのログファイルには影響しません。この操作は取り消せません。"_s));
}

class SettingsModelTest : public test::SettingsFixture
{
};

// Two reads are held open at once and released in reverse: the one numbered 1 answers Denied, then
// number 0 answers Authorized and replaces it. Numbers follow the order in which the reads take
// the lock, which need not be the order of the two calls that caused them.
TEST_F(SettingsModelTest, ThePermissionIsReadWhenShownAndTheLastReadToFinishWins)
{
    // Each read waits for its own release, so the test decides the order in which they finish.
    std::mutex lock;
    // These locals are captured by reference in the callback, so they are declared before the
    // model and outlive it.
    std::condition_variable wake;
    QList<std::optional<Status>> answers;
    std::atomic<int> started{0};
    readPermission = [&] {
        std::unique_lock guard(lock);
        const int mine = started++;
        answers.resize(std::max<qsizetype>(answers.size(), mine + 1));
        // Waiting gives up the lock, which lets the second read enter. The list is looked up
        // afresh on each wake-up because the other read may have resized it meanwhile.
        wake.wait(guard, [&] { return answers.at(mine).has_value(); });
        return *answers.at(mine);
    };
    SettingsModel model(dependencies());
    EXPECT_EQ(model.permissionRow().control, Control::Spinner);

    model.appeared();
    model.applicationBecameActive();
    // Both reads must have begun before either is released, since release() writes to a slot that
    // the read itself creates. The counter rises while the lock is held, so once release() gets
    // the lock the slot is there.
    ASSERT_TRUE(test::waitUntil([&] { return started == 2; }));
    auto release = [&](int index, Status status) {
        {
            const std::lock_guard guard(lock);
            answers[index] = status;
        }
        wake.notify_all();
    };
    release(1, Status::Denied);
    ASSERT_TRUE(test::waitUntil([&] { return model.permission() == Status::Denied; }));
    release(0, Status::Authorized);
    EXPECT_TRUE(test::waitUntil([&] { return model.permission() == Status::Authorized; }));
}

// The notifier's status changes between the first read and the request, so ending on Authorized
// proves that the status was read again and not kept from before.
TEST_F(SettingsModelTest, ARequestAsksThenReadsTheStatusAgain)
{
    notifier.status = Status::NotDetermined;
    SettingsModel model(dependencies());
    model.appeared();
    ASSERT_TRUE(test::waitUntil([&] { return model.permission() == Status::NotDetermined; }));

    notifier.status = Status::Authorized;
    model.requestPermission();
    // The requesting state must be set before requestPermission() returns, so the button is
    // already disabled when the user could click again.
    EXPECT_TRUE(model.requestingPermission());
    EXPECT_EQ(model.permissionRow().controlText, u"確認中…"_s);
    EXPECT_FALSE(model.permissionRow().enabled);
    ASSERT_TRUE(test::waitUntil([&] { return !model.requestingPermission(); }));
    EXPECT_EQ(notifier.authorizationRequests, 1);
    EXPECT_EQ(model.permission(), Status::Authorized);
    EXPECT_FALSE(model.permissionError().has_value());

    // The service went away, then a daemon was started: the re-check finds it.
    notifier.status = Status::Denied;
    model.requestPermission();
    ASSERT_TRUE(test::waitUntil([&] { return !model.requestingPermission(); }));
    EXPECT_EQ(model.permissionRow().control, Control::RecheckButton);
    notifier.status = Status::Authorized;
    model.requestPermission();
    ASSERT_TRUE(test::waitUntil([&] { return !model.requestingPermission(); }));
    EXPECT_EQ(model.permissionRow().control, Control::GrantedLabel);
    // One request for the first prompt and one for each of the two re-checks: a re-check goes
    // through the notifier's request as well, not just through a status read.
    EXPECT_EQ(notifier.authorizationRequests, 3);
}

// Four runs surround the cut-off: three days before, one second before, exactly on it, and now.
// The comparison is strict, so the preview counts 2 and the other two survive.
TEST_F(SettingsModelTest, CleanupDeletesExactlyTheRunsBeforeThePreviewsCutoff)
{
    const CronJob j = saveJob(u"nightly"_s, true);
    const std::optional<QDateTime> cutoff = SettingsStore::retentionCutoff(clock.now(), 30, clock.timeZone());
    ASSERT_TRUE(cutoff);
    saveRun(j.id, cutoff->addDays(-3));
    saveRun(j.id, cutoff->addSecs(-1));
    saveRun(j.id, *cutoff); // exactly at the cut-off: kept
    saveRun(j.id, clock.now());

    SettingsModel model(dependencies());
    model.prepareCleanup();
    // Busy only while counting. Once the question is open the model is idle again, and the preview
    // holds the cut-off and count that the question quotes.
    EXPECT_TRUE(model.cleaning());
    EXPECT_EQ(model.cleanupButtonTitle(), u"処理中…"_s);
    ASSERT_TRUE(test::waitUntil([&] { return prompter.openAlert() != nullptr; }));
    EXPECT_FALSE(model.cleaning());
    ASSERT_TRUE(model.cleanupPreview());
    EXPECT_EQ(model.cleanupPreview()->count, 2);
    EXPECT_EQ(prompter.openAlert()->alert.title, u"古い実行ログを削除しますか？"_s);
    EXPECT_EQ(prompter.openAlert()->alert.message, SettingsModel::cleanupQuestion(*model.cleanupPreview()));

    // A run that ages past the cut-off while the box is open is not swept up: the preview's cut-off holds.
    clock.set(clock.now().addDays(40));
    ASSERT_TRUE(prompter.answer(u"ログを削除"_s));
    // The preview is dropped as soon as the question is answered, before the deletion reports its
    // result.
    EXPECT_FALSE(model.cleanupPreview());
    ASSERT_TRUE(test::waitUntil([&] { return model.cleanupMessage().has_value(); }));
    EXPECT_EQ(*model.cleanupMessage(), u"実行ログを2件削除しました。"_s);
    EXPECT_FALSE(model.cleanupFailed());
    // Counting up to a day past the new time takes in every remaining run, so 2 means that both
    // kept runs are still stored.
    EXPECT_EQ(database->countLogsBefore(clock.now().addDays(1)), 2);
}

// Both blocks work on the same run, 100 days old. The second relies on the first having cancelled:
// the run is still there, but a retention of 365 days no longer reaches it.
TEST_F(SettingsModelTest, CleanupOutcomesAndTheirMessages)
{
    const CronJob j = saveJob(u"nightly"_s, true);
    saveRun(j.id, clock.now().addDays(-100));

    {
        SCOPED_TRACE("cancel leaves no message and deletes nothing");
        SettingsModel model(dependencies());
        model.prepareCleanup();
        ASSERT_TRUE(test::waitUntil([&] { return prompter.openAlert() != nullptr; }));
        ASSERT_TRUE(prompter.dismiss());
        EXPECT_FALSE(model.cleanupPreview());
        EXPECT_FALSE(model.cleanupMessage());
        EXPECT_EQ(database->countLogsBefore(clock.now()), 1);
    }
    {
        SCOPED_TRACE("nothing to delete");
        settings->setLogRetentionDays(365);
        SettingsModel model(dependencies());
        model.prepareCleanup();
        ASSERT_TRUE(test::waitUntil([&] { return model.cleanupMessage().has_value(); }));
        EXPECT_EQ(*model.cleanupMessage(), u"保存期間を過ぎた実行ログはありません。"_s);
        EXPECT_FALSE(model.cleanupFailed());
        // With a count of zero the flow ends in a message and no question is asked. This is not a
        // failure, so the failed flag stays off.
        EXPECT_EQ(prompter.openAlert(), nullptr);
        EXPECT_EQ(model.cleanupButtonTitle(), u"削除内容を確認…"_s);
    }
}

// Replaces the store's database functions: the first counts, the second deletes. Deleting always
// throws, while counting throws only when failCount is set, so a test can fail either step.
class SettingsFailingCleanupTest : public test::SettingsFixture
{
protected:
    void SetUp() override
    {
        // Has to be assigned before the base SetUp(), which reads it once when it creates the
        // settings store.
        runDatabase = SettingsStore::RunDatabase{
            [this](const QDateTime&) -> qint64 {
                if (failCount) {
                    throw std::runtime_error("database is locked");
                }
                // Any count above zero would do; it gets the model past the count and on to the
                // question.
                return 3;
            },
            [](const QDateTime&) -> qint64 { throw std::runtime_error("disk I/O error"); }};
        SettingsFixture::SetUp();
    }
    // Read on each count through the captured this, so a test can flip it after SetUp().
    bool failCount = false;
};

// Fails the count first, then the deletion. Each has its own message prefix followed by the
// exception's text, and a failed deletion must still leave the model idle so that cleanup can be
// tried again.
TEST_F(SettingsFailingCleanupTest, FailuresAreShownInRedAndANewCountClearsThem)
{
    SettingsModel model(dependencies());
    failCount = true;
    model.prepareCleanup();
    ASSERT_TRUE(test::waitUntil([&] { return model.cleanupMessage().has_value(); }));
    EXPECT_EQ(*model.cleanupMessage(), u"ログ件数を確認できませんでした：database is locked"_s);
    EXPECT_TRUE(model.cleanupFailed());

    failCount = false;
    model.prepareCleanup();
    // Checked without waiting: starting a new count clears the old error at once, not when the
    // count finishes.
    EXPECT_FALSE(model.cleanupMessage());
    ASSERT_TRUE(test::waitUntil([&] { return prompter.openAlert() != nullptr; }));
    ASSERT_TRUE(prompter.answer(u"ログを削除"_s));
    ASSERT_TRUE(test::waitUntil([&] { return model.cleanupMessage().has_value(); }));
    EXPECT_EQ(*model.cleanupMessage(), u"ログを削除できませんでした：disk I/O error"_s);
    EXPECT_TRUE(model.cleanupFailed());
    EXPECT_FALSE(model.cleaning());
}

// Walks one model through unchecked, checking, up to date, update available and failed. The number
// of requests the server received shows which actions start a check and which do not.
TEST_F(SettingsModelTest, UpdateRowFollowsTheCheckerAndTheSystemSectionChecksOnlyWhileUnchecked)
{
    SettingsModel model(dependencies());
    EXPECT_EQ(model.updateRow().title, u"更新は未確認です"_s);
    model.selectSection(SettingsModel::Section::Data);
    // Neither building the model nor opening another section may contact the server.
    EXPECT_TRUE(server.requests().isEmpty());

    model.selectSection(SettingsModel::Section::System);
    EXPECT_TRUE(updates->checking());
    EXPECT_EQ(model.updateRow().buttonTitle, u"確認中…"_s);
    EXPECT_FALSE(model.updateRow().buttonEnabled);
    ASSERT_TRUE(test::waitUntil([&] { return !updates->checking(); }));
    EXPECT_EQ(model.updateRow().title, u"最新バージョンです"_s);
    EXPECT_EQ(model.updateRow().detail, u"Velmora v0.1.0が最新です。"_s);
    EXPECT_EQ(model.updateRow().buttonTitle, u"確認"_s);

    // Arriving again after a finished check starts nothing; the button does.
    model.selectSection(SettingsModel::Section::General);
    model.selectSection(SettingsModel::Section::System);
    EXPECT_EQ(server.requests().size(), 1);

    // This version carries a leading v and the fixture's 0.1.0 does not, yet both are shown with
    // exactly one.
    server.respond(200, "{\"version\":\"v0.2.0\"}");
    model.checkForUpdates();
    ASSERT_TRUE(test::waitUntil([&] { return !updates->checking(); }));
    const SettingsModel::UpdateRow available = model.updateRow();
    EXPECT_EQ(available.title, u"v0.2.0を利用できます"_s);
    EXPECT_TRUE(available.offersDownload);
    EXPECT_EQ(available.buttonTitle, u"ダウンロード"_s);
    model.download();
    ASSERT_EQ(workspace.openedUrls.size(), 1);
    EXPECT_EQ(workspace.openedUrls.constFirst(), updates->downloadUrl());

    server.respond(503, "");
    // Started on the checker and not through the model, which shows that the row reflects the
    // checker's state whoever began the check.
    updates->check();
    ASSERT_TRUE(test::waitUntil([&] { return !updates->checking(); }));
    EXPECT_EQ(model.updateRow().title, u"更新を確認できませんでした"_s);
    EXPECT_TRUE(model.updateRow().detail.startsWith(u"確認に失敗しました："_s));
}

// Each setter is followed directly by its check, with no waiting, because these changes take
// effect before the call returns.
TEST_F(SettingsModelTest, SettingsAreWrittenAtOnceAndTheDatabaseIsRevealed)
{
    SettingsModel model(dependencies());
    model.setLaunchAtLogin(true);
    EXPECT_EQ(loginItem.registerCalls, 1);
    EXPECT_EQ(model.loginItemBadge().text, u"登録済み"_s);

    model.setNotificationsEnabled(false);
    EXPECT_FALSE(settings->notificationsEnabled());
    // Opens a second SettingsFile on the same path, so the value comes from what was written and
    // not from the store's memory.
    EXPECT_EQ(SettingsFile(settingsFile.path()).boolValue(u"notificationsEnabled"_s), false);

    // Set on the store behind the model's back; the label must show the stored 45 days all the
    // same.
    settings->setLogRetentionDays(45);
    EXPECT_EQ(model.retentionLabel(), u"45日"_s);
    model.chooseRetention(90);
    EXPECT_EQ(settings->logRetentionDays(), 90);

    model.revealDatabase();
    EXPECT_EQ(workspace.revealedFiles, QStringList{database->dbPath()});
    // No such file was created, so the model opens the folder that would contain it, where an
    // existing file is revealed instead.
    model.revealInFinder(home.filePath(u"gone/velmora.db"_s));
    EXPECT_EQ(workspace.openedFolders, QStringList{home.filePath(u"gone"_s)});
    EXPECT_EQ(model.footerText(), u"v0.1.0"_s);
}

} // namespace
} // namespace velmora
