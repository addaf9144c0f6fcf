/*
 * Builds the launchd property list that starts a service through zsh, and the script text inside
 * it. The definition function puts the result of script after /bin/zsh and -c, and fills the other
 * keys from the service, the home folder and the log paths.
 */
#include "core/launchd/ServiceDefinition.h"

#include "core/model/CronJob.h"

namespace velmora::ServiceDefinition {

namespace {

Plist string(const QString& text)
{
    return Plist::string(text.toStdString());
}

} // namespace

QString script(const ManagedService& service)
{
    // Quoting makes the command one word for a second zsh, so its own quotes and operators cannot
    // mix with the guard lines. Because of exec, that zsh takes over the process launchd started
    // instead of becoming its child.
    const QString exec = QStringLiteral("exec /bin/zsh -c ") + CronJob::shellQuote(service.command);
    if (!service.port) {
        return u'\n' + exec;
    }
    const QString port = QString::number(*service.port);
    // The status must be saved directly after the assignment, because any command in between would
    // overwrite $?. With a listener on 8080, lsof prints its process ID and exits 0, so both
    // halves of the test stop the start.
    const QStringList lines = {
        QStringLiteral("port_owners=$(") + QLatin1String(lsofPath) + QStringLiteral(" -w -nP -iTCP:") + port
            + QStringLiteral(" -sTCP:LISTEN -t 2>&1)"),
        QStringLiteral("port_result=$?"),
        QStringLiteral("if [ \"$port_result\" -ne 1 ] || [ -n \"$port_owners\" ]; then"),
        QStringLiteral("  echo 'velmora: port ") + port
            + QStringLiteral(" is occupied or could not be checked; command not started' >&2"),
        QStringLiteral("  exit 78"),
        QStringLiteral("fi"),
        exec,
    };
    return lines.join(u'\n');
}

Plist definition(const ManagedService& service, const QString& home, const QString& stdoutPath,
                 const QString& stderrPath)
{
    Plist arguments = Plist::array();
    arguments.items = {Plist::string("/bin/zsh"), Plist::string("-c"), string(script(service))};
    Plist environment = Plist::dictionary();
    environment.set("PATH", string(home + QStringLiteral("/.bun/bin:") + home
                                   + QStringLiteral("/.local/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:"
                                                    "/usr/sbin:/sbin")));
    Plist plist = Plist::dictionary();
    plist.set("Label", string(service.label()));
    plist.set("ProgramArguments", std::move(arguments));
    plist.set("WorkingDirectory", string(service.workingDirectory));
    plist.set("EnvironmentVariables", std::move(environment));
    plist.set("RunAtLoad", Plist::booleanValue(true));
    plist.set("KeepAlive", Plist::booleanValue(service.keepAlive));
    // Seconds between starts: with KeepAlive on, a service whose guard exits 78 is tried again at
    // this pace, not in a tight loop.
    plist.set("ThrottleInterval", Plist::integerValue(30));
    plist.set("ExitTimeOut", Plist::integerValue(10));
    plist.set("StandardOutPath", string(stdoutPath));
    plist.set("StandardErrorPath", string(stderrPath));
    plist.set("VelmoraServiceID", string(service.id));
    return plist;
}

} // namespace velmora::ServiceDefinition
