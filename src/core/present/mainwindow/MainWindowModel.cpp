/*
 * Turns one Input into the Snapshot the main window shows: sidebar counts, the filtered and sorted
 * list, its sections, the next-up entries and the stats of the jobs in either. evaluate is the
 * entry; with a search memo it computes the snapshot without a search, keeps it there and then
 * narrows it by the query. Dates for sorting and next-up pass through one NextRunMemo per
 * evaluation, so both see the same clock tick. The remaining functions answer selection, pruning
 * and history questions from their arguments alone.
 */
#include "core/present/mainwindow/MainWindowModel.h"

#include "core/present/mainwindow/SearchMemo.h"
#include "core/present/mainwindow/SidebarFigures.h"
#include "core/present/mainwindow/TextSearch.h"

#include <QCollator>

#include <algorithm>
#include <vector>

namespace velmora {

namespace {

// The fixed part of a section. Plain UTF-16 pointers allow constexpr tables; makeSection turns
// them into QString when a grouping is built.
struct SectionLook
{
    const char16_t* id;
    const char16_t* title;
    const char16_t* detail;
    ThemeColor color;
};

constexpr SectionLook kRunning{u"running", u"実行中", u"現在実行されています", ThemeColor::Info};
constexpr SectionLook kFailing{u"failing", u"失敗", u"前回の実行に失敗しました", ThemeColor::Danger};
constexpr SectionLook kActive{u"active", u"有効なジョブ", u"予定どおり稼働中です", ThemeColor::Success};
constexpr SectionLook kPaused{u"paused", u"一時停止", u"実行予定はありません", ThemeColor::TextTertiary};
constexpr SectionLook kRoutines{u"claude-routines", u"Claude Code Routines", u"クラウドのスケジュールです",
                                ThemeColor::Warn};
constexpr SectionLook kAutomations{u"automations", u"Codexオートメーション", u"ローカルのスケジュールです",
                                   ThemeColor::Info};

// The section starts without items; groupedJobListSections fills it and drops it again if it stays
// empty.
JobListSection makeSection(const SectionLook& look)
{
    return {QString::fromUtf16(look.id), QString::fromUtf16(look.title), QString::fromUtf16(look.detail),
            ThemeTint{look.color, 1.0}, {}};
}

// Scopes may overlap, unlike most section headings: a paused job whose last run failed counts
// under both Failing and Paused. This one test serves both the sidebar counts and the list, so a
// count without a search matches the rows shown.
bool inScope(const JobListItem& item, SidebarItem destination, const MainWindowModel::Input& input)
{
    switch (destination) {
    case SidebarItem::Overview:
    case SidebarItem::AllJobs:
        return true;
    case SidebarItem::Running:
        return MainWindowModel::isRunningItem(item, input.runningJobCounts);
    case SidebarItem::Failing:
        // The null check comes first because automations and routines have no job to dereference.
        return item.job() && MainWindowModel::isFailing(*item.job(), input.logsByJob);
    case SidebarItem::Paused:
        // This takes paused automations and routines too, whereas the paused section holds jobs
        // only.
        return !item.isActive();
    case SidebarItem::Automations:
        return item.kind() != JobListItem::Kind::Job;
    case SidebarItem::Services:
        return false;
    }
    return false;
}

// Case is ignored, and digits compare as characters because numeric mode is off: "Job 10" comes
// before "Job 2".
QCollator nameCollator(const QLocale& locale)
{
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    return collator;
}

// A local time is read through the given zone's own rules: the C library's conversion consults the
// zone file again for every date, which a list of a thousand dates cannot afford in one frame.
qint64 instant(const QDateTime& date, const QTimeZone& zone)
{
    // Only the clock reading of a local date is kept and placed in the zone: 09:00 with a zone at
    // UTC+9 becomes 00:00 UTC. The result is the same instant only if the zone is the one local
    // time runs in. Dates with another time spec already fix their instant and are converted
    // directly.
    if (date.timeSpec() == Qt::LocalTime && zone.isValid()) {
        return QDateTime(date.date(), date.time(), zone).toMSecsSinceEpoch();
    }
    return date.toMSecsSinceEpoch();
}

std::optional<qint64> instant(const std::optional<QDateTime>& date, const QTimeZone& zone)
{
    // An invalid date counts as missing, so it sorts with the undated items instead of by a
    // meaningless number.
    if (!date || !date->isValid()) {
        return std::nullopt;
    }
    return instant(*date, zone);
}

// Compares in place without building a prefixed string for each candidate. The sizes must match
// first: "job:ab" has 6 units, so it cannot name the id "a", which needs 5.
bool rowIDNames(const QString& rowID, QStringView prefix, const QString& id)
{
    return rowID.size() == prefix.size() + id.size() && rowID.startsWith(prefix) &&
           QStringView(rowID).mid(prefix.size()) == id;
}

} // namespace

// Remembers next runs by recurrence rule, so automations with an equal rrule cost one calculation.
// The tick and zone are fixed for the memo's life; a different tick needs a new memo.
class MainWindowModel::NextRunMemo
{
public:
    NextRunMemo(const QDateTime& tick, const QTimeZone& zone)
        : m_tick(tick)
        , m_zone(zone)
    {
    }

    std::optional<QDateTime> of(const CodexAutomation& automation)
    {
        // A rule without a next run is stored as an empty optional, so it is not calculated again
        // either.
        auto found = m_byRule.constFind(automation.rrule);
        if (found == m_byRule.cend()) {
            found = m_byRule.insert(automation.rrule, automation.nextRun(m_tick, m_zone));
        }
        return *found;
    }

private:
    // Both are references into the caller's Input, so the memo must not outlive it. The callers
    // here keep it as a local of one call.
    const QDateTime& m_tick;
    const QTimeZone& m_zone;
    QHash<QString, std::optional<QDateTime>> m_byRule;
};

MainWindowModel::Snapshot MainWindowModel::evaluate(const Input& input)
{
    // Without a memo the search text stays in the input, and filteredJobListItems applies it
    // during the full evaluation.
    if (!input.searchMemo) {
        return evaluateUnsearched(input);
    }
    // A keystroke changes the search alone: the rest comes from the last evaluation without one.
    const QString query = TextSearch::fold(input.searchText);
    std::vector<bool> hits;
    // The hits are read below as one flag per entry of the unsearched filteredItems, in that
    // order; both must come from the same list.
    std::optional<Snapshot> unsearched = input.searchMemo->unsearched(input, query, &hits);
    if (!unsearched) {
        // The search text is cleared so that the kept snapshot holds the whole scoped list and can
        // serve later queries.
        Input withoutSearch = input;
        withoutSearch.searchText.clear();
        unsearched = evaluateUnsearched(withoutSearch);
        input.searchMemo->keepUnsearched(withoutSearch, *unsearched);
        hits = input.searchMemo->match(unsearched->filteredItems, query);
    }
    // The query is the folded text, and when it is empty the unsearched snapshot is already the
    // answer.
    if (query.isEmpty()) {
        return *unsearched;
    }
    // The copy carries over the scope counts, the seven-day figure and the next-up entries, none
    // of which depend on the search.
    Snapshot snapshot = *unsearched;
    // The search keeps part of the sorted list; sorting that part stably again would give the same order.
    snapshot.filteredItems.clear();
    snapshot.filteredItems.reserve(std::count(hits.cbegin(), hits.cend(), true));
    for (qsizetype i = 0; i < unsearched->filteredItems.size(); ++i) {
        if (hits[std::size_t(i)]) {
            snapshot.filteredItems.append(unsearched->filteredItems[i]);
        }
    }
    // Equal sizes mean the search dropped nothing, so the copied sections and stats still fit.
    if (snapshot.filteredItems.size() == unsearched->filteredItems.size()) {
        return snapshot;
    }
    snapshot.sections = groupedJobListSections(snapshot.filteredItems, input);
    // Stats are picked from the unsearched snapshot instead of being recalculated from the logs.
    // That one covers a superset of the jobs needed here.
    snapshot.statsByJob.clear();
    const auto keepStats = [&](const QString& jobId) {
        const auto found = unsearched->statsByJob.constFind(jobId);
        if (found != unsearched->statsByJob.cend()) {
            snapshot.statsByJob.insert(jobId, *found);
        }
    };
    for (const JobListItem& item : std::as_const(snapshot.filteredItems)) {
        if (const CronJob* job = item.job()) {
            keepStats(job->id);
        }
    }
    // Next-up ignores the search, so its jobs keep their stats even when the search hides their
    // rows.
    for (const NextUpEntry& entry : std::as_const(snapshot.nextUp)) {
        if (entry.id.startsWith(JobListItem::jobPrefix)) {
            keepStats(entry.id.mid(JobListItem::jobPrefix.size()));
        }
    }
    return snapshot;
}

MainWindowModel::Snapshot MainWindowModel::evaluateUnsearched(const Input& input)
{
    // Sorting and next-up share this memo, so a rule needed by both is worked out once.
    NextRunMemo memo(input.clockTick, input.zone);
    Snapshot snapshot;
    const QList<JobListItem> all = allJobListItems(input);
    // Counts run over all items, so neither the search text nor the chosen destination changes
    // them.
    for (const SidebarItem destination : allSidebarItems()) {
        snapshot.scopeCounts.insert(destination, std::count_if(all.cbegin(), all.cend(), [&](const JobListItem& item) {
                                        return inScope(item, destination, input);
                                    }));
    }
    snapshot.runsLast7d = SidebarFigures::historyRunsLast7d(input);
    snapshot.filteredItems = filteredJobListItems(input, memo);
    snapshot.sections = groupedJobListSections(snapshot.filteredItems, input);
    snapshot.nextUp = nextUpEntries(input, memo);
    const auto addStats = [&](const QString& jobId) {
        // A job can be both in the list and in next-up; the check avoids reading its logs twice.
        if (!snapshot.statsByJob.contains(jobId)) {
            // A job without a log entry yields an empty list here, which gives an unknown outcome
            // and the "—" label.
            snapshot.statsByJob.insert(jobId, JobStats::from(input.logsByJob.value(jobId)));
        }
    };
    for (const JobListItem& item : std::as_const(snapshot.filteredItems)) {
        if (const CronJob* job = item.job()) {
            addStats(job->id);
        }
    }
    for (const NextUpEntry& entry : std::as_const(snapshot.nextUp)) {
        // Automation entries carry another prefix and have no stats. For jobs the prefix is cut
        // off again: "job:abc" looks up "abc".
        if (entry.id.startsWith(JobListItem::jobPrefix)) {
            addStats(entry.id.mid(JobListItem::jobPrefix.size()));
        }
    }
    return snapshot;
}

// The order is jobs, then automations, then routines. The stable sort keeps it for items that tie
// on both date and name.
QList<JobListItem> MainWindowModel::allJobListItems(const Input& input)
{
    QList<JobListItem> items;
    items.reserve(input.jobs.size() + input.automations.size() + input.routines.size());
    for (const CronJob& job : input.jobs) {
        items.append(JobListItem(job));
    }
    for (const CodexAutomation& automation : input.automations) {
        items.append(JobListItem(automation));
    }
    for (const JobListItem::Routine& routine : input.routines) {
        items.append(JobListItem(routine));
    }
    return items;
}

// The newest run with an exit code decides, by the same rule as JobStats::from. Codes 1, 0 and
// then a run without one mean not failing, because the 0 is met first. A job without any exit code
// is not failing.
bool MainWindowModel::isFailing(const CronJob& job, const RunHistory& logsByJob)
{
    const auto found = logsByJob.constFind(job.id);
    if (found == logsByJob.cend()) {
        return false;
    }
    for (auto it = found->crbegin(); it != found->crend(); ++it) {
        if (it->exitCode) {
            return *it->exitCode != 0;
        }
    }
    return false;
}

bool MainWindowModel::isRunningItem(const JobListItem& item, const QHash<QString, int>& runningJobCounts)
{
    const CronJob* job = item.job();
    // A job absent from the counts reads as 0 runs; items of other kinds stop at the null job.
    return job && runningJobCounts.value(job->id, 0) >= 1;
}

QList<JobListItem> MainWindowModel::scopedItems(const QList<JobListItem>& all, SidebarItem destination,
                                                const Input& input)
{
    QList<JobListItem> scoped;
    std::copy_if(all.cbegin(), all.cend(), std::back_inserter(scoped),
                 [&](const JobListItem& item) { return inScope(item, destination, input); });
    return scoped;
}

// The text is folded here, so callers may pass it in any case. A temporary memo is built for the
// single item, which makes this costly inside a loop.
bool MainWindowModel::matchesSearch(const JobListItem& item, const QString& lower)
{
    return SearchMemo().match({item}, TextSearch::fold(lower)).front();
}

QList<JobListItem> MainWindowModel::filteredJobListItems(const Input& input)
{
    NextRunMemo memo(input.clockTick, input.zone);
    return filteredJobListItems(input, memo);
}

QList<JobListItem> MainWindowModel::filteredJobListItems(const Input& input, NextRunMemo& memo)
{
    const QString query = TextSearch::fold(input.searchText);
    QList<JobListItem> all = allJobListItems(input);
    std::vector<bool> hits;
    // In each branch hits ends up with one flag per entry of all, which the loop below indexes in
    // parallel.
    if (input.searchMemo) {
        // Texts are folded as items come and change, so the first keystroke finds them ready.
        input.searchMemo->update(all);
        hits = input.searchMemo->match(all, query);
    } else if (!query.isEmpty()) {
        hits = SearchMemo().match(all, query);
    } else {
        hits.assign(std::size_t(all.size()), true);
    }
    QList<JobListItem> items;
    for (qsizetype i = 0; i < all.size(); ++i) {
        // The scope is tested before the move, since the item is empty of its record afterwards.
        // Each index is visited once, so nothing reads a moved item.
        if (hits[std::size_t(i)] && inScope(all[i], input.sidebarItem, input)) {
            items.append(std::move(all[i]));
        }
    }
    sortItems(items, input, memo);
    return items;
}

std::optional<QDateTime> MainWindowModel::nextRunDate(const JobListItem& item, const Input& input)
{
    NextRunMemo memo(input.clockTick, input.zone);
    return nextRunDate(item, input, memo);
}

// An inactive item has no next run even if a date is recorded for it, so it sorts behind the dated
// ones.
std::optional<QDateTime> MainWindowModel::nextRunDate(const JobListItem& item, const Input& input, NextRunMemo& memo)
{
    if (!item.isActive()) {
        return std::nullopt;
    }
    if (const CronJob* job = item.job()) {
        const auto found = input.nextExecutionByJob.constFind(job->id);
        return found == input.nextExecutionByJob.cend() ? std::nullopt : std::optional<QDateTime>(*found);
    }
    if (const CodexAutomation* automation = item.automation()) {
        return memo.of(*automation);
    }
    return item.routine()->nextRunDate;
}

std::optional<QDateTime> MainWindowModel::lastRunDate(const JobListItem& item, const Input& input)
{
    if (const CronJob* job = item.job()) {
        const auto found = input.logsByJob.constFind(job->id);
        if (found == input.logsByJob.cend() || found->isEmpty()) {
            return std::nullopt;
        }
        // Logs are oldest first, so the last entry is the newest run. Its start time counts, even
        // while it is unfinished.
        return found->constLast().startedAt;
    }
    if (const CodexAutomation* automation = item.automation()) {
        return automation->lastRunDate();
    }
    const JobListItem::Routine& routine = *item.routine();
    // The first listed run takes precedence, and the last fired date stands in when there is none.
    return routine.firstListedRunCreated ? routine.firstListedRunCreated : routine.lastFiredDate;
}

// A missing date comes last in both directions. Two missing dates return false either way round,
// which keeps this usable as a strict ordering.
bool MainWindowModel::dateComesBefore(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b,
                                      bool ascending)
{
    if (!a) {
        return false;
    }
    if (!b) {
        return true;
    }
    return ascending ? *a < *b : *a > *b;
}

void MainWindowModel::sortItems(QList<JobListItem>& items, const Input& input)
{
    NextRunMemo memo(input.clockTick, input.zone);
    sortItems(items, input, memo);
}

// Sorting works on small index and date records, and the items themselves move once at the end.
// Names stay in the original order and are reached through the record's index.
void MainWindowModel::sortItems(QList<JobListItem>& items, const Input& input, NextRunMemo& memo)
{
    // The keys are taken once per item against one clock tick, then the items are ordered by them.
    struct Keyed
    {
        qsizetype index;
        std::optional<qint64> date;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(static_cast<std::size_t>(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        std::optional<qint64> date;
        // For the Name key the date stays empty, as the comparison then reads names only.
        if (input.sort == JobSort::NextRun) {
            date = instant(nextRunDate(items[i], input, memo), input.zone);
        } else if (input.sort == JobSort::LastRun) {
            date = instant(lastRunDate(items[i], input), input.zone);
        }
        keyed.push_back({i, date});
    }
    QStringList names;
    names.reserve(items.size());
    for (const JobListItem& item : std::as_const(items)) {
        names.append(item.name());
    }

    const QCollator collator = nameCollator(input.locale);
    const bool ascending = input.sortAscending;
    const JobSort sort = input.sort;
    const auto before = [&](const Keyed& a, const Keyed& b) {
        if (sort == JobSort::Name) {
            const int order = collator.compare(names[a.index], names[b.index]);
            // Descending tests order > 0 rather than negating the ascending test: equal names
            // would otherwise each come before the other, which std::stable_sort does not allow.
            return ascending ? order < 0 : order > 0;
        }
        // Two missing dates compare equal too. Ties go by name from A to Z even when the dates
        // descend.
        if (a.date == b.date) {
            return collator.compare(names[a.index], names[b.index]) < 0;
        }
        // Undated items stay at the end whatever the direction: 300, none, 500 descending becomes
        // 500, 300, none.
        if (!a.date) {
            return false;
        }
        if (!b.date) {
            return true;
        }
        return ascending ? *a.date < *b.date : *a.date > *b.date;
    };
    std::stable_sort(keyed.begin(), keyed.end(), before);

    QList<JobListItem> sorted;
    sorted.reserve(items.size());
    for (const Keyed& k : keyed) {
        // The indices are a permutation, so each item is moved out exactly once before the emptied
        // list is replaced.
        sorted.append(std::move(items[k.index]));
    }
    items = std::move(sorted);
}

// Expects a list already filtered and sorted; each section keeps that order. A running job is
// listed under running even if its last result was a failure, and a paused failing job that is not
// running appears under failing alone.
QList<JobListSection> MainWindowModel::groupedJobListSections(const QList<JobListItem>& filtered, const Input& input)
{
    JobListSection running = makeSection(kRunning);
    JobListSection failing = makeSection(kFailing);
    JobListSection active = makeSection(kActive);
    JobListSection paused = makeSection(kPaused);
    JobListSection routines = makeSection(kRoutines);
    JobListSection automations = makeSection(kAutomations);
    for (const JobListItem& item : filtered) {
        if (const CronJob* job = item.job()) {
            const bool isRunning = isRunningItem(item, input.runningJobCounts);
            const bool failed = isFailing(*job, input.logsByJob);
            if (isRunning) {
                running.items.append(item);
            } else if (failed) {
                failing.items.append(item);
            } else if (job->isActive) {
                active.items.append(item);
            }
            // A paused job that runs by hand is listed under both headings while the run lasts.
            if (!job->isActive && !failed) {
                paused.items.append(item);
            }
        } else if (item.automation()) {
            automations.items.append(item);
        } else {
            routines.items.append(item);
        }
    }
    QList<JobListSection> sections;
    // This order is the order of the sections on screen. Pointers are listed so that each filled
    // section can be moved out instead of copied.
    for (JobListSection* section : {&running, &failing, &active, &paused, &routines, &automations}) {
        if (!section->items.isEmpty()) {
            sections.append(std::move(*section));
        }
    }
    return sections;
}

QList<NextUpEntry> MainWindowModel::nextUpEntries(const Input& input)
{
    NextRunMemo memo(input.clockTick, input.zone);
    return nextUpEntries(input, memo);
}

// Takes its candidates from the whole input, without regard to the search or the sidebar. Routines
// are not considered.
QList<NextUpEntry> MainWindowModel::nextUpEntries(const Input& input, NextRunMemo& memo)
{
    // Instants are taken once per candidate: comparing local times converts them at every comparison.
    struct Candidate
    {
        qint64 at;
        // Exactly one of the two pointers is set. They point into the input's lists, which must
        // stay unchanged until the entries are built.
        const CronJob* job;
        const CodexAutomation* automation;
        QDateTime date;
    };
    const qint64 tick = instant(input.clockTick, input.zone);
    std::vector<Candidate> candidates;
    for (const CronJob& job : input.jobs) {
        if (!job.isActive) {
            continue;
        }
        const auto next = input.nextExecutionByJob.constFind(job.id);
        if (next == input.nextExecutionByJob.cend() || !next->isValid()) {
            continue;
        }
        const qint64 at = instant(*next, input.zone);
        // A run due exactly at the tick is left out; only later ones are upcoming.
        if (at > tick) {
            candidates.push_back({at, &job, nullptr, *next});
        }
    }
    for (const CodexAutomation& automation : input.automations) {
        if (!automation.isActive()) {
            continue;
        }
        const std::optional<QDateTime> next = memo.of(automation);
        if (!next || !next->isValid()) {
            continue;
        }
        const qint64 at = instant(*next, input.zone);
        if (at > tick) {
            candidates.push_back({at, nullptr, &automation, *next});
        }
    }
    // Equal instants keep the order of collection, so a job stands before an automation due at the
    // same moment.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.at < b.at; });
    // The cut must follow the sort, or the earliest runs could be lost. It also limits the log
    // reading below to the entries that remain.
    if (candidates.size() > static_cast<std::size_t>(nextUpLimit)) {
        candidates.resize(static_cast<std::size_t>(nextUpLimit));
    }
    QList<NextUpEntry> entries;
    for (const Candidate& candidate : candidates) {
        if (candidate.job) {
            const JobStats stats = JobStats::from(input.logsByJob.value(candidate.job->id));
            entries.append({JobListItem::jobRowID(candidate.job->id), candidate.job->name, candidate.date,
                            dotColor(*candidate.job, stats)});
        } else {
            entries.append({JobListItem::automationRowID(candidate.automation->id), candidate.automation->name,
                            candidate.date, ThemeTint{ThemeColor::Info, 1.0}});
        }
    }
    return entries;
}

ThemeTint MainWindowModel::dotColor(const CronJob& job, const JobStats& stats)
{
    // Tested before the outcome, so a paused job gets the muted tint even if its last run failed.
    // An active job without an outcome uses the same colour with 0.7 instead of 0.5.
    if (!job.isActive) {
        return {ThemeColor::TextTertiary, 0.5};
    }
    switch (stats.lastOutcome) {
    case JobStats::LastOutcome::Success:
        return {ThemeColor::Success, 1.0};
    case JobStats::LastOutcome::Failure:
        return {ThemeColor::Danger, 1.0};
    case JobStats::LastOutcome::Unknown:
        break;
    }
    return {ThemeColor::TextTertiary, 0.7};
}

// Gives a copy of the first job that the row id names, or nothing for an id of another kind or a
// job that is gone.
std::optional<CronJob> MainWindowModel::jobForRowID(const QString& rowID, const QList<CronJob>& jobs)
{
    if (!rowID.startsWith(JobListItem::jobPrefix)) {
        return std::nullopt;
    }
    for (const CronJob& job : jobs) {
        if (rowIDNames(rowID, JobListItem::jobPrefix, job.id)) {
            return job;
        }
    }
    return std::nullopt;
}

std::optional<CodexAutomation> MainWindowModel::automationForRowID(const QString& rowID,
                                                                   const QList<CodexAutomation>& automations)
{
    if (!rowID.startsWith(JobListItem::automationPrefix)) {
        return std::nullopt;
    }
    for (const CodexAutomation& automation : automations) {
        if (rowIDNames(rowID, JobListItem::automationPrefix, automation.id)) {
            return automation;
        }
    }
    return std::nullopt;
}

// Moves the selection by step rows and stops at the ends without wrapping: in three rows, step 1
// from index 2 stays at 2.
std::optional<QString> MainWindowModel::keyboardSelection(const QList<JobListItem>& filtered,
                                                          const std::optional<QString>& selected, int step)
{
    if (filtered.isEmpty()) {
        return std::nullopt;
    }
    if (selected) {
        for (qsizetype i = 0; i < filtered.size(); ++i) {
            if (filtered[i].id() == *selected) {
                return filtered[std::clamp<qsizetype>(i + step, 0, filtered.size() - 1)].id();
            }
        }
    }
    // With nothing selected, or a selection that is no longer listed, moving down enters at the
    // first row and moving up at the last.
    return step < 1 ? filtered.constLast().id() : filtered.constFirst().id();
}

// A selection hidden by the search or scope gives nothing, so only a row in the given list can be
// opened.
std::optional<QString> MainWindowModel::openableSelection(const QList<JobListItem>& filtered,
                                                          const std::optional<QString>& selected)
{
    if (!selected) {
        return std::nullopt;
    }
    const bool listed = std::any_of(filtered.cbegin(), filtered.cend(),
                                    [&](const JobListItem& item) { return item.id() == *selected; });
    return listed ? selected : std::nullopt;
}

namespace {

// Checks the selection and the target separately and flags those whose item no longer exists. Ids
// with another prefix are passed over, so pruning automations leaves a selected job alone.
template <typename Exists>
MainWindowModel::Prune pruneGone(const std::optional<QString>& selected, const std::optional<QString>& target,
                                 QStringView prefix, Exists exists)
{
    MainWindowModel::Prune prune;
    for (const std::optional<QString>& candidate : {selected, target}) {
        if (!candidate || !candidate->startsWith(prefix) || exists(QStringView(*candidate).mid(prefix.size()))) {
            continue;
        }
        // Comparing with both values sets both flags when selection and target name the same
        // missing item. The or keeps a flag set in the first round through the second.
        prune.clearSelection = prune.clearSelection || selected == candidate;
        prune.clearTarget = prune.clearTarget || target == candidate;
    }
    return prune;
}

} // namespace

MainWindowModel::Prune MainWindowModel::pruneAutomationSelection(const std::optional<QString>& selected,
                                                                 const std::optional<QString>& target,
                                                                 const QList<CodexAutomation>& automations)
{
    return pruneGone(selected, target, JobListItem::automationPrefix, [&](QStringView id) {
        return std::any_of(automations.cbegin(), automations.cend(),
                           [&](const CodexAutomation& automation) { return automation.id == id; });
    });
}

MainWindowModel::Prune MainWindowModel::pruneRoutineSelection(const std::optional<QString>& selected,
                                                              const std::optional<QString>& target,
                                                              const QList<JobListItem::Routine>& routines)
{
    return pruneGone(selected, target, JobListItem::routinePrefix, [&](QStringView id) {
        return std::any_of(routines.cbegin(), routines.cend(),
                           [&](const JobListItem::Routine& routine) { return routine.id == id; });
    });
}

// Typing in the overview leads to the full list. Blank text does not count as a search, and
// clearing the text later does not lead back.
SidebarItem MainWindowModel::sidebarAfterSearchChange(SidebarItem current, const QString& searchText)
{
    if (current == SidebarItem::Overview && !searchText.trimmed().isEmpty()) {
        return SidebarItem::AllJobs;
    }
    return current;
}

QDateTime MainWindowModel::historyStart(const QDateTime& now, const QTimeZone& zone)
{
    // The date is moved into the zone first, because the day and the month it falls in depend on
    // the zone.
    const QDateTime local = now.toTimeZone(zone);
    QDateTime fourteen = local.addDays(-historyDays);
    // If the date arithmetic leaves the valid range, the start falls back to the present moment.
    if (!fourteen.isValid()) {
        fourteen = local;
    }
    QDateTime monthStart = QDate(local.date().year(), local.date().month(), 1).startOfDay(zone);
    if (!monthStart.isValid()) {
        monthStart = fourteen;
    }
    // The earlier start wins, so the range covers both the current month and the last historyDays
    // days. Early in a month the day count reaches further back; late in it, the first of the
    // month can.
    return monthStart < fourteen ? monthStart : fourteen;
}

} // namespace velmora
