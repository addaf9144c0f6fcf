/*
 * Checks the way from a tool's raw output to one usage snapshot. parse is expected to prefer a
 * whole JSON document with usage, and otherwise to find figures in single JSON lines, in
 * ResponseUsage text or in a plain summary; usage on several lines is joined into one snapshot.
 * The other tests call the steps directly: joining parts, choosing the text to display and reading
 * numbers through a regex. Fixture cases need VELMORA_SOURCE_DIR to point to the source tree.
 */
#include "core/usage/AIUsageJsonMapping.h"
#include "core/usage/AIUsageParser.h"
#include "core/text/LogPresentation.h"
#include "support/CommaLocale.h"
#include "support/UsagePrinting.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

// Expected snapshots name only the fields that matter; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace velmora;

namespace {

constexpr qint64 kParserMax = std::numeric_limits<qint64>::max();

// A file that does not open is a non-fatal failure and gives empty text, for which parse returns
// none. A case that itself expects none, such as mixed-array.json, would then still match, so the
// check on open alone reveals the missing file.
QString fixture(const char* name)
{
    const QString path = qEnvironmentVariable("VELMORA_SOURCE_DIR") + u"/tests/data/usage/" + QLatin1StringView(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString() << " (is VELMORA_SOURCE_DIR set?)";
    return QString::fromUtf8(file.readAll());
}

struct FixtureCase
{
    const char* file;
    std::optional<AIRuntimeKind> hint;
    std::optional<AIUsageSnapshot> expected;
};

struct TextCase
{
    const char* name;
    QString text;
    std::optional<AIRuntimeKind> hint;
    std::optional<AIUsageSnapshot> expected;
};

} // namespace

TEST(AIUsageParser, Parse_ReadsEachOutputFormat)
{
    // Takes the snapshot by value, so the shared expectation stays as it is and the case gets a
    // copy that differs in the runtime alone.
    const auto as = [](AIUsageSnapshot snapshot, std::optional<AIRuntimeKind> runtime) {
        snapshot.runtime = runtime;
        return snapshot;
    };
    // The total is 100 + 20; the 80 cached tokens are already part of the input. Designated
    // initialisers must follow the order in which AIUsageSnapshot declares its members.
    const AIUsageSnapshot codexTurn{.inputTokens = 100, .outputTokens = 20, .cacheReadInputTokens = 80,
                                    .totalTokensOverride = 120};
    // The total 180 is no sum of the figures beside it, as 150 + 25 is 175: the totals of the
    // lines are added up, not worked out again from the joined counts.
    const AIUsageSnapshot twoTurns{.totalCostUSD = 0.5,
                                   .inputTokens = 150,
                                   .outputTokens = 25,
                                   .cacheReadInputTokens = 80,
                                   .reasoningOutputTokens = 7,
                                   .totalTokensOverride = 180,
                                   .sessionId = QStringLiteral("t-1")};
    const AIUsageSnapshot plainSummary{.totalCostUSD = 0.42,
                                       .inputTokens = 1234,
                                       .outputTokens = 56,
                                       .reasoningOutputTokens = 8,
                                       .sessionId = QStringLiteral("run_77")};
    const FixtureCase cases[] = {
        // The whole document wins although its answer also looks like a plain summary.
        {"claude-result.json", AIRuntimeKind::Codex,
         AIUsageSnapshot{.runtime = AIRuntimeKind::Claude,
                         .totalCostUSD = 0.0123,
                         .inputTokens = 10,
                         .outputTokens = 200,
                         .cacheCreationInputTokens = 300,
                         .cacheReadInputTokens = 4000,
                         .sessionId = QStringLiteral("4f1c2a9e-7d3b-4c55-9a10-2b8e6f0d1c77"),
                         .resultText = QStringLiteral("Renamed the helper and updated both callers.\nInput tokens: 99")}},
        // One usage line among events comes back unchanged; the trailing-comma line is skipped.
        {"codex-events.jsonl", std::nullopt, as(codexTurn, AIRuntimeKind::Codex)},
        {"codex-events.jsonl", AIRuntimeKind::Claude, as(codexTurn, AIRuntimeKind::Claude)},
        // Two usage lines: the hint, else the first runtime found.
        {"codex-two-turns.jsonl", AIRuntimeKind::Bash, as(twoTurns, AIRuntimeKind::Bash)},
        {"codex-two-turns.jsonl", std::nullopt, as(twoTurns, AIRuntimeKind::Codex)},
        // The reasoning-only line does not count; the session comes from another line.
        {"hermes.txt", std::nullopt,
         AIUsageSnapshot{.runtime = AIRuntimeKind::Hermes,
                         .inputTokens = 30,
                         .outputTokens = 12,
                         .cacheReadInputTokens = 3,
                         .reasoningOutputTokens = 4,
                         .totalTokensOverride = 42,
                         .sessionId = QStringLiteral("hs_20240101-abc")}},
        // The plain summary takes the hint as it is, none included.
        {"plain-summary.txt", AIRuntimeKind::Claude, as(plainSummary, AIRuntimeKind::Claude)},
        {"plain-summary.txt", std::nullopt, plainSummary},
        // The element without usage is left out; no runtime anywhere and no hint stays none.
        {"usage-array.json", std::nullopt,
         AIUsageSnapshot{.totalCostUSD = 0.25,
                         .inputTokens = 4,
                         .outputTokens = 6,
                         .totalTokensOverride = 13,
                         .sessionId = QStringLiteral("first"),
                         .resultText = QStringLiteral("final answer")}},
        // Not an array of objects, and its one line does not begin with "{".
        {"mixed-array.json", AIRuntimeKind::Claude, std::nullopt},
    };
    for (const FixtureCase& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(AIUsageParser::parse(fixture(c.file), c.hint), c.expected);
    }
    const auto claude = AIUsageParser::parse(fixture("claude-result.json"), std::nullopt);
    const auto plain = AIUsageParser::parse(fixture("plain-summary.txt"), std::nullopt);
    ASSERT_TRUE(claude && plain);
    // Without an override the total is the sum of input, output and both cache figures: 10 + 200 +
    // 300 + 4000.
    EXPECT_EQ(claude->totalTokens(), 4510);
    // This is 1234 + 56; the 8 reasoning tokens are not added.
    EXPECT_EQ(plain->totalTokens(), 1290);
}

// The text formats count only if some token figure other than reasoning can be read. A cost alone
// is not enough here, although it is in JSON. A figure that does not read is dropped by itself:
// beside the 20-digit input, the output of 2 still counts. A ResponseUsage total of 0 sets no
// override. Without a hint, ResponseUsage text is taken as Hermes, while a plain summary gets no
// runtime.
TEST(AIUsageParser, Parse_TextFormatsAndFallThrough)
{
    // Joined below with U+3000 and U+2029, so the text is blank although it holds no ASCII space.
    const QString nbsp(QChar(0x00A0));
    const TextCase cases[] = {
        {"blank", QStringLiteral(" \n\t\r\n"), AIRuntimeKind::Claude, std::nullopt},
        {"unicode blanks only", nbsp + QChar(0x3000) + QChar(0x2029), std::nullopt, std::nullopt},
        {"one hermes line with hint", QStringLiteral("ResponseUsage(input_tokens=10, output_tokens=5, total_tokens=15)"),
         AIRuntimeKind::Bash,
         AIUsageSnapshot{
             .runtime = AIRuntimeKind::Bash, .inputTokens = 10, .outputTokens = 5, .totalTokensOverride = 15}},
        {"hermes without total", QStringLiteral("ResponseUsage(input_tokens=10, total_tokens=0)"), std::nullopt,
         AIUsageSnapshot{.runtime = AIRuntimeKind::Hermes, .inputTokens = 10}},
        {"hermes reasoning only", QStringLiteral("ResponseUsage(reasoning_tokens=9)"), std::nullopt, std::nullopt},
        {"plain reasoning only", QStringLiteral("Reasoning tokens: 10"), AIRuntimeKind::Claude, std::nullopt},
        {"plain cost without tokens", QStringLiteral("Total cost: $3.50"), AIRuntimeKind::Claude, std::nullopt},
        // \d is Unicode-aware, so the capture holds a full-width digit and the figure does not read.
        {"hermes unicode digit", QStringLiteral("ResponseUsage(input_tokens=12３)"), std::nullopt, std::nullopt},
        {"plain unicode digit", QStringLiteral("Input tokens: 12３"), std::nullopt, std::nullopt},
        {"hermes huge figure", QStringLiteral("ResponseUsage(input_tokens=99999999999999999999, output_tokens=2)"),
         std::nullopt, AIUsageSnapshot{.runtime = AIRuntimeKind::Hermes, .outputTokens = 2}},
        {"plain total and cache", QStringLiteral("Cache write tokens: 7\nCache read tokens: 1,000\nTotal tokens: 2,000"),
         std::nullopt,
         AIUsageSnapshot{.cacheCreationInputTokens = 7, .cacheReadInputTokens = 1000, .totalTokensOverride = 2000}},
        // A JSON document without usage falls through to the text formats.
        {"json without usage", QStringLiteral(R"({"note": "Input tokens: 5"})"), AIRuntimeKind::Codex,
         AIUsageSnapshot{.runtime = AIRuntimeKind::Codex, .inputTokens = 5}},
        {"empty array", QStringLiteral("[]"), std::nullopt, std::nullopt},
        {"scalar document", QStringLiteral("42"), std::nullopt, std::nullopt},
        {"json line in CRLF text",
         QStringLiteral("log line\r\n{\"usage\":{\"output_tokens\":3}}\r\n"), AIRuntimeKind::Hermes,
         AIUsageSnapshot{.runtime = AIRuntimeKind::Hermes, .outputTokens = 3}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AIUsageParser::parse(c.text, c.hint), c.expected);
    }
    // Having no text at all is valid input too, and a hint by itself does not make a snapshot.
    EXPECT_EQ(AIUsageParser::parse(std::nullopt, AIRuntimeKind::Claude), std::nullopt);
}

// Counts are added and stop at the upper limit, since signed overflow would be undefined. Input is
// (max - 1) + 5, so max. The total adds up the parts' own totals: the first has no override and
// gives (max - 1) + 1 = max, so the 7 of the second cannot raise it. The runtime is the first one
// found unless a hint is given, and session and answer come from the part that has one.
TEST(AIUsageParser, Aggregate_JoinsFiguresAndSaturates)
{
    const QList<AIUsageSnapshot> parts{
        {.runtime = std::nullopt, .inputTokens = kParserMax - 1, .outputTokens = 1, .sessionId = QStringLiteral("a")},
        {.runtime = AIRuntimeKind::Hermes,
         .totalCostUSD = 0.25,
         .inputTokens = 5,
         .totalTokensOverride = 7,
         .resultText = QStringLiteral("answer")},
        {.runtime = AIRuntimeKind::Codex, .totalCostUSD = 0.5, .reasoningOutputTokens = 3},
    };
    const AIUsageSnapshot expected{.runtime = AIRuntimeKind::Hermes,
                                   .totalCostUSD = 0.75,
                                   .inputTokens = kParserMax,
                                   .outputTokens = 1,
                                   .reasoningOutputTokens = 3,
                                   .totalTokensOverride = kParserMax,
                                   .sessionId = QStringLiteral("a"),
                                   .resultText = QStringLiteral("answer")};
    EXPECT_EQ(AIUsageParser::aggregate(parts, std::nullopt), expected);

    // The hint outranks the Hermes runtime found in the parts; nothing else may change.
    AIUsageSnapshot withHint = expected;
    withHint.runtime = AIRuntimeKind::Bash;
    EXPECT_EQ(AIUsageParser::aggregate(parts, AIRuntimeKind::Bash), withHint);

    // A single part is returned as it is: no hint, no computed override.
    EXPECT_EQ(AIUsageParser::aggregate({parts.front()}, AIRuntimeKind::Bash), parts.front());
    // An empty list gives none, even with a hint.
    EXPECT_EQ(AIUsageParser::aggregate({}, AIRuntimeKind::Bash), std::nullopt);

    // Costs: none stays none when no part has one.
    const auto noCost = AIUsageParser::aggregate({{.inputTokens = 1}, {.outputTokens = 2}}, std::nullopt);
    ASSERT_TRUE(noCost);
    EXPECT_EQ(noCost->totalCostUSD, std::nullopt);
    // Neither part has an override, so their own sums are joined: 1 + 2.
    EXPECT_EQ(noCost->totalTokensOverride, 3);
}

// The raw output is shown when the answer is missing or empty. The answer is not trimmed first, so
// a single blank still counts as one.
TEST(AIUsageParser, DisplayOutput_PrefersANonEmptyAnswer)
{
    const QString raw = QStringLiteral("{\"raw\": true}");
    const struct
    {
        const char* name;
        std::optional<AIUsageSnapshot> usage;
        QString expected;
    } cases[] = {
        {"no usage", std::nullopt, raw},
        {"no answer", AIUsageSnapshot{.inputTokens = 1}, raw},
        {"empty answer", AIUsageSnapshot{.resultText = QString()}, raw},
        {"blank answer", AIUsageSnapshot{.resultText = QStringLiteral(" ")}, QStringLiteral(" ")},
        {"answer", AIUsageSnapshot{.resultText = QStringLiteral("done")}, QStringLiteral("done")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AIUsageParser::displayOutput(raw, c.usage), c.expected);
    }
}

// Both readers take the text of the first group, which must have taken part in the match and must
// be a number as a whole. Commas are dropped as grouping, so 1,234 is 1234. They differ on
// failure: firstInt gives 0 and firstDouble none, so only the second can tell a failed reading
// from a real zero.
TEST(AIUsageParser, RegexReadings_NeedAParticipatingGroupAndAWholeNumber)
{
    // With this option \d and \w go by Unicode properties, so a match does not yet prove that the
    // captured text is a number the readers accept.
    const auto re = [](const char* pattern) {
        return QRegularExpression(QString::fromUtf8(pattern), QRegularExpression::UseUnicodePropertiesOption);
    };
    const struct
    {
        const char* text;
        const char* pattern;
        // The row with 2^63 shows how the two readings part: it is one above the qint64 range,
        // hence 0 here, but exact as a double. 1,234.5 gives 0 as well, because an integer allows
        // no fraction.
        qint64 integer;
        std::optional<double> floating;
    } cases[] = {
        {"n=1,234", "n=([\\d,]+)", 1234, 1234.0},
        {"n=1,234.5", "n=([\\d,.]+)", 0, 1234.5},
        {"n=+7", "n=(\\S+)", 7, 7.0},
        {"n=-7", "n=(\\S+)", -7, -7.0},
        {"n=9223372036854775808", "n=(\\d+)", 0, 9223372036854775808.0},
        {"n=abc", "n=(\\w+)", 0, std::nullopt},
        {"nothing", "n=(\\d+)", 0, std::nullopt},
        {"b", "(a)?b", 0, std::nullopt},  // the group did not take part
        {"n=5", "n=\\d", 0, std::nullopt}, // no group at all
        {"n=5", "n=(\\d", 0, std::nullopt}, // does not compile
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(AIUsageParser::firstInt(text, re(c.pattern)), c.integer);
        EXPECT_EQ(AIUsageParser::firstDouble(text, re(c.pattern)), c.floating);
    }
}


// C functions such as strtod follow the locale: with a decimal comma, "1.5" would stop at the
// point and read as 1. The checks cover direct text, a JSON value, a parsed summary and a
// formatted size.
TEST(AIUsageParser, NumberReadings_IgnoreTheUserLocale)
{
    test::CommaLocale german;
    ASSERT_TRUE(test::CommaLocale::active()) << "the comma locale must be in effect for this test to mean anything";
    EXPECT_EQ(AIUsageJsonMapping::doubleFromText(u"1.5"), 1.5);
    EXPECT_EQ(AIUsageJsonMapping::doubleValue(QJsonValue(QStringLiteral("1,234.5"))), 1234.5);
    const auto plain = AIUsageParser::parse(QStringLiteral("Input tokens: 3\nTotal cost: $0.42"), std::nullopt);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->totalCostUSD, 0.42);
    // The opposite direction, writing a number: 1536 one-byte characters are 1536 / 1024 = 1.5,
    // which locale-bound formatting would print as 1,5.
    EXPECT_EQ(LogPresentation::byteCount(QString(1536, u'a')), QStringLiteral("1.5 KiB"));
}
