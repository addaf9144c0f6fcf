#pragma once

#include <QString>

#include <functional>

namespace velmora {

class Prompter;

/**
 * Tells the user why the application cannot start. The text always goes to stderr; started from the
 * desktop nobody reads that, so with a display it is also shown in an alert, and the process ends only
 * once the user has closed it.
 */
class StartupFailure
{
public:
    StartupFailure() = delete;

    /** Whether the Qt platform in use shows windows to a user (the offscreen and minimal ones do not). */
    static bool hasDisplay(const QString& platformName);

    /**
     * Reports `message` about the database at `databasePath`. With `display`, shows an alert through
     * `prompter` and calls `closed` when the user closes it; otherwise calls `closed` at once.
     */
    static void reportDatabaseSetup(const QString& message, const QString& databasePath, bool display,
                                    Prompter& prompter, const std::function<void()>& closed);
};

} // namespace velmora
