/*
 * Does a one-time clean-up guarded by a boolean in the settings. If the flag is already true,
 * nothing happens. Otherwise the matching plists are listed, their agents are booted out of
 * launchd and their files deleted, the wrapper folder is removed, and the flag is written last. A
 * failed step is logged and the pass goes on, so the flag is written even after a partial
 * clean-up. The helpers return error codes or log instead of throwing on file-system errors.
 */
#include "services/launchd/LegacyAgentMigration.h"

#include "services/settings/SettingsFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(migrationLog, "com.velmora.LegacyAgentMigration")

const QString legacyPrefix = QStringLiteral("com.velmora.job.");

std::filesystem::path toPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString describe(const std::error_code& error)
{
    return QString::fromLocal8Bit(error.message().c_str());
}

/** Entries of the folder in listing order; a missing folder is an empty list, other errors are logged. */
QStringList listLegacyAgents(const QString& folder)
{
    QStringList agents;
    std::error_code error;
    std::filesystem::directory_iterator it(toPath(folder), error);
    if (error) {
        if (error != std::errc::no_such_file_or_directory) {
            qCCritical(migrationLog, "Failed to enumerate LaunchAgents dir: %s", qUtf8Printable(describe(error)));
        }
        return agents;
    }
    // A failed increment turns the iterator into the end iterator, so the loop stops and the check
    // below logs the error; names gathered before it are still returned.
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        const QString name = QFile::decodeName(QByteArray::fromStdString(it->path().filename().string()));
        // The extension is compared case-sensitively: "X.PLIST" is not ours to touch.
        if (name.startsWith(legacyPrefix) && QFileInfo(name).suffix() == QStringLiteral("plist")) {
            agents.append(name);
        }
    }
    if (error) {
        qCCritical(migrationLog, "Failed to enumerate LaunchAgents dir: %s", qUtf8Printable(describe(error)));
    }
    return agents;
}

bool somethingExistsAt(const QString& path)
{
    // lstat looks at the link itself, so a dangling symlink also counts as existing.
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

LegacyAgentMigration::LegacyAgentMigration(SettingsFile& settings, QString launchctlPath, QString homePath)
    : m_settings(settings)
    , m_launchctlPath(std::move(launchctlPath))
    , m_homePath(std::move(homePath))
{
}

void LegacyAgentMigration::runIfNeeded()
{
    if (m_settings.boolValue(QString::fromLatin1(doneKey)).value_or(false)) {
        return;
    }
    const QString agentsFolder = m_homePath + QStringLiteral("/Library/LaunchAgents");
    const QStringList agents = listLegacyAgents(agentsFolder);
    const QString wrapperFolder = m_homePath + QStringLiteral("/.velmora");
    const bool wrapperExisted = somethingExistsAt(wrapperFolder);

    if (!agents.isEmpty() || wrapperExisted) {
        const QString domain = QStringLiteral("gui/") + QString::number(::getuid()) + QStringLiteral("/");
        for (const QString& name : agents) {
            // completeBaseName() cuts just the last suffix: "com.velmora.job.7.plist" gives the
            // label "com.velmora.job.7", and for user 501 the target is
            // "gui/501/com.velmora.job.7".
            const QString label = QFileInfo(name).completeBaseName();
            // An agent launchd no longer has loaded fails here; that is expected and ignored.
            runLaunchctl({QStringLiteral("bootout"), domain + label});
            // Bootout ends the job in the current session; deleting the file is what keeps launchd
            // from loading it again at the next login.
            QFile plist(agentsFolder + u'/' + name);
            if (!plist.remove()) {
                qCCritical(migrationLog, "Failed to remove legacy plist %s: %s", qUtf8Printable(label),
                           qUtf8Printable(plist.errorString()));
            }
        }
        if (wrapperExisted) {
            // remove_all does not follow a symlink at the top: a linked folder's target stays intact.
            std::error_code error;
            std::filesystem::remove_all(toPath(wrapperFolder), error);
            if (error) {
                qCCritical(migrationLog, "Failed to remove legacy wrapper dir: %s", qUtf8Printable(describe(error)));
            }
        }
    }
    // Reached with nothing to remove as well, so later runs skip the listing. If this write fails,
    // the next run repeats the pass on whatever is left.
    const QString failure = m_settings.setBool(QString::fromLatin1(doneKey), true);
    if (!failure.isEmpty()) {
        qCCritical(migrationLog, "Failed to record legacy agent removal: %s", qUtf8Printable(failure));
    }
}

int LegacyAgentMigration::runLaunchctl(const QStringList& arguments) const
{
    QProcess process;
    process.setProgram(m_launchctlPath);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    // The argument -1 waits without a time limit, here and for the end of the process.
    if (!process.waitForStarted(-1)) {
        return -1;
    }
    process.waitForFinished(-1);
    return process.exitCode();
}

} // namespace velmora
