// Feeds job property lists to launchctl's definition reader, either as file bytes or built from the keys
// it reads, and runs the calendar of every accepted definition: a definition is accepted only with a
// valid label and program and calendar fields in range, and the next calendar fire is a later whole
// minute that one entry matches, with no matching minute before it.
#include "core/launchd/LaunchdLabel.h"
#include "core/launchd/PlistCodec.h"
#include "launchctl/JobDefinition.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>

using namespace velmora;
using namespace velmora::launchd;

namespace {

// One list serves both levels: the top level and nested dictionaries draw from it alike, so
// "Minute" can land beside "Label" and "Label" inside a calendar entry.
const char* const keys[] = {
    "Label", "Program", "ProgramArguments", "WorkingDirectory", "StandardOutPath", "StandardErrorPath",
    "EnvironmentVariables", "RunAtLoad", "Disabled", "KeepAlive", "SuccessfulExit", "Crashed", "ThrottleInterval",
    "ExitTimeOut", "StartInterval", "StartCalendarInterval", "Minute", "Hour", "Day", "Weekday", "Month", "PATH",
};
// The explicit length 3 keeps the null byte inside the text; built from the literal alone, the
// string would end after "a".
const std::string texts[] = {"com.example.agent", "/bin/sh", "-c", "", "a=b", "bad label", std::string("a\0b", 3),
                             "/tmp"};

// Each container passes depth - 1 to its children, and at depth 0 the draw stops at 5, which
// leaves out arrays and dictionaries. Called with 3, containers nest at most three deep. Exhausted
// input also ends the recursion, as a ranged draw then gives its lowest value, here an integer.
Plist value(FuzzedDataProvider& input, int depth)
{
    switch (input.ConsumeIntegralInRange<int>(0, depth > 0 ? 7 : 5)) {
    case 0:
        // The narrow range straddles the calendar limits, so 59 and 60 both turn up often; the
        // full 64-bit draw tries values that do not fit an int.
        return Plist::integerValue(input.ConsumeBool() ? input.ConsumeIntegralInRange<std::int64_t>(-2, 62)
                                                       : input.ConsumeIntegral<std::int64_t>());
    case 1:
        return Plist::realValue(input.ConsumeFloatingPoint<double>());
    case 2:
        return Plist::booleanValue(input.ConsumeBool());
    case 3:
        return Plist::string(input.ConsumeRandomLengthString(24));
    case 4:
        return Plist::string(texts[input.ConsumeIntegralInRange<size_t>(0, std::size(texts) - 1)]);
    case 5: {
        Plist date;
        date.kind = Plist::Kind::Date;
        date.real = input.ConsumeFloatingPoint<double>();
        return date;
    }
    case 6: {
        Plist array = Plist::array();
        for (int n = input.ConsumeIntegralInRange<int>(0, 4); n > 0; --n) {
            array.items.push_back(value(input, depth - 1));
        }
        return array;
    }
    default: {
        Plist dictionary = Plist::dictionary();
        for (int n = input.ConsumeIntegralInRange<int>(0, 6); n > 0; --n) {
            const std::string key = keys[input.ConsumeIntegralInRange<size_t>(0, std::size(keys) - 1)];
            // Appended without a search for the key, so a dictionary may hold the same key twice.
            dictionary.entries.emplace_back(key, value(input, depth - 1));
        }
        return dictionary;
    }
    }
}

bool inRange(const std::optional<int>& field, int low, int high)
{
    return !field || (*field >= low && *field <= high);
}

bool matches(const std::optional<int>& field, int value)
{
    return !field || *field == value;
}

// When an entry sets both day and weekday, either is enough: day 13 with weekday 5 matches each
// 13th and each Friday. With only one set, both must hold, because the unset one matches any day
// and an "or" would let every day through. An empty list matches nothing.
bool matchesMinute(const std::vector<CalendarEntry>& entries, std::time_t minute)
{
    std::tm t{};
    localtime_r(&minute, &t);
    for (const CalendarEntry& e : entries) {
        const bool day = e.day && e.weekday ? matches(e.day, t.tm_mday) || matches(e.weekday, t.tm_wday)
                                            : matches(e.day, t.tm_mday) && matches(e.weekday, t.tm_wday);
        if (day && matches(e.month, t.tm_mon + 1) && matches(e.hour, t.tm_hour) && matches(e.minute, t.tm_min)) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    // Zones with daylight saving at midnight, by half an hour, and none.
    static const char* const zones[] = {"Europe/Berlin", "America/Santiago", "Australia/Lord_Howe", "UTC"};
    // The environment outlives one call, so the zone last set is remembered and tzset runs only on
    // a change. Comparing pointers is enough, as both point into zones.
    static const char* zone = nullptr;
    const char* wanted = zones[input.ConsumeIntegralInRange<size_t>(0, std::size(zones) - 1)];
    if (zone != wanted) {
        zone = wanted;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Drawn before the branch below, which may use up the input. It is never negative, which the
    // rounding to whole minutes further down relies on.
    const auto after = static_cast<std::time_t>(input.ConsumeIntegralInRange<std::int64_t>(0, 4'102'444'800));

    Plist plist;
    if (input.ConsumeBool()) {
        // This takes all that is left, so the later draws for restartsAfter yield the lowest long
        // long and false.
        const std::string bytes = input.ConsumeRemainingBytesAsString();
        try {
            plist = readPlist(bytes);
        } catch (const PlistError&) {
            return 0;
        }
    } else {
        plist = Plist::dictionary();
        // Both keys are there from the start, so draws need not hit them first; the loop may still
        // name either again with another value.
        plist.set("Label", Plist::string("com.example.agent"));
        plist.set("ProgramArguments", Plist::array());
        for (int n = input.ConsumeIntegralInRange<int>(0, 10); n > 0; --n) {
            const std::string key = keys[input.ConsumeIntegralInRange<size_t>(0, std::size(keys) - 1)];
            plist.set(key, value(input, 3));
        }
    }

    std::string reason;
    const std::optional<JobDefinition> job = jobDefinition(plist, reason);
    if (!job) {
        if (reason.empty()) {
            std::abort();
        }
        return 0;
    }
    // Zero is allowed for the throttle and the exit timeout, but a start interval that is set must
    // be positive.
    if (!isValidLaunchdLabel(job->label) || job->executable.empty() || job->arguments.empty()
        || job->throttleSeconds < 0 || job->exitTimeoutSeconds < 0 || (job->startInterval && *job->startInterval <= 0)) {
        std::abort();
    }
    for (const std::string& argument : job->arguments) {
        if (argument.find('\0') != std::string::npos) {
            std::abort();
        }
    }
    // Weekday ends at 6 because tm_wday does too: an entry with 7 would never match a minute.
    for (const CalendarEntry& e : job->calendar) {
        if (!inRange(e.minute, 0, 59) || !inRange(e.hour, 0, 23) || !inRange(e.day, 1, 31)
            || !inRange(e.weekday, 0, 6) || !inRange(e.month, 1, 12)) {
            std::abort();
        }
    }
    (void)job->restartsAfter(input.ConsumeIntegral<long long>(), input.ConsumeBool());

    // An empty calendar must give no fire, since matchesMinute finds nothing in it and the check
    // below would abort.
    const std::optional<std::time_t> fire = nextCalendarFire(job->calendar, after);
    if (!fire) {
        return 0;
    }
    if (*fire <= after || *fire % 60 != 0 || !matchesMinute(job->calendar, *fire)) {
        std::abort();
    }
    // The earliest such minute: checked by brute force where that stays cheap and no clock went back in
    // between (which wall-clock minutes a repeated hour should fire again is a rule of its own).
    std::tm before{};
    std::tm at{};
    localtime_r(&after, &before);
    localtime_r(&*fire, &at);
    // Two days limit the loop to 2880 minutes. In Berlin the offset falls from 7200 to 3600 in
    // autumn, which skips the check; the spring change is still checked.
    if (*fire - after <= 2 * 86400 && before.tm_gmtoff <= at.tm_gmtoff) {
        // Starts at the first whole minute after `after`: 125 gives 125 - 5 + 60 = 180, and 120
        // gives 180 too, as a fire must be strictly later.
        for (std::time_t minute = after - after % 60 + 60; minute < *fire; minute += 60) {
            if (matchesMinute(job->calendar, minute)) {
                std::abort();
            }
        }
    }
    return 0;
}
