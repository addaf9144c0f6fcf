/*
 * Keeps a selection and the key of the last requested load, and reads runs, events and judgements
 * from the store on demand. The session-based reads go through resolvedSessionID(), which builds
 * on selectedRun(), so events, judgement and loading mark agree on one session. A selection, a
 * store change and appear() each run loadResolvedSession() and then emit changed(). No load starts
 * that way before appear(), because m_visible begins as false. onRefreshTick() bypasses the key
 * and forces a reload.
 */
#include "ui/routines/ClaudeRoutineInspectorModel.h"

#include "core/text/VelmoraFormat.h"

namespace velmora {

ClaudeRoutineInspectorModel::ClaudeRoutineInspectorModel(ClaudeRoutine routine, QDateTime now, QTimeZone zone,
                                                         ClaudeRoutineStore& store, std::function<void()> onClose,
                                                         QObject* parent)
    : QObject(parent)
    , m_routine(std::move(routine))
    , m_now(std::move(now))
    , m_zone(std::move(zone))
    , m_store(&store)
    , m_onClose(std::move(onClose))
{
    // The model is the connection's context object, so the lambda, which captures this, is
    // disconnected when the model is destroyed.
    connect(&store, &ClaudeRoutineStore::changed, this, [this] {
        // A new run list can change the resolved session; its events load as on a new selection.
        loadResolvedSession();
        emit changed();
    });
}

QList<ClaudeRoutineRun> ClaudeRoutineInspectorModel::runs() const
{
    return m_store->runs(m_routine.id);
}

std::optional<ClaudeRoutineRun> ClaudeRoutineInspectorModel::selectedRun() const
{
    const QList<ClaudeRoutineRun> all = runs();
    std::optional<ClaudeSessionID> target = m_selected;
    // The first run stands in only when nothing is selected. A selection missing from the list is
    // not replaced: with runs A and B and C selected, the loop finds no match and the result is
    // empty.
    if (!target && !all.isEmpty()) {
        target = all.first().id;
    }
    if (!target && m_routine.lastRun) {
        target = m_routine.lastRun->sessionID;
    }
    if (!target) {
        return std::nullopt;
    }
    for (const ClaudeRoutineRun& run : all) {
        if (run.id == *target) {
            return run;
        }
    }
    return std::nullopt;
}

std::optional<ClaudeSessionID> ClaudeRoutineInspectorModel::resolvedSessionID() const
{
    if (const std::optional<ClaudeRoutineRun> run = selectedRun()) {
        return run->id;
    }
    // A selected session need not be in the run list; its id alone is enough to look up events and
    // a judgement.
    if (m_selected) {
        return m_selected;
    }
    return m_routine.lastRun ? m_routine.lastRun->sessionID : std::nullopt;
}

QList<ClaudeRoutineEvent> ClaudeRoutineInspectorModel::events() const
{
    const std::optional<ClaudeSessionID> session = resolvedSessionID();
    return session ? m_store->eventsBySession().value(*session) : QList<ClaudeRoutineEvent>();
}

ClaudeRoutineRunAssessment ClaudeRoutineInspectorModel::assessment() const
{
    return m_store->assessment(m_routine, resolvedSessionID());
}

// Judges the given run whatever is selected, so a list can show a judgement per row without moving
// the selection.
ClaudeRoutineRunAssessment ClaudeRoutineInspectorModel::assessment(const ClaudeRoutineRun& run) const
{
    return m_store->assessment(m_routine, run.id);
}

bool ClaudeRoutineInspectorModel::isLoading() const
{
    const std::optional<ClaudeSessionID> session = resolvedSessionID();
    return session && m_store->loadingSessions().contains(*session);
}

std::optional<QUrl> ClaudeRoutineInspectorModel::openableUrl(const ClaudeRoutineRun& run)
{
    const std::optional<QUrl> url = run.webURL();
    if (!url || url->scheme() != QStringLiteral("https") || url->host().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

void ClaudeRoutineInspectorModel::appear()
{
    const QList<ClaudeRoutineRun> all = runs();
    if (!all.isEmpty()) {
        m_selected = all.first().id;
    } else if (m_routine.lastRun) {
        m_selected = m_routine.lastRun->sessionID;
    } else {
        m_selected.reset();
    }
    // Every show loads afresh (without force): the key is forgotten while the view is away.
    m_visible = true;
    m_loadedKey.reset();
    // Needs m_visible set and the key cleared first; otherwise reopening on the same session would
    // return early and load nothing.
    loadResolvedSession();
    emit changed();
}

void ClaudeRoutineInspectorModel::disappear()
{
    m_visible = false;
}

void ClaudeRoutineInspectorModel::select(const ClaudeSessionID& session)
{
    m_selected = session;
    loadResolvedSession();
    emit changed();
}

void ClaudeRoutineInspectorModel::loadResolvedSession()
{
    const std::optional<ClaudeSessionID> key = resolvedSessionID();
    // Store changes arrive here too, so an unchanged session must not start another load. Only the
    // latest key is kept: selecting A, B, then A again makes three requests.
    if (!m_visible || key == m_loadedKey) {
        return;
    }
    // Recorded before the store is called, so a changed() signal emitted during that call finds
    // the key equal and does not request the load again.
    m_loadedKey = key;
    if (key && m_store) {
        m_store->loadRunEvents(*key, false);
    }
}

void ClaudeRoutineInspectorModel::onRefreshTick()
{
    const std::optional<ClaudeSessionID> session = resolvedSessionID();
    if (!session || !m_store) {
        return;
    }
    const std::optional<ClaudeRoutineRun> run = selectedRun();
    const bool active = run && run->status.toLower() == QStringLiteral("active");
    // A finished run with a result is left alone. A session without a listed run counts as not
    // active, so it reloads only while its judgement lacks a result.
    if (active || !assessment().result) {
        // The store keeps the load going after the inspector is gone, and skips it while one is running.
        m_store->loadRunEvents(*session, true);
    }
}

void ClaudeRoutineInspectorModel::setGoalOverride(std::optional<ClaudeGoalOutcome> outcome)
{
    // Without a resolved session the outcome is dropped. changed() is not emitted here; views hear
    // of the override through the store's own signal.
    if (const std::optional<ClaudeSessionID> session = resolvedSessionID()) {
        m_store->setGoalOverride(outcome, *session);
    }
}

void ClaudeRoutineInspectorModel::close()
{
    if (m_onClose) {
        m_onClose();
    }
}

QString ClaudeRoutineInspectorModel::technicalLabel(ClaudeTechnicalOutcome outcome)
{
    // With no default branch, compilers can warn when an enumerator is added; Unknown leaves the
    // switch for the shared fallback below.
    switch (outcome) {
    case ClaudeTechnicalOutcome::Succeeded:
        return QStringLiteral("成功");
    case ClaudeTechnicalOutcome::Failed:
        return QStringLiteral("失敗");
    case ClaudeTechnicalOutcome::Unknown:
        break;
    }
    return QStringLiteral("判定中");
}

ThemeColor ClaudeRoutineInspectorModel::technicalColor(ClaudeTechnicalOutcome outcome)
{
    switch (outcome) {
    case ClaudeTechnicalOutcome::Succeeded:
        return ThemeColor::Success;
    case ClaudeTechnicalOutcome::Failed:
        return ThemeColor::Danger;
    case ClaudeTechnicalOutcome::Unknown:
        break;
    }
    return ThemeColor::TextTertiary;
}

ThemeColor ClaudeRoutineInspectorModel::goalColor(ClaudeGoalOutcome outcome)
{
    switch (outcome) {
    case ClaudeGoalOutcome::Met:
        return ThemeColor::Success;
    case ClaudeGoalOutcome::NotMet:
        return ThemeColor::Danger;
    case ClaudeGoalOutcome::NeedsReview:
        break;
    }
    // An undecided goal gets the warning colour, unlike an unknown technical outcome, which stays
    // in the muted text colour.
    return ThemeColor::Warn;
}

QString ClaudeRoutineInspectorModel::creatorText() const
{
    // With "web" and "user" present the result is "web / user"; with only one present it stands
    // alone, without a separator.
    QStringList parts;
    if (m_routine.createdVia) {
        parts.append(*m_routine.createdVia);
    }
    if (m_routine.createdKind) {
        parts.append(*m_routine.createdKind);
    }
    return parts.isEmpty() ? QStringLiteral("—") : parts.join(QStringLiteral(" / "));
}

QString ClaudeRoutineInspectorModel::runTimeText(const ClaudeRoutineRun& run) const
{
    const std::optional<QDateTime> created = run.createdDate();
    return created ? VelmoraFormat::isoMinute(*created, m_zone) : run.createdAt;
}

} // namespace velmora
