/*
 * Checks how the raw result of a process becomes a stored run record. Bytes are first decoded as
 * UTF-8, with care for a buffer that was cut at a limit, and then shortened by visible characters.
 * For AI runs, the answer, session and usage are also taken from JSON in the output. The tests
 * call the decoder directly for byte-level cases and build whole records for the rest.
 */
#include "services/jobs/RunRecordBuilder.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(RunRecordBuilder, DecodesLenientlyAndDropsOnlyACharacterSplitByTheCut)
{
    const QByteArray snowman = "\xe2\x98\x83"; // U+2603, three bytes
    struct Case
    {
        const char* name;
        QByteArray bytes;
        // Tells whether the buffer was cut off at a limit. The two leading bytes of the snowman
        // after "a" vanish if it was, because the rest of the character was lost to the cut. In a
        // whole stream the same two bytes become two replacement characters. A bad byte in the
        // middle is replaced in both cases.
        bool cut;
        QString text;
    } cases[] = {
        {"valid", "a" + snowman, false, QStringLiteral("a\u2603")},
        {"split by the cut", "a" + snowman.left(2), true, QStringLiteral("a")},
        {"bad byte inside a cut buffer", "a\xff" + snowman.left(1), true, QStringLiteral("a\uFFFD")},
        {"bad byte inside", "a\xffz", false, QStringLiteral("a\uFFFDz")},
        {"unfinished end of a whole stream", "a" + snowman.left(2), false, QStringLiteral("a\uFFFD\uFFFD")},
        // A stream that reached the limit starts as the same stream would have without it.
        {"byte order mark", "\xef\xbb\xbf{}", false, QStringLiteral("{}")},
        {"byte order mark in a cut buffer", "\xef\xbb\xbf{}", true, QStringLiteral("{}")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunRecordBuilder::decode(c.bytes, c.cut), c.text);
    }
}

RunContext context(CronJob::JobType type, AIRuntimeKind runtime)
{
    RunContext ctx;
    ctx.runId = QStringLiteral("RUN");
    ctx.jobId = QStringLiteral("JOB");
    ctx.jobName = QStringLiteral("Job");
    ctx.jobType = type;
    ctx.runtime = runtime;
    ctx.trigger = ExecutionLog::ExecutionTrigger::Scheduled;
    ctx.startedAt = QDateTime(QDate(2026, 1, 5), QTime(8, 0), Qt::UTC);
    return ctx;
}

TEST(RunRecordBuilder, CutsTextsByUserPerceivedCharacters)
{
    // Both streams get the same text, so the limit is seen to apply to each one separately and not
    // to their sum.
    JobProcessResult result;
    // Four clusters: a flag, e + combining accent, a family emoji, CRLF.
    const QString text = QStringLiteral("\U0001F1EF\U0001F1F5e\u0301\U0001F468\u200D\U0001F469\u200D\U0001F467\r\n");
    result.stdoutBytes = text.toUtf8();
    result.stderrBytes = text.toUtf8();
    const QDateTime end = QDateTime(QDate(2026, 1, 5), QTime(8, 1), Qt::UTC);
    // The limit of 3 keeps the flag, the accented letter and the family, which take 4, 2 and 8
    // UTF-16 units. The line break is the fourth cluster and is two units long, hence the expected
    // text without its last 2 of 16 units.
    const ExecutionLog log = RunRecordBuilder::build(context(CronJob::JobType::Command, AIRuntimeKind::Bash), result,
                                                     end, 3);
    EXPECT_EQ(log.stdout, text.left(text.size() - 2));
    EXPECT_EQ(log.stderr, text.left(text.size() - 2));
    EXPECT_EQ(log.finishedAt, end);
    EXPECT_EQ(log.startedAt, context(CronJob::JobType::Command, AIRuntimeKind::Bash).startedAt);
    EXPECT_EQ(log.trigger, ExecutionLog::ExecutionTrigger::Scheduled);
}

TEST(RunRecordBuilder, PromptJobsStoreTheAnswerAndUsageIsReadFromStderrWhenStdoutHasNone)
{
    JobProcessResult result;
    // The two adjacent literals join into a single JSON object, and the comma that ends the first
    // belongs to it.
    result.stdoutBytes = R"({"type":"result","result":"Done.","session_id":"S1","total_cost_usd":0.5,)"
                         R"("usage":{"input_tokens":1,"output_tokens":2}})";
    const ExecutionLog prompt = RunRecordBuilder::build(context(CronJob::JobType::ClaudePrompt, AIRuntimeKind::Claude),
                                                        result, QDateTime::currentDateTime(), 10240);
    EXPECT_EQ(prompt.stdout, QStringLiteral("Done."));
    EXPECT_EQ(prompt.aiSessionId, QStringLiteral("S1"));
    EXPECT_EQ(prompt.claudeSessionId, QStringLiteral("S1"));
    EXPECT_EQ(prompt.aiTotalCostUSD, 0.5);
    // The total is derived from 1 input and 2 output tokens, as the JSON carries no sum.
    EXPECT_EQ(prompt.aiTotalTokens, 3);

    // A command job keeps its raw output; the usage printed on stderr still counts.
    JobProcessResult command;
    command.stdoutBytes = "plain words\n";
    // The same JSON now comes on stderr while stdout holds plain text, so usage can only be found
    // by looking at the second stream.
    command.stderrBytes = result.stdoutBytes;
    const ExecutionLog log = RunRecordBuilder::build(context(CronJob::JobType::Command, AIRuntimeKind::Claude),
                                                     command, QDateTime::currentDateTime(), 10240);
    EXPECT_EQ(log.stdout, QStringLiteral("plain words\n"));
    EXPECT_EQ(log.aiInputTokens, 1);
    EXPECT_EQ(log.executionRuntime, AIRuntimeKind::Claude);
}

} // namespace
} // namespace velmora
