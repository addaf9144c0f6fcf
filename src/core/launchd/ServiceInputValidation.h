#pragma once

#include <QString>

#include <optional>

namespace velmora {

/** The two field rules of the service form; each gives nothing when the text is acceptable, else the message. */
namespace ServiceInputValidation {

/** Blank means no port; otherwise only ASCII digits (leading zeros allowed) in 1 to 65535. */
std::optional<QString> portError(const QString& text);

/** A leading tilde is expanded; the result must be an absolute path of an existing folder (links followed). */
std::optional<QString> directoryError(const QString& text);

} // namespace ServiceInputValidation

} // namespace velmora
