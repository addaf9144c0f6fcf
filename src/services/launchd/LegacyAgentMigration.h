#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

class SettingsFile;

/**
 * Removes, once per user account, the per-job launch agents ("com.velmora.job.*.plist") and the wrapper
 * folder "~/.velmora" left by earlier versions, which ran jobs through launchd instead of themselves.
 * Runs on a worker thread; every failure is logged and passed over, never reported to the caller.
 */
class LegacyAgentMigration
{
public:
    static constexpr auto doneKey = "velmora.legacyAgentMigration.done";

    LegacyAgentMigration(SettingsFile& settings, QString launchctlPath, QString homePath);

    /** Blocks while it runs launchctl and deletes files: call it off the main thread. */
    void runIfNeeded();

private:
    /** The program's exit status, or -1 when it cannot be started. Its output is discarded. */
    int runLaunchctl(const QStringList& arguments) const;

    SettingsFile& m_settings;
    QString m_launchctlPath;
    QString m_homePath;
};

} // namespace velmora
