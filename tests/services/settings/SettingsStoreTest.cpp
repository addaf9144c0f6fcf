/*
 * Checks the settings store against a settings file in a temporary home, with a fake login item, a
 * fake clock and, in place of the database, a recorder of cutoffs. The fixture owns these parts,
 * so a second store built on them stands for a restart. Setters write to the file and emit a
 * change signal, while counting and deleting runs happens on worker threads and comes back through
 * a future or a callback. Tests therefore set a failure or result before they start the work, and
 * wait before they look at what was recorded. The last test swaps the recorder for a real
 * database.
 */
#include "services/settings/SettingsFile.h"
#include "services/settings/SettingsStore.h"
#include "storage/sql/DatabaseError.h"
#include "storage/DatabaseService.h"
#include "support/FakeClock.h"
#include "support/FakeLoginItem.h"
#include "support/FileModesEnforced.h"
#include "support/SignalWait.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <mutex>

using namespace velmora;

namespace {

using Keys = SettingsStore::Keys;

// Records what the store logs under its own category, from any thread.
class LogCapture
{
public:
    // The handler is a plain function with no object of its own, so it finds its capture through
    // the static pointer, which is set first. That allows one live capture at a time.
    LogCapture()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }

    QList<std::pair<QtMsgType, QString>> entries() const
    {
        std::lock_guard lock(m_mutex);
        return m_entries;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // Messages of other categories are dropped, and nothing is passed on to the previous
        // handler, so log output stays silent while a capture lives.
        if (s_current != nullptr && qstrcmp(context.category, "com.velmora.SettingsStore") == 0) {
            std::lock_guard lock(s_current->m_mutex);
            s_current->m_entries.append({type, message});
        }
    }

    static inline LogCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;
    QList<std::pair<QtMsgType, QString>> m_entries;
};

// The run counts behind the store, called from its worker threads.
class FakeRuns
{
public:
    // Count first, delete second. The lambdas read `count` and `deleted` at the time of each call,
    // so a test may set them after the store is built, and they hold `this`, so the object must
    // outlive the store.
    SettingsStore::RunDatabase database()
    {
        return {[this](const QDateTime& cutoff) { return record(m_countCutoffs, cutoff, count); },
                [this](const QDateTime& cutoff) { return record(m_deleteCutoffs, cutoff, deleted); }};
    }

    QList<QDateTime> countCutoffs() const
    {
        std::lock_guard lock(m_mutex);
        return m_countCutoffs;
    }
    QList<QDateTime> deleteCutoffs() const
    {
        std::lock_guard lock(m_mutex);
        return m_deleteCutoffs;
    }

    qint64 count = 0;
    qint64 deleted = 0;
    // Once set, this is thrown by counts and deletes alike until it is reset, since record()
    // throws a copy and leaves it in place.
    std::optional<DatabaseError> failure;

private:
    qint64 record(QList<QDateTime>& list, const QDateTime& cutoff, qint64 result)
    {
        std::lock_guard lock(m_mutex);
        // Recorded before the throw, so a call that fails still shows up in the list.
        list.append(cutoff);
        if (failure) {
            throw *failure;
        }
        return result;
    }

    mutable std::mutex m_mutex;
    QList<QDateTime> m_countCutoffs;
    QList<QDateTime> m_deleteCutoffs;
};

class SettingsStoreTest : public ::testing::Test
{
protected:
    // Each call gives a new store over the same file, login item, clock and runs. What a second
    // store knows of an earlier one's settings comes through these and not through memory.
    std::unique_ptr<SettingsStore> makeStore()
    {
        return std::make_unique<SettingsStore>(file, loginItem, clock, runs.database());
    }

    // Reads the file from disk instead of asking the store, so it shows what was really written.
    // Text that does not parse to an object gives an empty one.
    QJsonObject stored() const { return QJsonDocument::fromJson(test::readFile(file.path())).object(); }

    // Turns a callback request into a return value: `start` launches it with a context and a
    // callback, and the wait ends when the callback has filled `result`. If no answer comes in
    // time, the test is marked failed and a default Outcome is returned, so the empty optional is
    // not read.
    template <typename T>
    SettingsStore::Outcome<T> await(const std::function<void(QObject*, std::function<void(const SettingsStore::Outcome<T>&)>)>& start)
    {
        std::optional<SettingsStore::Outcome<T>> result;
        // Declared after `result` and so destroyed before it. Since answers for a destroyed
        // context are dropped, a late one cannot write to a `result` that is gone.
        QObject context;
        start(&context, [&](const SettingsStore::Outcome<T>& outcome) { result = outcome; });
        EXPECT_TRUE(test::waitUntil([&] { return result.has_value(); }));
        return result.value_or(SettingsStore::Outcome<T>{});
    }

    SettingsStore::Outcome<SettingsStore::CleanupPreview> preview(SettingsStore& store)
    {
        return await<SettingsStore::CleanupPreview>(
            [&](QObject* context, auto done) { store.previewLogCleanup(context, std::move(done)); });
    }

    SettingsStore::Outcome<qint64> clean(SettingsStore& store, const SettingsStore::CleanupPreview& confirmed)
    {
        return await<qint64>(
            [&](QObject* context, auto done) { store.cleanOldLogs(confirmed, context, std::move(done)); });
    }

    // Members are built in this order, so the temporary home is in place before the settings file
    // object exists and is destroyed after it.
    test::TempHome home;
    SettingsFile file;
    test::FakeLoginItem loginItem;
    // A fixed instant in UTC, where a day is 24 hours, so expected cutoffs can be computed with
    // addDays(). The milliseconds would expose a cutoff rounded to seconds.
    test::FakeClock clock{QDateTime(QDate(2026, 7, 15), QTime(8, 30, 5, 250), Qt::UTC)};
    FakeRuns runs;
};

} // namespace

TEST_F(SettingsStoreTest, EmptySettingsGiveDefaultsAndCreationWritesNothing)
{
    loginItem.currentStatus = LoginItem::Status::Enabled;
    const auto store = makeStore();
    EXPECT_TRUE(store->launchAtLogin());
    EXPECT_TRUE(store->notificationsEnabled());
    EXPECT_EQ(store->logRetentionDays(), 30);
    EXPECT_EQ(store->claudeAgentCreditPlan(), ClaudeAgentCreditPlan::Pro);
    EXPECT_EQ(store->claudeAgentCreditLimitUSD(), 20.0);
    EXPECT_FALSE(QFile::exists(file.path()));
    EXPECT_EQ(loginItem.registerCalls + loginItem.unregisterCalls, 0);
}

TEST_F(SettingsStoreTest, LaunchAtLoginIsTrueOnlyForTheEnabledStatus)
{
    for (LoginItem::Status status : {LoginItem::Status::NotRegistered, LoginItem::Status::RequiresApproval,
                                     LoginItem::Status::NotFound}) {
        loginItem.currentStatus = status;
        EXPECT_FALSE(makeStore()->launchAtLogin()) << static_cast<int>(status);
    }
}

TEST_F(SettingsStoreTest, StoredValuesOfTheRightTypeAreRead)
{
    test::writeFile(file.path(),
                    R"({"notificationsEnabled": false, "logRetentionDays": 7, "claudeAgentCreditPlan": "max20x"})");
    const auto store = makeStore();
    EXPECT_FALSE(store->notificationsEnabled());
    EXPECT_EQ(store->logRetentionDays(), 7);
    EXPECT_EQ(store->claudeAgentCreditPlan(), ClaudeAgentCreditPlan::Max20x);
    EXPECT_EQ(store->claudeAgentCreditLimitUSD(), 200.0);
}

TEST_F(SettingsStoreTest, WrongTypesAndUnknownPlansGiveDefaultsAndStayAsWritten)
{
    // Values are not converted: 0 is not read as false, 7.5 is not cut to 7, and true is not taken
    // as 1. Each one falls back to its own default.
    const std::pair<QByteArray, const char*> files[] = {
        {R"({"notificationsEnabled": "false", "logRetentionDays": "7", "claudeAgentCreditPlan": "Pro"})", "texts"},
        {R"({"notificationsEnabled": 0, "logRetentionDays": 7.5, "claudeAgentCreditPlan": "max5X"})", "near misses"},
        {R"({"notificationsEnabled": null, "logRetentionDays": true, "claudeAgentCreditPlan": 1})", "other types"},
    };
    for (const auto& [contents, name] : files) {
        SCOPED_TRACE(name);
        test::writeFile(file.path(), contents);
        const auto store = makeStore();
        EXPECT_TRUE(store->notificationsEnabled());
        EXPECT_EQ(store->logRetentionDays(), 30);
        EXPECT_EQ(store->claudeAgentCreditPlan(), ClaudeAgentCreditPlan::Pro);
        // Compared byte for byte, so loading does not repair or rewrite a file it could not use.
        EXPECT_EQ(test::readFile(file.path()), contents);
    }
}

TEST_F(SettingsStoreTest, EveryAssignmentWritesAndEmitsEvenWhenUnchanged)
{
    const auto store = makeStore();
    QSignalSpy spy(store.get(), &SettingsStore::changed);

    store->setNotificationsEnabled(true);
    EXPECT_EQ(stored().value(Keys::notificationsEnabled), QJsonValue(true));

    store->setLogRetentionDays(7);
    const QJsonValue days = stored().value(Keys::logRetentionDays);
    EXPECT_EQ(days.toVariant().typeId(), QMetaType::LongLong) << "written as an integer";
    EXPECT_EQ(days.toInteger(), 7);
    EXPECT_EQ(store->logRetentionDays(), 7);

    store->setClaudeAgentCreditPlan(ClaudeAgentCreditPlan::TeamPremium);
    EXPECT_EQ(stored().value(Keys::claudeAgentCreditPlan).toString(), QStringLiteral("teamPremium"));
    EXPECT_EQ(store->claudeAgentCreditLimitUSD(), 100.0);

    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("notificationsEnabled"));
    EXPECT_EQ(spy.at(1).at(0).toString(), QStringLiteral("logRetentionDays"));
    EXPECT_EQ(spy.at(2).at(0).toString(), QStringLiteral("claudeAgentCreditPlan"));

    // A new retention period deletes nothing by itself.
    QCoreApplication::processEvents();
    EXPECT_TRUE(runs.deleteCutoffs().isEmpty());

    // The values survive a restart.
    const auto reopened = makeStore();
    EXPECT_EQ(reopened->logRetentionDays(), 7);
    EXPECT_EQ(reopened->claudeAgentCreditPlan(), ClaudeAgentCreditPlan::TeamPremium);
}

TEST_F(SettingsStoreTest, LaunchAtLoginTogglesTheLoginItem)
{
    const auto store = makeStore();
    QSignalSpy spy(store.get(), &SettingsStore::changed);
    store->setLaunchAtLogin(true);
    EXPECT_EQ(loginItem.registerCalls, 1);
    EXPECT_EQ(loginItem.currentStatus, LoginItem::Status::Enabled);
    store->setLaunchAtLogin(false);
    EXPECT_EQ(loginItem.unregisterCalls, 1);
    EXPECT_FALSE(store->launchAtLogin());
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("launchAtLogin"));
    EXPECT_FALSE(QFile::exists(file.path())) << "launch at login is not stored";
}

TEST_F(SettingsStoreTest, RefusedToggleLogsOnceAndShowsTheRealState)
{
    const auto store = makeStore();
    loginItem.refusal = QStringLiteral("Operation not permitted");
    QSignalSpy spy(store.get(), &SettingsStore::changed);
    LogCapture logs;

    store->setLaunchAtLogin(true);

    EXPECT_FALSE(store->launchAtLogin());
    EXPECT_EQ(loginItem.registerCalls, 1);
    EXPECT_EQ(loginItem.unregisterCalls, 0) << "the corrective assignment must not toggle again";
    // One signal for the attempted change and one for the correction back to the real state; a
    // successful toggle emits once.
    EXPECT_EQ(spy.count(), 2);
    const auto entries = logs.entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.at(0).first, QtCriticalMsg);
    EXPECT_EQ(entries.at(0).second, QStringLiteral("Login-item toggle failed: Operation not permitted"));

    // A refused unregistration leaves the item enabled and says so.
    loginItem.currentStatus = LoginItem::Status::Enabled;
    store->setLaunchAtLogin(false);
    EXPECT_TRUE(store->launchAtLogin());
    EXPECT_EQ(loginItem.unregisterCalls, 1);
    // Still 1 from the first half: going back to true after the refusal must not register the item
    // again.
    EXPECT_EQ(loginItem.registerCalls, 1);
}

TEST_F(SettingsStoreTest, PruneDeletesBeforeTheCutoffOnlyForPositiveDays)
{
    auto store = makeStore();
    store->pruneExpiredLogs().waitForFinished();
    ASSERT_EQ(runs.deleteCutoffs().size(), 1);
    EXPECT_EQ(runs.deleteCutoffs().at(0), clock.now().addDays(-30));

    // Negative days would put the cutoff ahead of now and take in every run up to this moment, so
    // pruning treats them like zero and skips the database. The list keeps the one entry from the
    // first prune.
    for (qint64 days : {qint64(0), qint64(-5), std::numeric_limits<qint64>::min()}) {
        store->setLogRetentionDays(days);
        store->pruneExpiredLogs().waitForFinished();
    }
    EXPECT_EQ(runs.deleteCutoffs().size(), 1);

    // A period too long for the calendar has no cutoff: nothing is deleted.
    store->setLogRetentionDays(std::numeric_limits<qint64>::max());
    store->pruneExpiredLogs().waitForFinished();
    EXPECT_EQ(runs.deleteCutoffs().size(), 1);
}

TEST_F(SettingsStoreTest, PruneFailureIsLogged)
{
    auto store = makeStore();
    runs.failure = DatabaseError(5, QStringLiteral("database is locked"));
    LogCapture logs;
    // waitForFinished() rethrows an exception held by the future, so returning normally shows that
    // the failure ended in the log.
    store->pruneExpiredLogs().waitForFinished();
    const auto entries = logs.entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.at(0).first, QtCriticalMsg);
    EXPECT_EQ(entries.at(0).second, QStringLiteral("Log retention failed: database is locked"));
}

TEST_F(SettingsStoreTest, UnreadableSettingsHoldRetentionUntilTheUserSavesOne)
{
    struct Case
    {
        const char* name;
        std::function<void(const QString&)> make;
    };
    // Zero days means pruning deletes nothing. If such a file cannot be read and the default of 30
    // were applied, runs meant to be kept would be deleted, which is why pruning is held.
    const QByteArray keepForever = R"({"logRetentionDays": 0})";
    const Case cases[] = {
        {"garbage", [](const QString& path) { test::writeFile(path, "{\"logRetentionDays\": 0"); }},
        {"empty", [](const QString& path) { test::writeFile(path, ""); }},
        {"array", [](const QString& path) { test::writeFile(path, "[{\"logRetentionDays\": 0}]"); }},
        {"folder", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }},
        {"mode 000",
         [&](const QString& path) {
             test::writeFile(path, keepForever);
             ASSERT_TRUE(QFile::setPermissions(path, {}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Home, file and runs are new for each case, so neither a damaged file nor a hold carries
        // over to the next one.
        test::TempHome caseHome;
        const test::FileModesEnforced modes;
        SettingsFile caseFile;
        FakeRuns caseRuns;
        c.make(caseFile.path());
        {
            LogCapture logs;
            SettingsStore store(caseFile, loginItem, clock, caseRuns.database());
            EXPECT_EQ(store.logRetentionDays(), 30);
            store.pruneExpiredLogs().waitForFinished();
            EXPECT_TRUE(caseRuns.deleteCutoffs().isEmpty());
            const auto entries = logs.entries();
            ASSERT_EQ(entries.size(), 1);
            EXPECT_TRUE(entries.at(0).second.startsWith(QStringLiteral("Log retention held")));
        }
        // Another part of the application writes (the window's frame): the file is set aside, and the
        // next start still does not prune on defaults.
        ASSERT_EQ(caseFile.setString(QStringLiteral("VelmoraMainWindow"), QStringLiteral("AQID")), QString());
        // The file can be read again now but carries no retention value. A store that went by the
        // missing value alone would take the default of 30 days and prune.
        SettingsStore restarted(caseFile, loginItem, clock, caseRuns.database());
        restarted.pruneExpiredLogs().waitForFinished();
        EXPECT_TRUE(caseRuns.deleteCutoffs().isEmpty());

        // The user's own save ends the hold, now and at the next start.
        restarted.setNotificationsEnabled(false);
        restarted.pruneExpiredLogs().waitForFinished();
        EXPECT_EQ(caseRuns.deleteCutoffs().size(), 1);
        SettingsStore third(caseFile, loginItem, clock, caseRuns.database());
        third.pruneExpiredLogs().waitForFinished();
        EXPECT_EQ(caseRuns.deleteCutoffs().size(), 2);
    }
}

TEST_F(SettingsStoreTest, PreviewCountsBeforeTheCutoffWithAFreshIdEachTime)
{
    auto store = makeStore();
    runs.count = 12;
    const auto first = preview(*store);
    ASSERT_TRUE(first.ok()) << first.error.toStdString();
    EXPECT_EQ(first.value->count, 12);
    EXPECT_EQ(first.value->cutoff, clock.now().addDays(-30));
    EXPECT_FALSE(first.value->id.isNull());
    EXPECT_NE(preview(*store).value->id, first.value->id);

    // Zero days counts everything before now; a negative period looks into the future; a period that
    // cannot be negated falls back to now.
    const std::pair<qint64, QDateTime> cases[] = {
        {0, clock.now()},
        {-2, clock.now().addDays(2)},
        {std::numeric_limits<qint64>::min(), clock.now()},
        {std::numeric_limits<qint64>::max(), clock.now()},
    };
    // Unlike pruning, a preview has an answer for periods of zero or less and for those the
    // calendar cannot hold. For -2 days the cutoff is 17 July, and for max() it is now, so all
    // earlier runs are counted.
    for (const auto& [days, expected] : cases) {
        SCOPED_TRACE(days);
        store->setLogRetentionDays(days);
        const auto outcome = preview(*store);
        ASSERT_TRUE(outcome.ok());
        EXPECT_EQ(outcome.value->cutoff, expected);
    }
    EXPECT_TRUE(runs.deleteCutoffs().isEmpty()) << "a preview deletes nothing";
}

TEST_F(SettingsStoreTest, CleanUsesTheConfirmedCutoffEvenLater)
{
    auto store = makeStore();
    const auto confirmed = preview(*store);
    ASSERT_TRUE(confirmed.ok());

    // It is now 18 July, and with the period of one day set next, a cutoff worked out afresh would
    // be 17 July. The delete must still use 15 June, the cutoff that was confirmed.
    clock.advanceSecs(3 * 86400);
    store->setLogRetentionDays(1);
    runs.deleted = 4;
    const auto outcome = clean(*store, *confirmed.value);
    ASSERT_TRUE(outcome.ok()) << outcome.error.toStdString();
    EXPECT_EQ(*outcome.value, 4);
    ASSERT_EQ(runs.deleteCutoffs().size(), 1);
    EXPECT_EQ(runs.deleteCutoffs().at(0), confirmed.value->cutoff);
}

TEST_F(SettingsStoreTest, CountAndDeleteFailuresReachTheCallerUnchanged)
{
    auto store = makeStore();
    runs.failure = DatabaseError(11, QStringLiteral("database disk image is malformed"));
    const auto previewOutcome = preview(*store);
    EXPECT_FALSE(previewOutcome.ok());
    EXPECT_EQ(previewOutcome.error, QStringLiteral("database disk image is malformed"));

    // Built by hand, so the error comes from the delete itself and not from an earlier preview
    // that failed.
    const auto cleanOutcome = clean(*store, SettingsStore::CleanupPreview{QUuid::createUuid(), clock.now(), 3});
    EXPECT_FALSE(cleanOutcome.ok());
    EXPECT_EQ(cleanOutcome.error, QStringLiteral("database disk image is malformed"));
}

TEST_F(SettingsStoreTest, ResultForAGoneRequesterIsDropped)
{
    auto store = makeStore();
    bool called = false;
    auto context = std::make_unique<QObject>();
    store->previewLogCleanup(context.get(), [&](const auto&) { called = true; });
    // The requester goes away before the event loop has run, so no answer can have been delivered
    // yet.
    context.reset();
    ASSERT_TRUE(test::waitUntil([&] { return runs.countCutoffs().size() == 1; }));
    // Let the finished result reach the main thread.
    test::waitUntil([] { return false; }, 100);
    EXPECT_FALSE(called);
}

TEST_F(SettingsStoreTest, RetentionOnARealDatabase)
{
    QTemporaryDir folder;
    DatabaseService::Setup setup = DatabaseService::openInFolder(folder.path(), [this] { return clock.now(); });
    ASSERT_TRUE(setup.service) << setup.error.toStdString();
    DatabaseService& database = *setup.service;

    CronJob job = CronJob::create(QStringLiteral("JOB"), QStringLiteral("job"), QStringLiteral("@daily"),
                                  QStringLiteral("true"), true, CronJob::JobType::Command, std::nullopt, std::nullopt,
                                  CronJob::ExecutionPermission::Unrestricted, clock.now());
    database.saveJob(job);
    // Runs 40, 30 (exactly at the cutoff), 29 and 1 days old.
    const int ages[] = {40, 30, 29, 1};
    for (int age : ages) {
        database.saveLog(ExecutionLog::create(QStringLiteral("RUN-%1").arg(age), job.id,
                                              ExecutionLog::ExecutionTrigger::Scheduled, clock.now().addDays(-age)));
    }

    SettingsStore store(file, loginItem, clock, SettingsStore::runDatabase(database));
    const auto previewed = preview(store);
    ASSERT_TRUE(previewed.ok()) << previewed.error.toStdString();
    // The default of 30 days puts the cutoff at the very start time of RUN-30. Only RUN-40 lies
    // before it.
    EXPECT_EQ(previewed.value->count, 1) << "a run exactly at the cutoff stays";

    store.setLogRetentionDays(20);
    store.pruneExpiredLogs().waitForFinished();
    // With 20 days, RUN-40, RUN-30 and RUN-29 are deleted, and the one left is RUN-1.
    EXPECT_EQ(database.countLogsBefore(clock.now()), 1);
    EXPECT_FALSE(database.fetchLog(QStringLiteral("RUN-29")).has_value());
    EXPECT_TRUE(database.fetchLog(QStringLiteral("RUN-1")).has_value());

    // Zero days sets the preview's cutoff to now, so RUN-1 is counted and can be cleaned, although
    // pruning would skip a period of zero.
    store.setLogRetentionDays(0);
    const auto everything = preview(store);
    ASSERT_TRUE(everything.ok());
    EXPECT_EQ(everything.value->count, 1);
    const auto cleaned = clean(store, *everything.value);
    ASSERT_TRUE(cleaned.ok()) << cleaned.error.toStdString();
    EXPECT_EQ(*cleaned.value, 1);
    EXPECT_EQ(database.countLogsBefore(clock.now().addDays(1)), 0);
}
