#pragma once

#include "core/launchd/Plist.h"

#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::launchd {

/** One "StartCalendarInterval" dictionary; an absent field matches every value ("*"). */
struct CalendarEntry
{
    std::optional<int> minute;
    std::optional<int> hour;
    std::optional<int> day;
    /** 0–6, Sunday 0; a 7 in the file is folded to 0. */
    std::optional<int> weekday;
    std::optional<int> month;
};

/** What the supervisor needs of a job's property list, read once at bootstrap. */
struct JobDefinition
{
    std::string label;
    std::string executable;
    std::vector<std::string> arguments;
    std::string workingDirectory = "/";
    std::vector<std::pair<std::string, std::string>> environment;
    std::string stdoutPath;
    std::string stderrPath;
    bool runAtLoad = false;
    /** KeepAlive true: restart after every exit. */
    bool keepAliveAlways = false;
    /** KeepAlive as a dictionary: restart only when its conditions hold. */
    bool keepAliveDictionary = false;
    std::optional<bool> successfulExit;
    std::optional<bool> crashed;
    bool otherKeepAliveKeys = false;
    bool disabledKey = false;
    int throttleSeconds = 10;
    int exitTimeoutSeconds = 20;
    std::optional<long long> startInterval;
    std::vector<CalendarEntry> calendar;

    /** Whether the job starts again after an exit with this code (signals: 128 + n with `bySignal`). */
    bool restartsAfter(long long exitCode, bool bySignal) const;
    /** Runs when loaded: RunAtLoad, or KeepAlive true. */
    bool runsAtLoad() const { return runAtLoad || keepAliveAlways; }
};

/** Reads the definition; nothing plus an English reason when the label or the program is missing/bad. */
std::optional<JobDefinition> jobDefinition(const Plist& plist, std::string& reason);

/** The earliest local minute strictly after `after` matching one entry, or nothing within ~5 years. */
std::optional<std::time_t> nextCalendarFire(const std::vector<CalendarEntry>& entries, std::time_t after);

} // namespace velmora::launchd
