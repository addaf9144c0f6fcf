/*
 * Translates schedule phrases into cron text and cron text back into Japanese, trying fixed forms
 * before general ones. On the way to cron, the text is lower-cased and its blanks collapsed; then
 * the alias table, the Japanese forms, the "every N" form and the hourly form are tried in turn.
 * If none fits, the day phrase is cut out and the remainder has to be a bare time. On the way
 * back, a table of fixed phrases comes first, then the five fields are examined. The shared tables
 * and patterns are function-local statics, built on first use and only read afterwards.
 */
#include "core/schedule/NLSchedule.h"

#include "core/schedule/CronParser.h"
#include "core/text/BlankTrim.h"
#include "core/text/StrictInteger.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {

// "\s" as the phrase language defines it: tab, line feed, form feed, carriage return and every Unicode
// separator (so the ideographic space too). PCRE's own "\s" also takes U+000B and U+0085, so it is spelt out.
constexpr QStringView space = u"[\\t\\n\\f\\r\\p{Z}]";

// The option makes \d and \b follow Unicode, so \d also takes full-width digits. Captured digits
// therefore still have to pass number() before they are used.
QRegularExpression pattern(const QString& source)
{
    return QRegularExpression(source, QRegularExpression::UseUnicodePropertiesOption);
}

// Patterns are written with the usual \s and this swaps in the class above. A pattern built
// without it would fall back to PCRE's own idea of a blank.
QString withSpace(QString source)
{
    return source.replace(u"\\s"_s, space.toString());
}

/** The captures of the first match, an unmatched group reading as ""; nothing when there is no match. */
std::optional<QStringList> match(const QString& text, const QRegularExpression& regex)
{
    if (!regex.isValid()) {
        return std::nullopt;
    }
    const QRegularExpressionMatch found = regex.match(text);
    if (!found.hasMatch()) {
        return std::nullopt;
    }
    QStringList groups;
    // Going up to captureCount() keeps a slot for trailing groups that took no part in the match,
    // so a caller can index an optional group, such as the am/pm one, without checking the size.
    for (int group = 0; group <= regex.captureCount(); ++group) {
        groups.append(found.captured(group));
    }
    return groups;
}

const QRegularExpression& spaceRuns()
{
    // Also used by fromCron() to split fields, so both directions agree on what separates words.
    static const QRegularExpression regex = pattern(space.toString() + u'+');
    return regex;
}

QString collapseSpaces(QString text)
{
    return text.replace(spaceRuns(), u" "_s);
}

/** Cuts the first match out of `text`, then collapses blanks and trims; false (text untouched) without one. */
bool remove(QString& text, const QRegularExpression& regex)
{
    if (!regex.isValid()) {
        return false;
    }
    const QRegularExpressionMatch found = regex.match(text);
    if (!found.hasMatch()) {
        return false;
    }
    QString cut = text;
    cut.remove(found.capturedStart(), found.capturedLength());
    // Cutting from the middle leaves two blanks side by side: "at friday 9am" becomes "at  9am"
    // and then "at 9am". trimBlanks() returns a view into the collapsed temporary, so toString()
    // must copy it within this same statement.
    text = trimBlanks(collapseSpaces(std::move(cut))).toString();
    return true;
}

// An empty optional means the prefix is absent, while a text equal to the prefix gives an empty
// view. The result points into the caller's text and must not outlive it.
std::optional<QStringView> dropPrefix(QStringView text, QStringView prefix)
{
    if (!text.startsWith(prefix)) {
        return std::nullopt;
    }
    return text.sliced(prefix.size());
}

std::optional<qint64> number(QStringView text)
{
    return parseStrictInt64(text);
}

std::optional<qint64> positiveNumber(QStringView text)
{
    const std::optional<qint64> value = number(text);
    if (!value || *value <= 0) {
        return std::nullopt;
    }
    return value;
}

struct TimeOfDay
{
    qint64 hour = 0;
    qint64 minute = 0;
};

// The one range check for both directions: 23:59 is the last accepted time and 24:00 is refused.
std::optional<TimeOfDay> validTime(qint64 hour, qint64 minute)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) {
        return std::nullopt;
    }
    return TimeOfDay{hour, minute};
}

// Cron puts the minute before the hour and the numbers are not padded: 18:05 with weekday "1-5"
// gives "5 18 * * 1-5".
QString cronAt(const TimeOfDay& time, QStringView weekday)
{
    return QString::number(time.minute) + u' ' + QString::number(time.hour) + u" * * "_s + weekday;
}

// Looked up with the normalised text, so keys must be lower case with single ASCII blanks or they
// can't be found. The preset label "月曜日 10:00" depends on its row here, because parseJapanese()
// accepts a weekday only with "毎週" in front.
const QHash<QString, QString>& fullAliases()
{
    static const QHash<QString, QString> table{
        {u"毎日 9:00"_s, u"0 9 * * *"_s},       {u"毎時"_s, u"0 * * * *"_s},
        {u"平日 正午"_s, u"0 12 * * 1-5"_s},    {u"月曜日 10:00"_s, u"0 10 * * 1"_s},
        {u"平日 9:00"_s, u"0 9 * * 1-5"_s},     {u"毎分"_s, u"* * * * *"_s},
        {u"every minute"_s, u"* * * * *"_s},    {u"hourly"_s, u"0 * * * *"_s},
        {u"daily"_s, u"0 0 * * *"_s},           {u"every day"_s, u"0 0 * * *"_s},
        {u"weekly"_s, u"0 0 * * 0"_s},          {u"monthly"_s, u"0 0 1 * *"_s},
        {u"yearly"_s, u"0 0 1 1 *"_s},          {u"midnight"_s, u"0 0 * * *"_s},
        {u"noon"_s, u"0 12 * * *"_s},
    };
    return table;
}

struct DayName
{
    QString name;
    int weekday;
    QRegularExpression regex;
};

/** The English day names with their removal patterns, longest name first. */
const std::vector<DayName>& dayNames()
{
    static const std::vector<DayName> table = [] {
        const std::array<std::pair<QStringView, int>, 18> names{{
            {u"sun", 0}, {u"sunday", 0}, {u"mon", 1}, {u"monday", 1}, {u"tue", 2}, {u"tues", 2},
            {u"tuesday", 2}, {u"wed", 3}, {u"weds", 3}, {u"wednesday", 3}, {u"thu", 4}, {u"thur", 4},
            {u"thurs", 4}, {u"thursday", 4}, {u"fri", 5}, {u"friday", 5}, {u"sat", 6}, {u"saturday", 6},
        }};
        std::vector<DayName> days;
        for (const auto& [name, weekday] : names) {
            // The optional "on" or "every" goes out together with the name, and "s?" admits
            // plurals such as "on mondays". The \b at the end keeps "sun" from matching inside
            // "sunday".
            days.push_back({name.toString(), weekday,
                            pattern(withSpace(u"\\b(on\\s+|every\\s+)?"_s + name + u"s?\\b"_s))});
        }
        // This order, not the position in the text, decides which day stripDayConstraint() removes
        // when several are present. The stable sort keeps names of equal length in table order.
        std::stable_sort(days.begin(), days.end(),
                         [](const DayName& a, const DayName& b) { return a.name.size() > b.name.size(); });
        return days;
    }();
    return table;
}

// Reads the two words that formatTime() writes for noon and midnight, or exactly two non-empty
// parts around one colon; "9:00:00" has three parts and is refused.
std::optional<TimeOfDay> parseJapaneseTime(QStringView text)
{
    if (text == u"正午") {
        return TimeOfDay{12, 0};
    }
    if (text == u"午前0時") {
        return TimeOfDay{0, 0};
    }
    const QList<QStringView> pieces = text.split(u':');
    if (pieces.size() != 2 || pieces[0].isEmpty() || pieces[1].isEmpty()) {
        return std::nullopt;
    }
    const std::optional<qint64> hour = number(pieces[0]);
    const std::optional<qint64> minute = number(pieces[1]);
    if (!hour || !minute) {
        return std::nullopt;
    }
    return validTime(*hour, *minute);
}

std::optional<QString> parseJapanese(QStringView text)
{
    if (text.endsWith(u"分ごと")) {
        const QStringView count = text.chopped(3);
        if (const auto n = positiveNumber(count)) {
            return u"*/"_s + QString::number(*n) + u" * * * *"_s;
        }
    }
    if (text.endsWith(u"時間ごと")) {
        const QStringView count = text.chopped(4);
        if (const auto n = positiveNumber(count)) {
            return u"0 */"_s + QString::number(*n) + u" * * *"_s;
        }
    }
    // Each prefix ends in one ASCII blank, which toCron() guarantees by collapsing blanks first,
    // the ideographic space included. A text with no blank, such as "毎日9:00", matches no row.
    static constexpr std::array<std::pair<QStringView, QStringView>, 10> dayPrefixes{{
        {u"毎日 ", u"*"},
        {u"平日 ", u"1-5"},
        {u"週末 ", u"0,6"},
        {u"毎週日曜日 ", u"0"},
        {u"毎週月曜日 ", u"1"},
        {u"毎週火曜日 ", u"2"},
        {u"毎週水曜日 ", u"3"},
        {u"毎週木曜日 ", u"4"},
        {u"毎週金曜日 ", u"5"},
        {u"毎週土曜日 ", u"6"},
    }};
    for (const auto& [prefix, weekday] : dayPrefixes) {
        if (const std::optional<QStringView> rest = dropPrefix(text, prefix)) {
            // The first matching prefix decides; a bad time is not retried against later rows.
            const std::optional<TimeOfDay> time = parseJapaneseTime(*rest);
            if (!time) {
                return std::nullopt;
            }
            // For example "平日 18:30" leaves "18:30" after the prefix and gives "30 18 * * 1-5".
            return cronAt(*time, weekday);
        }
    }
    return std::nullopt;
}

std::optional<QString> parseEveryN(const QString& text)
{
    static const QRegularExpression regex =
        pattern(withSpace(u"^every\\s+(\\d+)\\s+(minute|minutes|min|mins|hour|hours|hr|hrs)$"_s));
    const std::optional<QStringList> groups = match(text, regex);
    if (!groups) {
        return std::nullopt;
    }
    const std::optional<qint64> n = positiveNumber(groups->at(1));
    if (!n) {
        return std::nullopt;
    }
    if (groups->at(2).startsWith(u"min")) {
        return *n == 1 ? u"* * * * *"_s : u"*/"_s + QString::number(*n) + u" * * * *"_s;
    }
    return *n == 1 ? u"0 * * * *"_s : u"0 */"_s + QString::number(*n) + u" * * *"_s;
}

std::optional<QString> parseHourlyAt(const QString& text)
{
    static const QRegularExpression regex = pattern(withSpace(u"^(every\\s+hour|hourly)\\s+at\\s+:?(\\d{1,2})$"_s));
    const std::optional<QStringList> groups = match(text, regex);
    if (!groups) {
        return std::nullopt;
    }
    const std::optional<qint64> minute = number(groups->at(2));
    // Two digits can reach 99, so the range is checked here; "hourly at :15" and "hourly at 15"
    // both give "15 * * * *".
    if (!minute || *minute < 0 || *minute > 59) {
        return std::nullopt;
    }
    return QString::number(*minute) + u" * * * *"_s;
}

/** Removes the first day phrase from `text` and gives its cron weekday field, or nothing (text untouched). */
std::optional<QString> stripDayConstraint(QString& text)
{
    static const QRegularExpression weekdays = pattern(withSpace(u"\\b(every\\s+)?weekdays?\\b"_s));
    static const QRegularExpression weekends = pattern(withSpace(u"\\b(every\\s+)?weekends?\\b"_s));
    if (remove(text, weekdays)) {
        return u"1-5"_s;
    }
    if (remove(text, weekends)) {
        return u"0,6"_s;
    }
    // Only one name is removed. With "monday tuesday at 9" the longer "tuesday" goes first, and
    // the "monday" left behind makes parseTime() fail, so a list of days is refused instead of
    // being cut down to one.
    for (const DayName& day : dayNames()) {
        if (remove(text, day.regex)) {
            return QString::number(day.weekday);
        }
    }
    return std::nullopt;
}

// Expects the day phrase to be gone already, since the clock pattern is anchored at both ends and
// any leftover word makes it fail. The minute and the meridiem are optional, so a bare "9" reads
// as 09:00.
std::optional<TimeOfDay> parseTime(const QString& input)
{
    static const std::array<QRegularExpression, 3> leadingPhrases{
        pattern(withSpace(u"^at\\s+"_s)),
        pattern(withSpace(u"^every\\s+day\\s+at\\s+"_s)),
        pattern(withSpace(u"^daily\\s+at\\s+"_s)),
    };
    static const QRegularExpression clock =
        pattern(withSpace(u"^(\\d{1,2})(?::(\\d{2}))?\\s*(am|pm|a\\.m\\.|p\\.m\\.)?$"_s));

    QString text = trimBlanks(input).toString();
    // Every pattern is tried in order on what the previous one left, and none is required: "at
    // 9am", "daily at 9am" and "9am" all end as "9am".
    for (const QRegularExpression& phrase : leadingPhrases) {
        if (const QRegularExpressionMatch found = phrase.match(text); found.hasMatch()) {
            text.remove(found.capturedStart(), found.capturedLength());
        }
    }
    text = trimBlanks(text).toString();
    if (text == u"noon") {
        return TimeOfDay{12, 0};
    }
    if (text == u"midnight") {
        return TimeOfDay{0, 0};
    }
    const std::optional<QStringList> groups = match(text, clock);
    if (!groups) {
        return std::nullopt;
    }
    std::optional<qint64> hour = number(groups->at(1));
    // A minute written in other digits ("9:３０") is refused rather than read as 0: "9:00" would be a silent
    // wrong answer shown as understood.
    const std::optional<qint64> minute = groups->at(2).isEmpty() ? 0 : number(groups->at(2));
    if (!hour || !minute) {
        return std::nullopt;
    }
    // Dropping the dots lets "a.m." and "am" share one test. Twelve is the special case: 12am
    // becomes 0 and 12pm stays 12, while 3pm becomes 15. A sum such as 13pm, which gives 25, is
    // left for validTime() to refuse.
    const QString meridiem = QString(groups->at(3)).remove(u'.');
    if (meridiem == u"am") {
        if (*hour == 12) {
            hour = 0;
        }
    } else if (meridiem == u"pm") {
        if (*hour != 12) {
            *hour += 12;
        }
    }
    return validTime(*hour, *minute);
}

// Pads both parts to two digits, so 9 and 5 give "09:05". The two special words are ones
// parseJapaneseTime() reads back.
QString formatTime(qint64 hour, qint64 minute)
{
    if (hour == 12 && minute == 0) {
        return u"正午"_s;
    }
    if (hour == 0 && minute == 0) {
        return u"午前0時"_s;
    }
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QChar(u'0')).arg(minute, 2, 10, QChar(u'0'));
}

} // namespace

std::optional<QString> NLSchedule::toCron(const QString& text)
{
    // Lower-casing comes first because the alias keys and the patterns are all in lower case.
    const QString trimmed = text.toLower().trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    const QString normalized = collapseSpaces(trimmed);
    if (const auto alias = fullAliases().constFind(normalized); alias != fullAliases().cend()) {
        return alias.value();
    }
    if (auto cron = parseJapanese(normalized)) {
        return cron;
    }
    if (auto cron = parseEveryN(normalized)) {
        return cron;
    }
    if (auto cron = parseHourlyAt(normalized)) {
        return cron;
    }
    QString remaining = normalized;
    // Must run before parseTime(), as it shortens `remaining` to the time: "weekdays at 9am"
    // becomes "at 9am". A day with no time leaves nothing to parse, so "friday" alone gives no
    // result.
    const std::optional<QString> weekday = stripDayConstraint(remaining);
    const std::optional<TimeOfDay> time = parseTime(remaining);
    if (!time) {
        return std::nullopt;
    }
    return cronAt(*time, weekday.value_or(u"*"_s));
}

std::optional<QString> NLSchedule::fromCron(const QString& cron)
{
    // "毎時" and "毎分" need their rows, because a plain "*" hour gets past neither the step branches
    // nor number() below. The 9:00 rows keep the hour unpadded, where formatTime() would write
    // "09:00". The lookup takes the trimmed text as it stands, with inner blanks not collapsed.
    static const QHash<QString, QString> phrases{
        {u"0 9 * * *"_s, u"毎日 9:00"_s},          {u"0 * * * *"_s, u"毎時"_s},
        {u"0 12 * * 1-5"_s, u"平日 正午"_s},       {u"0 10 * * 1"_s, u"毎週月曜日 10:00"_s},
        {u"0 9 * * 1-5"_s, u"平日 9:00"_s},        {u"* * * * *"_s, u"毎分"_s},
    };
    const QString trimmed = cron.trimmed();
    if (const auto phrase = phrases.constFind(trimmed); phrase != phrases.cend()) {
        return phrase.value();
    }
    const QList<QStringView> fields = QStringView(trimmed).split(spaceRuns(), Qt::SkipEmptyParts);
    if (fields.size() != 5) {
        return std::nullopt;
    }
    const QStringView minuteField = fields[0];
    const QStringView hourField = fields[1];
    const QStringView weekdayField = fields[4];
    // The phrases have no words for a day of the month or a month, so both fields must be a bare
    // "*".
    if (fields[2] != u"*" || fields[3] != u"*") {
        return std::nullopt;
    }
    if (hourField == u"*" && weekdayField == u"*") {
        if (const auto step = dropPrefix(minuteField, u"*/")) {
            if (const auto n = positiveNumber(*step)) {
                return *n == 1 ? u"毎分"_s : QString::number(*n) + u"分ごと"_s;
            }
        }
    }
    if (minuteField == u"0" && weekdayField == u"*") {
        if (const auto step = dropPrefix(hourField, u"*/")) {
            if (const auto n = positiveNumber(*step)) {
                return *n == 1 ? u"毎時"_s : QString::number(*n) + u"時間ごと"_s;
            }
        }
    }
    // From here both fields must be single numbers, so lists, ranges and the remaining steps end
    // with no phrase.
    const std::optional<qint64> minute = number(minuteField);
    const std::optional<qint64> hour = number(hourField);
    if (!minute || !hour || !validTime(*hour, *minute)) {
        return std::nullopt;
    }
    const QString time = formatTime(*hour, *minute);
    if (weekdayField == u"*") {
        return u"毎日 "_s + time;
    }
    if (weekdayField == u"1-5") {
        return u"平日 "_s + time;
    }
    if (weekdayField == u"0,6" || weekdayField == u"6,0") {
        return u"週末 "_s + time;
    }
    const std::optional<qint64> weekday = number(weekdayField);
    // The check also protects the array index below. Sunday is accepted only as 0; a 7 gives no
    // phrase although CronParser folds it to 0.
    if (!weekday || *weekday < 0 || *weekday > 6) {
        return std::nullopt;
    }
    static constexpr std::array<QStringView, 7> dayCharacters{u"日", u"月", u"火", u"水", u"木", u"金", u"土"};
    // For example "30 18 * * 5" gives "毎週金曜日 18:30", a form parseJapanese() can read.
    return u"毎週"_s + dayCharacters[std::size_t(*weekday)] + u"曜日 "_s + time;
}

bool NLSchedule::isLikelyCron(const QString& text)
{
    // validate() returns a message when there is a problem, so an empty result is the sign of a
    // valid text.
    return !CronParser::validate(text.trimmed()).has_value();
}

const QList<NLSchedule::Preset>& NLSchedule::presets()
{
    // A new label must be one toCron() understands, through fullAliases() or a pattern, and must
    // yield the cron text beside it.
    static const QList<Preset> list{
        {u"毎日 9:00"_s, u"0 9 * * *"_s},
        {u"毎時"_s, u"0 * * * *"_s},
        {u"平日 正午"_s, u"0 12 * * 1-5"_s},
        {u"月曜日 10:00"_s, u"0 10 * * 1"_s},
    };
    return list;
}

} // namespace velmora
