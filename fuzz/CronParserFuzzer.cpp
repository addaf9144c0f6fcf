// Feeds arbitrary schedule texts and instants to the cron parser: no input may crash it, hang it or grow memory
// without bound, and every answer must keep the parser's own promises.
#include "core/schedule/CronParser.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using velmora::CronParser;

namespace {

// Zones with ordinary, half-hour and whole-day changes, and none.
constexpr std::array<const char*, 6> zones{
    "Europe/Berlin", "America/New_York", "UTC", "Australia/Lord_Howe", "Pacific/Apia", "America/Sitka",
};

const QTimeZone& zoneAt(std::size_t index)
{
    static const std::array<QTimeZone, zones.size()> loaded = [] {
        std::array<QTimeZone, zones.size()> all;
        for (std::size_t i = 0; i < zones.size(); ++i) {
            all[i] = QTimeZone(zones[i]);
        }
        return all;
    }();
    return loaded[index];
}

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 9) {
        return 0;
    }
    const QTimeZone& zone = zoneAt(data[0] % zones.size());
    // Eight bytes pick an instant within four centuries either side of 2000.
    uint64_t raw = 0;
    std::memcpy(&raw, data + 1, sizeof raw);
    constexpr int64_t span = int64_t(400) * 366 * 86'400'000;
    const int64_t base = 946'684'800'000; // 2000-01-01T00:00:00Z
    const QDateTime after = QDateTime::fromMSecsSinceEpoch(base + int64_t(raw % uint64_t(2 * span)) - span, Qt::UTC);

    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 9), static_cast<qsizetype>(size - 9));
    const std::optional<QString> message = CronParser::validate(text);
    const std::optional<CronParser::Parsed> parsed = CronParser::parse(text);
    check(message.has_value() != parsed.has_value());
    check(!CronParser::describe(text).isEmpty());
    const auto memo = CronParser::memoSizes();
    check(memo.parseResults <= 256 && memo.descriptions <= 256);
    if (!parsed) {
        check(!CronParser::nextExecution(text, after, zone));
        return 0;
    }
    check(!parsed->minutes.isEmpty() && !parsed->hours.isEmpty() && !parsed->days.isEmpty()
          && !parsed->months.isEmpty() && !parsed->weekdays.isEmpty() && !parsed->weekdays.contains(7));
    check(!parsed->describe().isEmpty());

    // A few successive runs: each later than the last, on a whole minute, matching, inside the search window.
    QDateTime at = after;
    for (int step = 0; step < 3; ++step) {
        const std::optional<QDateTime> next = parsed->nextDate(at, zone);
        if (!next) {
            break;
        }
        const qint64 gap = next->toMSecsSinceEpoch() - at.toMSecsSinceEpoch();
        check(gap > 0 && gap <= qint64(369) * 86'400'000);
        check(next->time().second() == 0 && next->time().msec() == 0);
        check(parsed->matches(*next, zone));
        at = *next;
    }
    return 0;
}
