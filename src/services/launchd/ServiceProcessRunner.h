#pragma once

#include "services/launchd/ServiceProcessRunning.h"

#include <chrono>

namespace velmora {

/**
 * The production runner: posix_spawn with stdin from /dev/null and both output streams into one private
 * file ("velmora-control-<uuid>" in the temporary folder, 0600, removed on every way out), a 10 s deadline
 * polled every 20 ms, then SIGTERM, 100 ms, SIGKILL. Synchronous and stateless.
 */
class ServiceProcessRunner : public ServiceProcessRunning
{
public:
    static constexpr qsizetype outputLimit = 262'144;

    explicit ServiceProcessRunner(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    ServiceProcessResult run(const QString& executable, const QStringList& arguments) const override;

private:
    std::chrono::milliseconds m_timeout;
};

} // namespace velmora
