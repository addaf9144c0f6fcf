/*
 * Turns one JSON object into an AIUsageSnapshot. A "turn.completed" object with a usage object
 * goes to codexSnapshot; others are read through chains of alternative key names, from the usage
 * object or, without one, from the top object, and give nothing when they hold neither a counting
 * key nor a readable cost. In the number chains, presence picks the key and conversion comes
 * after, so an unreadable value is not replaced by a later key's. Numbers may arrive as JSON
 * numbers or as text with commas, which the conversion methods at the end handle.
 */
#include "core/usage/AIUsageJsonMapping.h"

#include "core/text/StrictInteger.h"

#include <QByteArray>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <locale.h>
#include <stdlib.h>

namespace velmora {

namespace {

using namespace Qt::StringLiterals;

/** One step of a key chain; a step whose object is missing (no details object) is skipped. */
struct KeyIn
{
    // Borrowed, not owned: the object must outlive the chain. Null marks a missing details object.
    const QJsonObject* object;
    QLatin1StringView key;
};

/** The value of the first key that is present, whatever it holds; later keys are never consulted. */
std::optional<QJsonValue> firstPresent(std::initializer_list<KeyIn> chain)
{
    for (const KeyIn& step : chain) {
        if (!step.object) {
            continue;
        }
        const auto it = step.object->constFind(step.key);
        // An explicit JSON null counts as present and ends the search.
        if (it != step.object->constEnd()) {
            return it.value();
        }
    }
    return std::nullopt;
}

// Keeps an absent key (nullopt) apart from a key holding null, which QJsonObject::value followed
// by a conversion would blur.
std::optional<QJsonValue> valueOf(const QJsonObject& object, QLatin1StringView key)
{
    return firstPresent({{&object, key}});
}

std::optional<QString> textOf(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    // A missing key yields an undefined value, which is no string, so absent, null and numeric
    // values all give nothing.
    if (value.isString()) {
        return value.toString();
    }
    return std::nullopt;
}

bool hasText(const QJsonObject& object, QLatin1StringView key, QLatin1StringView expected)
{
    const QJsonValue value = object.value(key);
    return value.isString() && value.toString() == expected;
}

/** The details object under the first key whose value is an object; other values are passed over. */
std::optional<QJsonObject> detailsObject(const QJsonObject& usage, QLatin1StringView first, QLatin1StringView second)
{
    // Unlike firstPresent, a null under the first name does not hide an object under the second.
    for (QLatin1StringView key : {first, second}) {
        const QJsonValue value = usage.value(key);
        if (value.isObject()) {
            return value.toObject();
        }
    }
    return std::nullopt;
}

/** The text without ",", as bytes; nothing when it holds a character outside ASCII. */
std::optional<QByteArray> asciiWithoutCommas(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        // Commas go wherever they stand, without a check of the grouping: "1,234.5" becomes
        // "1234.5" and "1,2,3" becomes "123".
        if (c == u',') {
            continue;
        }
        if (c.unicode() > 0x7F) {
            return std::nullopt;
        }
        bytes.append(static_cast<char>(c.unicode()));
    }
    return bytes;
}

/** The process calls setlocale(LC_ALL, "") through QCoreApplication, so plain strtod would honour a decimal comma. */
locale_t cNumericLocale()
{
    // Created once and kept for the life of the process. newlocale returns null on failure, which
    // doubleFromText checks before use.
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// strtod skips leading white space by itself, so doubleFromText uses this list to reject such
// texts first.
bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The first key present decides, even when its value cannot be read: a null total_cost_usd gives
// no cost although totalCostUSD holds one.
std::optional<double> costOfChain(const QJsonObject& top, std::initializer_list<QLatin1StringView> keys)
{
    for (QLatin1StringView key : keys) {
        const auto it = top.constFind(key);
        if (it != top.constEnd()) {
            return AIUsageJsonMapping::doubleValue(it.value());
        }
    }
    return std::nullopt;
}

// Fills the total itself when total_tokens is absent or unreadable: input 1000, of which 800
// cached, and output 200 give 1200. Cache creation tokens and the result text are not set here.
AIUsageSnapshot codexSnapshot(const QJsonObject& top, const QJsonObject& usage, std::optional<AIRuntimeKind> hint)
{
    AIUsageSnapshot snapshot;
    // The caller's hint wins over the kind suggested by the object's form.
    snapshot.runtime = hint.value_or(AIRuntimeKind::Codex);
    snapshot.totalCostUSD = costOfChain(top, {"total_cost_usd"_L1, "totalCostUSD"_L1, "estimated_cost_usd"_L1});
    snapshot.inputTokens = AIUsageJsonMapping::intValue(valueOf(usage, "input_tokens"_L1));
    snapshot.outputTokens = AIUsageJsonMapping::intValue(valueOf(usage, "output_tokens"_L1));
    snapshot.cacheReadInputTokens = AIUsageJsonMapping::intValue(valueOf(usage, "cached_input_tokens"_L1));
    snapshot.reasoningOutputTokens = AIUsageJsonMapping::intValue(valueOf(usage, "reasoning_output_tokens"_L1));
    // The cached tokens are part of the input here, so they are not added again.
    snapshot.totalTokensOverride = AIUsageJsonMapping::intValueOptional(valueOf(usage, "total_tokens"_L1))
                                       .value_or(saturatingAdd(snapshot.inputTokens, snapshot.outputTokens));
    snapshot.sessionId = textOf(top, "thread_id"_L1);
    return snapshot;
}

} // namespace

std::optional<AIUsageSnapshot> AIUsageJsonMapping::snapshot(const QJsonObject& top,
                                                            std::optional<AIRuntimeKind> runtimeHint)
{
    const QJsonValue usageValue = top.value("usage"_L1);
    // Both conditions are needed; a "turn.completed" object without a usage object continues on
    // the general path below.
    if (hasText(top, "type"_L1, "turn.completed"_L1) && usageValue.isObject()) {
        return codexSnapshot(top, usageValue.toObject(), runtimeHint);
    }

    // With no usage object the counts are looked for beside the cost at the top level. The cost
    // itself is read from top in both cases.
    const QJsonObject usage = usageValue.isObject() ? usageValue.toObject() : top;
    const std::optional<double> cost = costOfChain(top, {"total_cost_usd"_L1, "totalCostUSD"_L1, "totalCostUsd"_L1,
                                                         "estimated_cost_usd"_L1, "actual_cost_usd"_L1});
    static constexpr QLatin1StringView countingKeys[] = {
        "input_tokens"_L1,           "output_tokens"_L1,       "cache_creation_input_tokens"_L1,
        "cache_read_input_tokens"_L1, "cached_input_tokens"_L1, "total_tokens"_L1,
    };
    // Tests presence, not readability, so a null input_tokens is enough to go on. Names such as
    // prompt_tokens are read later but do not qualify an object on their own.
    const bool counts = std::any_of(std::begin(countingKeys), std::end(countingKeys),
                                    [&usage](QLatin1StringView key) { return usage.contains(key); });
    if (!counts && !cost) {
        return std::nullopt;
    }

    const std::optional<QJsonObject> inputDetails =
        detailsObject(usage, "input_tokens_details"_L1, "input_token_details"_L1);
    const std::optional<QJsonObject> outputDetails =
        detailsObject(usage, "output_tokens_details"_L1, "output_token_details"_L1);
    // These point into the optionals above, which must stay alive and unchanged until the last
    // chain has run. A null pointer makes firstPresent skip the details steps.
    const QJsonObject* input = inputDetails ? &*inputDetails : nullptr;
    const QJsonObject* output = outputDetails ? &*outputDetails : nullptr;

    AIUsageSnapshot snapshot;
    // An input_tokens key hides prompt_tokens, so two names for the same count are never added
    // together.
    snapshot.inputTokens = intValue(firstPresent({{&usage, "input_tokens"_L1}, {&usage, "prompt_tokens"_L1}}));
    snapshot.outputTokens = intValue(firstPresent({{&usage, "output_tokens"_L1}, {&usage, "completion_tokens"_L1}}));
    snapshot.cacheCreationInputTokens = intValue(firstPresent({{&usage, "cache_creation_input_tokens"_L1},
                                                               {&usage, "cache_write_tokens"_L1},
                                                               {input, "cache_write_tokens"_L1},
                                                               {input, "creation_tokens"_L1}}));
    // Names directly in usage come before the nested details: a cache_read_input_tokens of 500
    // beats a cached_tokens of 300 in the input details.
    snapshot.cacheReadInputTokens = intValue(firstPresent({{&usage, "cache_read_input_tokens"_L1},
                                                           {&usage, "cached_input_tokens"_L1},
                                                           {&usage, "cache_read_tokens"_L1},
                                                           {input, "cached_tokens"_L1}}));
    snapshot.reasoningOutputTokens = intValue(firstPresent(
        {{&usage, "reasoning_output_tokens"_L1}, {&usage, "reasoning_tokens"_L1}, {output, "reasoning_tokens"_L1}}));
    // Stays empty when the object gives no readable total; unlike codexSnapshot, no sum is put in
    // its place.
    snapshot.totalTokensOverride = intValueOptional(valueOf(usage, "total_tokens"_L1));
    snapshot.totalCostUSD = cost;
    // Here the object's type wins over the hint, the reverse of codexSnapshot.
    snapshot.runtime = hasText(top, "type"_L1, "result"_L1) ? std::optional(AIRuntimeKind::Claude) : runtimeHint;
    snapshot.sessionId = textOf(top, "session_id"_L1);
    // A session_id that is not a string counts as missing, so thread_id still gets its turn.
    if (!snapshot.sessionId) {
        snapshot.sessionId = textOf(top, "thread_id"_L1);
    }
    snapshot.resultText = textOf(top, "result"_L1);
    return snapshot;
}

std::optional<qint64> AIUsageJsonMapping::intValueOptional(const std::optional<QJsonValue>& value)
{
    if (!value) {
        return std::nullopt;
    }
    // Booleans, nulls, arrays and objects fall to the default and give nothing; they are not
    // turned into 0 or 1.
    switch (value->type()) {
    case QJsonValue::Double: {
        // Integer literals are kept exactly, even above 2^53; everything else is a double.
        if (value->toVariant().typeId() == QMetaType::LongLong) {
            return value->toInteger();
        }
        // Cuts toward zero: 12.9 gives 12 and -0.5 gives 0. The upper bound below is exclusive
        // because 2^63 is one more than the largest qint64, while -2^63 fits.
        const double truncated = std::trunc(value->toDouble());
        // Casting an out-of-range double is undefined; NaN fails both comparisons.
        if (!(truncated >= -0x1p63 && truncated < 0x1p63)) {
            return std::nullopt;
        }
        return static_cast<qint64>(truncated);
    }
    case QJsonValue::String:
        // Text is read more strictly than a number: "12.9" gives nothing, whereas the JSON number
        // 12.9 gives 12.
        return integerFromText(value->toString());
    default:
        return std::nullopt;
    }
}

std::optional<double> AIUsageJsonMapping::doubleValue(const std::optional<QJsonValue>& value)
{
    if (!value) {
        return std::nullopt;
    }
    if (value->isDouble()) {
        return value->toDouble();
    }
    if (value->isString()) {
        return doubleFromText(value->toString());
    }
    return std::nullopt;
}

std::optional<qint64> AIUsageJsonMapping::integerFromText(QStringView text)
{
    // Without a comma the view is parsed directly, which saves the copy.
    if (!text.contains(u',')) {
        return parseStrictInt64(text);
    }
    QString digits = text.toString();
    digits.remove(u',');
    // "1,234" is parsed as "1234"; a text of commas alone becomes empty and gives nothing. A
    // leading plus sign is accepted, as the parser's default allows it.
    return parseStrictInt64(digits);
}

std::optional<double> AIUsageJsonMapping::doubleFromText(QStringView text)
{
    // strtod in the C locale consumes nothing outside ASCII, so such a text never reads.
    const std::optional<QByteArray> bytes = asciiWithoutCommas(text);
    const locale_t locale = cNumericLocale();
    // The empty check matters: strtod would stop where it started, which is also the end of an
    // empty text, and the comparison below would accept it as 0.
    if (!bytes || bytes->isEmpty() || isCSpace(bytes->front()) || !locale) {
        return std::nullopt;
    }
    char* stop = nullptr;
    // strtod reads up to the first character that does not fit: "12abc" stops at "a" and is
    // refused below, while "1e3" is consumed whole and gives 1000.
    const double result = strtod_l(bytes->constData(), &stop, locale);
    // An embedded NUL ends the read early, so such a text counts as not consumed.
    if (stop != bytes->constData() + bytes->size()) {
        return std::nullopt;
    }
    return result;
}

} // namespace velmora
