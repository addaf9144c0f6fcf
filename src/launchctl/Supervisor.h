#pragma once

#include "launchctl/JobGroup.h"

#include <string>

namespace velmora::launchd {

/**
 * The life of one loaded job ("__supervise"): holds the job lock on `lockFd` for its whole life, runs
 * the job (at load, on kickstart, on its interval or calendar, again under KeepAlive with the throttle),
 * records pid and exit codes under the state lock, and on SIGTERM stops the job's process group (TERM,
 * then KILL after ExitTimeOut), deletes the record and exits. Writes one byte to `handshakeFd` once the
 * first run (if due) has a recorded pid. Returns the process's exit code.
 *
 * A guard process, forked before the first run and holding the same job lock, learns each run's process
 * group through a pipe; when the supervisor dies however it dies (SIGKILL included), the guard stops that
 * group as endOrphanedJob() does, so no job is left running unmanaged.
 */
int supervise(const std::string& label, int lockFd, int handshakeFd);

/**
 * Ends a job whose supervisor is gone, standing in for it while holding the job lock `lockFd`: with
 * `mark` the record first shows "stopping" under this process, then the group is stopped (TERM, KILL
 * after `exitTimeoutSeconds`) and the record forgotten, as long as it is still this lock's. A group that
 * would not end keeps its record, so the next look at the label takes it up again.
 */
void endOrphanedJob(const std::string& label, int lockFd, const JobGroup& group, int exitTimeoutSeconds, bool mark);

} // namespace velmora::launchd
