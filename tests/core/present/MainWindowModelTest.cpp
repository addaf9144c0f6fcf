/*
 * Feeds hand-built Input values to MainWindowModel, which turns jobs, automations, routines, run
 * logs and a clock tick into what the main window shows. Items are gathered with allJobListItems,
 * narrowed by sidebar scope and search, sorted, and then grouped into sections; evaluate returns
 * these together with counts, statistics and the next-up strip. An optional SearchMemo in the
 * Input lives on between calls, and results obtained with it must equal those of a fresh
 * evaluation. Row ids with a kind prefix, such as job:a, tie the list to selection, keyboard
 * movement and pruning.
 */
#include "core/present/mainwindow/MainWindowModel.h"
#include "core/present/mainwindow/SearchMemo.h"
#include "core/present/mainwindow/TextSearch.h"
#include "core/text/VelmoraFormat.h"
#include "support/LocalDateTime.h"

#include <gtest/gtest.h>

#include <QSet>

// Runs in UTC; the history window takes its zone as an argument and is checked in named zones.
namespace velmora {
namespace {

using namespace Qt::StringLiterals;
using Model = MainWindowModel;
using test::localDateTime;

// Many expectations hang on this moment: the default automation rule fires daily at 09:00, one
// hour after it. Moving the tick changes the sort orders and the next-up strip.
const QDateTime kTick = localDateTime(2026, 3, 2, 8, 0);

// The search tests rely on these defaults: the schedule contains blanks, and the command is a
// plain word that none of their queries hits.
CronJob job(const QString& id, const QString& name, bool active = true, const QString& schedule = u"0 3 * * *"_s)
{
    CronJob j;
    j.id = id;
    j.name = name;
    j.schedule = schedule;
    j.command = u"true"_s;
    j.isActive = active;
    return j;
}

CodexAutomation automation(const QString& id, const QString& name, const QString& status = u"ACTIVE"_s,
                           const QString& rrule = u"FREQ=DAILY;BYHOUR=9;BYMINUTE=0"_s)
{
    CodexAutomation a;
    a.id = id;
    a.name = name;
    a.status = status;
    a.rrule = rrule;
    return a;
}

// No reason means the routine is not suspended. The id is repeated in the name, so routines with
// different ids also differ in name.
JobListItem::Routine routine(const QString& id, std::optional<QString> suspensionReason)
{
    JobListItem::Routine r;
    r.id = id;
    r.name = u"routine "_s + id;
    r.suspensionReason = std::move(suspensionReason);
    return r;
}

// The finish time is the start plus the given seconds and is set only if there is an exit code
// too. Without a code the run counts as in progress, whatever the seconds say. The seconds may be
// zero or negative, which the statistics table uses.
RunSummary run(const QString& jobId, const QDateTime& start, std::optional<qint64> exitCode,
                 std::optional<qint64> seconds = 1)
{
    RunSummary log = ExecutionLog::create(ExecutionLog::newId(), jobId, ExecutionLog::ExecutionTrigger::Scheduled,
                                            start);
    log.exitCode = exitCode;
    if (exitCode && seconds) {
        log.finishedAt = start.addSecs(*seconds);
    }
    return log;
}

RunSummary running(const QString& jobId, const QDateTime& start)
{
    return run(jobId, start, std::nullopt);
}

// Keeps the order of the items, so comparing the result checks order as well as content.
QStringList ids(const QList<JobListItem>& items)
{
    QStringList out;
    for (const JobListItem& item : items) {
        out.append(item.id());
    }
    return out;
}

// Carries no search memo, so each evaluation starts afresh unless a test adds one. The zone and
// locale are fixed to keep texts and calendar days the same on every machine.
Model::Input baseInput()
{
    Model::Input input;
    input.clockTick = kTick;
    input.zone = QTimeZone::utc();
    input.locale = QLocale::c();
    return input;
}

// --- Items, scopes and search ---

TEST(MainWindowModel, Items_RowIdsAndActiveFlagPerKind)
{
    Model::Input input = baseInput();
    input.jobs = {job(u"J1"_s, u"one"_s)};
    input.automations = {automation(u"a1"_s, u"auto"_s, u"aCtIvE"_s), automation(u"a2"_s, u"blank"_s, QString())};
    input.routines = {routine(u"r1"_s, u""_s)};
    const QList<JobListItem> all = Model::allJobListItems(input);
    // Jobs come first, then automations, then routines, and each id gets the prefix of its kind.
    // Later tests depend on both.
    EXPECT_EQ(ids(all), (QStringList{u"job:J1"_s, u"automation:a1"_s, u"automation:a2"_s, u"claude-routine:r1"_s}));
    EXPECT_TRUE(all[1].isActive());  // ACTIVE in any letter case
    EXPECT_FALSE(all[2].isActive()); // the empty status is paused
    EXPECT_TRUE(all[3].isActive());  // an empty suspension reason is no suspension
    // A non-empty reason suspends the routine; being disabled, as below, is enough by itself
    // without any reason.
    EXPECT_FALSE(JobListItem(routine(u"r2"_s, u"quota"_s)).isActive());
    JobListItem::Routine disabled = routine(u"r3"_s, std::nullopt);
    disabled.enabled = false;
    EXPECT_FALSE(JobListItem(disabled).isActive());
}

TEST(MainWindowModel, Scopes_HoldTheirKindsInListOrder)
{
    Model::Input input = baseInput();
    input.jobs = {job(u"idle"_s, u"idle"_s), job(u"fails"_s, u"fails"_s), job(u"runsPaused"_s, u"runs"_s, false),
                  job(u"recovered"_s, u"recovered"_s), job(u"oldFailure"_s, u"old"_s)};
    input.automations = {automation(u"on"_s, u"on"_s), automation(u"off"_s, u"off"_s, u"paused"_s)};
    // A count of 0 must not be taken for running just because the job has an entry, so idle stays
    // out of the Running scope.
    input.runningJobCounts = {{u"runsPaused"_s, 1}, {u"idle"_s, 0}};
    input.logsByJob = {
        // The newest run is in progress; the one before it failed.
        {u"fails"_s, {run(u"fails"_s, kTick.addSecs(-600), 1), running(u"fails"_s, kTick.addSecs(-60))}},
        {u"recovered"_s, {run(u"recovered"_s, kTick.addSecs(-600), 2), run(u"recovered"_s, kTick.addSecs(-60), 0)}},
        {u"oldFailure"_s, {}},
    };
    const QList<JobListItem> all = Model::allJobListItems(input);
    // One item may belong to several scopes: runsPaused is found under both Running and Paused.
    // The job oldFailure has an empty log list and so does not count as failing, and recovered is
    // cleared by its later run with code 0.
    const struct
    {
        SidebarItem destination;
        QStringList expected;
    } cases[] = {
        {SidebarItem::Overview, ids(all)},
        {SidebarItem::AllJobs, ids(all)},
        {SidebarItem::Running, {u"job:runsPaused"_s}},
        {SidebarItem::Failing, {u"job:fails"_s}},
        {SidebarItem::Paused, {u"job:runsPaused"_s, u"automation:off"_s}},
        {SidebarItem::Automations, {u"automation:on"_s, u"automation:off"_s}},
        {SidebarItem::Services, {}},
    };
    // The counts are read from a full evaluation but compared with the separately scoped lists, so
    // the sidebar numbers cannot drift away from the rows they announce.
    const Model::Snapshot snapshot = Model::evaluate(input);
    for (const auto& c : cases) {
        EXPECT_EQ(ids(Model::scopedItems(all, c.destination, input)), c.expected) << toString(c.destination).toStdString();
        EXPECT_EQ(snapshot.scopeCounts.value(c.destination), c.expected.size());
    }
}

TEST(MainWindowModel, SidebarRawValues_AreExact)
{
    // Shows that both directions agree, but not which texts are used; a few of those are pinned
    // below along with letter case and stray blanks.
    for (const SidebarItem item : allSidebarItems()) {
        EXPECT_EQ(sidebarItemFromString(toString(item)), item);
    }
    EXPECT_EQ(allSidebarItems().size(), 7);
    EXPECT_EQ(sidebarItemFromString(u"AllJobs"_s), std::nullopt);
    EXPECT_EQ(sidebarItemFromString(u"allJobs "_s), std::nullopt);
    EXPECT_EQ(sidebarItemLabel(SidebarItem::AllJobs), u"すべてのジョブ"_s);
    EXPECT_EQ(jobSortFromString(u"NextRun"_s), std::nullopt);
    EXPECT_EQ(jobSortFromString(u"lastRun"_s), JobSort::LastRun);
}

TEST(MainWindowModel, Search_MatchesOnlyTheSearchedFields)
{
    // The folder, group and tag texts occur nowhere else in the data, so a hit on any of them can
    // only mean that the field is being searched.
    CronJob backup = job(u"b"_s, u"Backup Photos"_s);
    backup.command = u"rsync -a ~/Pictures /mnt"_s;
    backup.workingDirectory = u"/home/u/secretfolder"_s;
    backup.groupName = u"grouped"_s;
    backup.tagsText = u"tagged"_s;
    CronJob daily = job(u"d"_s, u"daily"_s, true, u"@daily"_s);
    daily.jobType = CronJob::JobType::ClaudePrompt;
    daily.prompt = u"r\u00e9sum\u00e9"_s; // composed
    CronJob cafe = job(u"c"_s, u"Cafe\u0301"_s, true, u"@hourly"_s); // decomposed
    CronJob mark = job(u"m"_s, u"q\u0301"_s, true, u"@weekly"_s);    // no composed form exists
    // The automation's prompt is set but must not be found, whereas the prompt of the job above
    // must be.
    CodexAutomation nightly = automation(u"auto-1"_s, u"Nightly sync"_s);
    nightly.model = u"gpt-5"_s;
    nightly.prompt = u"hidden prompt"_s;

    Model::Input input = baseInput();
    input.jobs = {backup, daily, cafe, mark};
    input.automations = {nightly};
    const QList<JobListItem> all = Model::allJobListItems(input);

    // Both query and text are compared in one composed form. The upper-case, decomposed résumé
    // therefore finds the composed one, while cafe misses Cafe with its accent even though the
    // stored characters begin with those four letters. An automation's id is searched, but not the
    // automation: prefix of its row id. An empty query matches everything.
    const struct
    {
        QString query;
        QSet<QString> expected;
    } cases[] = {
        {u"BACKUP"_s, {u"job:b"_s}},
        {u"photos"_s, {u"job:b"_s}},
        // A blank is in every five-field schedule, not in "@daily".
        {u" "_s, {u"job:b"_s, u"automation:auto-1"_s}},
        {u"secretfolder"_s, {}},
        {u"grouped"_s, {}},
        {u"tagged"_s, {}},
        {u"command"_s, {}}, // the kind is not searched
        {u"caf\u00e9"_s, {u"job:c"_s}},
        {u"cafe"_s, {}}, // diacritics are not folded
        {u"RE\u0301SUME\u0301"_s, {u"job:d"_s}},
        {u"q"_s, {}}, // a base letter under a combining mark is not a hit
        {u"q\u0301"_s, {u"job:m"_s}},
        {u"\u0301"_s, {}},
        {u"ＢＡＣＫＵＰ"_s, {}}, // widths stay distinct
        {u"作業フォルダなし"_s, {u"automation:auto-1"_s}},
        {u"auto-1"_s, {u"automation:auto-1"_s}},
        {u"automation:"_s, {}},
        {u"GPT-5"_s, {u"automation:auto-1"_s}},
        {u"hidden"_s, {}},
        {QString(10000, u'a'), {}},
        {QString(), {u"job:b"_s, u"job:d"_s, u"job:c"_s, u"job:m"_s, u"automation:auto-1"_s}},
    };
    for (const auto& c : cases) {
        QSet<QString> matched;
        for (const JobListItem& item : all) {
            // matchesSearch expects a query that is already in lower case, so the caller has to
            // convert it first.
            if (Model::matchesSearch(item, c.query.toLower())) {
                matched.insert(item.id());
            }
        }
        EXPECT_EQ(matched, c.expected) << c.query.left(20).toStdString();
        // The list applies the same rule to the raw text, lower-casing it itself.
        input.searchText = c.query;
        input.sidebarItem = SidebarItem::AllJobs;
        // Collected into a set because the question here is which items match; their order is
        // tested further down.
        const QStringList listed = ids(Model::filteredJobListItems(input));
        EXPECT_EQ(QSet<QString>(listed.cbegin(), listed.cend()), c.expected) << c.query.left(20).toStdString();
    }
}

TEST(MainWindowModel, Search_JapaneseKeepsKanaWidthsAndMarksApart)
{
    CronJob backup = job(u"j"_s, u"毎朝のバックアップ"_s);
    backup.command = u"notify ｶﾞｲﾄﾞ"_s; // half-width, each voiced mark a character of its own
    CronJob semiVoiced = job(u"k"_s, u"か\u309A"_s); // no composed form exists
    CronJob voiced = job(u"g"_s, u"か\u3099き"_s);    // composes to "がき"
    Model::Input input = baseInput();
    input.jobs = {backup, semiVoiced, voiced};
    input.sidebarItem = SidebarItem::AllJobs;
    input.searchMemo = std::make_shared<SearchMemo>();

    // A voiced mark belongs to the character before it. A query for か alone finds neither job,
    // since one has it under U+309A and the other under U+3099, while が finds the pair that
    // composes to it. Half-width ｶ behaves the same way under its own mark, although that mark is
    // a separate character.
    const struct
    {
        QString query;
        QSet<QString> expected;
    } cases[] = {
        {u"バックアップ"_s, {u"job:j"_s}},
        {u"朝の"_s, {u"job:j"_s}},
        {u"ばっくあっぷ"_s, {}}, // hiragana and katakana stay distinct
        {u"ﾊﾞｯｸｱｯﾌﾟ"_s, {}},   // and so do widths
        {u"ＮＯＴＩＦＹ"_s, {}},
        {u"ｶﾞｲ"_s, {u"job:j"_s}},
        {u"ｶ"_s, {}}, // a base under a half-width voiced mark is not a hit
        {u"か"_s, {}},
        {u"か\u309A"_s, {u"job:k"_s}},
        {u"が"_s, {u"job:g"_s}},
        {u"か\u3099"_s, {u"job:g"_s}},
        {u"き"_s, {u"job:g"_s}},
    };
    for (const auto& c : cases) {
        // The memo stays the same through all queries, while the loop below asks matchesSearch
        // directly. Both ways have to give the same hits.
        input.searchText = c.query;
        const QStringList listed = ids(Model::filteredJobListItems(input));
        EXPECT_EQ(QSet<QString>(listed.cbegin(), listed.cend()), c.expected) << c.query.toStdString();
        QSet<QString> matched;
        for (const JobListItem& item : Model::allJobListItems(input)) {
            if (Model::matchesSearch(item, c.query.toLower())) {
                matched.insert(item.id());
            }
        }
        EXPECT_EQ(matched, c.expected) << c.query.toStdString();
    }
}

TEST(MainWindowModel, Search_KeptKeysFollowEveryChangeOfAnItem)
{
    CronJob backup = job(u"b"_s, u"Backup"_s);
    CodexAutomation nightly = automation(u"auto-1"_s, u"Nightly"_s);
    nightly.cwds = {u"/home/u/alpha/"_s};
    Model::Input input = baseInput();
    input.jobs = {backup, job(u"x"_s, u"other"_s)};
    input.automations = {nightly};
    input.sidebarItem = SidebarItem::AllJobs;
    input.searchMemo = std::make_shared<SearchMemo>();
    // Changes only the query and keeps the memo, as typing into the search field would. Edits to
    // the input between calls therefore meet keys that are already stored.
    const auto listed = [&](const QString& query) {
        input.searchText = query;
        return ids(Model::filteredJobListItems(input));
    };
    EXPECT_EQ(listed(u"back"_s), QStringList{u"job:b"_s});
    // One entry per item, two jobs and one automation, although only one of them matched the
    // query.
    EXPECT_EQ(input.searchMemo->size(), 3);

    // The same ids with other texts: each changed field is searched as it now reads.
    input.jobs[0].name = u"Restore"_s;
    input.jobs[0].prompt = u"Backup prompt"_s;
    EXPECT_EQ(listed(u"rest"_s), QStringList{u"job:b"_s});
    // The name no longer contains the word, so this hit comes from the prompt alone; once the
    // prompt is reset the job must drop out.
    EXPECT_EQ(listed(u"back"_s), QStringList{u"job:b"_s});
    input.jobs[0].prompt.reset();
    EXPECT_EQ(listed(u"back"_s), QStringList{});

    const QString weekly = u"FREQ=WEEKLY;BYDAY=MO;BYHOUR=7;BYMINUTE=30"_s;
    // The wanted text is taken from a throwaway automation with the same rule, so the test does
    // not depend on how schedules are worded. The assertion after it makes sure that the two rules
    // read differently, or the search would prove nothing.
    const QString weeklyText = automation(u"auto-1"_s, u""_s, u"ACTIVE"_s, weekly).scheduleDescription();
    ASSERT_NE(weeklyText, nightly.scheduleDescription());
    EXPECT_EQ(listed(weeklyText), QStringList{});
    input.automations[0].rrule = weekly;
    EXPECT_EQ(listed(weeklyText), QStringList{u"automation:auto-1"_s});
    EXPECT_EQ(listed(u"alpha"_s), QStringList{u"automation:auto-1"_s});
    // The searched text for a folder comes from the automation's folder list, so replacing the
    // list must make alpha unfindable and beta findable at once.
    input.automations[0].cwds = {u"/home/u/beta"_s};
    EXPECT_EQ(listed(u"alpha"_s), QStringList{});
    EXPECT_EQ(listed(u"beta"_s), QStringList{u"automation:auto-1"_s});

    // Items that are gone are forgotten.
    input.jobs.removeLast();
    input.automations.clear();
    // Forgetting happens during the filtering call, so the query has to run before the size is
    // read. The empty query lists the remaining job and leaves one entry.
    EXPECT_EQ(listed(QString()), QStringList{u"job:b"_s});
    EXPECT_EQ(input.searchMemo->size(), 1);
}

TEST(MainWindowModel, Search_KeystrokesOverTheKeptEvaluationMatchAFreshOne)
{
    Model::Input input = baseInput();
    // Two backup jobs are due at 09:00, as is the automation, so ties occur in the kept evaluation
    // too. The jobs also differ in state: a failed, b is paused, c succeeded and d is running.
    input.jobs = {job(u"a"_s, u"Backup photos"_s), job(u"b"_s, u"バックアップ 夜"_s, false), job(u"c"_s, u"Sync mail"_s),
                  job(u"d"_s, u"backup db"_s)};
    input.nextExecutionByJob = {{u"a"_s, localDateTime(2026, 3, 2, 9, 0)},
                                {u"c"_s, localDateTime(2026, 3, 2, 10, 0)},
                                {u"d"_s, localDateTime(2026, 3, 2, 9, 0)}};
    input.automations = {automation(u"auto-1"_s, u"Nightly backup"_s)};
    input.logsByJob = {{u"a"_s, {run(u"a"_s, kTick.addSecs(-3600), 1)}},
                       {u"c"_s, {run(u"c"_s, kTick.addSecs(-7200), 0, 30)}}};
    input.runningJobCounts = {{u"d"_s, 1}};
    input.sidebarItem = SidebarItem::AllJobs;
    // Only this copy gets a memo; input stays without one and serves as the reference.
    Model::Input kept = input;
    kept.searchMemo = std::make_shared<SearchMemo>();

    const auto sectionsOf = [](const QList<JobListSection>& sections) {
        QStringList out;
        for (const JobListSection& section : sections) {
            out.append(section.id + u':' + ids(section.items).join(u','));
        }
        return out;
    };
    // The queries narrow, change letter case and script, reach one without any hit and return to
    // empty. A kept result that was wrongly reused from an earlier query would show up as a
    // difference from the fresh one.
    const auto expectSame = [&](const char* step) {
        for (const QString& query : {QString(), u"b"_s, u"back"_s, u"BACKUP"_s, u"バック"_s, u"zzz"_s, QString()}) {
            input.searchText = query;
            kept.searchText = query;
            const Model::Snapshot fresh = Model::evaluate(input);
            const Model::Snapshot fast = Model::evaluate(kept);
            const std::string where = std::string(step) + " / " + query.toStdString();
            EXPECT_EQ(ids(fast.filteredItems), ids(fresh.filteredItems)) << where;
            // The ids could agree while the contents are stale, so whole items are compared as
            // well.
            EXPECT_EQ(fast.filteredItems, fresh.filteredItems) << where;
            EXPECT_EQ(sectionsOf(fast.sections), sectionsOf(fresh.sections)) << where;
            EXPECT_EQ(fast.nextUp, fresh.nextUp) << where;
            EXPECT_EQ(fast.statsByJob, fresh.statsByJob) << where;
            EXPECT_EQ(fast.scopeCounts, fresh.scopeCounts) << where;
        }
    };
    expectSame("start");
    // Every kind of change reaches the kept evaluation, however the search stands.
    input.jobs[2].name = u"Backup mail"_s;
    // Changes are copied field by field. Assigning the whole input to kept would replace its memo
    // with the empty one and leave nothing to test.
    kept.jobs = input.jobs;
    expectSame("renamed");
    // Replaces the success of this job with a failure, which moves its statistics, its section and
    // the failing count together.
    input.logsByJob[u"c"_s] = {run(u"c"_s, kTick.addSecs(-60), 2, 5)};
    kept.logsByJob = input.logsByJob;
    expectSame("new run");
    input.runningJobCounts.clear();
    kept.runningJobCounts = input.runningJobCounts;
    expectSame("run ended");
    input.nextExecutionByJob[u"d"_s] = localDateTime(2026, 3, 2, 11, 0);
    kept.nextExecutionByJob = input.nextExecutionByJob;
    expectSame("next run moved");
    // Moves the clock to 09:30, past the 09:00 runs, so those jobs must leave the next-up strip
    // although no item has changed.
    input.clockTick = kept.clockTick = kTick.addSecs(90 * 60);
    expectSame("clock");
    input.sort = kept.sort = JobSort::Name;
    input.sortAscending = kept.sortAscending = false;
    expectSame("sort");
    input.sidebarItem = kept.sidebarItem = SidebarItem::Failing;
    expectSame("scope");
}

TEST(MainWindowModel, Search_SpecialLowerCasingIsIndependentOfLocale)
{
    // "İ" lower-cases to "i" + combining dot above under the default mapping.
    EXPECT_EQ(TextSearch::fold(u"İ"_s), u"i\u0307"_s);
    EXPECT_TRUE(TextSearch::contains(TextSearch::fold(u"İstanbul"_s), TextSearch::fold(u"İST"_s)));
    // The combining dot stands between i and s in the folded name, so the letters ist do not
    // follow one another.
    EXPECT_FALSE(TextSearch::contains(TextSearch::fold(u"İstanbul"_s), TextSearch::fold(u"ist"_s)));
}

// --- Sorting ---

struct SortFixture
{
    // Each case builds a new fixture, so the sort settings of one cannot leak into the next.
    Model::Input input = baseInput();

    SortFixture()
    {
        input.jobs = {job(u"z"_s, u"Zulu"_s), job(u"a"_s, u"alpha"_s), job(u"m"_s, u"Mike"_s, false),
                      job(u"e"_s, u"Echo"_s)};
        input.nextExecutionByJob = {{u"z"_s, localDateTime(2026, 3, 2, 9, 0)},
                                    {u"a"_s, localDateTime(2026, 3, 2, 10, 0)},
                                    // stale entry of a paused job: a paused item has no next run
                                    {u"m"_s, localDateTime(2026, 3, 2, 8, 30)}};
        CodexAutomation bravo = automation(u"b"_s, u"Bravo"_s); // 09:00, equal to Zulu
        CodexAutomationRun bravoRun;
        bravoRun.date = localDateTime(2026, 3, 2, 5, 0);
        bravo.runs = {bravoRun};
        input.automations = {bravo, automation(u"d"_s, u"Delta"_s, u"PAUSED"_s)};
        // Last runs by start time are Mike 07:30, Zulu 07:00, alpha 06:00 and Bravo 05:00. Zulu's
        // finished run began at 06:00 like alpha's, so only its run in progress puts it ahead.
        input.logsByJob = {{u"z"_s, {run(u"z"_s, kTick.addSecs(-7200), 0), running(u"z"_s, kTick.addSecs(-3600))}},
                           {u"a"_s, {run(u"a"_s, kTick.addSecs(-7200), 0)}},
                           {u"m"_s, {run(u"m"_s, kTick.addSecs(-1800), 1)}}};
        input.sidebarItem = SidebarItem::AllJobs;
    }
};

TEST(MainWindowModel, Sort_KeysAndDirections)
{
    // Names compare without regard to case: alpha precedes Bravo, although a small a has a higher
    // code than a capital B. Reversing the direction turns only the dated or named keys around,
    // not the order among ties or undated items.
    const struct
    {
        JobSort sort;
        bool ascending;
        QStringList names;
    } cases[] = {
        // Undated items go last in both directions, in name order; equal dates go by name ascending.
        {JobSort::NextRun, true, {u"Bravo"_s, u"Zulu"_s, u"alpha"_s, u"Delta"_s, u"Echo"_s, u"Mike"_s}},
        {JobSort::NextRun, false, {u"alpha"_s, u"Bravo"_s, u"Zulu"_s, u"Delta"_s, u"Echo"_s, u"Mike"_s}},
        {JobSort::Name, true, {u"alpha"_s, u"Bravo"_s, u"Delta"_s, u"Echo"_s, u"Mike"_s, u"Zulu"_s}},
        {JobSort::Name, false, {u"Zulu"_s, u"Mike"_s, u"Echo"_s, u"Delta"_s, u"Bravo"_s, u"alpha"_s}},
        // A run in progress counts by its start; a paused job keeps its last run.
        {JobSort::LastRun, false, {u"Mike"_s, u"Zulu"_s, u"alpha"_s, u"Bravo"_s, u"Delta"_s, u"Echo"_s}},
        {JobSort::LastRun, true, {u"Bravo"_s, u"alpha"_s, u"Zulu"_s, u"Mike"_s, u"Delta"_s, u"Echo"_s}},
    };
    for (const auto& c : cases) {
        SortFixture f;
        f.input.sort = c.sort;
        f.input.sortAscending = c.ascending;
        QStringList names;
        for (const JobListItem& item : Model::filteredJobListItems(f.input)) {
            names.append(item.name());
        }
        EXPECT_EQ(names, c.names) << toString(c.sort).toStdString() << (c.ascending ? " asc" : " desc");
    }
}

TEST(MainWindowModel, Sort_NamesCompareAsCharactersAndEqualNamesKeepStoreOrder)
{
    Model::Input input = baseInput();
    input.sidebarItem = SidebarItem::AllJobs;
    input.sort = JobSort::Name;
    // Digits are compared one by one, so Job 10 goes before Job 9 because 1 is less than 9. The
    // names report and REPORT are equal once case is ignored.
    input.jobs = {job(u"9"_s, u"Job 9"_s), job(u"r"_s, u"report"_s), job(u"10"_s, u"Job 10"_s)};
    input.automations = {automation(u"R"_s, u"REPORT"_s)};
    for (const bool ascending : {true, false}) {
        input.sortAscending = ascending;
        const QStringList order = ids(Model::filteredJobListItems(input));
        EXPECT_LT(order.indexOf(u"job:10"_s), order.indexOf(u"job:9"_s) + (ascending ? 0 : 4));
        // Equal names stay in store order, jobs before automations, in both directions. Sorting
        // upwards and then reversing the list would swap them.
        EXPECT_EQ(order.indexOf(u"automation:R"_s), order.indexOf(u"job:r"_s) + 1) << ascending;
    }
    input.sortAscending = true;
    EXPECT_EQ(ids(Model::filteredJobListItems(input)),
              (QStringList{u"job:10"_s, u"job:9"_s, u"job:r"_s, u"automation:R"_s}));
}

TEST(MainWindowModel, Sort_DateOrderOfOptionalDates)
{
    const QDateTime early = kTick;
    const QDateTime late = kTick.addSecs(60);
    // An absent date never comes first, whichever direction is asked for. Two equal or two absent
    // dates give false, as a sort comparison needs for equal values; the name can then decide
    // between them.
    EXPECT_FALSE(Model::dateComesBefore(std::nullopt, early, true));
    EXPECT_FALSE(Model::dateComesBefore(std::nullopt, std::nullopt, false));
    EXPECT_TRUE(Model::dateComesBefore(early, std::nullopt, false));
    EXPECT_TRUE(Model::dateComesBefore(early, late, true));
    EXPECT_TRUE(Model::dateComesBefore(late, early, false));
    EXPECT_FALSE(Model::dateComesBefore(early, early, true));
}

TEST(MainWindowModel, SortControl_PicksKeyAndDirection)
{
    // Picking the key already in use flips its direction. Name starts ascending, and LastRun comes
    // out descending, which puts the newest run on top.
    JobSortOrder order;
    order = pickJobSort(order, JobSort::Name);
    EXPECT_EQ(order, (JobSortOrder{JobSort::Name, true}));
    order = pickJobSort(order, JobSort::Name);
    EXPECT_EQ(order, (JobSortOrder{JobSort::Name, false}));
    order = pickJobSort(order, JobSort::LastRun);
    EXPECT_EQ(order, (JobSortOrder{JobSort::LastRun, false}));
}

// --- Sections ---

TEST(MainWindowModel, Sections_FixedOrderWithTheRunningPausedDuplicate)
{
    Model::Input input = baseInput();
    input.sidebarItem = SidebarItem::AllJobs;
    input.sort = JobSort::Name;
    // Each job stands for one combination of state and last result, and its name starts with a
    // letter in the order of the list, so sorting by name keeps the layout easy to read.
    input.jobs = {job(u"run"_s, u"a run"_s),
                  job(u"fail"_s, u"b fail"_s),
                  job(u"ok"_s, u"c ok"_s),
                  job(u"pause"_s, u"d pause"_s, false),
                  job(u"manual"_s, u"e manual"_s, false),
                  job(u"failRun"_s, u"f failRun"_s),
                  job(u"failPaused"_s, u"g failPaused"_s, false)};
    input.automations = {automation(u"x"_s, u"x on"_s), automation(u"y"_s, u"y off"_s, u"PAUSED"_s)};
    input.runningJobCounts = {{u"run"_s, 1}, {u"manual"_s, 1}, {u"failRun"_s, 2}};
    input.logsByJob = {{u"fail"_s, {run(u"fail"_s, kTick, 1)}},
                       {u"manual"_s, {run(u"manual"_s, kTick, 0)}},
                       {u"failRun"_s, {run(u"failRun"_s, kTick, 3)}},
                       {u"failPaused"_s, {run(u"failPaused"_s, kTick, 4)}}};
    const QList<JobListSection> sections = Model::groupedJobListSections(Model::filteredJobListItems(input), input);
    QStringList layout;
    for (const JobListSection& section : sections) {
        layout.append(section.id + u'=' + ids(section.items).join(u','));
    }
    // Running takes a job out of failing, as failRun shows, and failing takes it out of paused, as
    // failPaused shows. Only manual appears twice, because a paused job that is running is listed
    // in both places. Automations stay in their own section whether active or not.
    EXPECT_EQ(layout, (QStringList{u"running=job:run,job:manual,job:failRun"_s, u"failing=job:fail,job:failPaused"_s,
                                   u"active=job:ok"_s, u"paused=job:pause,job:manual"_s,
                                   u"automations=automation:x,automation:y"_s}));
    // Stops the test here if a section is missing, since the checks below index the list directly.
    ASSERT_EQ(sections.size(), 5);
    EXPECT_EQ(sections[0].title, u"実行中"_s);
    EXPECT_EQ(sections[0].detail, u"現在実行されています"_s);
    EXPECT_EQ(sections[0].color, (ThemeTint{ThemeColor::Info, 1.0}));
    EXPECT_EQ(sections[1].color.color, ThemeColor::Danger);
    EXPECT_EQ(sections[2].color.color, ThemeColor::Success);
    EXPECT_EQ(sections[3].color.color, ThemeColor::TextTertiary);
    EXPECT_EQ(sections[4].title, u"Codexオートメーション"_s);

    // Inside a section the items follow the sort.
    input.sortAscending = false;
    const QList<JobListSection> reversed = Model::groupedJobListSections(Model::filteredJobListItems(input), input);
    EXPECT_EQ(ids(reversed[0].items), (QStringList{u"job:failRun"_s, u"job:manual"_s, u"job:run"_s}));

    input.searchText = u"x on"_s;
    // Sections without items are left out altogether, so one match gives one section and no match
    // gives an empty list.
    const QList<JobListSection> onlyAutomations = Model::evaluate(input).sections;
    ASSERT_EQ(onlyAutomations.size(), 1);
    EXPECT_EQ(onlyAutomations[0].id, u"automations"_s);
    input.searchText = u"nothing at all"_s;
    EXPECT_TRUE(Model::evaluate(input).sections.isEmpty());
}

// --- Next-up strip, statistics, dot colours ---

TEST(MainWindowModel, NextUp_SixSoonestStrictlyAfterTheTickJobsFirstOnTies)
{
    Model::Input input = baseInput();
    // Job i is due i + 2 hours after the tick, so the seven run from 10:00 to 16:00. Together with
    // the entries added below there are more candidates than the strip has room for.
    for (int i = 0; i < 7; ++i) {
        input.jobs.append(job(QString::number(i), u"job "_s + QString::number(i)));
        input.nextExecutionByJob.insert(QString::number(i), kTick.addSecs(3600 * (i + 2)));
    }
    input.jobs.append(job(u"due"_s, u"due now"_s));
    input.nextExecutionByJob.insert(u"due"_s, kTick);
    input.jobs.append(job(u"soon"_s, u"one second"_s));
    input.nextExecutionByJob.insert(u"soon"_s, kTick.addSecs(1));
    input.jobs.append(job(u"paused"_s, u"paused"_s, false));
    input.nextExecutionByJob.insert(u"paused"_s, kTick.addSecs(2));
    input.jobs[0].name = u"first job"_s;
    // Moves job 0 from 10:00 to 09:00, level with the automation.
    input.nextExecutionByJob[u"0"_s] = localDateTime(2026, 3, 2, 9, 0);   // ties with the automation
    input.automations = {automation(u"au"_s, u"auto"_s),                  // next 09:00
                         automation(u"off"_s, u"off"_s, u"PAUSED"_s)};
    input.logsByJob = {{u"soon"_s, {run(u"soon"_s, kTick.addSecs(-60), 1)}}};
    input.sidebarItem = SidebarItem::Failing; // the strip ignores scope, search and sort
    input.searchText = u"zzz"_s;
    input.sort = JobSort::Name;

    const QList<NextUpEntry> entries = Model::nextUpEntries(input);
    QStringList got;
    for (const NextUpEntry& entry : entries) {
        got.append(entry.id);
    }
    // The order follows from the times: soon at 08:00:01, job 0 and the automation at 09:00, then
    // jobs 1 to 3 at 11:00, 12:00 and 13:00. Jobs 4 to 6 fall off the end. The run due exactly at
    // the tick is left out, and so is the paused job despite its entry.
    EXPECT_EQ(got, (QStringList{u"job:soon"_s, u"job:0"_s, u"automation:au"_s, u"job:1"_s, u"job:2"_s, u"job:3"_s}));
    // A job's colour reflects its last result, danger for soon and a faint grey for job 0, which
    // has no runs. The automation gets the info colour.
    EXPECT_EQ(entries[0].color, (ThemeTint{ThemeColor::Danger, 1.0}));
    EXPECT_EQ(entries[1].color, (ThemeTint{ThemeColor::TextTertiary, 0.7}));
    EXPECT_EQ(entries[2].color, (ThemeTint{ThemeColor::Info, 1.0}));
    EXPECT_EQ(entries[1].name, u"first job"_s);
    EXPECT_EQ(Model::evaluate(input).nextUp, entries);
}

TEST(MainWindowModel, JobStats_Table)
{
    const QDateTime t = kTick;
    QList<RunSummary> twelve;
    // Run i lasts i seconds and starts at i * 100, so each duration shows which run it came from.
    // The newest eight last 4 to 11 seconds, and their average is 7.5.
    for (int i = 0; i < 12; ++i) {
        twelve.append(run(u"j"_s, t.addSecs(i * 100), 0, i));
    }
    // Has an exit code but no finish time, a pair that run cannot produce through its default
    // arguments.
    RunSummary noFinish = run(u"j"_s, t, 5);
    noFinish.finishedAt.reset();
    // A duration below zero is drawn as 0, but the finish time is kept as recorded, 30 seconds
    // before the start. Without a finish time the start takes its place, and the run adds no
    // duration.
    const struct
    {
        const char* name;
        QList<RunSummary> logs;
        QList<double> series;
        JobStats::LastOutcome outcome;
        std::optional<qint64> code;
        std::optional<QDateTime> at;
    } cases[] = {
        {"none", {}, {}, JobStats::LastOutcome::Unknown, std::nullopt, std::nullopt},
        {"twelve", twelve, {4, 5, 6, 7, 8, 9, 10, 11}, JobStats::LastOutcome::Success, 0, t.addSecs(1100 + 11)},
        {"running newest",
         {run(u"j"_s, t, 0, 3), run(u"j"_s, t.addSecs(10), 2, 4), running(u"j"_s, t.addSecs(20))},
         {3, 4},
         JobStats::LastOutcome::Failure,
         2,
         t.addSecs(14)},
        {"negative", {run(u"j"_s, t, 0, -30)}, {0}, JobStats::LastOutcome::Success, 0, t.addSecs(-30)},
        {"code without finish", {noFinish}, {}, JobStats::LastOutcome::Failure, 5, t},
        // The outcome looks past the newest eight.
        {"old outcome",
         [&] {
             // Nine newer runs in progress push the finished one out of the newest eight. Its
             // duration is therefore missing from the series, while its code and finish time are
             // still found.
             QList<RunSummary> logs{run(u"j"_s, t, 7)};
             for (int i = 1; i <= 9; ++i) {
                 logs.append(running(u"j"_s, t.addSecs(i)));
             }
             return logs;
         }(),
         {},
         JobStats::LastOutcome::Failure,
         7,
         t.addSecs(1)},
    };
    for (const auto& c : cases) {
        const JobStats stats = JobStats::from(c.logs);
        EXPECT_EQ(stats.durationSeries, c.series) << c.name;
        EXPECT_EQ(stats.lastOutcome, c.outcome) << c.name;
        EXPECT_EQ(stats.lastExitCode, c.code) << c.name;
        EXPECT_EQ(stats.lastFinishedAt, c.at) << c.name;
    }
    EXPECT_EQ(JobStats::from({}).avgDurationLabel, u"—"_s);
    EXPECT_EQ(JobStats::from(twelve).avgDurationLabel, VelmoraFormat::duration(7.5));
}

TEST(MainWindowModel, DotColor_Table)
{
    JobStats failed;
    failed.lastOutcome = JobStats::LastOutcome::Failure;
    JobStats succeeded;
    succeeded.lastOutcome = JobStats::LastOutcome::Success;
    // Being paused hides even a failure. The two grey tints differ only in strength, 0.5 for
    // paused and 0.7 for an active job without a result.
    const struct
    {
        bool active;
        JobStats stats;
        ThemeTint expected;
    } cases[] = {
        {false, failed, {ThemeColor::TextTertiary, 0.5}},
        {true, succeeded, {ThemeColor::Success, 1.0}},
        {true, failed, {ThemeColor::Danger, 1.0}},
        {true, JobStats{}, {ThemeColor::TextTertiary, 0.7}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Model::dotColor(job(u"j"_s, u"j"_s, c.active), c.stats), c.expected);
    }
}

// --- Selection, keyboard, pruning, search side effects, history window ---

TEST(MainWindowModel, RowLookups_NeedTheExactPrefixAndId)
{
    // Two jobs share the id A, and the first one in the list wins. AB guards against a lookup that
    // matches only the start of an id.
    const QList<CronJob> jobs{job(u"A"_s, u"first"_s), job(u"AB"_s, u"second"_s), job(u"A"_s, u"duplicate"_s)};
    const QList<CodexAutomation> automations{automation(u"A"_s, u"auto"_s)};
    EXPECT_EQ(Model::jobForRowID(u"job:A"_s, jobs)->name, u"first"_s);
    EXPECT_EQ(Model::jobForRowID(u"job:AB"_s, jobs)->name, u"second"_s);
    EXPECT_FALSE(Model::jobForRowID(u"job:a"_s, jobs));
    EXPECT_FALSE(Model::jobForRowID(u"automation:A"_s, jobs));
    EXPECT_FALSE(Model::jobForRowID(u"A"_s, jobs));
    EXPECT_EQ(Model::automationForRowID(u"automation:A"_s, automations)->name, u"auto"_s);
    EXPECT_FALSE(Model::automationForRowID(u"job:A"_s, automations));
    EXPECT_FALSE(Model::automationForRowID(u"claude-routine:A"_s, automations));
}

TEST(MainWindowModel, KeyboardSelection_Table)
{
    const QList<JobListItem> list{job(u"1"_s, u"a"_s), job(u"2"_s, u"b"_s), automation(u"3"_s, u"c"_s)};
    const std::optional<QString> none;
    // With nothing selected, a step down picks the first row and a step up the last. A selected
    // row that has left the list is treated the same way. At either end the selection stays where
    // it is and does not wrap around.
    const struct
    {
        std::optional<QString> selected;
        int step;
        std::optional<QString> expected;
    } cases[] = {
        {none, 1, u"job:1"_s},
        {none, -1, u"automation:3"_s},
        {u"job:1"_s, 1, u"job:2"_s},
        {u"job:2"_s, -1, u"job:1"_s},
        {u"job:1"_s, -1, u"job:1"_s},
        {u"automation:3"_s, 1, u"automation:3"_s},
        {u"job:gone"_s, 1, u"job:1"_s},
        {u"job:gone"_s, -1, u"automation:3"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Model::keyboardSelection(list, c.selected, c.step), c.expected) << c.selected.value_or(u"-"_s).toStdString();
    }
    EXPECT_EQ(Model::keyboardSelection({}, none, 1), std::nullopt);
    // An id is handed back only if its row is in the given list, so a selection that was filtered
    // away cannot be opened.
    EXPECT_EQ(Model::openableSelection(list, u"job:2"_s), u"job:2"_s);
    EXPECT_EQ(Model::openableSelection(list, u"job:gone"_s), std::nullopt);
    EXPECT_EQ(Model::openableSelection(list, none), std::nullopt);
}

TEST(MainWindowModel, KeyboardOrder_FollowsTheFilteredListNotTheSections)
{
    Model::Input input = baseInput();
    input.sidebarItem = SidebarItem::AllJobs;
    input.sort = JobSort::Name;
    input.jobs = {job(u"a"_s, u"a"_s), job(u"b"_s, u"b"_s)};
    input.runningJobCounts = {{u"b"_s, 1}}; // b's section comes first
    const Model::Snapshot snapshot = Model::evaluate(input);
    EXPECT_EQ(ids(snapshot.sections[0].items), QStringList{u"job:b"_s});
    // The first step lands on a, the first row of the sorted list, although the display starts
    // with b.
    EXPECT_EQ(Model::keyboardSelection(snapshot.filteredItems, std::nullopt, 1), u"job:a"_s);
}

TEST(MainWindowModel, Prune_ClearsOnlyGoneAutomations)
{
    const QList<CodexAutomation> present{automation(u"kept"_s, u"k"_s)};
    // Selection and target are judged separately, each by its own id. Ids of jobs and routines are
    // left alone here even if their items are gone, because the list passed in says nothing about
    // them.
    const struct
    {
        std::optional<QString> selected;
        std::optional<QString> target;
        bool clearSelection;
        bool clearTarget;
    } cases[] = {
        {u"automation:gone"_s, u"automation:gone"_s, true, true},
        {u"automation:gone"_s, u"automation:kept"_s, true, false},
        {u"automation:kept"_s, u"automation:gone"_s, false, true},
        {u"job:gone"_s, u"claude-routine:gone"_s, false, false},
        {std::nullopt, std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        const Model::Prune prune = Model::pruneAutomationSelection(c.selected, c.target, present);
        EXPECT_EQ(prune.clearSelection, c.clearSelection);
        EXPECT_EQ(prune.clearTarget, c.clearTarget);
    }
    // Routines have a function of their own; with an empty list, a selected routine counts as
    // gone.
    EXPECT_TRUE(Model::pruneRoutineSelection(u"claude-routine:r"_s, std::nullopt, {}).clearSelection);
}

TEST(MainWindowModel, SearchChange_MovesOnlyTheOverview)
{
    EXPECT_EQ(Model::sidebarAfterSearchChange(SidebarItem::Overview, u"a"_s), SidebarItem::AllJobs);
    // Text made only of blanks and line breaks does not count as a search, so the overview stays.
    EXPECT_EQ(Model::sidebarAfterSearchChange(SidebarItem::Overview, u" \n"_s), SidebarItem::Overview);
    EXPECT_EQ(Model::sidebarAfterSearchChange(SidebarItem::Overview, QString()), SidebarItem::Overview);
    EXPECT_EQ(Model::sidebarAfterSearchChange(SidebarItem::Failing, u"a"_s), SidebarItem::Failing);
}

TEST(MainWindowModel, HistoryStart_EarlierOfMonthStartAndFourteenDays)
{
    const QTimeZone tokyo("Asia/Tokyo");
    const QTimeZone berlin("Europe/Berlin");
    // On the 20th, fourteen days back is 6 May, so the 1st is earlier; on the 5th it is 21 April,
    // which is earlier than 1 May. The last entry is already 1 June 01:00 in Tokyo, so the result
    // is 18 May. Judged in UTC it would still be May and give the 1st.
    const struct
    {
        const char* name;
        QTimeZone zone;
        QDateTime now;
        QDateTime expected;
    } cases[] = {
        {"20th: the 1st at midnight", tokyo, QDateTime(QDate(2026, 5, 20), QTime(15, 30), tokyo),
         QDateTime(QDate(2026, 5, 1), QTime(0, 0), tokyo)},
        {"5th: fourteen days back", tokyo, QDateTime(QDate(2026, 5, 5), QTime(15, 30), tokyo),
         QDateTime(QDate(2026, 4, 21), QTime(15, 30), tokyo)},
        {"15th: both equal", tokyo, QDateTime(QDate(2026, 5, 15), QTime(0, 0), tokyo),
         QDateTime(QDate(2026, 5, 1), QTime(0, 0), tokyo)},
        // Fourteen calendar days across the spring change keep the wall time (13 days 23 hours).
        {"across the spring change", berlin, QDateTime(QDate(2026, 4, 3), QTime(12, 0), berlin),
         QDateTime(QDate(2026, 3, 20), QTime(12, 0), berlin)},
        {"an instant given in UTC is judged in the zone", tokyo, QDateTime(QDate(2026, 5, 31), QTime(16, 0), QTimeZone::utc()),
         QDateTime(QDate(2026, 5, 18), QTime(1, 0), tokyo)},
    };
    for (const auto& c : cases) {
        const QDateTime start = Model::historyStart(c.now, c.zone);
        EXPECT_EQ(start, c.expected) << c.name << " got " << start.toString(Qt::ISODate).toStdString();
    }
    // Across the change the span is one hour short of 14 × 24 hours.
    const QDateTime now(QDate(2026, 4, 3), QTime(12, 0), berlin);
    // Comparing seconds shows that calendar days were subtracted. Taking away 14 * 24 hours would
    // start at 11:00 on 20 March instead of 12:00.
    EXPECT_EQ(Model::historyStart(now, berlin).secsTo(now), 14 * 86400 - 3600);
}

TEST(MainWindowModel, HistoryStart_MonthWithoutMidnightOnTheFirst)
{
    // Paraguay moved its clocks forward at midnight on Sunday 2017-10-01: that day began at 01:00.
    const QTimeZone asuncion("America/Asuncion");
    // Fourteen days back is 6 October, so the start of the month is earlier and the missing
    // midnight comes into play.
    const QDateTime now(QDate(2017, 10, 20), QTime(12, 0), asuncion);
    const QDateTime start = Model::historyStart(now, asuncion);
    EXPECT_EQ(start, QDateTime(QDate(2017, 10, 1), QTime(1, 0), asuncion));
    // Compares the plain instant as well: 01:00 after the change is three hours behind UTC, hence
    // 04:00 UTC. This leaves no doubt about how the skipped hour was resolved.
    EXPECT_EQ(start.toSecsSinceEpoch(), QDateTime(QDate(2017, 10, 1), QTime(4, 0), QTimeZone::utc()).toSecsSinceEpoch());
}

} // namespace
} // namespace velmora
