/*
 * Keeps the routine feature's state and tells views to read it again through one changed() signal.
 * A load marks its session, asks the API for a future and watches it; the answer then lands in the
 * event cache or in the status, and the mark is removed. Judgements are not stored: each call
 * combines the known runs, the cached events and the goal override as they are at that moment.
 * Overrides are read from and written to the settings file directly, with no copy here.
 */
#include "services/routines/ClaudeRoutineStore.h"

#include "services/settings/SettingsFile.h"

#include <QFutureWatcher>
#include <QLoggingCategory>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(routineStoreLog, "com.velmora.ClaudeRoutineStore")

} // namespace

ClaudeRoutineStore::ClaudeRoutineStore(ClaudeRoutineAPI& api, SettingsFile& overrides, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_overrides(overrides)
{
}

void ClaudeRoutineStore::setRoutines(QList<ClaudeRoutine> routines)
{
    m_routines = std::move(routines);
    emit changed();
}

void ClaudeRoutineStore::setRuns(const ClaudeRoutineID& routine, QList<ClaudeRoutineRun> runs)
{
    m_runsByRoutine.insert(routine, std::move(runs));
    emit changed();
}

void ClaudeRoutineStore::loadRunEvents(const ClaudeSessionID& session, bool force)
{
    if (!force && m_eventsBySession.contains(session)) {
        return;
    }
    if (m_loadingSessions.contains(session)) {
        return;
    }
    // Checked and marked in one main-thread turn, so two calls can never both start a fetch.
    m_loadingSessions.insert(session);
    emit changed();
    // The watcher is the store's child: an answer arriving after the store is gone reaches no one.
    auto* watcher = new QFutureWatcher<ClaudeRoutineResult<QList<ClaudeRoutineEvent>>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, session] {
        watcher->deleteLater();
        const auto future = watcher->future();
        // A future without a result must be sorted out here, because result() below needs one to
        // read.
        if (future.isCanceled() || future.resultCount() == 0) {
            // The client went away mid-request: nothing was learnt, only the mark goes.
            m_loadingSessions.remove(session);
            emit changed();
            return;
        }
        finishLoad(session, future.result());
    });
    // The future is set only after the signal is connected, so that even one which is already
    // finished, as an unsupported operation returns, is still noticed.
    watcher->setFuture(m_api.getRunEvents(session));
}

void ClaudeRoutineStore::finishLoad(const ClaudeSessionID& session,
                                    const ClaudeRoutineResult<QList<ClaudeRoutineEvent>>& result)
{
    if (const auto* events = std::get_if<QList<ClaudeRoutineEvent>>(&result)) {
        m_eventsBySession.insert(session, *events);
    } else {
        const QString text = std::get<ClaudeRoutineFailure>(result).description();
        qCWarning(routineStoreLog, "Loading the events of a routine run failed: %s", qUtf8Printable(text));
        m_status = {ConnectionStatus::Kind::Unavailable, text};
    }
    // The mark goes before the signal, so a listener that reads the state sees the outcome and the
    // end of loading together.
    m_loadingSessions.remove(session);
    emit changed();
}

ClaudeRoutineRunAssessment ClaudeRoutineStore::assessment(const ClaudeRoutine& routine,
                                                          const std::optional<ClaudeSessionID>& session) const
{
    std::optional<ClaudeSessionID> judged = session;
    if (!judged) {
        const QList<ClaudeRoutineRun> runs = m_runsByRoutine.value(routine.id);
        if (!runs.isEmpty()) {
            judged = runs.first().id;
        } else if (routine.lastRun) {
            judged = routine.lastRun->sessionID;
        }
    }
    const std::optional<QString> lastStatus =
        routine.lastRun ? std::optional<QString>(routine.lastRun->status) : std::nullopt;
    // With no session to look up there are no events and no override, so the last run's status is
    // all there is to judge by.
    if (!judged) {
        return ClaudeRoutineRunAssessment::assess(lastStatus, {}, std::nullopt);
    }
    // If the last run belongs to session A and session B is judged, A's status is withheld so that
    // it cannot colour the verdict on B.
    const bool lastRunIsJudged = routine.lastRun && routine.lastRun->sessionID == judged;
    // A session whose events were never loaded gives an empty list here; judging does not start a
    // load.
    return ClaudeRoutineRunAssessment::assess(lastRunIsJudged ? lastStatus : std::nullopt,
                                              m_eventsBySession.value(*judged), goalOverride(*judged));
}

void ClaudeRoutineStore::setGoalOverride(std::optional<ClaudeGoalOutcome> outcome, const ClaudeSessionID& session)
{
    const QString key = overrideKeyPrefix + session.rawValue();
    // Both calls return an error text that is empty on success. A failure is only logged, and
    // views that read again get whatever the settings file then reports.
    const QString failure = outcome ? m_overrides.setString(key, toString(*outcome)) : m_overrides.remove(key);
    if (!failure.isEmpty()) {
        qCWarning(routineStoreLog, "Saving a goal override failed: %s", qUtf8Printable(failure));
    }
    emit changed();
}

std::optional<ClaudeGoalOutcome> ClaudeRoutineStore::goalOverride(const ClaudeSessionID& session) const
{
    const std::optional<QString> stored = m_overrides.stringValue(overrideKeyPrefix + session.rawValue());
    return stored ? goalOutcomeFromString(*stored) : std::nullopt;
}

} // namespace velmora
