/*
 * Checks that the compact summary of a run loses nothing of the record fields it keeps. Ids, start
 * times, optional finish times and optional exit codes each have their own type in the summary,
 * and the tests convert them back and compare them with the originals. Text ids must survive in
 * any form, including through copies and moves, and times must order just as QDateTime does. The
 * cases lean on edges: empty text, invalid dates, absent values and the limits of the number
 * types.
 */
#include "core/model/RunSummary.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>

using namespace velmora;

TEST(RunSummary, IdGivesBackExactlyTheTextItWasMadeFrom)
{
    // An id may be kept in a more compact form only if its exact text comes back. Hence the near
    // misses: lower case, braces, a G in place of a hex digit and a plus in place of a hyphen must
    // not be normalised or rejected. The null UUID must stay apart from the empty id.
    const QString texts[] = {
        ExecutionLog::newId(),                            // the form this application makes
        QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"),
        QStringLiteral("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"), // lower case: a UUID, but not in this form
        QStringLiteral("{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}"),
        QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4G"), // right shape, not hex
        QStringLiteral("0A1B2C3D+4E5F-4A6B-8C7D-9E0F1A2B3C4D"),
        QStringLiteral("00000000-0000-0000-0000-000000000000"), // the null UUID
        QStringLiteral("RUN-00000001"),
        QStringLiteral("実行-1"),
        QString(),
    };
    for (const QString& text : texts) {
        const RunId id(text);
        EXPECT_EQ(id.toString(), text) << text.toStdString();
        EXPECT_TRUE(id == text) << text.toStdString();
        EXPECT_EQ(id.isEmpty(), text.isEmpty()) << text.toStdString();
    }
    // These two texts denote the same UUID, but ids compare by exact text, so the difference in
    // letter case keeps them unequal.
    EXPECT_NE(RunId(texts[1]), RunId(texts[2]));
    EXPECT_FALSE(RunId(texts[1]) == texts[2]);
}

TEST(RunSummary, IdTextOfAnyFormSurvivesCopiesAndMoves)
{
    // One text in the application's own form, one free-form and one empty, so that each runs
    // through the same copies and moves.
    for (const QString& text : {ExecutionLog::newId(), QStringLiteral("RUN-00000001"), QString()}) {
        // Held by pointer so that the source can be destroyed while its copies are still in use.
        auto original = std::make_unique<RunId>(text);
        RunId copy(*original);
        // Starts with another text, so the assignment has to replace a value that is already held.
        RunId assigned(QStringLiteral("earlier"));
        assigned = copy;
        original.reset(); // a copy owns what it reads
        EXPECT_EQ(copy.toString(), text);
        EXPECT_EQ(assigned, copy);
        RunId moved(std::move(copy));
        RunId moveAssigned(QStringLiteral("earlier"));
        moveAssigned = std::move(assigned);
        EXPECT_EQ(moved.toString(), text);
        EXPECT_EQ(moveAssigned.toString(), text);
        assigned = moveAssigned; // a moved-from id is assignable again
        EXPECT_EQ(assigned.toString(), text);
    }
}

TEST(RunSummary, ReadsBackEveryFieldOfTheRecordItWasMadeFrom)
{
    const QDateTime start = QDateTime(QDate(2026, 3, 29), QTime(0, 59, 59, 999), QTimeZone::utc());
    // Tokyo is nine hours ahead of UTC, so this is one millisecond past midnight UTC on the same
    // date.
    const QDateTime inTokyo = QDateTime(QDate(2026, 3, 29), QTime(9, 0, 0, 1), QTimeZone("Asia/Tokyo"));
    struct Case
    {
        const char* what;
        QDateTime startedAt;
        std::optional<QDateTime> finishedAt;
        std::optional<qint64> exitCode;
    };
    // Finish and exit code vary independently, because either can be present without the other.
    // The extreme exit codes leave no spare qint64 value that could stand for "absent", and the
    // dates run from year 1 to the last millisecond of 9999.
    const Case cases[] = {
        {"running: no finish, no exit code", start, std::nullopt, std::nullopt},
        {"finished with 0", start, start.addMSecs(1), 0},
        {"finished without an exit code", start, start.addSecs(60), std::nullopt},
        {"an exit code without a finish", start, std::nullopt, 137},
        {"a negative exit code", start, start, -1},
        {"the largest exit code", start, start.addDays(1), std::numeric_limits<qint64>::max()},
        {"the smallest exit code", start, start.addDays(1), std::numeric_limits<qint64>::min()},
        {"a zone's local time", inTokyo, inTokyo.addSecs(5), 2},
        {"the epoch", QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()), std::nullopt, 0},
        {"before the epoch", QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc()), std::nullopt, 0},
        {"the last stored year", QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), QTimeZone::utc()),
         std::nullopt, 0},
        {"an invalid start and finish", QDateTime(), QDateTime(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExecutionLog log = ExecutionLog::create(ExecutionLog::newId(), QStringLiteral("JOB"),
                                                ExecutionLog::ExecutionTrigger::Cli, c.startedAt);
        log.finishedAt = c.finishedAt;
        log.exitCode = c.exitCode;
        const RunSummary run(log);
        EXPECT_EQ(run.id.toString(), log.id);
        EXPECT_EQ(run.jobId, log.jobId);
        EXPECT_EQ(QDateTime(run.startedAt), log.startedAt);
        // Validity is compared as well as the value, since an invalid start must come back invalid
        // rather than as some real instant.
        EXPECT_EQ(run.startedAt.isValid(), log.startedAt.isValid());
        EXPECT_EQ(std::optional<QDateTime>(run.finishedAt), log.finishedAt);
        EXPECT_EQ(run.finishedAt.has_value(), log.finishedAt.has_value());
        // Dereferencing is allowed only when a finish exists; a finish that is present but invalid
        // still enters here.
        if (log.finishedAt) {
            EXPECT_EQ(run.finishedAt->isValid(), log.finishedAt->isValid());
            EXPECT_EQ(run.finishedAt.value_or(QDateTime()), *log.finishedAt);
        }
        EXPECT_EQ(std::optional<qint64>(run.exitCode), log.exitCode);
        // No case uses 42 as its exit code, so getting 42 here means the code is absent.
        EXPECT_EQ(run.exitCode.value_or(42), log.exitCode.value_or(42));
        EXPECT_EQ(run.trigger, log.trigger);
        // Two summaries made separately from one record must be equal, which equality by address
        // or by shared storage would not give.
        EXPECT_EQ(RunSummary(log), run);
    }
}

TEST(RunSummary, TimesOrderAndCompareAsTheirDateTimes)
{
    const QDateTime utcNoon(QDate(2026, 5, 1), QTime(12, 0), QTimeZone::utc());
    const QDateTime times[] = {
        QDateTime(),
        utcNoon.addMSecs(-1),
        utcNoon,
        QDateTime(QDate(2026, 5, 1), QTime(21, 0), QTimeZone("Asia/Tokyo")), // the same instant as noon in UTC
        utcNoon.addMSecs(1),
    };
    // Runs through all 25 ordered pairs, each time with itself included. The expected results come
    // from QDateTime's own operators, so an invalid time must sort wherever QDateTime puts it.
    for (const QDateTime& a : times) {
        for (const QDateTime& b : times) {
            const RunTime ra(a);
            const RunTime rb(b);
            SCOPED_TRACE(a.toString(Qt::ISODateWithMs).toStdString() + " vs " +
                         b.toString(Qt::ISODateWithMs).toStdString());
            EXPECT_EQ(ra == rb, a == b);
            EXPECT_EQ(ra < rb, a < b);
            // Mixed comparisons are tried with the plain QDateTime on either side, as callers may
            // compare without converting first.
            EXPECT_EQ(ra < b, a < b);
            EXPECT_EQ(a < rb, a < b);
            EXPECT_EQ(ra >= b, a >= b);
            EXPECT_EQ(a == rb, a == b);
        }
    }
    // Present but invalid, and absent, are two things.
    EXPECT_FALSE(OptionalRunTime(QDateTime()) == OptionalRunTime());
    // An optional time made from nullopt must equal an empty std::optional, not one that holds an
    // invalid date.
    EXPECT_EQ(OptionalRunTime(std::nullopt), std::optional<QDateTime>());
}

TEST(RunSummary, TakesTheHistoryFieldsOfARecord)
{
    ExecutionLog log = ExecutionLog::create(ExecutionLog::newId(), QStringLiteral("JOB"),
                                            ExecutionLog::ExecutionTrigger::Scheduled,
                                            QDateTime::fromSecsSinceEpoch(1000, Qt::UTC));
    log.finishedAt = log.startedAt.addSecs(5);
    log.exitCode = 3;
    // Output and cost are set although no expectation below reads them; filling them must not
    // disturb the fields that the summary takes.
    log.stdout = QStringLiteral("out");
    log.aiTotalCostUSD = 0.5;
    const RunSummary run(log);
    EXPECT_TRUE(run.id == log.id);
    EXPECT_EQ(run.jobId, log.jobId);
    // Compared directly with the record's own types, without the explicit conversions used in the
    // table test.
    EXPECT_EQ(run.startedAt, log.startedAt);
    EXPECT_EQ(run.finishedAt, log.finishedAt);
    EXPECT_EQ(run.exitCode, log.exitCode);
    EXPECT_EQ(run.trigger, log.trigger);
}
