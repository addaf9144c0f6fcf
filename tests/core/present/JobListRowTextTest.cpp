/*
 * Pins the wording, colours and row layout of the job list. The text functions take a job, its
 * statistics or an automation together with a fixed tick and zone, so ages and countdowns do not
 * depend on the machine's clock. JobListRows then turns sections into a flat run of header, item
 * and gap rows, and picks the state shown when no rows are left. The expected Japanese texts are
 * compared as whole strings unless a check says otherwise.
 */
#include "core/present/joblist/JobListRowText.h"
#include "core/present/joblist/JobListRows.h"

#include <gtest/gtest.h>

// Runs in UTC; countdown day words are judged in the zone handed in.
namespace velmora {
namespace {

using namespace Qt::StringLiterals;
using Text = JobListRowText;

const QDateTime kRowTick(QDate(2026, 3, 2), QTime(8, 0), QTimeZone::utc());

CronJob rowJob(bool active, const QString& schedule = u"0 3 * * *"_s)
{
    CronJob j;
    j.id = u"j1"_s;
    j.name = u"バックアップ"_s;
    j.schedule = schedule;
    j.isActive = active;
    return j;
}

JobStats stats(JobStats::LastOutcome outcome, std::optional<qint64> exitCode = std::nullopt,
               std::optional<QDateTime> finished = std::nullopt)
{
    JobStats s;
    s.lastOutcome = outcome;
    s.lastExitCode = exitCode;
    s.lastFinishedAt = finished;
    return s;
}

TEST(JobListRowText, RelativeAge_UnitsWithoutDays)
{
    // Ages are cut off, not rounded: 59'999 ms is 59 seconds and 3'599 seconds is 59 minutes.
    // Anything under 5 seconds, future times included, reads as just now, and hours keep counting
    // past a day.
    const struct
    {
        qint64 msecs;
        const char16_t* text;
    } cases[] = {
        {-90'000, u"たった今"},      {0, u"たった今"},        {4'999, u"たった今"},
        {5'000, u"5秒前"},           {59'999, u"59秒前"},     {60'000, u"1分前"},
        {3'599'000, u"59分前"},      {3'600'000, u"1時間前"}, {50LL * 3'600'000, u"50時間前"},
        {400LL * 3'600'000, u"400時間前"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text::relativeAge(kRowTick.addMSecs(-c.msecs), kRowTick), QString::fromUtf16(c.text)) << c.msecs;
    }
}

TEST(JobListRowText, LastResult_TextAndColourPerOutcome)
{
    using O = JobStats::LastOutcome;
    // A success shows its age, a failure its exit code even when the finish time is known. Missing
    // data has its own fallback: a success without a finish time shows a dash, a failure without a
    // code just the word for failed. A finish 30 seconds after the tick still reads as just now.
    const struct
    {
        JobStats stats;
        const char16_t* text;
        ThemeColor color;
    } cases[] = {
        {stats(O::Success, 0, kRowTick.addSecs(-3600)), u"✓ 1時間前", ThemeColor::Success},
        {stats(O::Success, 0, kRowTick.addSecs(30)), u"✓ たった今", ThemeColor::Success},
        {stats(O::Success, 0), u"✓ —", ThemeColor::Success},
        {stats(O::Failure, 2, kRowTick), u"✗ 終了コード 2", ThemeColor::Danger},
        {stats(O::Failure, -9, kRowTick), u"✗ 終了コード -9", ThemeColor::Danger},
        {stats(O::Failure), u"✗ 失敗", ThemeColor::Danger},
        {stats(O::Unknown), u"実行なし", ThemeColor::TextTertiary},
    };
    for (const auto& c : cases) {
        const TintedText result = Text::lastResultLabel(c.stats, kRowTick);
        EXPECT_EQ(result.text, QString::fromUtf16(c.text));
        EXPECT_EQ(result.tint.color, c.color) << result.text.toStdString();
    }
    EXPECT_EQ(Text::failureBadgeText(stats(O::Failure)), u"失敗"_s);
}

TEST(JobListRowText, DotHelpAndCountdown_FollowStateNotRunning)
{
    using O = JobStats::LastOutcome;
    // Being paused hides the last result, so the failure with code 1 is not mentioned.
    EXPECT_EQ(Text::jobDotHelp(rowJob(false), stats(O::Failure, 1)), u"一時停止中"_s);
    EXPECT_EQ(Text::jobDotHelp(rowJob(true), stats(O::Success, 0)), u"前回の実行は成功"_s);
    EXPECT_EQ(Text::jobDotHelp(rowJob(true), stats(O::Failure, 1)), u"前回の実行は失敗"_s);
    EXPECT_EQ(Text::jobDotHelp(rowJob(true), stats(O::Unknown)), u"完了した実行はまだありません"_s);

    const QTimeZone utc = QTimeZone::utc();
    // A paused job ignores a next run even if one is given. The day word follows the calendar of
    // the zone: 09:05 on 3 March, 25 hours and 5 minutes ahead, reads as tomorrow, while a run
    // seven days ahead shows its date.
    const struct
    {
        bool active;
        std::optional<QDateTime> next;
        const char16_t* text;
    } cases[] = {
        {false, kRowTick.addSecs(600), u"一時停止"},
        {true, std::nullopt, u"—"},
        {true, kRowTick.addSecs(25 * 60), u"25分後"},
        {true, kRowTick.addSecs(3 * 3600), u"3時間後"},
        {true, QDateTime(QDate(2026, 3, 3), QTime(9, 5), utc), u"明日 09:05"},
        {true, QDateTime(QDate(2026, 3, 9), QTime(9, 5), utc), u"3/9 09:05"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text::jobCountdown(rowJob(c.active), c.next, kRowTick, kRowTick, utc), QString::fromUtf16(c.text));
    }
}

TEST(JobListRowText, AccessibilitySummary_StateScheduleAndNextRunOfActiveJobsOnly)
{
    EXPECT_EQ(Text::jobAccessibilitySummary(rowJob(true), false, u"25分後"_s),
              u"有効, スケジュール 0 3 * * *, 次回 25分後"_s);
    EXPECT_EQ(Text::jobAccessibilitySummary(rowJob(true), false, u"—"_s), u"有効, スケジュール 0 3 * * *, 次回 —"_s);
    EXPECT_EQ(Text::jobAccessibilitySummary(rowJob(true), true, u"25分後"_s),
              u"実行中, スケジュール 0 3 * * *, 次回 25分後"_s);
    EXPECT_EQ(Text::jobAccessibilitySummary(rowJob(false), false, u"一時停止"_s),
              u"一時停止中, スケジュール 0 3 * * *"_s);
    // Running replaces the paused state in the text, but the next run stays out because the job is
    // still inactive.
    EXPECT_EQ(Text::jobAccessibleLabel(rowJob(false), true, u"一時停止"_s),
              u"バックアップ, 実行中, スケジュール 0 3 * * *"_s);
}

TEST(JobListRowText, AutomationAndRoutineTexts)
{
    CodexAutomation a;
    a.name = u"整理"_s;
    a.status = u"active"_s;
    EXPECT_EQ(Text::codexAutomationDescription(a), u"codex - 作業フォルダなし"_s);
    // An empty model differs from one that was not set: unset reads as codex, empty stays empty
    // and leaves the separator at the front.
    a.model = QString();
    a.cwds = {u"/home/u/projects/site"_s};
    EXPECT_EQ(Text::codexAutomationDescription(a), u" - site"_s);
    a.model = u"gpt-5"_s;
    EXPECT_EQ(Text::codexAutomationDescription(a), u"gpt-5 - site"_s);
    EXPECT_EQ(Text::automationCountdown(a, std::nullopt, kRowTick, kRowTick, QTimeZone::utc()), u"—"_s);
    a.status = u"PAUSED"_s;
    EXPECT_EQ(Text::automationCountdown(a, kRowTick.addSecs(600), kRowTick, kRowTick, QTimeZone::utc()), u"一時停止"_s);
    EXPECT_TRUE(Text::automationAccessibleLabel(a).startsWith(u"整理、Codexオートメーション、"_s));

    JobListItem::Routine routine;
    routine.name = u"r"_s;
    routine.enabled = false;
    EXPECT_EQ(Text::routineCountdown(routine, kRowTick, kRowTick, QTimeZone::utc()), u"停止中"_s);
    EXPECT_EQ(Text::routineDescription(routine), QString());
    routine.model = u"opus"_s;
    // The name shown is the last part of the address, with the closing slash ignored.
    routine.sourceRepositoryURL = u"https://github.com/acme/site/"_s;
    EXPECT_EQ(Text::routineDescription(routine), u"opus · site"_s);

    // One assessment is changed step by step, so each check builds on the fields set before it. A
    // technical failure is reported as such; after a technical success the goal outcome decides
    // the colour.
    ClaudeRoutineRunAssessment assessment;
    EXPECT_EQ(Text::claudeOutcomeSummary(assessment), u"実行結果なし"_s);
    assessment.technical = ClaudeTechnicalOutcome::Failed;
    EXPECT_EQ(Text::claudeOutcomeSummary(assessment), u"処理失敗"_s);
    EXPECT_EQ(Text::claudeOutcomeColor(assessment), ThemeColor::Danger);
    assessment.technical = ClaudeTechnicalOutcome::Succeeded;
    assessment.goal = ClaudeGoalOutcome::Met;
    EXPECT_EQ(Text::claudeOutcomeSummary(assessment), u"目的: 達成"_s);
    EXPECT_EQ(Text::claudeOutcomeColor(assessment), ThemeColor::Success);
    assessment.goal = ClaudeGoalOutcome::NeedsReview;
    EXPECT_EQ(Text::claudeOutcomeColor(assessment), ThemeColor::TextTertiary);
}

TEST(JobListRowText, TintLevelsAndSectionTitles)
{
    // When the first flag is set the second changes nothing; alone, the second gives the middle
    // level.
    EXPECT_DOUBLE_EQ(Text::rowTintLevel(true, true), 0.13);
    EXPECT_DOUBLE_EQ(Text::rowTintLevel(true, false), 0.13);
    EXPECT_DOUBLE_EQ(Text::rowTintLevel(false, true), 0.10);
    EXPECT_DOUBLE_EQ(Text::rowTintLevel(false, false), 0.06);
    EXPECT_EQ(Text::sectionTitle(u"Codexオートメーション"_s), u"CODEXオートメーション"_s);
    EXPECT_EQ(Text::sectionTitle(u"一時停止"_s), u"一時停止"_s);
    EXPECT_EQ(Text::sectionTitle(u"Claude Code Routines"_s), u"CLAUDE CODE ROUTINES"_s);
    // Full upper-casing would turn ß into SS and give 7 characters; the title must keep its 6.
    EXPECT_EQ(Text::sectionTitle(u"straße"_s).size(), 6);
}

// Item ids are the section id plus a running number, so they stay distinct across sections.
JobListSection section(const QString& id, int items)
{
    JobListSection s;
    s.id = id;
    s.title = id;
    for (int i = 0; i < items; ++i) {
        CronJob j;
        j.id = id + QString::number(i);
        s.items.append(JobListItem(j));
    }
    return s;
}

TEST(JobListRows, SectionsGetHeadersAndGapsAfterAllButTheLast)
{
    using K = JobListRow::Kind;
    const QList<JobListRow> three =
        JobListRows::build({section(u"running"_s, 1), section(u"active"_s, 2), section(u"automations"_s, 1)}, 4, true);
    const QList<K> kinds{K::Header, K::Item, K::Gap, K::Header, K::Item, K::Item, K::Gap, K::Header, K::Item};
    ASSERT_EQ(three.size(), kinds.size());
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(three[i].kind, kinds[i]) << i;
    }
    // A row holds positions, not items: this is the second item of the second section. Headers
    // carry -1 as their item, and flat rows carry -1 as their section, with items counted across
    // the whole list.
    EXPECT_EQ(three[5], (JobListRow{K::Item, 1, 1}));

    const QList<JobListRow> one = JobListRows::build({section(u"active"_s, 2)}, 2, true);
    EXPECT_EQ(one, (QList<JobListRow>{{K::Header, 0, -1}, {K::Item, 0, 0}, {K::Item, 0, 1}}));

    // The flat destinations: items only, whatever the sections hold.
    const QList<JobListRow> flat = JobListRows::build({section(u"running"_s, 1), section(u"active"_s, 1)}, 2, false);
    EXPECT_EQ(flat, (QList<JobListRow>{{K::Item, -1, 0}, {K::Item, -1, 1}}));
}

TEST(JobListRows, EmptyComesBeforeNoMatch)
{
    // Zero and zero would fit both states, so the order of the checks matters: with no items at
    // all the answer is Empty.
    EXPECT_EQ(JobListRows::state(0, 0), JobListState::Empty);
    EXPECT_EQ(JobListRows::state(3, 0), JobListState::NoMatch);
    EXPECT_EQ(JobListRows::state(3, 1), JobListState::List);
}

} // namespace
} // namespace velmora
