#pragma once

#include "core/model/AIRuntimeKind.h"
#include "core/usage/AIUsageSnapshot.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

class QJsonValue;
class QRegularExpression;

namespace velmora {

/**
 * Reads cost, token counts, session and final answer from the output of an AI tool's run.
 *
 * Four formats are tried in order on the trimmed text: one JSON document (an object, or an array of
 * objects only), JSON Lines, Hermes "ResponseUsage(" lines, and a plain "Input tokens:" summary. A
 * format that does not fit yields nothing and the next is tried; nothing is reported or thrown.
 * Stateless; any thread may call it. Token sums saturate at the int64 limits.
 */
class AIUsageParser
{
public:
    AIUsageParser() = delete;

    /** The usage found in a run's output; the hint is the kind the job was classified as. */
    static std::optional<AIUsageSnapshot> parse(const std::optional<QString>& output,
                                                std::optional<AIRuntimeKind> runtimeHint);
    /** The tool's final answer when the usage carries a non-empty one (whitespace counts), else the raw output. */
    static QString displayOutput(const QString& output, const std::optional<AIUsageSnapshot>& usage);

    /**
     * Joins several snapshots: one comes back unchanged; two or more get the hint (else the first
     * runtime), summed figures, a total made of every part's total, and the last session and answer.
     */
    static std::optional<AIUsageSnapshot> aggregate(const QList<AIUsageSnapshot>& snapshots,
                                                    std::optional<AIRuntimeKind> runtimeHint);

    /** The first capture group of the first match, when that group took part; nothing for an invalid pattern. */
    static std::optional<QString> firstMatch(QStringView text, const QRegularExpression& pattern);
    /** firstMatch read as a signed decimal int64 with "," ignored; 0 when absent or unreadable. */
    static qint64 firstInt(QStringView text, const QRegularExpression& pattern);
    /** firstMatch read as a C-locale floating number with "," ignored; nothing when absent or unreadable. */
    static std::optional<double> firstDouble(QStringView text, const QRegularExpression& pattern);

private:
    static std::optional<AIUsageSnapshot> parseJSONValue(const QJsonValue& value,
                                                         std::optional<AIRuntimeKind> runtimeHint);
    static std::optional<AIUsageSnapshot> parseJSONLines(QStringView text, std::optional<AIRuntimeKind> runtimeHint);
    static std::optional<AIUsageSnapshot> parseHermesUsageText(QStringView text,
                                                               std::optional<AIRuntimeKind> runtimeHint);
    static std::optional<AIUsageSnapshot> parsePlainTokenUsageText(QStringView text,
                                                                   std::optional<AIRuntimeKind> runtimeHint);
};

} // namespace velmora
