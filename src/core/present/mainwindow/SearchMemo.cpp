/*
 * Answers a list search from texts folded beforehand, and keeps one finished evaluation so that a
 * further keystroke need not build the list again. Item texts live in a table by item id, filled
 * by update, match and keepUnsearched alike; the kept evaluation carries its own copy of them,
 * lined up with its items. unsearched gives nothing until keepUnsearched has run for the same
 * state, so its caller needs another way to an answer. Each public method takes the one mutex,
 * which entryOf expects to be held already.
 */
#include "core/present/mainwindow/SearchMemo.h"

#include "core/concurrency/WorkerRelease.h"
#include "core/present/mainwindow/TextSearch.h"

#include <QMutexLocker>

#include <algorithm>
#include <tuple>

namespace velmora {

namespace {

/** The same state, compared by identity for the containers: a store publishes a new one on every change. */
bool sameApartFromSearch(const MainWindowModel::Input& a, const MainWindowModel::Input& b)
{
    // An equal container that was built separately counts as a change, which costs a new
    // evaluation. Pointer comparison works because the kept input holds its own references: the
    // address of a freed block could otherwise turn up again with other content. QDateTime
    // equality compares instants, so the time spec is checked beside it. The search text, the memo
    // and the selected item are left out.
    return a.jobs.isSharedWith(b.jobs) && a.runningJobCounts.isSharedWith(b.runningJobCounts)
        && a.nextExecutionByJob.isSharedWith(b.nextExecutionByJob) && a.automations.isSharedWith(b.automations)
        && a.routines.isSharedWith(b.routines) && a.logsByJob.isSharedWith(b.logsByJob) && a.clockTick == b.clockTick
        && a.clockTick.timeSpec() == b.clockTick.timeSpec() && a.sidebarItem == b.sidebarItem && a.sort == b.sort
        && a.sortAscending == b.sortAscending && a.locale == b.locale && a.zone == b.zone;
}

} // namespace

// Slots an item does not fill stay null strings: a job uses four of the six, a routine all of
// them.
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

// Whatever this reads must also show in sourcesOf, directly or as the input of a formatted text.
// Otherwise entryOf would miss the change and go on using the old folding.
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

// The caller holds m_mutex and is done with the reference before the next call, since an insertion
// may move the entries. Comparing the raw fields first spares an unchanged item both the
// formatting and the folding.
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
    // With distinct ids, a surplus means that some entries were not seen in this pass. If a, b and
    // c are kept and the list is now b, c, d, there are four entries for three items, and a goes
    // because its stamp is older.
    if (m_entries.size() > all.size()) {
        m_entries.removeIf([pass](const QHash<QString, Entry>::iterator& it) { return it->seen != pass; });
    }
}

bool SearchMemo::holds(const Texts& folded, const QString& foldedQuery)
{
    return std::any_of(folded.cbegin(), folded.cend(),
                       [&](const QString& text) { return TextSearch::contains(text, foldedQuery); });
}

std::vector<bool> SearchMemo::match(const QList<JobListItem>& items, const QString& foldedQuery)
{
    const QMutexLocker lock(&m_mutex);
    // The pass is not advanced, because the items may be just a part of the list; nothing is
    // dropped here, and the next update decides what is stale.
    const quint64 pass = m_pass;
    std::vector<bool> hits(std::size_t(items.size()), foldedQuery.isEmpty());
    if (foldedQuery.isEmpty()) {
        return hits;
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        hits[std::size_t(i)] = holds(entryOf(items[i], pass).folded, foldedQuery);
    }
    return hits;
}

qsizetype SearchMemo::size() const
{
    const QMutexLocker lock(&m_mutex);
    return m_entries.size();
}

std::optional<MainWindowModel::Snapshot> SearchMemo::unsearched(const MainWindowModel::Input& input,
                                                                const QString& foldedQuery,
                                                                std::vector<bool>* hits) const
{
    const QMutexLocker lock(&m_mutex);
    if (!m_unsearchedInput || !sameApartFromSearch(*m_unsearchedInput, input)) {
        return std::nullopt;
    }
    // From here on the hits match the snapshot's filtered items index by index; when nothing is
    // returned above, the caller's vector is left as it was.
    hits->assign(m_unsearchedTexts.size(), foldedQuery.isEmpty());
    if (!foldedQuery.isEmpty()) {
        for (std::size_t i = 0; i < m_unsearchedTexts.size(); ++i) {
            (*hits)[i] = holds(m_unsearchedTexts[i], foldedQuery);
        }
    }
    return m_unsearched;
}

void SearchMemo::keepUnsearched(const MainWindowModel::Input& input, const MainWindowModel::Snapshot& snapshot)
{
    const QMutexLocker lock(&m_mutex);
    // The old values are moved out instead of overwritten, so that the last step can choose where
    // they are freed.
    std::optional<MainWindowModel::Input> oldInput = std::exchange(m_unsearchedInput, input);
    MainWindowModel::Snapshot oldSnapshot = std::exchange(m_unsearched, snapshot);
    // The kept input must not hold this memo: the two would keep each other alive.
    m_unsearchedInput->searchMemo.reset();
    m_unsearchedInput->searchText.clear();
    std::vector<Texts> oldTexts = std::move(m_unsearchedTexts);
    m_unsearchedTexts.clear();
    m_unsearchedTexts.reserve(std::size_t(snapshot.filteredItems.size()));
    for (const JobListItem& item : snapshot.filteredItems) {
        m_unsearchedTexts.push_back(entryOf(item, m_pass).folded);
    }
    // This may be the last hold on a replaced run history; freeing one takes tens of milliseconds.
    if (oldInput) {
        WorkerRelease::drop(std::tuple(std::move(oldInput), std::move(oldSnapshot), std::move(oldTexts)));
    }
}

} // namespace velmora
