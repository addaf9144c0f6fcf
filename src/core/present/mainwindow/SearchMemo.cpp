#include "core/present/mainwindow/SearchMemo.h"

#include "core/present/mainwindow/TextSearch.h"

#include <QMutexLocker>
#include <QThreadPool>

#include <algorithm>

namespace velmora {

namespace {

/** The same state, compared by identity for the containers: a store publishes a new one on every change. */
bool sameApartFromSearch(const MainWindowModel::Input& a, const MainWindowModel::Input& b)
{
    return a.jobs.isSharedWith(b.jobs) && a.runningJobCounts.isSharedWith(b.runningJobCounts)
        && a.nextExecutionByJob.isSharedWith(b.nextExecutionByJob) && a.automations.isSharedWith(b.automations)
        && a.routines.isSharedWith(b.routines) && a.logsByJob.isSharedWith(b.logsByJob) && a.clockTick == b.clockTick
        && a.clockTick.timeSpec() == b.clockTick.timeSpec() && a.sidebarItem == b.sidebarItem && a.sort == b.sort
        && a.sortAscending == b.sortAscending && a.locale == b.locale && a.zone == b.zone;
}

} // namespace

SearchMemo::Texts SearchMemo::sourcesOf(const JobListItem& item)
{
    if (const CronJob* job = item.job()) {
        return {job->name, job->schedule, job->command, job->prompt.value_or(QString())};
    }
    if (const CodexAutomation* automation = item.automation()) {
        // The schedule's description and the folder's name are worked out from the rule and the path alone.
        return {automation->name, automation->rrule, automation->cwds.value(0), automation->id,
                automation->model.value_or(QString())};
    }
    const JobListItem::Routine& routine = *item.routine();
    return {routine.name,   routine.scheduleDescription,          routine.id,
            routine.prompt, routine.model.value_or(QString()), routine.sourceRepositoryURL.value_or(QString())};
}

SearchMemo::Texts SearchMemo::foldedTextsOf(const JobListItem& item)
{
    Texts texts;
    if (const CodexAutomation* automation = item.automation()) {
        texts = {automation->name, automation->scheduleDescription(), automation->primaryCWDName(), automation->id,
                 automation->model.value_or(QString())};
    } else {
        texts = sourcesOf(item);
    }
    for (QString& text : texts) {
        if (!text.isEmpty()) {
            text = TextSearch::fold(text);
        }
    }
    return texts;
}

SearchMemo::Entry& SearchMemo::entryOf(const JobListItem& item, quint64 pass)
{
    Texts sources = sourcesOf(item);
    const QString id = item.id();
    auto entry = m_entries.find(id);
    if (entry == m_entries.end()) {
        entry = m_entries.insert(id, Entry{std::move(sources), foldedTextsOf(item), pass});
    } else if (entry->sources != sources) {
        entry->sources = std::move(sources);
        entry->folded = foldedTextsOf(item);
    }
    entry->seen = pass;
    return *entry;
}

void SearchMemo::update(const QList<JobListItem>& all)
{
    const QMutexLocker lock(&m_mutex);
    const quint64 pass = ++m_pass;
    for (const JobListItem& item : all) {
        entryOf(item, pass);
    }
    if (m_entries.size() > all.size()) {
        m_entries.removeIf([pass](const QHash<QString, Entry>::iterator& it) { return it->seen != pass; });
    }
}

std::vector<bool> SearchMemo::match(const QList<JobListItem>& items, const QString& foldedQuery)
{
    const QMutexLocker lock(&m_mutex);
    const quint64 pass = m_pass;
    std::vector<bool> hits(std::size_t(items.size()), foldedQuery.isEmpty());
    if (foldedQuery.isEmpty()) {
        return hits;
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        const Entry& entry = entryOf(items[i], pass);
        hits[std::size_t(i)] = std::any_of(entry.folded.cbegin(), entry.folded.cend(), [&](const QString& text) {
            return TextSearch::contains(text, foldedQuery);
        });
    }
    return hits;
}

qsizetype SearchMemo::size() const
{
    const QMutexLocker lock(&m_mutex);
    return m_entries.size();
}

std::optional<MainWindowModel::Snapshot> SearchMemo::unsearched(const MainWindowModel::Input& input) const
{
    const QMutexLocker lock(&m_mutex);
    if (!m_unsearchedInput || !sameApartFromSearch(*m_unsearchedInput, input)) {
        return std::nullopt;
    }
    return m_unsearched;
}

void SearchMemo::keepUnsearched(const MainWindowModel::Input& input, const MainWindowModel::Snapshot& snapshot)
{
    const QMutexLocker lock(&m_mutex);
    std::optional<MainWindowModel::Input> oldInput = std::exchange(m_unsearchedInput, input);
    MainWindowModel::Snapshot oldSnapshot = std::exchange(m_unsearched, snapshot);
    // The kept input must not hold this memo: the two would keep each other alive.
    m_unsearchedInput->searchMemo.reset();
    m_unsearchedInput->searchText.clear();
    // This may be the last hold on a replaced run history; freeing one takes tens of milliseconds.
    if (oldInput) {
        QThreadPool::globalInstance()->start(
            [oldInput = std::move(oldInput), oldSnapshot = std::move(oldSnapshot)]() mutable {
                oldInput.reset();
                oldSnapshot = {};
            });
    }
}

} // namespace velmora
