/*
 * Checks how the routine store loads events per session, reports its connection status, judges
 * runs and keeps goal overrides. A load asks the API for a future, and most of the loading tests
 * use a fake that leaves it open until they finish it by hand; they then wait for the loading mark
 * to go before reading the cached events and the status. Overrides take another path: they go
 * straight to the settings file, which lies under a temporary home, so a second store on the same
 * file can see them.
 */
#include "services/routines/ClaudeRoutineStore.h"
#include "services/settings/SettingsFile.h"
#include "support/SignalWait.h"
#include "support/TempHome.h"

#include <QPromise>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora;

namespace {

using EventsResult = ClaudeRoutineResult<QList<ClaudeRoutineEvent>>;

/** Requests wait on latches the test opens one by one. */
class LatchedAPI final : public ClaudeRoutineAPI
{
public:
    // Returns a future that stays open until finishNext. A QPromise cannot be copied, so a shared
    // pointer lets the list and this function both hold it.
    QFuture<EventsResult> getRunEvents(const ClaudeSessionID& sessionID) override
    {
        auto promise = std::make_shared<QPromise<EventsResult>>();
        promise->start();
        m_pending.append({sessionID, promise});
        ++m_requests;
        return promise->future();
    }

    int requests() const { return m_requests; }
    int pending() const { return static_cast<int>(m_pending.size()); }

    // Answers the oldest open request, so the order of the loadRunEvents calls decides which
    // session gets which result. At least one request must be open.
    void finishNext(EventsResult result)
    {
        auto [session, promise] = m_pending.takeFirst();
        // The result has to go in before finish, because a finished promise takes no more results.
        promise->addResult(std::move(result));
        promise->finish();
    }

private:
    // Open requests, oldest first.
    QList<std::pair<ClaudeSessionID, std::shared_ptr<QPromise<EventsResult>>>> m_pending;
    // Counts every request ever made; unlike pending(), it does not go down when one is finished.
    int m_requests = 0;
};

ClaudeSessionID sid(const char* text)
{
    return *ClaudeSessionID::fromString(QString::fromLatin1(text));
}

// The event ID is derived from the sequence number, so 9 gives "e9", and two events built from the
// same arguments compare equal.
ClaudeRoutineEvent event(const char* type, JSONValue payload, qint64 sequence)
{
    return {QStringLiteral("e") + QString::number(sequence), QString::fromLatin1(type), QStringLiteral("c"), sequence,
            std::nullopt, std::move(payload)};
}

// An event that carries a run's final answer under the "result" key. The text is read as UTF-8
// because some answers are Japanese.
ClaudeRoutineEvent resultEvent(const char* response, qint64 sequence = 9)
{
    return event("result", JSONValue::object({{QStringLiteral("result"), JSONValue::string(QString::fromUtf8(response))}}),
                 sequence);
}

ClaudeRoutineFailure failure(const char* text)
{
    return {ClaudeTransportError{QString::fromUtf8(text)}};
}

// Every routine gets the same ID, so runs stored for one are found for any other built here.
ClaudeRoutine routine(std::optional<ClaudeRoutineLastRun> lastRun = std::nullopt)
{
    ClaudeRoutine r{.id = *ClaudeRoutineID::fromString(QStringLiteral("trig_1"))};
    r.name = QStringLiteral("R");
    r.lastRun = std::move(lastRun);
    return r;
}

ClaudeRoutineRun run(const char* id, const char* status = "completed")
{
    return {sid(id), QStringLiteral("t"), QString::fromLatin1(status), {}, QStringLiteral("2026-01-01T00:00:00Z"), {}, {}};
}

// Waits until no session is loading. All open requests must be finished first, since a single one
// left open keeps its mark. Tests call this before reading the store, so they need not know when a
// finished result arrives.
bool settle(const ClaudeRoutineStore& store)
{
    return test::waitUntil([&] { return store.loadingSessions().isEmpty(); });
}

// The order matters: the home must exist before the settings file works out its path, and the
// store uses both the API and the settings, so it is built last and destroyed first.
struct StoreFixture
{
    test::TempHome home;
    SettingsFile settings;
    LatchedAPI api;
    ClaudeRoutineStore store{api, settings};
};

} // namespace

TEST(RoutineStore, StartsEmptyIdleAndWithoutIO)
{
    test::TempHome home;
    SettingsFile settings;
    LatchedAPI api;
    const ClaudeRoutineStore store(api, settings);
    EXPECT_TRUE(store.routines().isEmpty());
    EXPECT_TRUE(store.runsByRoutine().isEmpty());
    EXPECT_EQ(store.status(), ClaudeRoutineStore::ConnectionStatus{});
    EXPECT_EQ(api.requests(), 0);
    // Merely building a store must not create the settings file.
    EXPECT_FALSE(QFile::exists(settings.path()));
}

TEST(RoutineStore, OneFetchPerSessionAtATimeAndCachedListsStay)
{
    StoreFixture f;
    const ClaudeSessionID s = sid("cse_a");
    f.store.loadRunEvents(s, false);
    EXPECT_TRUE(f.store.loadingSessions().contains(s));
    f.store.loadRunEvents(s, false);
    f.store.loadRunEvents(s, true); // even with force while loading
    // Three calls, one request: the loading mark holds back the forced call too.
    EXPECT_EQ(f.api.requests(), 1);

    // A second session loads side by side.
    f.store.loadRunEvents(sid("cse_b"), false);
    EXPECT_EQ(f.api.requests(), 2);

    // Goes to cse_a, which asked first; the next result goes to cse_b.
    f.api.finishNext(QList<ClaudeRoutineEvent>{}); // an empty list counts as loaded
    f.api.finishNext(QList<ClaudeRoutineEvent>{resultEvent("b")});
    ASSERT_TRUE(settle(f.store));
    // Asks whether the key exists, because an empty list could not be told from a missing one by
    // its size.
    EXPECT_TRUE(f.store.eventsBySession().contains(s));
    f.store.loadRunEvents(s, false);
    EXPECT_EQ(f.api.requests(), 2);
    EXPECT_EQ(f.store.eventsBySession().value(sid("cse_b")).size(), 1);
}

TEST(RoutineStore, FailuresSetTheStatusKeepTheOldListAndAreNotResetBySuccess)
{
    StoreFixture f;
    const ClaudeSessionID s = sid("cse_a");
    f.store.loadRunEvents(s, false);
    f.api.finishNext(QList<ClaudeRoutineEvent>{resultEvent("old")});
    ASSERT_TRUE(settle(f.store));

    // A forced reload that fails keeps the old events.
    f.store.loadRunEvents(s, true);
    f.api.finishNext(failure("Connection refused"));
    ASSERT_TRUE(settle(f.store));
    EXPECT_EQ(f.store.eventsBySession().value(s), QList<ClaudeRoutineEvent>{resultEvent("old")});
    EXPECT_EQ(f.store.status(),
              (ClaudeRoutineStore::ConnectionStatus{ClaudeRoutineStore::ConnectionStatus::Kind::Unavailable,
                                                    QStringLiteral("Connection refused")}));

    // A failed first load leaves the session unloaded, so the next call fetches again.
    const ClaudeSessionID t = sid("cse_t");
    f.store.loadRunEvents(t, false);
    f.api.finishNext(ClaudeRoutineFailure{ClaudeCredentialError::itemMissing()});
    ASSERT_TRUE(settle(f.store));
    EXPECT_FALSE(f.store.eventsBySession().contains(t));
    f.store.loadRunEvents(t, false);
    // Two requests for cse_a and two for cse_t.
    EXPECT_EQ(f.api.requests(), 4);
    f.api.finishNext(QList<ClaudeRoutineEvent>{resultEvent("new")});
    ASSERT_TRUE(settle(f.store));
    EXPECT_EQ(f.store.eventsBySession().value(t).size(), 1);
    // The status still shows the earlier failure although the load after it succeeded.
    EXPECT_EQ(f.store.status().text, ClaudeCredentialError::itemMissing().description());

    // A forced reload that succeeds replaces the list.
    f.store.loadRunEvents(s, true);
    // An empty answer is still an answer: it replaces the old event, unlike the failed reload
    // above.
    f.api.finishNext(QList<ClaudeRoutineEvent>{});
    ASSERT_TRUE(settle(f.store));
    EXPECT_TRUE(f.store.eventsBySession().value(s).isEmpty());
}

TEST(RoutineStore, AssessmentResolvesTheSessionAndUsesTheLastRunStatusOnlyForItsOwnSession)
{
    StoreFixture f;
    // With no session given, no runs and no last run there is nothing to judge, so the default
    // assessment comes back.
    EXPECT_EQ(f.store.assessment(routine(), std::nullopt), ClaudeRoutineRunAssessment{});

    // The upper-case status is recognised as a failure, and with no events loaded the goal counts
    // as not met as well.
    const ClaudeRoutine withLastRun = routine(ClaudeRoutineLastRun{{}, {}, sid("cse_last"), QStringLiteral("FAILED")});
    const ClaudeRoutineRunAssessment last = f.store.assessment(withLastRun, std::nullopt);
    EXPECT_EQ(last.technical, ClaudeTechnicalOutcome::Failed);
    EXPECT_EQ(last.goal, ClaudeGoalOutcome::NotMet);
    // Another session ignores the last run's status.
    EXPECT_EQ(f.store.assessment(withLastRun, sid("cse_other")).technical, ClaudeTechnicalOutcome::Unknown);
    // A last run without a session still lends its status when no session resolves.
    EXPECT_EQ(f.store.assessment(routine(ClaudeRoutineLastRun{{}, {}, {}, QStringLiteral("done")}), std::nullopt).technical,
              ClaudeTechnicalOutcome::Succeeded);

    // With runs, the first run is judged, with its own cached events.
    f.store.setRuns(withLastRun.id, {run("cse_first"), run("cse_last")});
    f.store.loadRunEvents(sid("cse_first"), false);
    // One tool error plus a final answer that says the connection failed. The goal is judged from
    // these events.
    f.api.finishNext(QList<ClaudeRoutineEvent>{
        event("tool_result", JSONValue::object({{QStringLiteral("is_error"), JSONValue::boolean(true)}}), 1),
        resultEvent("接続に失敗しました", 2)});
    ASSERT_TRUE(settle(f.store));
    const ClaudeRoutineRunAssessment first = f.store.assessment(withLastRun, std::nullopt);
    // Stays unknown: "FAILED" belongs to cse_last, and the "completed" of the run itself does not
    // make it a success.
    EXPECT_EQ(first.technical, ClaudeTechnicalOutcome::Unknown);
    EXPECT_EQ(first.goal, ClaudeGoalOutcome::NotMet);
    EXPECT_EQ(first.toolErrorCount, 1);
}

TEST(RoutineStore, GoalOverridesPersistAcrossStoresAndOnlyExactTextsCount)
{
    test::TempHome home;
    const ClaudeSessionID s = sid("cse_run");
    const QString key = QStringLiteral("claudeRoutine.goalOverride.cse_run");
    // The failed last run makes the automatic goal NotMet, so an override of Met is clearly
    // visible.
    const ClaudeRoutine r = routine(ClaudeRoutineLastRun{{}, {}, s, QStringLiteral("FAILED")});
    {
        // This scope destroys the first store and its settings object, so the second store can
        // only learn the override from the file.
        SettingsFile settings;
        LatchedAPI api;
        ClaudeRoutineStore store(api, settings);
        int changes = 0;
        QObject::connect(&store, &ClaudeRoutineStore::changed, &store, [&] { ++changes; });
        store.setGoalOverride(ClaudeGoalOutcome::NotMet, s);
        EXPECT_EQ(settings.stringValue(key), QStringLiteral("notMet"));
        store.setGoalOverride(ClaudeGoalOutcome::Met, s);
        // One signal for each of the two calls.
        EXPECT_EQ(changes, 2);
        EXPECT_EQ(store.assessment(r, std::nullopt).goal, ClaudeGoalOutcome::Met);
        // An override changes the goal only; the technical outcome is still the automatic one.
        EXPECT_EQ(store.assessment(r, std::nullopt).technical, ClaudeTechnicalOutcome::Failed);
    }
    SettingsFile settings;
    LatchedAPI api;
    ClaudeRoutineStore second(api, settings);
    EXPECT_EQ(second.goalOverride(s), ClaudeGoalOutcome::Met);

    // Written behind the store's back, yet seen at once: the store looks the override up in the
    // settings on each call. The stored text is "notMet", and a different case does not match.
    settings.setString(key, QStringLiteral("NotMet"));
    EXPECT_EQ(second.goalOverride(s), std::nullopt);
    EXPECT_EQ(second.assessment(r, std::nullopt).goal, ClaudeGoalOutcome::NotMet); // automatic again
    EXPECT_EQ(settings.stringValue(key), QStringLiteral("NotMet")); // ignored, not removed
    // A value of the wrong type counts as no override too.
    settings.setInt(key, 1);
    EXPECT_EQ(second.goalOverride(s), std::nullopt);

    // NeedsReview is an override like the others and beats the automatic NotMet; it does not mean
    // "none set".
    second.setGoalOverride(ClaudeGoalOutcome::NeedsReview, s);
    EXPECT_EQ(second.assessment(r, std::nullopt).goal, ClaudeGoalOutcome::NeedsReview);
    // Clearing an override removes the key instead of storing an empty value.
    second.setGoalOverride(std::nullopt, s);
    EXPECT_FALSE(settings.value(key).has_value());
    EXPECT_EQ(second.assessment(r, std::nullopt).goal, ClaudeGoalOutcome::NotMet);
}

TEST(RoutineStore, ACancelledRequestOnlyClearsTheLoadingMark)
{
    StoreFixture f;
    auto promise = std::make_shared<QPromise<EventsResult>>();
    class CancellingAPI final : public ClaudeRoutineAPI
    {
    public:
        // The future is cancelled and finished before it is returned and holds no result, so the
        // store has to notice the cancellation instead of taking a result.
        QFuture<EventsResult> getRunEvents(const ClaudeSessionID&) override
        {
            QPromise<EventsResult> promise;
            promise.start();
            QFuture<EventsResult> future = promise.future();
            future.cancel();
            promise.finish();
            return future;
        }
    } api;
    ClaudeRoutineStore store(api, f.settings);
    store.loadRunEvents(sid("cse_c"), false);
    ASSERT_TRUE(settle(store));
    EXPECT_FALSE(store.eventsBySession().contains(sid("cse_c")));
    // A cancellation is not a failure, so the status does not change.
    EXPECT_EQ(store.status().kind, ClaudeRoutineStore::ConnectionStatus::Kind::Idle);
}
