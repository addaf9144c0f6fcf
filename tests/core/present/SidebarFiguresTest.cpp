/*
 * Checks the figures and texts of the sidebar: the badge beside each entry, its alert state, the
 * scheduler line, the seven-day run total and the footer. Small builders make jobs, automations,
 * runs and an input with a fixed clock and zone, so that each date can be worked out by hand. The
 * badge tests first run the input through MainWindowModel::evaluate and then hand sidebarCount
 * both the input and the snapshot made from it. The scheduler line and the run total are worked
 * out from the input without a snapshot.
 */
#include "core/present/mainwindow/SidebarFigures.h"

#include <gtest/gtest.h>

// Zones are arguments here; the process runs in UTC.
namespace velmora {
namespace {

using namespace Qt::StringLiterals;
using Figures = SidebarFigures;

// The windows are counted back from this noon, so the seven-day cutoff for runs is 13 March, 12:00
// UTC.
const QDateTime kSidebarTick(QDate(2026, 3, 20), QTime(12, 0), QTimeZone::utc());

CronJob sidebarJob(const QString& id, bool active = true)
{
    CronJob j;
    j.id = id;
    j.name = u"job "_s + id;
    j.schedule = u"0 3 * * *"_s;
    j.command = u"true"_s;
    j.isActive = active;
    return j;
}

// Each date becomes one successful run. Without dates the automation has no runs, which is enough
// for the badge tests.
CodexAutomation sidebarAutomation(const QString& id, const QString& status, const QList<QDateTime>& runDates = {})
{
    CodexAutomation a;
    a.id = id;
    a.name = u"automation "_s + id;
    a.status = status;
    for (const QDateTime& date : runDates) {
        a.runs.append(CodexAutomationRun{date, CodexAutomationRunOutcome::Success, u"/runs/"_s + id, std::nullopt});
    }
    return a;
}

// An exit code of std::nullopt stands for a run that is still going. The default of 0 makes a
// finished, successful run, and the start time is what the window tests vary.
RunSummary sidebarRun(const QString& jobId, const QDateTime& start, std::optional<qint64> exitCode = 0)
{
    RunSummary log = ExecutionLog::create(ExecutionLog::newId(), jobId, ExecutionLog::ExecutionTrigger::Scheduled,
                                            start);
    log.exitCode = exitCode;
    return log;
}

// The parsed session id is dereferenced at once, so the session text has to be one that parses.
// The creation date stays plain text, which lets a test pass one that can't be read as a date.
ClaudeRoutineRun routineRun(const QString& session, const QString& createdAt)
{
    ClaudeRoutineRun r{*ClaudeSessionID::fromString(session)};
    r.createdAt = createdAt;
    return r;
}

// Only the clock and the zone are set. The "empty" badge case uses this input as it is, and the
// other tests fill in just what they count.
MainWindowModel::Input input()
{
    MainWindowModel::Input in;
    in.clockTick = kSidebarTick;
    in.zone = QTimeZone::utc();
    return in;
}

// --- Badges --------------------------------------------------------------------------------------------

TEST(SidebarFigures, Counts_FollowTheScopesAndTheStores)
{
    struct Case
    {
        const char* name;
        MainWindowModel::Input in;
        qsizetype services;
        QMap<SidebarItem, qsizetype> expected;
    };
    MainWindowModel::Input mixed = input();
    // Job b is the paused one; it also has a failed run below, so it counts under both Paused and
    // Failing.
    mixed.jobs = {sidebarJob(u"a"_s), sidebarJob(u"b"_s, false), sidebarJob(u"c"_s), sidebarJob(u"d"_s)};
    // A failed newest run fails a job, also a paused one; a running newer run is passed over.
    mixed.logsByJob = {
        {u"b"_s, {sidebarRun(u"b"_s, kSidebarTick.addSecs(-60), 1)}},
        {u"c"_s,
         {sidebarRun(u"c"_s, kSidebarTick.addSecs(-90), 2),
          sidebarRun(u"c"_s, kSidebarTick.addSecs(-10), std::nullopt)}},
        {u"d"_s, {sidebarRun(u"d"_s, kSidebarTick.addSecs(-90), 1), sidebarRun(u"d"_s, kSidebarTick.addSecs(-30), 0)}}};
    // "gone" is a job deleted while its run goes on: not a list item, so no badge counts it.
    mixed.runningJobCounts = {{u"a"_s, 2}, {u"gone"_s, 1}, {u"d"_s, 0}};
    // The status texts differ in case and in a leading space. Paused is expected at 3, which is
    // job b and two of these four automations, so one of the two unusual spellings passes as
    // active and the other does not.
    mixed.automations = {sidebarAutomation(u"on"_s, u"ACTIVE"_s), sidebarAutomation(u"lower"_s, u"active"_s),
                         sidebarAutomation(u"off"_s, u"PAUSED"_s), sidebarAutomation(u"odd"_s, u" ACTIVE"_s)};
    // In "mixed", AllJobs is 4 jobs plus 4 automations. Running is 1 because job a counts once for
    // its 2 runs, while d has a count of 0; c has an open run in its log but no entry in
    // runningJobCounts. Failing is b and c, since the newest run of d ended with 0.
    const std::vector<Case> cases{
        {"empty", input(), 0,
         {{SidebarItem::AllJobs, 0}, {SidebarItem::Running, 0}, {SidebarItem::Failing, 0}, {SidebarItem::Paused, 0},
          {SidebarItem::Automations, 0}, {SidebarItem::Services, 0}}},
        {"mixed", mixed, 3,
         {{SidebarItem::AllJobs, 8}, {SidebarItem::Running, 1}, {SidebarItem::Failing, 2}, {SidebarItem::Paused, 3},
          {SidebarItem::Automations, 4}, {SidebarItem::Services, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MainWindowModel::Snapshot model = MainWindowModel::evaluate(c.in);
        // Overview has no badge at all, which differs from a badge of 0 as the "empty" case
        // expects it for the other entries.
        EXPECT_EQ(Figures::sidebarCount(SidebarItem::Overview, c.in, model, c.services), std::nullopt);
        for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it) {
            SCOPED_TRACE(toString(it.key()).toStdString());
            EXPECT_EQ(Figures::sidebarCount(it.key(), c.in, model, c.services), std::optional(it.value()));
        }
    }
}

TEST(SidebarFigures, Counts_AutomationsBadgeIgnoresRoutinesInTheList)
{
    MainWindowModel::Input in = input();
    // One automation and one routine must give 1, so this badge can't be taken from a total that
    // mixes routines in.
    in.automations = {sidebarAutomation(u"on"_s, u"ACTIVE"_s)};
    JobListItem::Routine routine;
    routine.id = u"trig_1"_s;
    routine.name = u"routine"_s;
    in.routines = {routine};
    const MainWindowModel::Snapshot model = MainWindowModel::evaluate(in);
    EXPECT_EQ(Figures::sidebarCount(SidebarItem::Automations, in, model, 0), std::optional<qsizetype>(1));
}

TEST(SidebarFigures, AlertBadge_OnlyForFailingJobsAboveZero)
{
    // Both conditions are needed: the entry is Failing and its count is above zero. A high count
    // on another entry raises no alert.
    EXPECT_TRUE(Figures::isAlertBadge(SidebarItem::Failing, 1));
    EXPECT_FALSE(Figures::isAlertBadge(SidebarItem::Failing, 0));
    EXPECT_FALSE(Figures::isAlertBadge(SidebarItem::Running, 3));
    EXPECT_FALSE(Figures::isAlertBadge(SidebarItem::Paused, 2));
}

// --- Scheduler status ----------------------------------------------------------------------------------

TEST(SidebarFigures, SchedulerStatus_ColourAndTextFirstMatchWins)
{
    struct Case
    {
        const char* name;
        QList<CronJob> jobs;
        QHash<QString, int> running;
        // Ids listed here get a next run one hour after the tick. A case can thus have active jobs
        // for which no next run is known.
        QStringList withNextRun;
        ThemeColor color;
        QString text;
    };
    // Colour and text are chosen separately. Active jobs without any next run give Danger, else a
    // running job gives Info, else Success; the text names running jobs first, then active ones,
    // then idleness. That is why "danger wins over running" pairs the Danger colour with the
    // running text. A deleted job's run counts here, although the Running badge leaves it out.
    const std::vector<Case> cases{
        {"nothing", {}, {}, {}, ThemeColor::Success, u"ジョブは待機中"_s},
        {"three scheduled",
         {sidebarJob(u"a"_s), sidebarJob(u"b"_s), sidebarJob(u"c"_s)},
         {},
         {u"a"_s, u"b"_s, u"c"_s},
         ThemeColor::Success,
         u"3件のジョブを予約中"_s},
        {"active without next runs",
         {sidebarJob(u"a"_s), sidebarJob(u"b"_s)},
         {},
         {},
         ThemeColor::Danger,
         u"2件のジョブを予約中"_s},
        {"danger wins over running",
         {sidebarJob(u"a"_s), sidebarJob(u"b"_s)},
         {{u"a"_s, 1}},
         {},
         ThemeColor::Danger,
         u"1件のジョブを実行中"_s},
        {"two running",
         {sidebarJob(u"a"_s), sidebarJob(u"b"_s)},
         {{u"a"_s, 1}, {u"b"_s, 1}},
         {u"a"_s, u"b"_s},
         ThemeColor::Info,
         u"2件のジョブを実行中"_s},
        {"deleted job still running",
         {sidebarJob(u"a"_s)},
         {{u"gone"_s, 1}},
         {u"a"_s},
         ThemeColor::Info,
         u"1件のジョブを実行中"_s},
        {"inactive only", {sidebarJob(u"a"_s, false)}, {}, {}, ThemeColor::Success, u"ジョブは待機中"_s},
        {"paused job run by hand",
         {sidebarJob(u"a"_s, false)},
         {{u"a"_s, 1}},
         {},
         ThemeColor::Info,
         u"1件のジョブを実行中"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowModel::Input in = input();
        in.jobs = c.jobs;
        in.runningJobCounts = c.running;
        for (const QString& id : c.withNextRun) {
            in.nextExecutionByJob.insert(id, kSidebarTick.addSecs(3600));
        }
        EXPECT_EQ(Figures::schedulerStatus(in), (Figures::SchedulerStatus{c.color, c.text}));
    }
    // The first number is the active jobs and the second the running ones; as soon as something
    // runs, the first no longer shows.
    EXPECT_EQ(Figures::schedulerDescription(5, 2), u"2件のジョブを実行中"_s);
    EXPECT_EQ(Figures::schedulerDescription(12, 0), u"12件のジョブを予約中"_s);
}

// --- Runs of the last seven days -----------------------------------------------------------------------

TEST(SidebarFigures, TotalRuns_CountsFromTheCutoffInclusive)
{
    const QDateTime cutoff = kSidebarTick.addDays(-7);
    MainWindowModel::Input in = input();
    // Job a gives 2, as the run one second before the cutoff drops out and the one exactly on it
    // stays. Job b gives 1, its run still going, and the deleted job gives 1, together 4.
    in.logsByJob = {
        {u"a"_s,
         {sidebarRun(u"a"_s, cutoff.addSecs(-1)), sidebarRun(u"a"_s, cutoff), sidebarRun(u"a"_s, kSidebarTick)}},
        {u"b"_s, {sidebarRun(u"b"_s, cutoff.addDays(-3)), sidebarRun(u"b"_s, kSidebarTick.addSecs(-5), std::nullopt)}},
        // A history entry of a deleted job is still a run.
        {u"gone"_s, {sidebarRun(u"gone"_s, kSidebarTick.addDays(-1))}}};
    EXPECT_EQ(Figures::totalRunsLast7d(in, {}), 4);

    // Automations count by calendar day: the seven days ending with the tick's day, later that day included.
    in.logsByJob.clear();
    // The run on 13 March at 23:59 is less than seven times 24 hours old and still drops out,
    // because its calendar day is the eighth one back. Midnight on the 14th, 23:00 on the 20th and
    // the run of y on the 18th count, also for the paused x.
    in.automations = {sidebarAutomation(u"x"_s, u"PAUSED"_s,
                                        {QDateTime(QDate(2026, 3, 13), QTime(23, 59), QTimeZone::utc()),
                                         QDateTime(QDate(2026, 3, 14), QTime(0, 0), QTimeZone::utc()),
                                         QDateTime(QDate(2026, 3, 20), QTime(23, 0), QTimeZone::utc())}),
                      sidebarAutomation(u"y"_s, u"ACTIVE"_s, {kSidebarTick.addDays(-2)})};
    EXPECT_EQ(Figures::totalRunsLast7d(in, {}), 3);

    // Routine runs by creation date; an unreadable date does not count.
    in.automations.clear();
    // Routine runs come in as an argument of their own. For them the cutoff is the instant again:
    // cse_1 lies exactly on it and counts, cse_2 is one second too early, and cse_4 makes the
    // total 2.
    QHash<ClaudeRoutineID, QList<ClaudeRoutineRun>> routines;
    routines.insert(*ClaudeRoutineID::fromString(u"trig_1"_s),
                    {routineRun(u"cse_1"_s, u"2026-03-13T12:00:00Z"_s), routineRun(u"cse_2"_s, u"2026-03-13T11:59:59Z"_s),
                     routineRun(u"cse_3"_s, u"yesterday"_s), routineRun(u"cse_4"_s, u"2026-03-19T08:00:00Z"_s)});
    EXPECT_EQ(Figures::totalRunsLast7d(in, routines), 2);
}

TEST(SidebarFigures, TotalRuns_CutoffKeepsTheWallTimeAcrossADaylightSavingChange)
{
    const QTimeZone berlin("Europe/Berlin");
    // A named zone depends on the time zone data of the system. With an invalid zone the
    // comparisons below would say nothing, so the test stops here.
    ASSERT_TRUE(berlin.isValid());
    // Noon in summer time on the 30th; a week earlier noon was in winter time, one hour later in UTC.
    const QDateTime tick(QDate(2026, 3, 30), QTime(12, 0), berlin);
    // The tick is 10:00 UTC and the cutoff 11:00 UTC, so this window is 167 hours long instead of
    // 168.
    const QDateTime cutoff = Figures::sevenDayCutoff(tick, berlin);
    EXPECT_EQ(cutoff, QDateTime(QDate(2026, 3, 23), QTime(12, 0), berlin));
    EXPECT_EQ(cutoff.toUTC(), QDateTime(QDate(2026, 3, 23), QTime(11, 0), QTimeZone::utc()));

    MainWindowModel::Input in = input();
    // The tick is given in UTC on purpose, so that the zone of the input has to decide. Seven days
    // counted in UTC would put the cutoff at 10:00 UTC, and the run at 10:30 UTC would count too,
    // giving 2.
    in.clockTick = tick.toUTC();
    in.zone = berlin;
    // 167.5 hours before the tick: within 7 × 24 hours, but before the calendar cutoff.
    in.logsByJob = {{u"a"_s, {sidebarRun(u"a"_s, tick.addSecs(-(167 * 3600 + 1800))), sidebarRun(u"a"_s, cutoff)}}};
    EXPECT_EQ(Figures::totalRunsLast7d(in, {}), 1);
}

TEST(SidebarFigures, FooterText)
{
    EXPECT_EQ(Figures::footerText(0), u"0回実行 · 7日間"_s);
    // The number is written without a thousands separator.
    EXPECT_EQ(Figures::footerText(12345), u"12345回実行 · 7日間"_s);
}

} // namespace
} // namespace velmora
