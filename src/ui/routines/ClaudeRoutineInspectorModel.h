#pragma once

#include "core/present/theme/ThemePalette.h"
#include "core/routines/ClaudeRoutine.h"
#include "core/routines/ClaudeRoutineRunAssessment.h"
#include "services/routines/ClaudeRoutineStore.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace velmora {

/**
 * What the routine inspector shows of one routine and how it acts: the selected run, the session whose
 * judgement and events it shows, the load of that session's events and the refresh of runs still in progress.
 * Events, loading marks and judgements live in the store and outlive the inspector.
 */
class ClaudeRoutineInspectorModel : public QObject
{
    Q_OBJECT

public:
    /** `zone` is the user's zone (the clock's) in which dates are shown. */
    ClaudeRoutineInspectorModel(ClaudeRoutine routine, QDateTime now, QTimeZone zone, ClaudeRoutineStore& store,
                                std::function<void()> onClose, QObject* parent = nullptr);

    const ClaudeRoutine& routine() const { return m_routine; }
    QDateTime now() const { return m_now; }
    const QTimeZone& zone() const { return m_zone; }
    ClaudeRoutineStore& store() const { return *m_store; }

    /** The routine's runs in the store's order. */
    QList<ClaudeRoutineRun> runs() const;
    std::optional<ClaudeSessionID> selectedSessionID() const { return m_selected; }
    /** The run matching the selection, else the first run, else the last run's session. */
    std::optional<ClaudeRoutineRun> selectedRun() const;
    /** The selected run's session, else the stored selection, else the last run's session. */
    std::optional<ClaudeSessionID> resolvedSessionID() const;
    QList<ClaudeRoutineEvent> events() const;
    ClaudeRoutineRunAssessment assessment() const;
    ClaudeRoutineRunAssessment assessment(const ClaudeRoutineRun& run) const;
    bool isLoading() const;

    /** A run's web page when it may be opened: only https, so an API answer cannot start a local handler. */
    static std::optional<QUrl> openableUrl(const ClaudeRoutineRun& run);

    /** On every show: select the first run, else the last run's session, else nothing, and load its events. */
    void appear();
    /** The view went away: no load starts for it until it shows again; loads already started run on. */
    void disappear();
    void select(const ClaudeSessionID& session);
    /** Reloads the resolved session with force while its run is active or its judgement has no result. */
    void onRefreshTick();
    void setGoalOverride(std::optional<ClaudeGoalOutcome> outcome);
    void close();

    static QString technicalLabel(ClaudeTechnicalOutcome outcome);
    static ThemeColor technicalColor(ClaudeTechnicalOutcome outcome);
    static ThemeColor goalColor(ClaudeGoalOutcome outcome);
    /** "作成元": the creator fields present, joined by " / ", else "—". */
    QString creatorText() const;
    /** A run's creation time as "yyyy-MM-dd HH:mm" in the user's zone, or its raw text when it does not parse. */
    QString runTimeText(const ClaudeRoutineRun& run) const;

signals:
    /** The selection or anything the inspector reads from the store changed. */
    void changed();

private:
    void loadResolvedSession();

    ClaudeRoutine m_routine;
    QDateTime m_now;
    QTimeZone m_zone;
    QPointer<ClaudeRoutineStore> m_store;
    std::function<void()> m_onClose;
    std::optional<ClaudeSessionID> m_selected;
    std::optional<ClaudeSessionID> m_loadedKey;
    bool m_visible = false;
};

} // namespace velmora
