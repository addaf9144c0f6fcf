/*
 * Checks the translation between everyday phrases and cron text in both directions. expectTable()
 * drives the table tests for toCron() and fromCron(), where an empty optional means that a text
 * has no translation. Several cron texts can share one phrase, so the final test does not compare
 * texts: it sends generated cron texts through fromCron() and back through toCron(), and has
 * runs() list the executions of both schedules.
 */
#include "core/schedule/NLSchedule.h"

#include "core/schedule/CronParser.h"

#include <QDateTime>
#include <QTimeZone>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;
using velmora::CronParser;
using velmora::NLSchedule;

namespace {

struct Case
{
    QString text;
    std::optional<QString> result;
};

// toCron() and fromCron() share this signature, which lets one helper serve both. The trace names
// the failing row, since each row is compared at the same line.
void expectTable(const std::vector<Case>& cases, std::optional<QString> (*function)(const QString&))
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(function(c.text), c.result);
    }
}

// Converts to an empty std::optional<QString> in the rows that expect no translation.
const std::nullopt_t nothing = std::nullopt;

/** The next `count` runs after a fixed instant; the property below compares schedules by them. */
QList<QDateTime> runs(const QString& cron, int count = 12)
{
    QList<QDateTime> list;
    // A fixed instant in UTC keeps the lists independent of the machine's clock and time zone. For
    // "0 9 * * *" the first entry is 2 March 2026 at 9:00.
    QDateTime at(QDate(2026, 3, 1), QTime(22, 17), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        const std::optional<QDateTime> next = CronParser::nextExecution(cron, at, QTimeZone::utc());
        if (!next) {
            break;
        }
        list.append(*next);
        // The next search starts from the run just found, so the list relies on nextExecution()
        // returning a strictly later time.
        at = *next;
    }
    return list;
}

} // namespace

TEST(NLSchedule, ToCron_EnglishPhrases)
{
    expectTable(
        {
            {u""_s, nothing},
            {u"   "_s, nothing},
            {u"  Every   Weekday at 9AM"_s, u"0 9 * * 1-5"_s},
            {u"NOON"_s, u"0 12 * * *"_s},
            {u"every day"_s, u"0 0 * * *"_s},
            {u"every minute"_s, u"* * * * *"_s},
            {u"hourly"_s, u"0 * * * *"_s},
            {u"daily"_s, u"0 0 * * *"_s},
            {u"weekly"_s, u"0 0 * * 0"_s},
            {u"monthly"_s, u"0 0 1 * *"_s},
            {u"yearly"_s, u"0 0 1 1 *"_s},
            {u"midnight"_s, u"0 0 * * *"_s},
            {u"every 5 minutes"_s, u"*/5 * * * *"_s},
            {u"every 1 minute"_s, u"* * * * *"_s},
            {u"every 1 hour"_s, u"0 * * * *"_s},
            {u"every 2 hrs"_s, u"0 */2 * * *"_s},
            {u"every 10 mins"_s, u"*/10 * * * *"_s},
            {u"every 0 minutes"_s, nothing},
            {u"every 90 minutes"_s, u"*/90 * * * *"_s},
            {u"every 48 hours"_s, u"0 */48 * * *"_s},
            {u"every 99999999999999999999 minutes"_s, nothing},
            {u"hourly at 15"_s, u"15 * * * *"_s},
            {u"every hour at :05"_s, u"5 * * * *"_s},
            {u"hourly at 75"_s, nothing},
            {u"9"_s, u"0 9 * * *"_s},
            {u"at 6"_s, u"0 6 * * *"_s},
            {u"30"_s, nothing},
            {u"9 a.m."_s, u"0 9 * * *"_s},
            {u"9am"_s, u"0 9 * * *"_s},
            {u"9:30 p.m."_s, u"30 21 * * *"_s},
            {u"12am"_s, u"0 0 * * *"_s},
            {u"12pm"_s, u"0 12 * * *"_s},
            {u"0pm"_s, u"0 12 * * *"_s},
            {u"13am"_s, u"0 13 * * *"_s},
            {u"13pm"_s, nothing},
            {u"9:5"_s, nothing},
            {u"930"_s, nothing},
            {u"25:00"_s, nothing},
            {u"9:60"_s, nothing},
            {u"daily at 7:15"_s, u"15 7 * * *"_s},
            {u"every day at 9pm"_s, u"0 21 * * *"_s},
            {u"on monday at 9am"_s, u"0 9 * * 1"_s},
            {u"mondays at 10"_s, u"0 10 * * 1"_s},
            {u"noon on fridays"_s, u"0 12 * * 5"_s},
            {u"thurs 9am"_s, u"0 9 * * 4"_s},
            {u"every monday 7:30am"_s, u"30 7 * * 1"_s},
            {u"Wednesday at midnight"_s, u"0 0 * * 3"_s},
            {u"weekdays at noon"_s, u"0 12 * * 1-5"_s},
            {u"9am every weekday"_s, u"0 9 * * 1-5"_s},
            {u"weekends at midnight"_s, u"0 0 * * 0,6"_s},
            {u"monday"_s, nothing},
            {u"every weekday"_s, nothing},
            {u"sat sun 9am"_s, nothing},
            {u"on weekdays at 9am"_s, nothing},
            {u"sunrise 9am"_s, nothing},
            {u"0 9 * * *"_s, nothing},
            {u"@daily"_s, nothing},
        },
        &NLSchedule::toCron);
}

TEST(NLSchedule, ToCron_JapanesePhrases)
{
    // The number must touch its unit and use ASCII digits, with a leading plus allowed: 5 分ごと and
    // ５分ごと both give nothing. One-digit minutes are accepted here, unlike in the English times.
    // 月曜日 10:00 passes without 毎週 in front and is one of the preset labels, while 月曜日 9:00 gives
    // nothing.
    expectTable(
        {
            {u"毎日\u30008:00"_s, u"0 8 * * *"_s},
            {u"毎分"_s, u"* * * * *"_s},
            {u"5分ごと"_s, u"*/5 * * * *"_s},
            {u"+5分ごと"_s, u"*/5 * * * *"_s},
            {u"1分ごと"_s, u"*/1 * * * *"_s},
            {u"90分ごと"_s, u"*/90 * * * *"_s},
            {u"0分ごと"_s, nothing},
            {u"5 分ごと"_s, nothing},
            {u"５分ごと"_s, nothing},
            {u"分ごと"_s, nothing},
            {u"2時間ごと"_s, u"0 */2 * * *"_s},
            {u"毎日 9:05"_s, u"5 9 * * *"_s},
            {u"毎日 9:5"_s, u"5 9 * * *"_s},
            {u"毎日 +9:00"_s, u"0 9 * * *"_s},
            {u"毎日 正午"_s, u"0 12 * * *"_s},
            {u"平日 午前0時"_s, u"0 0 * * 1-5"_s},
            {u"週末 10:30"_s, u"30 10 * * 0,6"_s},
            {u"毎週日曜日 7:00"_s, u"0 7 * * 0"_s},
            {u"毎週金曜日 18:00"_s, u"0 18 * * 5"_s},
            {u"毎週土曜日 正午"_s, u"0 12 * * 6"_s},
            {u"月曜日 10:00"_s, u"0 10 * * 1"_s},
            {u"月曜日 9:00"_s, nothing},
            {u"毎日 24:00"_s, nothing},
            {u"毎日 9:60"_s, nothing},
            {u"毎日 ９:００"_s, nothing},
            {u"毎日 9:"_s, nothing},
            {u"毎日 :30"_s, nothing},
            {u"毎日 9::30"_s, nothing},
            {u"毎日 9時"_s, nothing},
            {u"毎日"_s, nothing},
        },
        &NLSchedule::toCron);
}

TEST(NLSchedule, ToCron_HostileInputEndsWithAnAnswer)
{
    // The 10,000 nines do not fit an integer, so the answer must be nothing rather than a
    // wrapped-around step.
    const QString longPhrase = u"every "_s + QString(10'000, u'9') + u" minutes"_s;
    // Thousands of ordinary and ideographic spaces have to act like a single blank, and the phrase
    // still translates.
    const QString longBlanks = QString(5'000, u' ') + u"weekdays"_s + QString(5'000, u'\u3000') + u"at 9am"_s;
    expectTable(
        {
            {longPhrase, nothing},
            {QString(10'000, u'x'), nothing},
            {longBlanks, u"0 9 * * 1-5"_s},
            {u"9:\uFF13\uFF10am"_s, nothing}, // full-width minute digits
            {u"\U0001F600 9am"_s, nothing},
            {u"毎日 9am"_s, nothing},
            {u"monday 毎日 9:00"_s, nothing},
        },
        &NLSchedule::toCron);
}

TEST(NLSchedule, FromCron_GivesPhrasesOnlyForSimpleForms)
{
    // Some cron texts have a fixed phrase, matched on the exact text after trimming; others are
    // put together from their fields with a two-digit hour. That is why "0 9 * * *" gives 9:00,
    // while a second space inside it or a minute written 00 gives 09:00. An interval in hours
    // needs its minute written as a single 0. Weekdays count as written: 0 has a phrase, but 7 and
    // sun have none.
    expectTable(
        {
            {u"0 9 * * *"_s, u"毎日 9:00"_s},
            {u" 0 9 * * *\n"_s, u"毎日 9:00"_s},
            {u"0 9  * * *"_s, u"毎日 09:00"_s},
            {u"00 9 * * *"_s, u"毎日 09:00"_s},
            {u"0 * * * *"_s, u"毎時"_s},
            {u"0 12 * * 1-5"_s, u"平日 正午"_s},
            {u"0 10 * * 1"_s, u"毎週月曜日 10:00"_s},
            {u"0 9 * * 1-5"_s, u"平日 9:00"_s},
            {u"* * * * *"_s, u"毎分"_s},
            {u"0 0 * * *"_s, u"毎日 午前0時"_s},
            {u"0 12 * * *"_s, u"毎日 正午"_s},
            {u"15 0 * * *"_s, u"毎日 00:15"_s},
            {u"30 7 * * 3"_s, u"毎週水曜日 07:30"_s},
            {u"0 12 * * 0"_s, u"毎週日曜日 正午"_s},
            {u"0 9 * * 0,6"_s, u"週末 09:00"_s},
            {u"0 9 * * 6,0"_s, u"週末 09:00"_s},
            {u"0 8 * * 1-5"_s, u"平日 08:00"_s},
            {u"*/15 * * * *"_s, u"15分ごと"_s},
            {u"*/1 * * * *"_s, u"毎分"_s},
            {u"0 */3 * * *"_s, u"3時間ごと"_s},
            {u"0 */1 * * *"_s, u"毎時"_s},
            {u"0\u3000*/3\t*  * *"_s, u"3時間ごと"_s},
            {u"*/0 * * * *"_s, nothing},
            {u"00 */2 * * *"_s, nothing},
            {u"5 * * * *"_s, nothing},
            {u"0 9 1 * *"_s, nothing},
            {u"0 9 * 1 *"_s, nothing},
            {u"0 9 * * 7"_s, nothing},
            {u"0 9 * * sun"_s, nothing},
            {u"0 9 * * 2-6"_s, nothing},
            {u"0 9 * * 1,3"_s, nothing},
            {u"*/5 9 * * *"_s, nothing},
            {u"0 24 * * *"_s, nothing},
            {u"60 9 * * *"_s, nothing},
            {u"0 9 * *"_s, nothing},
            {u"@daily"_s, nothing},
            {u""_s, nothing},
        },
        &NLSchedule::fromCron);
}

TEST(NLSchedule, IsLikelyCron_AcceptsExactlyWhatTheParserAccepts)
{
    struct Likely
    {
        QString text;
        bool likely;
    };
    // Five fields are not enough: "60 * * * *" has the right shape, but its minute is out of
    // bounds and the answer is false.
    const std::vector<Likely> cases{
        {u"0 9 * * *"_s, true},   {u"  0 9 * * MON \n"_s, true}, {u"@daily"_s, true},   {u"@Hourly"_s, true},
        {u"0 9 * *"_s, false},    {u"every day"_s, false},       {u""_s, false},        {u"60 * * * *"_s, false},
        {u"@reboot"_s, false},
    };
    for (const Likely& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(NLSchedule::isLikelyCron(c.text), c.likely);
    }
}

TEST(NLSchedule, Presets_TranslateToTheirOwnCronText)
{
    const QList<NLSchedule::Preset>& presets = NLSchedule::presets();
    QStringList labels;
    for (const NLSchedule::Preset& preset : presets) {
        labels.append(preset.label);
        EXPECT_EQ(NLSchedule::toCron(preset.label), preset.cron) << preset.label.toStdString();
    }
    EXPECT_EQ(labels, (QStringList{u"毎日 9:00"_s, u"毎時"_s, u"平日 正午"_s, u"月曜日 10:00"_s}));
}

TEST(NLSchedule, RoundTrip_EveryPhraseComesBackToTheSameRuns)
{
    // Generated over the forms that have a phrase, and some that have none: a phrase must always lead back
    // to a schedule with the same run times.
    QStringList crons;
    // Eight minutes, eight hours and nine weekdays make 576 texts.
    for (const QString& minute : {u"0"_s, u"00"_s, u"5"_s, u"30"_s, u"59"_s, u"*/1"_s, u"*/7"_s, u"*/90"_s}) {
        for (const QString& hour : {u"0"_s, u"9"_s, u"12"_s, u"23"_s, u"*"_s, u"*/1"_s, u"*/5"_s, u"*/48"_s}) {
            for (const QString& weekday :
                 {u"*"_s, u"0"_s, u"3"_s, u"6"_s, u"1-5"_s, u"0,6"_s, u"6,0"_s, u"7"_s, u"mon"_s}) {
                crons.append(minute + u' ' + hour + u" * * "_s + weekday);
            }
        }
    }
    int phrased = 0;
    for (const QString& cron : crons) {
        const std::optional<QString> phrase = NLSchedule::fromCron(cron);
        if (!phrase) {
            continue;
        }
        ++phrased;
        SCOPED_TRACE(QString(cron + u" → "_s + *phrase).toStdString());
        const std::optional<QString> back = NLSchedule::toCron(*phrase);
        ASSERT_TRUE(back.has_value());
        const QList<QDateTime> expected = runs(cron);
        // Two empty lists would compare equal, so a schedule without runs would pass and prove
        // nothing.
        ASSERT_FALSE(expected.isEmpty());
        // The text may change on the way while the runs stay the same: "0 9 * * 6,0" becomes 週末
        // 09:00, and the weekend phrase translates to 0,6.
        EXPECT_EQ(runs(*back), expected);
    }
    // A fromCron() that returned nothing would skip the checks above and pass. Five plain minutes,
    // four plain hours and the seven weekday texts other than 7 and mon already make 140
    // combinations.
    EXPECT_GT(phrased, 100); // the generator really reached the phrase forms
}
