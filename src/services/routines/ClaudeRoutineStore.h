#pragma once

#include "core/routines/ClaudeRoutine.h"
#include "core/routines/ClaudeRoutineEvent.h"
#include "core/routines/ClaudeRoutineRun.h"
#include "core/routines/ClaudeRoutineRunAssessment.h"
#include "services/routines/ClaudeRoutineAPI.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <optional>

namespace velmora {

class SettingsFile;

/**
 * The main-thread state of the Claude Code routine feature: routines and their runs, the events fetched per
 * session, the sessions being fetched, a connection status, run judgements on demand and the user's goal
 * overrides. Every change is announced by `changed()`.
 *
 * Construction does no I/O. The main window builds one store for its life over a `ClaudeRoutineClient` and the
 * application's `SettingsFile`; both must outlive the store. Goal overrides are kept in the settings file under
 * "claudeRoutine.goalOverride.<session id>" as "met", "notMet" or "needsReview".
 */
class ClaudeRoutineStore : public QObject
{
    Q_OBJECT

public:
    struct ConnectionStatus
    {
        enum class Kind { Unavailable, Idle, Loading, Connected };
        Kind kind = Kind::Idle;
        QString text; // Unavailable: the description of the last failure
        bool operator==(const ConnectionStatus&) const = default;
    };

    static inline const QString overrideKeyPrefix = QStringLiteral("claudeRoutine.goalOverride.");

    ClaudeRoutineStore(ClaudeRoutineAPI& api, SettingsFile& overrides, QObject* parent = nullptr);

    const QList<ClaudeRoutine>& routines() const { return m_routines; }
    const QHash<ClaudeRoutineID, QList<ClaudeRoutineRun>>& runsByRoutine() const { return m_runsByRoutine; }
    const QHash<ClaudeSessionID, QList<ClaudeRoutineEvent>>& eventsBySession() const { return m_eventsBySession; }
    const QSet<ClaudeSessionID>& loadingSessions() const { return m_loadingSessions; }
    const ConnectionStatus& status() const { return m_status; }

    /** The runs of one routine in the store's order; empty when none are known. */
    QList<ClaudeRoutineRun> runs(const ClaudeRoutineID& routine) const { return m_runsByRoutine.value(routine); }

    /** Replaces the routine list. No request fills it in this build; views are still written against it. */
    void setRoutines(QList<ClaudeRoutine> routines);
    /** Replaces the runs of one routine. As `setRoutines`, nothing in this build calls it but tests. */
    void setRuns(const ClaudeRoutineID& routine, QList<ClaudeRoutineRun> runs);

    /**
     * Fetches and caches the events of `session`. Without `force` a cached entry (even an empty list) is kept;
     * a session already being fetched is never fetched twice, even with `force`. A success replaces the entry;
     * a failure keeps the old one and sets `status` to unavailable with its text. Returns at once; the outcome
     * is announced by `changed()`.
     */
    void loadRunEvents(const ClaudeSessionID& session, bool force);

    /**
     * The judgement of a routine's run: of `session`, else of the routine's first run, else of its last run's
     * session. The last run's status counts only when that run is the judged session.
     */
    ClaudeRoutineRunAssessment assessment(const ClaudeRoutine& routine,
                                          const std::optional<ClaudeSessionID>& session) const;

    /** Stores the outcome for the session, or removes it for none; announces a change either way. */
    void setGoalOverride(std::optional<ClaudeGoalOutcome> outcome, const ClaudeSessionID& session);
    /** The stored override: exactly "met", "notMet" or "needsReview"; anything else counts as none. */
    std::optional<ClaudeGoalOutcome> goalOverride(const ClaudeSessionID& session) const;

signals:
    void changed();

private:
    void finishLoad(const ClaudeSessionID& session, const ClaudeRoutineResult<QList<ClaudeRoutineEvent>>& result);

    ClaudeRoutineAPI& m_api;
    SettingsFile& m_overrides;
    QList<ClaudeRoutine> m_routines;
    QHash<ClaudeRoutineID, QList<ClaudeRoutineRun>> m_runsByRoutine;
    QHash<ClaudeSessionID, QList<ClaudeRoutineEvent>> m_eventsBySession;
    QSet<ClaudeSessionID> m_loadingSessions;
    ConnectionStatus m_status;
};

} // namespace velmora
