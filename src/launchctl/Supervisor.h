#pragma once

#include <string>

namespace velmora::launchd {

/**
 * The life of one loaded job ("__supervise"): holds the job lock on `lockFd` for its whole life, runs
 * the job (at load, on kickstart, on its interval or calendar, again under KeepAlive with the throttle),
 * records pid and exit codes under the state lock, and on SIGTERM stops the job's process group (TERM,
 * then KILL after ExitTimeOut), deletes the record and exits. Writes one byte to `handshakeFd` once the
 * first run (if due) has a recorded pid. Returns the process's exit code.
 */
int supervise(const std::string& label, int lockFd, int handshakeFd);

} // namespace velmora::launchd
