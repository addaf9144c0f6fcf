/*
 * Turns a parsed property list into a JobDefinition and answers two scheduling questions: whether
 * an ended job restarts, and when a calendar entry next falls due. Conversion is strict about the
 * label and the program, where a bad value fails the whole job with a reason, and lenient about
 * the optional settings, where an unusable value is passed over. Calendar entries are
 * range-checked and normalised during conversion, so the search for the next time can compare them
 * directly with local time fields.
 */
#include "launchctl/JobDefinition.h"

#include "core/launchd/LaunchdLabel.h"

#include <cmath>

namespace velmora::launchd {

namespace {

// Accepts a real that holds a whole value: 3600.0 gives 3600, while 1.5 gives nothing.
std::optional<long long> wholeNumber(const Plist* value)
{
    if (value == nullptr || !value->isNumber()) {
        return std::nullopt;
    }
    const double n = value->number();
    if (value->kind == Plist::Kind::Integer) {
        return value->integer;
    }
    // Must come before the conversion, since casting a non-finite or too large double to long long
    // is undefined. Up to 1e15 a double holds whole numbers exactly, so the comparison below is
    // reliable.
    if (!std::isfinite(n) || std::fabs(n) > 1e15) {
        return std::nullopt;
    }
    // Integral test by conversion rather than floor(): the program stays free of libm.
    const auto whole = static_cast<long long>(n);
    if (static_cast<double>(whole) != n) {
        return std::nullopt;
    }
    return whole;
}

// An absent field is a wildcard and matches any value.
bool matches(const std::optional<int>& field, int value)
{
    return !field || *field == value;
}

} // namespace

bool JobDefinition::restartsAfter(long long exitCode, bool bySignal) const
{
    if (keepAliveAlways) {
        return true;
    }
    if (!keepAliveDictionary) {
        return false;
    }
    // Conditions stored only as this flag are not evaluated here; their presence alone means
    // restart.
    if (otherKeepAliveKeys) {
        return true;
    }
    // The conditions are joined by "or". With SuccessfulExit false and Crashed true, exit code 1
    // restarts the job through the first, while exit code 0 without a signal satisfies neither. An
    // empty dictionary sets no condition and restarts.
    bool restart = false;
    bool any = false;
    if (successfulExit) {
        any = true;
        restart = restart || (*successfulExit ? exitCode == 0 : exitCode != 0);
    }
    if (crashed) {
        any = true;
        restart = restart || (*crashed ? bySignal : !bySignal);
    }
    return any ? restart : true;
}

// The reason is written only when nothing is returned. On success the argument list has at least
// one element, as the program itself fills an empty list.
std::optional<JobDefinition> jobDefinition(const Plist& plist, std::string& reason)
{
    if (!plist.isDictionary()) {
        reason = "the property list is not a dictionary";
        return std::nullopt;
    }
    JobDefinition job;
    const Plist* label = plist.find("Label");
    if (label == nullptr || !label->isString() || !isValidLaunchdLabel(label->text)) {
        reason = "the property list has no valid Label";
        return std::nullopt;
    }
    job.label = label->text;
    if (const Plist* args = plist.find("ProgramArguments"); args != nullptr && args->isArray()) {
        for (const Plist& item : args->items) {
            if (!item.isString()) {
                reason = "ProgramArguments holds a value that is not a string";
                return std::nullopt;
            }
            job.arguments.push_back(item.text);
        }
    }
    // Program takes precedence as the executable but leaves ProgramArguments untouched: with
    // Program "/bin/sh" and a first argument "sh", the executable is "/bin/sh" and the first
    // argument stays "sh".
    const Plist* program = plist.find("Program");
    if (program != nullptr && program->isString() && !program->text.empty()) {
        job.executable = program->text;
        if (job.arguments.empty()) {
            job.arguments.push_back(program->text);
        }
    } else if (!job.arguments.empty() && !job.arguments.front().empty()) {
        job.executable = job.arguments.front();
    } else {
        reason = "the property list names no program (ProgramArguments or Program)";
        return std::nullopt;
    }
    for (const std::string& argument : job.arguments) {
        // Arguments reach a new process as NUL-terminated strings, so an embedded NUL would cut
        // one short.
        if (argument.find('\0') != std::string::npos) {
            reason = "a program argument contains a NUL character";
            return std::nullopt;
        }
    }
    const auto text = [&](const char* key, std::string& out) {
        if (const Plist* value = plist.find(key); value != nullptr && value->isString()) {
            out = value->text;
        }
    };
    text("WorkingDirectory", job.workingDirectory);
    text("StandardOutPath", job.stdoutPath);
    text("StandardErrorPath", job.stderrPath);
    if (const Plist* env = plist.find("EnvironmentVariables"); env != nullptr && env->isDictionary()) {
        for (const auto& [key, value] : env->entries) {
            // An environment entry has the form name=value, so an empty name or one holding "="
            // cannot be expressed; that entry is dropped and the rest are kept.
            if (value.isString() && !key.empty() && key.find('=') == std::string::npos) {
                job.environment.emplace_back(key, value.text);
            }
        }
    }
    if (const Plist* value = plist.find("RunAtLoad"); value != nullptr && value->isBoolean()) {
        job.runAtLoad = value->boolean;
    }
    if (const Plist* value = plist.find("Disabled"); value != nullptr && value->isBoolean()) {
        job.disabledKey = value->boolean;
    }
    if (const Plist* keep = plist.find("KeepAlive")) {
        if (keep->isBoolean()) {
            job.keepAliveAlways = keep->boolean;
        } else if (keep->isDictionary()) {
            job.keepAliveDictionary = true;
            for (const auto& [key, value] : keep->entries) {
                if (key == "SuccessfulExit" && value.isBoolean()) {
                    job.successfulExit = value.boolean;
                } else if (key == "Crashed" && value.isBoolean()) {
                    job.crashed = value.boolean;
                } else {
                    // A known key whose value is not a boolean also lands here, and so makes
                    // restartsAfter return true.
                    job.otherKeepAliveKeys = true;
                }
            }
        }
    }
    if (const auto throttle = wholeNumber(plist.find("ThrottleInterval")); throttle && *throttle >= 0) {
        // Clamped while still a long long, so the cast to int cannot overflow: 100000 becomes
        // 86400.
        job.throttleSeconds = static_cast<int>(std::min<long long>(*throttle, 86400));
    }
    if (const auto timeout = wholeNumber(plist.find("ExitTimeOut")); timeout && *timeout >= 0) {
        job.exitTimeoutSeconds = static_cast<int>(std::min<long long>(*timeout, 86400));
    }
    if (const auto interval = wholeNumber(plist.find("StartInterval")); interval && *interval > 0) {
        job.startInterval = *interval;
    }
    if (const Plist* calendar = plist.find("StartCalendarInterval")) {
        std::vector<const Plist*> dictionaries;
        if (calendar->isDictionary()) {
            dictionaries.push_back(calendar);
        } else if (calendar->isArray()) {
            for (const Plist& item : calendar->items) {
                if (item.isDictionary()) {
                    dictionaries.push_back(&item);
                }
            }
        }
        for (const Plist* dictionary : dictionaries) {
            CalendarEntry entry;
            bool valid = true;
            // One bad field discards the whole entry. Leaving just that field unset would turn it
            // into a wildcard, so an Hour of 25 would match every hour.
            const auto field = [&](const char* key, int low, int high, std::optional<int>& out) {
                if (const Plist* value = dictionary->find(key)) {
                    const auto n = wholeNumber(value);
                    if (!n || *n < low || *n > high) {
                        valid = false;
                    } else {
                        out = static_cast<int>(*n);
                    }
                }
            };
            field("Minute", 0, 59, entry.minute);
            field("Hour", 0, 23, entry.hour);
            field("Day", 1, 31, entry.day);
            field("Weekday", 0, 7, entry.weekday);
            field("Month", 1, 12, entry.month);
            // Both 0 and 7 mean Sunday, but tm_wday has only 0.
            if (entry.weekday == 7) {
                entry.weekday = 0;
            }
            if (valid) {
                job.calendar.push_back(entry);
            }
        }
    }
    return job;
}

std::optional<std::time_t> nextCalendarFire(const std::vector<CalendarEntry>& entries, std::time_t after)
{
    if (entries.empty()) {
        return std::nullopt;
    }
    std::tm local{};
    localtime_r(&after, &local);
    // The search starts at the next full minute, so the result is later than the given time:
    // 10:15:30 starts at 10:16:00. At minute 59 the field becomes 60, which mktime carries into
    // the next hour. A tm_isdst of -1 lets mktime work out daylight saving for that time.
    local.tm_sec = 0;
    local.tm_min += 1;
    local.tm_isdst = -1;
    std::time_t candidate = std::mktime(&local);
    // Minute by minute, skipping whole hours and days that cannot match: at most a few thousand steps.
    for (int step = 0; step < 200000 && candidate - after < 5LL * 366 * 86400; ++step) {
        std::tm t{};
        localtime_r(&candidate, &t);
        bool dayMatches = false;
        bool hourMatches = false;
        // Testing all entries against each candidate makes the first hit the earliest across them.
        // A day or hour is skipped only when no entry fits it.
        for (const CalendarEntry& e : entries) {
            // As in crontab(5): with both a day of the month and a weekday given, either one qualifies.
            const bool dayOrWeekday = e.day && e.weekday
                                          ? matches(e.day, t.tm_mday) || matches(e.weekday, t.tm_wday)
                                          : matches(e.day, t.tm_mday) && matches(e.weekday, t.tm_wday);
            const bool day = matches(e.month, t.tm_mon + 1) && dayOrWeekday;
            dayMatches = dayMatches || day;
            if (day && matches(e.hour, t.tm_hour)) {
                hourMatches = true;
                if (matches(e.minute, t.tm_min)) {
                    return candidate;
                }
            }
        }
        // With Hour 9 and Minute 30, a search from 10:16 steps by hours to midnight and on to
        // 09:00, then by minutes to 09:30. Out-of-range fields such as hour 24 are normalised by
        // mktime.
        if (!dayMatches) {
            t.tm_mday += 1;
            t.tm_hour = 0;
            t.tm_min = 0;
        } else if (!hourMatches) {
            t.tm_hour += 1;
            t.tm_min = 0;
        } else {
            t.tm_min += 1;
        }
        t.tm_sec = 0;
        t.tm_isdst = -1;
        const std::time_t next = std::mktime(&t);
        // Around a clock change, or when mktime fails with -1, the new time may not lie ahead;
        // adding 60 seconds guarantees progress.
        candidate = next > candidate ? next : candidate + 60;
    }
    return std::nullopt;
}

} // namespace velmora::launchd
