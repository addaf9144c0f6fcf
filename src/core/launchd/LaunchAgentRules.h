#pragma once

#include "core/launchd/Plist.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

/**
 * The rules for a user's own LaunchAgent property list: which labels and kinds of agent are admitted,
 * its program arguments and command text, and the checks of an edited agent's schedule keys. Each rule
 * throws a ServiceError with the Japanese message the user sees.
 */
namespace LaunchAgentRules {

/** Largest agent file and edited text accepted, inclusive. */
constexpr qint64 sizeLimit = 1'048'576;

/** A valid label, not "com.apple." or "com.velmora.", of a resident or periodic agent. */
QString importedLabel(const Plist& dictionary);

/** "ProgramArguments" (non-empty, all strings), else "Program" (non-empty) alone. */
QStringList importedArguments(const Plist& dictionary);

/** Every argument shell-quoted, joined by single blanks. */
QString commandText(const QStringList& arguments);

/** "Disabled" as a boolean; any other value (or none) is not disabled. */
bool disabledKey(const Plist& dictionary);

/** "KeepAlive" when a boolean, true for a dictionary, else false. */
bool keepAliveFlag(const Plist& dictionary);

/** "WorkingDirectory" when it is a string. */
std::optional<QString> workingDirectory(const Plist& dictionary);

/** "StartInterval" and "StartCalendarInterval" of an edited agent, when present. */
void checkSchedule(const Plist& dictionary);

/** No argument holds NUL and the first is not empty. */
void checkArguments(const QStringList& arguments);

} // namespace LaunchAgentRules

} // namespace velmora
