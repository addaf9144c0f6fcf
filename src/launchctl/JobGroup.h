#pragma once

#include <cstdint>
#include <string>

#include <sys/types.h>

namespace velmora::launchd {

/**
 * A job's process group as the supervisor recorded it: the leader's pid (which the job's setsid made the
 * group id) and the leader's start time, so a group id that was freed and handed to a stranger is never
 * taken for the job's. Plain /proc reads, no Qt.
 */
struct JobGroup
{
    pid_t id = 0;
    /** Start of the leader in clock ticks since boot (field 22 of /proc/<pid>/stat); 0 when unknown. */
    std::uint64_t startTicks = 0;

    /** The group of `leader`, read while it is still this process's unreaped child; empty when unreadable. */
    static JobGroup ofLeader(pid_t leader);

    /**
     * Whether a process of the group still runs (zombies do not count). An id now used by a process
     * that started at another time means the group is long gone: a Linux pid stays taken while any
     * process still has it as its group.
     */
    bool alive() const;
    /** Sends `sig` to the whole group when it is alive; never to a group id <= 1. */
    bool signal(int sig) const;
    /**
     * TERM, then KILL once `exitTimeoutSeconds` passed, waiting a few seconds more for the group to end.
     * Returns whether it ended.
     */
    bool stop(int exitTimeoutSeconds) const;
};

/** Start time of `pid` in clock ticks since boot; 0 when it does not exist. */
std::uint64_t processStartTicks(pid_t pid);

/**
 * Sends `sig` to the supervisor (or its stand-in) of `label` through a pidfd, only when `pid` > 1 is
 * not this process and its command line is "… __supervise <label> …": a reused pid of another program
 * is never signalled. Returns false when there is no such process.
 */
bool signalSupervisor(pid_t pid, const std::string& label, int sig);

} // namespace velmora::launchd
