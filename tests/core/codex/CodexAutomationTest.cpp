/*
 * Pins down the values derived from an automation and its runs: outcome texts and ranking, run
 * identity, equality, active state, run dates and counts, and the folder name to show. Most tests
 * walk a table of inputs and expected results on objects built in memory, with no file or database
 * involved. Run counts depend on calendar days in the zone passed in, so those cases sit right at
 * day boundaries.
 */
#include "core/codex/CodexAutomation.h"
#include "support/LocalDateTime.h"

#include <gtest/gtest.h>

#include <limits>

using namespace velmora;

namespace {

using test::localDateTime;

// The defaults give runs that differ only in their date, and the detail is the same for all, so a
// test varies just what it passes.
CodexAutomationRun run(const QDateTime& date, QString path = QStringLiteral("/r"),
                       CodexAutomationRunOutcome outcome = CodexAutomationRunOutcome::Success)
{
    return CodexAutomationRun{date, outcome, std::move(path), QStringLiteral("detail")};
}

} // namespace

TEST(CodexAutomationRunOutcome, TextRoundTripAndLabels)
{
    const struct
    {
        CodexAutomationRunOutcome outcome;
        const char* text;
        const char* label;
    } cases[] = {
        {CodexAutomationRunOutcome::Success, "success", "成功"},
        {CodexAutomationRunOutcome::PendingReview, "pendingReview", "確認待ち"},
        {CodexAutomationRunOutcome::Failure, "failure", "失敗"},
        {CodexAutomationRunOutcome::Unknown, "unknown", "不明"},
    };
    // Ties the table to the full list of outcomes: one added to that list fails here until it has
    // its texts.
    ASSERT_EQ(allCodexAutomationRunOutcomes().size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(toString(c.outcome), QString::fromUtf8(c.text));
        EXPECT_EQ(codexAutomationRunOutcomeFromString(QString::fromUtf8(c.text)), c.outcome);
        EXPECT_EQ(label(c.outcome), QString::fromUtf8(c.label));
    }
    // Reading is case-sensitive and gives no value for unknown text, not Unknown.
    EXPECT_EQ(codexAutomationRunOutcomeFromString(QStringLiteral("Success")), std::nullopt);
}

TEST(CodexAutomationRunOutcome, WorstRanksFailureUnknownPendingSuccess)
{
    using O = CodexAutomationRunOutcome;
    // The first three cases chain the order: pending beats success, unknown beats pending, failure
    // beats unknown. The worst stands last in each, so taking the first element would fail. An
    // empty list has no worst outcome.
    const struct
    {
        QList<O> outcomes;
        std::optional<O> worst;
    } cases[] = {
        {{O::Success, O::PendingReview}, O::PendingReview},
        {{O::PendingReview, O::Unknown}, O::Unknown},
        {{O::Unknown, O::Success, O::Failure}, O::Failure},
        {{O::Success, O::Success}, O::Success},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(worstOutcome(c.outcomes), c.worst);
    }
}

TEST(CodexAutomationRun, IdIsShortestSecondsInFixedNotationThenPath)
{
    // Milliseconds become seconds with as few decimals as needed but at least one: 1500 gives
    // "1.5" and 0 gives "0.0". Large values must not switch to an exponent, and -250 keeps its
    // sign as "-0.25".
    const struct
    {
        qint64 ms;
        const char* id;
    } cases[] = {
        {1'700'000'000'000, "1700000000.0:/p"},   {1500, "1.5:/p"}, {0, "0.0:/p"}, {-250, "-0.25:/p"},
        {1'700'000'000'123, "1700000000.123:/p"},
    };
    for (const auto& c : cases) {
        const CodexAutomationRun r{QDateTime::fromMSecsSinceEpoch(c.ms), CodexAutomationRunOutcome::Unknown,
                                   QStringLiteral("/p"), std::nullopt};
        EXPECT_EQ(r.id(), QString::fromUtf8(c.id));
    }
}

TEST(CodexAutomationRun, SameInstantAndPathShareIdentityButDifferInEquality)
{
    const CodexAutomationRun a =
        run(localDateTime(2024, 5, 1), QStringLiteral("t1"), CodexAutomationRunOutcome::Success);
    const CodexAutomationRun b =
        run(localDateTime(2024, 5, 1), QStringLiteral("t1"), CodexAutomationRunOutcome::Failure);
    // The id is built from date and path only, so a run whose outcome changes keeps its identity
    // while no longer comparing equal.
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);
}

TEST(CodexAutomation, EqualityCoversEveryRunDetail)
{
    CodexAutomation a;
    a.id = QStringLiteral("x");
    a.runs = {run(localDateTime(2024, 5, 1)), run(localDateTime(2024, 5, 2))};
    CodexAutomation b = a;
    EXPECT_EQ(a, b);
    // Writing through b.runs detaches the shared list, so a keeps its old detail and the two
    // differ.
    b.runs[1].detail = QStringLiteral("other");
    EXPECT_NE(a, b);
    b = a;
    // An optional holding a null string is not an empty optional, so this alone makes the two
    // unequal.
    b.databasePath = QString();
    EXPECT_NE(a, b);
}

TEST(CodexAutomation, IsActiveComparesUpperCasedStatusWithoutTrimming)
{
    // Case is ignored, but blanks and quotes are not stripped. "'ACTIVE'" matters because the
    // definition reader leaves single-quoted values with their quotes on, and such an automation
    // counts as inactive.
    const struct
    {
        const char* status;
        bool active;
    } cases[] = {
        {"ACTIVE", true}, {"active", true},   {"AcTiVe", true},    {"PAUSED", false},
        {"", false},      {" ACTIVE", false}, {"'ACTIVE'", false},
    };
    for (const auto& c : cases) {
        CodexAutomation a;
        a.status = QString::fromUtf8(c.status);
        EXPECT_EQ(a.isActive(), c.active) << c.status;
    }
}

TEST(CodexAutomation, RunDatesKeepStoredOrderAndLastRunIsLatest)
{
    CodexAutomation a;
    EXPECT_TRUE(a.runDates().isEmpty());
    EXPECT_EQ(a.lastRunDate(), std::nullopt);
    EXPECT_EQ(a.runCount(14, localDateTime(2024, 5, 1), QTimeZone::utc()), 0);

    // The latest run is in the middle on purpose: taking the first or last element, or sorting the
    // stored runs, would fail one of the checks.
    a.runs = {run(localDateTime(2024, 5, 3)), run(localDateTime(2024, 5, 9)), run(localDateTime(2024, 5, 1))};
    EXPECT_EQ(a.runDates(),
              (QList<QDateTime>{localDateTime(2024, 5, 3), localDateTime(2024, 5, 9), localDateTime(2024, 5, 1)}));
    EXPECT_EQ(a.lastRunDate(), localDateTime(2024, 5, 9));
}

TEST(CodexAutomation, RunCountCoversWholeCalendarDaysEndingWithTheDayOfFrom)
{
    const QDateTime from = localDateTime(2024, 5, 20, 10, 15);
    // The range is whole days, and from's time of day plays no part: 14 days ending on 20 May
    // begin on 7 May, since 20 - 13 = 7, and a run at 23:00 on the 20th counts although from is
    // 10:15. Zero or negative days count nothing. The largest int must not overflow when the first
    // day is worked out, so a run in 1900 still counts.
    const struct
    {
        QDateTime date;
        int days;
        int counted;
    } cases[] = {
        {localDateTime(2024, 5, 7), 14, 1},                  // first instant 13 days earlier
        {localDateTime(2024, 5, 6, 23, 59, 59, 999), 14, 0}, // last instant 14 days earlier
        {localDateTime(2024, 5, 20, 23, 0), 14, 1},          // later the same day
        {localDateTime(2024, 5, 21), 14, 0},                 // next day
        {localDateTime(2024, 5, 13, 12, 0), 14, 1},          // well inside
        {localDateTime(2024, 4, 1), 14, 0},                  // well before
        {localDateTime(2024, 7, 1), 14, 0},                  // well after
        {localDateTime(2024, 5, 20), 1, 1},
        {localDateTime(2024, 5, 19, 23, 59), 1, 0},
        {localDateTime(2024, 5, 20), 0, 0},
        {localDateTime(2024, 5, 20), -3, 0},
        {localDateTime(1900, 1, 1), std::numeric_limits<int>::max(), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODateWithMs).toStdString() + " days " + std::to_string(c.days));
        CodexAutomation a;
        a.runs = {run(c.date)};
        // With UTC passed as the zone, the boundary cases hold only while localDateTime() yields
        // times that fall on the same days in UTC.
        EXPECT_EQ(a.runCount(c.days, from, QTimeZone::utc()), c.counted);
    }
    // Days are the zone's: 23:30 UTC on the 20th is already the 21st in Berlin.
    CodexAutomation late;
    late.runs = {run(QDateTime(QDate(2024, 5, 20), QTime(23, 30), Qt::UTC))};
    EXPECT_EQ(late.runCount(1, from, QTimeZone::utc()), 1);
    // Berlin is two hours ahead of UTC in May, so the run falls at 01:30 on the 21st, a day after
    // the one-day range.
    EXPECT_EQ(late.runCount(1, from, QTimeZone("Europe/Berlin")), 0);
}

TEST(CodexAutomation, PrimaryWorkingFolderNameIsLastComponentOfFirstFolder)
{
    // A trailing slash is ignored, and the root keeps its slash as there is no component to take.
    // Only the first entry is looked at: when it is empty the placeholder is used, even if a
    // second folder follows.
    const struct
    {
        QStringList cwds;
        const char* name;
    } cases[] = {
        {{QStringLiteral("/Users/me/src/project"), QStringLiteral("/tmp/other")}, "project"},
        {{QStringLiteral("/Users/me/src/project/")}, "project"},
        {{QStringLiteral("relative")}, "relative"},
        {{QStringLiteral("/")}, "/"},
        {{}, "作業フォルダなし"},
        {{QString(), QStringLiteral("/tmp/second")}, "作業フォルダなし"},
    };
    for (const auto& c : cases) {
        CodexAutomation a;
        a.cwds = c.cwds;
        EXPECT_EQ(a.primaryCWDName(), QString::fromUtf8(c.name)) << c.cwds.join(u',').toStdString();
    }
}
