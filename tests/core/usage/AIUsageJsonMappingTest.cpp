/*
 * Checks how usage figures are read from JSON, first as single integers and floating numbers, then
 * as whole snapshots. The number cases are literals that jsonValue wraps into a one-key object
 * before the readers see them. The snapshot cases give full JSON texts, which object parses and
 * the mapping turns into a snapshot or none. Each test walks its own table and shares no state
 * with the others.
 */
#include "core/usage/AIUsageJsonMapping.h"
#include "support/UsagePrinting.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Expected snapshots name only the fields that matter; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace velmora;

namespace {

constexpr qint64 Max = std::numeric_limits<qint64>::max();
constexpr qint64 Min = std::numeric_limits<qint64>::min();

// Text that is no JSON object is reported as a non-fatal failure: the function still returns, with
// an empty object, and the calling case runs on. An array at the top fails here too, since the
// check is on isObject rather than on the parse error.
QJsonObject object(const char* json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json), &error);
    EXPECT_TRUE(document.isObject()) << json << ": " << error.errorString().toStdString();
    return document.object();
}

/** The value of "v" in a one-key object written as JSON, so numbers are stored the way the parser stores them. */
std::optional<QJsonValue> jsonValue(const char* literal)
{
    // A missing key is not the same input as JSON null: missing arrives as an empty optional, null
    // as a value of type Null. The marker is no valid JSON, so it cannot collide with a real
    // literal.
    if (QByteArray(literal) == "<absent>") {
        return std::nullopt;
    }
    return object(QByteArray("{\"v\": " + QByteArray(literal) + "}").constData()).value(u"v");
}

} // namespace

// A JSON number is cut toward zero and must fit into 64 bits; one that does not gives none instead
// of the nearest limit. Text is stricter: commas are dropped wherever they stand, one sign may
// lead, and the rest must be ASCII digits. So the number 10.9 reads as 10, while the text "10.5"
// gives none.
TEST(AIUsageJsonMapping, IntegerReading_NumbersAndTexts)
{
    const struct
    {
        const char* literal;
        std::optional<qint64> expected;
    } cases[] = {
        {"<absent>", std::nullopt},
        {"10", 10},
        {"10.9", 10},
        {"-10.9", -10},
        {"-0.5", 0},
        {"1e3", 1000},
        {"1e300", std::nullopt},
        {"-1e300", std::nullopt},
        {"9007199254740993", 9007199254740993}, // above 2^53: kept exactly, not rounded through a double
        {"9223372036854775807", Max},
        {"-9223372036854775808", Min},
        {"9223372036854775808", std::nullopt},
        {"\"1,000\"", 1000},
        {"\"1,,0,0\"", 100},
        {"\"+5\"", 5},
        {"\"-5\"", -5},
        {"\"+-5\"", std::nullopt},
        {"\"-\"", std::nullopt},
        {"\"\"", std::nullopt},
        {"\",\"", std::nullopt},
        {"\" 1000\"", std::nullopt},
        {"\"1000 \"", std::nullopt},
        {"\"10.5\"", std::nullopt},
        {"\"12\\uff13\"", std::nullopt}, // a full-width digit is not ASCII
        {"\"9223372036854775808\"", std::nullopt},
        {"\"-9223372036854775808\"", Min},
        {"true", std::nullopt}, // a flag is not a count
        {"false", std::nullopt},
        {"null", std::nullopt},
        {"{}", std::nullopt},
        {"[1]", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.literal);
        EXPECT_EQ(AIUsageJsonMapping::intValueOptional(jsonValue(c.literal)), c.expected);
        // intValue is the same reading with none turned into 0, so its caller cannot tell -0.5,
        // which reads as 0, from null, which does not read.
        EXPECT_EQ(AIUsageJsonMapping::intValue(jsonValue(c.literal)), c.expected.value_or(0));
    }
}

// Text must be a number from its first character to its last once the commas are gone. Within
// that, the forms of strtod count, so "0x10" is 16, but the leading blanks that strtod itself
// would skip are refused.
TEST(AIUsageJsonMapping, FloatingReading_StrtodSyntax)
{
    const struct
    {
        const char* literal;
        std::optional<double> expected;
    } cases[] = {
        {"<absent>", std::nullopt},
        {"0.0123", 0.0123},
        {"10", 10.0},
        {"\"1,234.5\"", 1234.5},
        {"\"$1.20\"", std::nullopt},
        {"\" 1.5\"", std::nullopt},
        {"\"1.5 \"", std::nullopt},
        {"\"+1.5\"", 1.5},
        {"\"1e3\"", 1000.0},
        {"\"0x10\"", 16.0},
        {"\"-inf\"", -std::numeric_limits<double>::infinity()},
        {"\"1.5x\"", std::nullopt},
        {"\"1.5\\u0000\"", std::nullopt}, // an embedded NUL would end a C read early
        {"\"\\uff11.5\"", std::nullopt},
        {"\"\"", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
        {"[]", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.literal);
        EXPECT_EQ(AIUsageJsonMapping::doubleValue(jsonValue(c.literal)), c.expected);
    }
    // NaN is unequal to itself, so a table row for it would fail even with the right reading; it
    // needs isnan instead.
    const std::optional<double> nan = AIUsageJsonMapping::doubleValue(jsonValue("\"nan\""));
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(*nan));
}

// Where several keys can hold a figure, the first one present decides, even if its value cannot be
// read: a null input_tokens hides prompt_tokens 5 and leaves the default. Details objects differ,
// as an entry that is no object is passed over for the next. A Codex turn's total is its own
// total_tokens if given, else input plus output, so 100 + 20 = 120 with the 80 cached tokens left
// out.
TEST(AIUsageJsonMapping, Snapshot_KeyChainsAndBranches)
{
    const struct
    {
        const char* name;
        const char* json;
        // Matters only where the JSON does not settle the runtime. A result object is Claude even
        // under a Codex hint, a completed turn falls back to Codex without a hint, and other
        // objects take the hint as it is, none included.
        std::optional<AIRuntimeKind> hint;
        // None means that nothing countable was found, which is not the same as a snapshot of
        // defaults: prompt_tokens alone gives none, a null input_tokens gives the defaults.
        std::optional<AIUsageSnapshot> expected;
    } cases[] = {
        {"claude result ignores the hint",
         R"({"type":"result","total_cost_usd":0.0123,"session_id":"s","result":"ok",
             "usage":{"input_tokens":10,"output_tokens":200,"cache_creation_input_tokens":300,
                      "cache_read_input_tokens":4000}})",
         AIRuntimeKind::Codex,
         AIUsageSnapshot{.runtime = AIRuntimeKind::Claude, .totalCostUSD = 0.0123, .inputTokens = 10,
                         .outputTokens = 200, .cacheCreationInputTokens = 300, .cacheReadInputTokens = 4000,
                         .sessionId = QStringLiteral("s"), .resultText = QStringLiteral("ok")}},
        {"codex turn: cached tokens are not added again",
         R"({"type":"turn.completed","usage":{"input_tokens":100,"cached_input_tokens":80,"output_tokens":20}})",
         std::nullopt,
         AIUsageSnapshot{.runtime = AIRuntimeKind::Codex, .inputTokens = 100, .outputTokens = 20,
                         .cacheReadInputTokens = 80, .totalTokensOverride = 120}},
        {"codex turn: own total, estimated cost, thread, hint",
         R"({"type":"turn.completed","thread_id":"t","estimated_cost_usd":"0.5","session_id":"ignored",
             "result":"ignored","usage":{"input_tokens":1,"output_tokens":2,"total_tokens":9,
             "cache_creation_input_tokens":4}})",
         AIRuntimeKind::Hermes,
         AIUsageSnapshot{.runtime = AIRuntimeKind::Hermes, .totalCostUSD = 0.5, .inputTokens = 1, .outputTokens = 2,
                         .totalTokensOverride = 9, .sessionId = QStringLiteral("t")}},
        {"codex turn with no figures still counts", R"({"type":"turn.completed","usage":{}})", std::nullopt,
         AIUsageSnapshot{.runtime = AIRuntimeKind::Codex, .totalTokensOverride = 0}},
        {"codex turn: huge input plus output saturates",
         R"({"type":"turn.completed","usage":{"input_tokens":9223372036854775807,"output_tokens":5}})", std::nullopt,
         AIUsageSnapshot{.runtime = AIRuntimeKind::Codex, .inputTokens = Max, .outputTokens = 5,
                         .totalTokensOverride = Max}},
        {"turn.completed whose usage is no object is read as a plain object",
         R"({"type":"turn.completed","usage":5,"input_tokens":3})", AIRuntimeKind::Bash,
         AIUsageSnapshot{.runtime = AIRuntimeKind::Bash, .inputTokens = 3}},
        {"prompt and completion tokens are not counting keys",
         R"({"usage":{"prompt_tokens":5,"completion_tokens":7}})", std::nullopt, std::nullopt},
        {"a cost alone is enough", R"({"usage":{"prompt_tokens":5,"completion_tokens":7},"total_cost_usd":0.01})",
         std::nullopt, AIUsageSnapshot{.totalCostUSD = 0.01, .inputTokens = 5, .outputTokens = 7}},
        {"a present null decides", R"({"usage":{"input_tokens":null,"prompt_tokens":5}})", std::nullopt,
         AIUsageSnapshot{}},
        {"an unreadable cost decides", R"({"total_cost_usd":"$1.20","totalCostUSD":5,"output_tokens":1})",
         std::nullopt, AIUsageSnapshot{.outputTokens = 1}},
        {"cost text with grouping", R"({"totalCostUsd":"1,234.5"})", std::nullopt,
         AIUsageSnapshot{.totalCostUSD = 1234.5}},
        {"the cost is read from the top, not from usage", R"({"usage":{"total_cost_usd":1,"output_tokens":1}})",
         std::nullopt, AIUsageSnapshot{.outputTokens = 1}},
        {"details objects: a non-object is passed over",
         R"({"usage":{"total_tokens":"1,000","input_tokens_details":3,
                      "input_token_details":{"cached_tokens":3,"creation_tokens":4},
                      "output_tokens_details":{"reasoning_tokens":6}}})",
         std::nullopt,
         AIUsageSnapshot{.cacheCreationInputTokens = 4, .cacheReadInputTokens = 3, .reasoningOutputTokens = 6,
                         .totalTokensOverride = 1000}},
        {"usage keys win over details", R"({"usage":{"cache_write_tokens":1,"cache_read_tokens":2,
             "reasoning_tokens":3,"input_tokens_details":{"cache_write_tokens":10,"cached_tokens":20},
             "output_tokens_details":{"reasoning_tokens":30},"cached_input_tokens":4}})",
         std::nullopt,
         AIUsageSnapshot{.cacheCreationInputTokens = 1, .cacheReadInputTokens = 4, .reasoningOutputTokens = 3}},
        {"top level read as usage, thread when the session is no text",
         R"({"output_tokens":12,"session_id":7,"thread_id":"th","result":5})", AIRuntimeKind::Claude,
         AIUsageSnapshot{.runtime = AIRuntimeKind::Claude, .outputTokens = 12, .sessionId = QStringLiteral("th")}},
        {"unreadable override is none", R"({"usage":{"total_tokens":1e300,"input_tokens":10.9}})", std::nullopt,
         AIUsageSnapshot{.inputTokens = 10}},
        {"no usage at all", R"({"type":"result","result":"text","session_id":"s"})", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AIUsageJsonMapping::snapshot(object(c.json), c.hint), c.expected);
    }
}
