#pragma once

#include "core/codex/CodexAutomationRunOutcome.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace velmora {

/**
 * One run of a Codex automation, read from a run folder or from the Codex database. Its identity is
 * the instant and the path; equality also covers the outcome and the detail.
 */
struct CodexAutomationRun
{
    QDateTime date;
    CodexAutomationRunOutcome outcome = CodexAutomationRunOutcome::Unknown;
    /** The run folder's full path, or the Codex thread id of a run read from the database. */
    QString path;
    std::optional<QString> detail;

    /** Seconds since 1970 in their shortest exact decimal form (whole seconds keep ".0"), ":", the path. */
    QString id() const;

    bool operator==(const CodexAutomationRun&) const = default;
};

/** Seconds as the shortest decimal text that reads back to the same double, never in exponent form. */
QString shortestFixedSeconds(double seconds);

} // namespace velmora
