#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

/**
 * Turns a service's launch command into one short line: the program's file name and its arguments
 * when the command is a plain list of words, else a fixed hint to look at the technical details.
 * Pure; any thread may call it.
 */
class CommandPresentation
{
public:
    CommandPresentation() = delete;

    static QString summary(const QString& command);

    /**
     * The words of a command with shell quoting and backslash escapes resolved; nothing when it is
     * more than a plain list of words (a pipe, list, redirection, substitution or line feed outside
     * quotes) or when a quote or an escape is left open.
     */
    static std::optional<QStringList> literalWords(const QString& command);

    /** Shown when the command is not a plain list of words. */
    static QString customShellCommandText();
    /** Shown when no program name can be shown (only assignments after env, or an option first). */
    static QString customLaunchCommandText();
};

} // namespace velmora
