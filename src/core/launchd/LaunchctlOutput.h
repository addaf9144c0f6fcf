#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

/**
 * Readers of launchctl's and lsof's answers. Pure functions: they take the exit status and the captured
 * output, and throw a ServiceError with the Japanese message when the answer cannot be trusted.
 */
namespace LaunchctlOutput {

/**
 * The value of the first line that starts with one tab, `key` and " = " in the output of "print",
 * blanks and tabs trimmed; lines split at every newline character (LF, VT, FF, CR, NEL, LS, PS).
 */
std::optional<QString> field(const QString& key, const QString& output);

/** `field` read as a strict decimal 64-bit integer ([+-]digits); anything else is nothing. */
std::optional<qint64> integer(const QString& key, const QString& output);

/**
 * launchd's login override for `label` from "print-disabled": true = disabled, false = enabled, nothing
 * when it holds none. A non-zero status or an unknown word throws.
 */
std::optional<bool> disabledOverride(const QString& label, int status, const QString& output);

/** The listeners from lsof's answer: distinct and ascending; an answer that is not clean throws. */
QList<qint32> listenerPIDs(int port, int status, const QString& output);

/** Splits at every newline character of the print output. */
QList<QStringView> splitLines(const QString& output);

} // namespace LaunchctlOutput

} // namespace velmora
