#pragma once

#include "core/model/AIRuntimeKind.h"
#include "core/usage/AIUsageSnapshot.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QStringView>

#include <optional>

namespace velmora {

/**
 * Maps one JSON object printed by an AI tool to a usage snapshot. The key names each figure may
 * appear under, and the order they are tried in, are the format: for every figure the first key of
 * its chain that is present decides, even when its value is null or does not convert.
 *
 * Numbers: a JSON boolean is not a number here, so true/false read as no value in both readings;
 * a tool that prints a flag where a count belongs has not reported a count.
 */
class AIUsageJsonMapping
{
public:
    AIUsageJsonMapping() = delete;

    /** The snapshot of one object, or nothing when it carries neither a counting key nor a cost. */
    static std::optional<AIUsageSnapshot> snapshot(const QJsonObject& top, std::optional<AIRuntimeKind> runtimeHint);

    /** A JSON number truncated toward zero, or a decimal text with "," ignored; nothing when out of int64 range. */
    static std::optional<qint64> intValueOptional(const std::optional<QJsonValue>& value);
    static qint64 intValue(const std::optional<QJsonValue>& value) { return intValueOptional(value).value_or(0); }
    /** A JSON number, or a text in C strtod syntax (point as separator whatever the locale), "," ignored. */
    static std::optional<double> doubleValue(const std::optional<QJsonValue>& value);

    /** "[+-]?[0-9]+" after removing every ",", within int64; nothing otherwise. */
    static std::optional<qint64> integerFromText(QStringView text);
    /** The whole text (after removing every ",") read by strtod in the C locale; no leading blank. */
    static std::optional<double> doubleFromText(QStringView text);
};

} // namespace velmora
