// Feeds arbitrary texts to the schedule phrase translator and its results to the cron parser: nothing may
// crash or hang, a phrase always gives five fields, and a phrase made from an expression leads back to the
// same run times.
#include "core/schedule/CronParser.h"
#include "core/schedule/NLSchedule.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using velmora::CronParser;
using velmora::NLSchedule;

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

bool sameRuns(const CronParser::Parsed& a, const CronParser::Parsed& b)
{
    return a.minutes == b.minutes && a.hours == b.hours && a.days == b.days && a.months == b.months
        && a.weekdays == b.weekdays && a.dayRestricted == b.dayRestricted
        && a.weekdayRestricted == b.weekdayRestricted;
}

void checkCronText(const QString& cron)
{
    check(cron.split(u' ').size() == 5);
    // Phrase output is not validated by the translator; the parser must cope with whatever it is.
    (void)CronParser::validate(cron);
    (void)CronParser::describe(cron);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    if (const std::optional<QString> cron = NLSchedule::toCron(text)) {
        checkCronText(*cron);
    }
    check(NLSchedule::isLikelyCron(text) == !CronParser::validate(text.trimmed()).has_value());

    if (const std::optional<QString> phrase = NLSchedule::fromCron(text)) {
        const std::optional<QString> back = NLSchedule::toCron(*phrase);
        check(back.has_value());
        checkCronText(*back);
        if (const std::optional<CronParser::Parsed> original = CronParser::parse(text)) {
            const std::optional<CronParser::Parsed> translated = CronParser::parse(*back);
            check(translated.has_value() && sameRuns(*original, *translated));
        }
    }
    return 0;
}
