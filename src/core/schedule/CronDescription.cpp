// The Japanese description of a parsed schedule, kept apart from parsing and the next-run search.
#include "core/schedule/CronParser.h"

#include <QStringList>

#include <array>
#include <optional>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {

using ValueSet = CronParser::ValueSet;

// Indexed by weekday number with 0 as Sunday. The parser folds 7 into 0 before a set gets here, so
// an index stays within 0 to 6.
const std::array<QString, 7> weekdayLetters{u"日"_s, u"月"_s, u"火"_s, u"水"_s, u"木"_s, u"金"_s, u"土"_s};

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString joined(const ValueSet& set, QString (*format)(int), const QString& separator)
{
    QStringList texts;
    // values() reads the bits from the lowest up, so the text lists its values in ascending order
    // whatever order the schedule gave them in.
    for (const int value : set.values()) {
        texts.append(format(value));
    }
    return texts.join(separator);
}

QString plain(int value)
{
    return QString::number(value);
}

QString monthLabel(int month)
{
    return QString::number(month) + u"月"_s;
}

QString weekdayLetter(int weekday)
{
    return weekdayLetters[std::size_t(weekday)];
}

/** The second value when the smallest is 0 and there are at least two values. */
std::optional<int> stepOf(const ValueSet& set)
{
    // The count is tested first, so an empty set never reaches first().
    if (set.count() < 2 || set.first() != 0) {
        return std::nullopt;
    }
    ValueSet rest = set;
    rest.remove(0);
    return rest.first();
}

/** The step n when the set is exactly {0, n, 2n, ...} up to the field's maximum. */
std::optional<int> everyN(const ValueSet& set, int max)
{
    const auto step = stepOf(set);
    if (!step || *step <= 0) {
        return std::nullopt;
    }
    // Rebuilding the whole series and comparing rejects sets that only begin like one: with a
    // maximum of 59, {0, 15, 30, 45} gives 15, but {0, 15, 30} lacks 45 and gives nothing.
    ValueSet expected;
    for (int value = 0; value <= max; value += *step) {
        expected.insert(value);
    }
    if (expected != set) {
        return std::nullopt;
    }
    return step;
}

std::optional<QString> timePart(const ValueSet& minutes, const ValueSet& hours)
{
    const bool allHours = hours.count() == 24;
    const bool allMinutes = minutes.count() == 60;
    const QString comma = u"、"_s;

    if (minutes.count() == 1 && hours.count() == 1) {
        return twoDigits(hours.first()) + u':' + twoDigits(minutes.first()) + u"に実行"_s;
    }
    // A full set comes back as step 1, so the lower bound of 2 leaves it to the cases below.
    if (const auto n = everyN(minutes, 59); n && *n >= 2) {
        return QString::number(*n) + u"分ごと"_s;
    }
    if (minutes.count() == 1 && allHours) {
        return u"毎時"_s + twoDigits(minutes.first()) + u"分"_s;
    }
    if (const auto n = everyN(hours, 23); n && *n >= 2) {
        return QString::number(*n) + u"時間ごと"_s;
    }
    if (minutes.count() == 1) {
        QStringList times;
        for (const int hour : hours.values()) {
            times.append(twoDigits(hour) + u':' + twoDigits(minutes.first()));
        }
        return times.join(comma) + u"に実行"_s;
    }
    // Every minute of every hour adds no time text; describe() decides what to say from the
    // remaining fields.
    if (allHours && allMinutes) {
        return std::nullopt;
    }
    if (allHours) {
        return u"毎時"_s + joined(minutes, twoDigits, comma) + u"分"_s;
    }
    if (allMinutes) {
        return joined(hours, twoDigits, comma) + u"時台は毎分"_s;
    }
    return joined(hours, twoDigits, comma) + u"時台の"_s + joined(minutes, twoDigits, comma) + u"分"_s;
}

} // namespace

QString CronParser::Parsed::describe() const
{
    // The hourly alias's sets, whatever text produced them.
    if (minutes == ValueSet{0} && hours.count() == 24 && days.count() == 31 && months.count() == 12
        && !weekdayRestricted) {
        // timePart would render these same sets as 毎時00分, so this return has to come before it.
        return u"毎時"_s;
    }

    QStringList parts;
    if (const auto time = timePart(minutes, hours)) {
        parts.append(*time);
    }
    // The flag records that the field's text was not a bare "*", so 0-6 still lists all seven
    // letters.
    if (weekdayRestricted) {
        parts.append(joined(weekdays, weekdayLetter, u"・"_s) + u"曜日"_s);
    }
    if (dayRestricted) {
        parts.append(u"毎月"_s + joined(days, plain, u"、"_s) + u"日"_s);
    }
    // Months carry no such flag; 1-12 counts as unrestricted. With no parts so far, the schedule
    // runs every minute.
    if (months.count() == 12) {
        if (parts.isEmpty()) {
            return u"毎分"_s;
        }
    } else {
        parts.append(joined(months, monthLabel, u"、"_s));
    }
    // For example, "30 9 * 1 1" gives "09:30に実行 月曜日 1月".
    return parts.join(u' ');
}

} // namespace velmora
