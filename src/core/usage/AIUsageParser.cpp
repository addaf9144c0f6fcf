/*
 * Extracts usage figures from a run's printed text by passing it through a chain of readers, where
 * the first to produce a snapshot ends the search. The JSON readers hand objects to
 * AIUsageJsonMapping, while the text readers pick figures out with regular expressions whose first
 * capture group holds the value. Readers that can meet several usage records collect them in a
 * list and let aggregate fold it into one result, an empty list meaning that the format did not
 * fit. The state kept between calls is the compiled pattern set, held per thread.
 */
#include "core/usage/AIUsageParser.h"

#include "core/usage/AIUsageJsonMapping.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>

namespace velmora {

namespace {

using namespace Qt::StringLiterals;

/** Unicode-aware \d and \s: "12３" must not read as 12. */
QRegularExpression unicodePattern(const QString& pattern)
{
    // With this option \d also takes the full-width digit, so the whole "12３" is captured;
    // integerFromText then refuses it and firstInt gives 0 instead of a wrong 12.
    return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption);
}

// Every pattern needs its value in capture group 1, because firstMatch reads that group. The
// patterns are not anchored, so a figure may stand anywhere in the searched text.
struct Patterns
{
    QRegularExpression session = unicodePattern(uR"(Session:\s*([A-Za-z0-9_-]+))"_s);

    QRegularExpression hermesInput = unicodePattern(uR"(input_tokens=(\d+))"_s);
    QRegularExpression hermesOutput = unicodePattern(uR"(output_tokens=(\d+))"_s);
    QRegularExpression hermesCached = unicodePattern(uR"(cached_tokens=(\d+))"_s);
    QRegularExpression hermesReasoning = unicodePattern(uR"(reasoning_tokens=(\d+))"_s);
    QRegularExpression hermesTotal = unicodePattern(uR"(total_tokens=(\d+))"_s);

    QRegularExpression plainInput = unicodePattern(uR"(Input tokens:\s*([\d,]+))"_s);
    QRegularExpression plainOutput = unicodePattern(uR"(Output tokens:\s*([\d,]+))"_s);
    QRegularExpression plainCacheRead = unicodePattern(uR"(Cache read tokens:\s*([\d,]+))"_s);
    QRegularExpression plainCacheWrite = unicodePattern(uR"(Cache write tokens:\s*([\d,]+))"_s);
    // Takes whatever wording stands between "Reasoning" and the next colon: "Reasoning output
    // tokens: 1,234" captures "1,234".
    QRegularExpression plainReasoning = unicodePattern(uR"(Reasoning[^:]*:\s*([\d,]+))"_s);
    QRegularExpression plainTotal = unicodePattern(uR"(Total tokens:\s*([\d,]+))"_s);
    // The optional "~" and "$" stay outside the group, so "Total cost: ~$0.42" captures "0.42",
    // which doubleFromText can read.
    QRegularExpression plainCost = unicodePattern(uR"(Total cost:\s*~?\$?\s*([0-9]+(?:\.[0-9]+)?))"_s);
};

/** One compiled set per thread: QRegularExpression is reentrant, not documented as thread-safe. */
const Patterns& patterns()
{
    // Compiled on a thread's first call and destroyed when that thread ends, so the returned
    // reference must not be handed to another thread.
    thread_local const Patterns compiled;
    return compiled;
}

/** Calls visit for every non-empty line between line feeds. */
template <typename Visit>
void forEachLine(QStringView text, Visit visit)
{
    // For "a\n\nb" the visits are "a" and "b": the empty line has end equal to start, and the last
    // line, having no line feed, ends at the text size. The views point into the text, so a
    // visitor must copy what it wants to keep.
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0) {
            end = text.size();
        }
        if (end > start) {
            visit(text.sliced(start, end - start));
        }
        start = end + 1;
    }
}

// firstInt gives 0 both for a missing figure and for a printed zero. Turning 0 into no value
// leaves the override unset, so totalTokens() falls back to summing the counts.
std::optional<qint64> nonZero(qint64 value)
{
    return value != 0 ? std::optional(value) : std::nullopt;
}

} // namespace

std::optional<AIUsageSnapshot> AIUsageParser::parse(const std::optional<QString>& output,
                                                    std::optional<AIRuntimeKind> runtimeHint)
{
    if (!output) {
        return std::nullopt;
    }
    const QStringView text = QStringView(*output).trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }

    // A scalar top level gives a null document, which is exactly "not an object or array".
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (document.isObject() || document.isArray()) {
        const QJsonValue value = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
        // Valid JSON without usage does not end the search; control falls through to the line and
        // text readers. Several objects on separate lines are not one valid document, so they also
        // reach parseJSONLines this way.
        if (auto snapshot = parseJSONValue(value, runtimeHint)) {
            return snapshot;
        }
    }
    if (auto snapshot = parseJSONLines(text, runtimeHint)) {
        return snapshot;
    }
    if (auto snapshot = parseHermesUsageText(text, runtimeHint)) {
        return snapshot;
    }
    return parsePlainTokenUsageText(text, runtimeHint);
}

QString AIUsageParser::displayOutput(const QString& output, const std::optional<AIUsageSnapshot>& usage)
{
    if (usage && usage->resultText && !usage->resultText->isEmpty()) {
        return *usage->resultText;
    }
    return output;
}

std::optional<AIUsageSnapshot> AIUsageParser::parseJSONValue(const QJsonValue& value,
                                                             std::optional<AIRuntimeKind> runtimeHint)
{
    if (value.isObject()) {
        return AIUsageJsonMapping::snapshot(value.toObject(), runtimeHint);
    }
    if (!value.isArray()) {
        return std::nullopt;
    }
    const QJsonArray array = value.toArray();
    QList<AIUsageSnapshot> snapshots;
    for (const QJsonValue& element : array) {
        if (!element.isObject()) {
            // Snapshots already gathered from earlier elements are dropped here. An object without
            // usage, in contrast, is just skipped.
            return std::nullopt; // a mixed array is not a list of usage objects
        }
        if (auto snapshot = AIUsageJsonMapping::snapshot(element.toObject(), runtimeHint)) {
            snapshots.append(*snapshot);
        }
    }
    return aggregate(snapshots, runtimeHint);
}

std::optional<AIUsageSnapshot> AIUsageParser::parseJSONLines(QStringView text,
                                                             std::optional<AIRuntimeKind> runtimeHint)
{
    QList<AIUsageSnapshot> snapshots;
    forEachLine(text, [&](QStringView rawLine) {
        const QStringView line = rawLine.trimmed();
        // Lets ordinary log lines between the JSON ones pass without a parse attempt. The trim
        // above matters for CRLF output, where the last character would otherwise be a carriage
        // return and not the brace; the empty test must come first because front() and back() need
        // a character.
        if (line.isEmpty() || line.front() != u'{' || line.back() != u'}') {
            return;
        }
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
        if (!document.isObject()) {
            return;
        }
        if (auto snapshot = AIUsageJsonMapping::snapshot(document.object(), runtimeHint)) {
            snapshots.append(*snapshot);
        }
    });
    return aggregate(snapshots, runtimeHint);
}

std::optional<AIUsageSnapshot> AIUsageParser::aggregate(const QList<AIUsageSnapshot>& snapshots,
                                                        std::optional<AIRuntimeKind> runtimeHint)
{
    if (snapshots.isEmpty()) {
        return std::nullopt;
    }
    if (snapshots.size() == 1) {
        return snapshots.front();
    }
    AIUsageSnapshot joined;
    joined.runtime = runtimeHint;
    qint64 total = 0;
    for (const AIUsageSnapshot& part : snapshots) {
        if (!joined.runtime) {
            joined.runtime = part.runtime;
        }
        // The joined cost stays unset until a part carries one, which keeps an unknown cost
        // distinct from a cost of 0.0.
        if (part.totalCostUSD) {
            joined.totalCostUSD = joined.totalCostUSD.value_or(0.0) + *part.totalCostUSD;
        }
        joined.inputTokens = saturatingAdd(joined.inputTokens, part.inputTokens);
        joined.outputTokens = saturatingAdd(joined.outputTokens, part.outputTokens);
        joined.cacheCreationInputTokens = saturatingAdd(joined.cacheCreationInputTokens, part.cacheCreationInputTokens);
        joined.cacheReadInputTokens = saturatingAdd(joined.cacheReadInputTokens, part.cacheReadInputTokens);
        joined.reasoningOutputTokens = saturatingAdd(joined.reasoningOutputTokens, part.reasoningOutputTokens);
        // Adds each part's own total, which may be an override. A part with 10 input tokens and an
        // override of 100, joined with one of 30 input and 20 output, gives 150, though the joined
        // counts add up to 60.
        total = saturatingAdd(total, part.totalTokens());
        // A later value replaces an earlier one, but a part without a value leaves the earlier one
        // standing.
        if (part.sessionId) {
            joined.sessionId = part.sessionId;
        }
        if (part.resultText) {
            joined.resultText = part.resultText;
        }
    }
    // Set even when the sum is 0. Without it totalTokens() would recompute from the joined counts
    // and lose the totals the parts reported themselves.
    joined.totalTokensOverride = total;
    return joined;
}

std::optional<AIUsageSnapshot> AIUsageParser::parseHermesUsageText(QStringView text,
                                                                   std::optional<AIRuntimeKind> runtimeHint)
{
    static constexpr QStringView marker = u"ResponseUsage(";
    if (!text.contains(marker)) {
        return std::nullopt;
    }
    const Patterns& p = patterns();
    const AIRuntimeKind runtime = runtimeHint.value_or(AIRuntimeKind::Hermes);
    // The outer optional tells whether the search has run, the inner one whether it found
    // anything, so a text without a session is not searched again for each usage line.
    std::optional<std::optional<QString>> session; // looked up over the whole text, once, when first needed
    QList<AIUsageSnapshot> snapshots;
    forEachLine(text, [&](QStringView line) {
        if (!line.contains(marker)) {
            return;
        }
        const qint64 input = firstInt(line, p.hermesInput);
        const qint64 output = firstInt(line, p.hermesOutput);
        const qint64 cached = firstInt(line, p.hermesCached);
        const qint64 reasoning = firstInt(line, p.hermesReasoning);
        const qint64 total = firstInt(line, p.hermesTotal);
        // Reasoning tokens alone do not make a line count as usage; the plain summary reader
        // applies the same rule.
        if (input <= 0 && output <= 0 && cached <= 0 && total <= 0) {
            return;
        }
        if (!session) {
            session = firstMatch(text, p.session);
        }
        AIUsageSnapshot snapshot;
        snapshot.runtime = runtime;
        snapshot.inputTokens = input;
        snapshot.outputTokens = output;
        snapshot.cacheReadInputTokens = cached;
        snapshot.reasoningOutputTokens = reasoning;
        snapshot.totalTokensOverride = nonZero(total);
        snapshot.sessionId = *session;
        snapshots.append(snapshot);
    });
    return aggregate(snapshots, runtime);
}

std::optional<AIUsageSnapshot> AIUsageParser::parsePlainTokenUsageText(QStringView text,
                                                                       std::optional<AIRuntimeKind> runtimeHint)
{
    // Each figure is searched for on its own over the whole text, so their order is free and the
    // first occurrence of each one wins.
    const Patterns& p = patterns();
    AIUsageSnapshot snapshot;
    snapshot.inputTokens = firstInt(text, p.plainInput);
    snapshot.outputTokens = firstInt(text, p.plainOutput);
    snapshot.cacheReadInputTokens = firstInt(text, p.plainCacheRead);
    snapshot.cacheCreationInputTokens = firstInt(text, p.plainCacheWrite);
    snapshot.reasoningOutputTokens = firstInt(text, p.plainReasoning);
    const qint64 total = firstInt(text, p.plainTotal);
    // A cost or reasoning figure alone is not enough for a snapshot. The patterns capture no sign,
    // so these comparisons really test for zero.
    if (snapshot.inputTokens <= 0 && snapshot.outputTokens <= 0 && snapshot.cacheReadInputTokens <= 0
        && snapshot.cacheCreationInputTokens <= 0 && total <= 0) {
        return std::nullopt;
    }
    snapshot.totalTokensOverride = nonZero(total);
    snapshot.totalCostUSD = firstDouble(text, p.plainCost);
    snapshot.sessionId = firstMatch(text, p.session);
    snapshot.runtime = runtimeHint;
    return snapshot;
}

std::optional<QString> AIUsageParser::firstMatch(QStringView text, const QRegularExpression& pattern)
{
    if (!pattern.isValid()) {
        return std::nullopt;
    }
    const QRegularExpressionMatch match = pattern.match(text);
    // A match does not imply a captured group: "a(b)?" matches "ac" without group 1 taking part,
    // and that gives nothing instead of an empty string.
    if (!match.hasMatch() || !match.hasCaptured(1)) {
        return std::nullopt;
    }
    return match.captured(1);
}

qint64 AIUsageParser::firstInt(QStringView text, const QRegularExpression& pattern)
{
    // "1,234" becomes 1234, while a run of digits beyond int64 becomes 0, just like a missing
    // figure.
    const std::optional<QString> captured = firstMatch(text, pattern);
    return captured ? AIUsageJsonMapping::integerFromText(*captured).value_or(0) : 0;
}

std::optional<double> AIUsageParser::firstDouble(QStringView text, const QRegularExpression& pattern)
{
    const std::optional<QString> captured = firstMatch(text, pattern);
    return captured ? AIUsageJsonMapping::doubleFromText(*captured) : std::nullopt;
}

} // namespace velmora
