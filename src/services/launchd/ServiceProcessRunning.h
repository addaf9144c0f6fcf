#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace velmora {

/** One finished child: its termination status and the first 262,144 bytes of its combined output. */
struct ServiceProcessResult
{
    /** The exit status, or the signal number for a child ended by a signal. */
    int status = 0;
    /** Standard output and standard error interleaved in write order, decoded as UTF-8. */
    QString output;

    bool operator==(const ServiceProcessResult&) const = default;
};

/** A failure of the platform met by the services code (file, process); its text is English. */
class ServicePlatformError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    explicit ServicePlatformError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

/**
 * Runs one launchctl or lsof child to its end and returns its status and output; no shell is involved.
 * Throws ServiceError (output file, time-out) or ServicePlatformError (start, read). Implementations must
 * be safe to call from several threads at once.
 */
class ServiceProcessRunning
{
public:
    virtual ~ServiceProcessRunning() = default;
    virtual ServiceProcessResult run(const QString& executable, const QStringList& arguments) const = 0;
};

} // namespace velmora
