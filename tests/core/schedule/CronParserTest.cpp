/*
 * Checks cron text handling from three sides: the messages that explain a rejected text, the value
 * sets and flags a valid text expands to, and the Japanese sentence that describes it. Most tests
 * walk a table and trace the current text, so a failure names its row. The CronParserMemo tests
 * cover the two bounded maps behind parse() and describe(). That state outlives a single test, so
 * they call clearMemo() before counting, and the order of their calls decides the expected sizes.
 */
#include "core/schedule/CronParser.h"

#include <QHash>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using velmora::CronParser;

namespace {

const QString emptyMessage = u"スケジュールが空です"_s;
const QString invalidMessage = u"Cron式が正しくありません。各項目の範囲と書式を確認してください"_s;

// Spells the sentence out here instead of calling CronParser::fieldCountMessage(), so a changed
// wording there fails the comparison.
QString fieldCount(int n)
{
    return u"Cron式には5項目（分 時 日 月 曜日）が必要です。現在は"_s + QString::number(n) + u"項目です"_s;
}

// Includes high only when a step lands on it: range(1, 31, 2) ends at 31. The step must be
// positive, or the loop would not advance towards high.
QList<int> range(int low, int high, int step = 1)
{
    QList<int> values;
    for (int v = low; v <= high; v += step) {
        values.append(v);
    }
    return values;
}

} // namespace

TEST(CronParser, Validate_GivesExactMessageForEachKindOfMistake)
{
    struct Case
    {
        QString text;
        std::optional<QString> message;
    };
    // A null message marks a text that must be accepted. The field count comes before the field
    // contents, so "0 9 * * 1 x" reports six fields rather than a bad x, and an unknown alias such
    // as "@reboot" counts as a single field. Weekday names are compared as numbers: sat-sun is 6-0
    // and reversed, while Sun-7 is 0-7 and valid. The 20-digit minute does not fit in 64 bits, but
    // 9223372036854775807, the largest signed 64-bit value, is still a legal step.
    const std::vector<Case> cases{
        {u""_s, emptyMessage},
        {u" \t\n\u3000"_s, emptyMessage},
        {u"@DAILY "_s, std::nullopt},
        {u"\n@Yearly"_s, std::nullopt},
        {u"@reboot"_s, fieldCount(1)},
        {u"@every"_s, fieldCount(1)},
        {u"* * * *"_s, fieldCount(4)},
        {u"0 9 * * 1 x"_s, fieldCount(6)},
        {u"0 0 0 * * * 2025"_s, fieldCount(7)},
        {u"0\t9\n*\u3000*  1"_s, std::nullopt},
        {u"0 9 * * 1\u2003"_s, std::nullopt},
        // out of bounds
        {u"60 * * * *"_s, invalidMessage},
        {u"0 24 * * *"_s, invalidMessage},
        {u"0 0 0 * *"_s, invalidMessage},
        {u"0 0 32 * *"_s, invalidMessage},
        {u"0 0 * 0 *"_s, invalidMessage},
        {u"0 0 * 13 *"_s, invalidMessage},
        {u"0 0 * * 8"_s, invalidMessage},
        {u"-1 * * * *"_s, invalidMessage},
        {u"0-60 * * * *"_s, invalidMessage},
        {u"99999999999999999999 * * * *"_s, invalidMessage},
        // steps
        {u"*/0 * * * *"_s, invalidMessage},
        {u"*/ * * * *"_s, invalidMessage},
        {u"*/x * * * *"_s, invalidMessage},
        {u"*/-5 * * * *"_s, invalidMessage},
        {u"*/1/2 * * * *"_s, invalidMessage},
        {u"0 0 * * */mon"_s, invalidMessage},
        // reversed ranges, names out of their field, foreign syntax
        {u"50-10 * * * *"_s, invalidMessage},
        {u"0 0 * * sat-sun"_s, invalidMessage},
        {u"0 0 * * mon-jan"_s, invalidMessage},
        {u"0 0 * mon *"_s, invalidMessage},
        {u"0 0 * * january"_s, invalidMessage},
        {u"0 0 * * monday"_s, invalidMessage},
        {u"? * * * *"_s, invalidMessage},
        {u"0 0 L * *"_s, invalidMessage},
        {u"0 0 15W * *"_s, invalidMessage},
        {u"0 0 * * 1#2"_s, invalidMessage},
        {u",, * * * *"_s, invalidMessage},
        {u"5- * * * *"_s, invalidMessage},
        {u"+-5 * * * *"_s, invalidMessage},
        {u"1.5 * * * *"_s, invalidMessage},
        {u"\uFF15 * * * *"_s, invalidMessage}, // a full-width digit is not a digit here
        // accepted corner forms
        {u"+5 * * * *"_s, std::nullopt},
        {u"*/+2 * * * *"_s, std::nullopt},
        {u"007 * * * *"_s, std::nullopt},
        {u"*/9223372036854775807 * * * *"_s, std::nullopt},
        {u"0 0 * * Sun-7"_s, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(CronParser::validate(c.text), c.message);
        // parse() has no message to give, so it has to refuse exactly the texts for which
        // validate() returns one.
        EXPECT_EQ(CronParser::parse(c.text).has_value(), !c.message.has_value());
    }
}

TEST(CronParser, MessageConstants_AreTheExactTexts)
{
    EXPECT_EQ(CronParser::emptyScheduleMessage(), emptyMessage);
    EXPECT_EQ(CronParser::invalidExpressionMessage(), invalidMessage);
    EXPECT_EQ(CronParser::fieldCountMessage(12), fieldCount(12));
    // This shorter text takes the place of the sentence when describe() gets a text that does not
    // parse.
    EXPECT_EQ(CronParser::invalidDescriptionText(), u"Cron式が正しくありません"_s);
}

TEST(CronParser, Parse_ExpandsEachFieldByItsRules)
{
    // The order has to match the pointer array in the loop below, because a Field is used as its
    // index.
    enum Field { Minutes, Hours, Days, Months, Weekdays };
    struct Case
    {
        QString text;
        Field field;
        QList<int> values;
    };
    const std::vector<Case> cases{
        {u"5/15 * * * *"_s, Minutes, {5}},
        {u"5-20/15 * * * *"_s, Minutes, {5, 20}},
        {u"*/20 * * * *"_s, Minutes, {0, 20, 40}},
        {u"+5 * * * *"_s, Minutes, {5}},
        {u"1,,2 * * * *"_s, Minutes, {1, 2}},
        {u"30,10,10,0-2 * * * *"_s, Minutes, {0, 1, 2, 10, 30}},
        {u"*/9223372036854775807 * * * *"_s, Minutes, {0}},
        {u"59/9223372036854775807 * * * *"_s, Minutes, {59}},
        {u"0 */2 * * *"_s, Hours, range(0, 22, 2)},
        {u"0 9-17 * * *"_s, Hours, range(9, 17)},
        {u"0 0 */2 * *"_s, Days, range(1, 31, 2)},
        {u"0 0 1-31/10 * *"_s, Days, {1, 11, 21, 31}},
        {u"0 0 * */2 *"_s, Months, {1, 3, 5, 7, 9, 11}},
        {u"0 0 * JAN-mar *"_s, Months, {1, 2, 3}},
        {u"0 0 * nov,Feb,8 *"_s, Months, {2, 8, 11}},
        {u"0 0 * * 7"_s, Weekdays, {0}},
        {u"0 0 * * 5-7"_s, Weekdays, {0, 5, 6}},
        {u"0 0 * * sun-7"_s, Weekdays, range(0, 6)},
        {u"0 0 * * MON-FRI"_s, Weekdays, range(1, 5)},
        {u"0 0 * * mon-5"_s, Weekdays, range(1, 5)},
        {u"0 0 * * */2"_s, Weekdays, {0, 2, 4, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto parsed = CronParser::parse(c.text);
        ASSERT_TRUE(parsed);
        const CronParser::ValueSet* sets[] = {&parsed->minutes, &parsed->hours, &parsed->days, &parsed->months,
                                              &parsed->weekdays};
        EXPECT_EQ(sets[c.field]->values(), c.values);
    }
}

TEST(CronParser, Parse_RestrictionFlagsFollowTheFieldTextNotItsValues)
{
    struct Case
    {
        QString text;
        bool dayRestricted;
        bool weekdayRestricted;
    };
    const std::vector<Case> cases{
        {u"0 0 * * *"_s, false, false},
        {u"0 0 */1 * *"_s, true, false},
        {u"0 0 1-31 * *"_s, true, false},
        {u"0 0 * * 0-6"_s, false, true},
        {u"0 0 * * 7"_s, false, true},
        {u"0 0 *,* * *"_s, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto parsed = CronParser::parse(c.text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->dayRestricted, c.dayRestricted);
        EXPECT_EQ(parsed->weekdayRestricted, c.weekdayRestricted);
    }
    EXPECT_EQ(CronParser::parse(u"0 0 */1 * *"_s)->days.values(), range(1, 31));
}

TEST(CronParser, Parse_TrimsTheTextAndExpandsAliases)
{
    const auto plain = CronParser::parse(u"  0 9\t* * 1-5\n"_s);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->raw, u"0 9\t* * 1-5"_s);

    const QHash<QString, QString> aliases{
        {u"@yearly"_s, u"0 0 1 1 *"_s}, {u"@annually"_s, u"0 0 1 1 *"_s}, {u"@monthly"_s, u"0 0 1 * *"_s},
        {u"@weekly"_s, u"0 0 * * 0"_s}, {u"@daily"_s, u"0 0 * * *"_s},    {u"@midnight"_s, u"0 0 * * *"_s},
        {u"@hourly"_s, u"0 * * * *"_s},
    };
    for (auto it = aliases.cbegin(); it != aliases.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const auto viaAlias = CronParser::parse(u" "_s + it.key().toUpper() + u"\t"_s);
        ASSERT_TRUE(viaAlias);
        // raw holds the expansion, not the alias that was typed, so both spellings can yield equal
        // results.
        EXPECT_EQ(viaAlias->raw, it.value());
        EXPECT_EQ(viaAlias, CronParser::parse(it.value()));
    }
}

TEST(CronParser, Describe_GivesTheJapaneseSentence)
{
    // Intervals are found in the value sets, not in the text: {0, 20, 40} reads as every 20
    // minutes because it starts at 0, has even gaps, and its next value, 60, is past the field's
    // end. {0, 10} would have to go on with 20, and {10, 40} does not start at 0, so both are
    // listed. When each minute and hour is allowed, the time part drops out once a month or
    // weekday is named: "* * * 1 *" gives just the month.
    const std::vector<std::pair<QString, QString>> cases{
        {u"0 9 * * *"_s, u"09:00に実行"_s},
        {u"*/15 * * * *"_s, u"15分ごと"_s},
        {u"0,20,40 * * * *"_s, u"20分ごと"_s},
        {u"*/15 9-17 * * 1-5"_s, u"15分ごと 月・火・水・木・金曜日"_s},
        {u"5 * * * *"_s, u"毎時05分"_s},
        {u"0 * * * *"_s, u"毎時"_s},
        {u"@hourly"_s, u"毎時"_s},
        {u"0 */2 * * *"_s, u"2時間ごと"_s},
        {u"30 */2 * * *"_s, u"2時間ごと"_s},
        {u"0 0,12 * * *"_s, u"12時間ごと"_s},
        {u"0 9,18 * * *"_s, u"09:00、18:00に実行"_s},
        {u"10,40 * * * *"_s, u"毎時10、40分"_s},
        {u"* 9 * * *"_s, u"09時台は毎分"_s},
        {u"10,40 9-10 * * *"_s, u"09、10時台の10、40分"_s},
        {u"* * * * *"_s, u"毎分"_s},
        {u"* * * 1 *"_s, u"1月"_s},
        {u"* * * * 0"_s, u"日曜日"_s},
        {u"0 9 * * 1-5"_s, u"09:00に実行 月・火・水・木・金曜日"_s},
        {u"0 0 1,15 * *"_s, u"00:00に実行 毎月1、15日"_s},
        {u"0 0 1 1 *"_s, u"00:00に実行 毎月1日 1月"_s},
        {u"@yearly"_s, u"00:00に実行 毎月1日 1月"_s},
        {u"0 0 * * 7"_s, u"00:00に実行 日曜日"_s},
        {u"0 * * * 1"_s, u"毎時00分 月曜日"_s},
        // the rules between and beyond those examples
        {u"0 * */1 * *"_s, u"毎時"_s},                                // the hourly sets, whatever the day text
        {u"0 * * * 0-6"_s, u"毎時00分 日・月・火・水・木・金・土曜日"_s}, // a restricted weekday is never hourly
        {u"*/1 * * * *"_s, u"毎分"_s},                                // a step of 1 is no step
        {u"0,30 9 * * *"_s, u"30分ごと"_s},                           // the minute step hides the hour
        {u"15,45 */2 * * *"_s, u"2時間ごと"_s},                       // the hour step hides the minutes
        {u"0,10 * * * *"_s, u"毎時00、10分"_s},                       // {0, 10} stops short of 59
        {u"7 9-11 * * *"_s, u"09:07、10:07、11:07に実行"_s},
        {u"10,40 * * 1,7 *"_s, u"毎時10、40分 1月、7月"_s},
        {u"0 12 1 * sat,sun"_s, u"12:00に実行 日・土曜日 毎月1日"_s},
        {u"0 0 * * *"_s, u"00:00に実行"_s},
        {u"not cron"_s, u"Cron式が正しくありません"_s},
        {u""_s, u"Cron式が正しくありません"_s},
    };
    for (const auto& [text, description] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(CronParser::describe(text), description);
        // A text that does not parse yields no Parsed to ask, so for it only the static describe()
        // can be checked.
        if (const auto parsed = CronParser::parse(text)) {
            EXPECT_EQ(parsed->describe(), description);
        }
    }
}

TEST(CronParserMemo, EmptiesAMapCompletelyWhenItIsFull)
{
    CronParser::clearMemo();
    for (int i = 0; i < 256; ++i) {
        CronParser::parse(QString::number(i) + u" * * * *"_s); // most are out of range: failures count too
    }
    // Minutes 0 to 59 give 60 valid texts and 60 to 255 give 196 failures, together exactly the
    // capacity. Reaching it does not empty the map yet.
    EXPECT_EQ(CronParser::memoSizes().parseResults, 256);
    EXPECT_TRUE(CronParser::parse(u"7 * * * *"_s)); // already known: nothing changes
    EXPECT_EQ(CronParser::memoSizes().parseResults, 256);
    EXPECT_FALSE(CronParser::parse(u"200 * * * *"_s));
    EXPECT_EQ(CronParser::memoSizes().parseResults, 256);

    // The 257th distinct text finds the map full: the old entries go and only the new one is
    // stored, hence a size of 1.
    EXPECT_TRUE(CronParser::parse(u"0 0 * * 1"_s));
    EXPECT_EQ(CronParser::memoSizes().parseResults, 1);
    EXPECT_TRUE(CronParser::parse(u"0 0 * * 1"_s));
    EXPECT_EQ(CronParser::memoSizes().parseResults, 1);
}

TEST(CronParserMemo, BoundsDescriptionsApartFromParseResults)
{
    CronParser::clearMemo();
    for (int i = 0; i < 256; ++i) {
        // Minute i % 60 and hour i / 60 make 256 distinct valid texts, from "0 0" up to "15 4" for
        // i = 255. Describing a new text also parses it, so both maps fill in step.
        CronParser::describe(QString::number(i % 60) + u" "_s + QString::number(i / 60) + u" * * *"_s);
    }
    EXPECT_EQ(CronParser::memoSizes().descriptions, 256);
    EXPECT_EQ(CronParser::memoSizes().parseResults, 256);

    EXPECT_TRUE(CronParser::parse(u"0 12 * * *"_s));
    EXPECT_EQ(CronParser::memoSizes().parseResults, 1);
    EXPECT_EQ(CronParser::memoSizes().descriptions, 256);

    // Now the full description map is emptied, while the parse result comes from the entry just
    // stored and leaves that count at 1.
    EXPECT_EQ(CronParser::describe(u"0 12 * * *"_s), u"12:00に実行"_s);
    EXPECT_EQ(CronParser::memoSizes().descriptions, 1);
    EXPECT_EQ(CronParser::memoSizes().parseResults, 1);
}

TEST(CronParserMemo, KeysAreTheExactTextsAndAliasesAddTheirExpansion)
{
    CronParser::clearMemo();
    const auto daily = CronParser::parse(u"@daily"_s);
    EXPECT_EQ(CronParser::memoSizes().parseResults, 2); // "@daily" and "0 0 * * *"
    EXPECT_EQ(CronParser::parse(u"0 0 * * *"_s), daily);
    EXPECT_EQ(CronParser::memoSizes().parseResults, 2);
    // The padded upper-case form is a new key, but its expansion is already stored, so the count
    // grows by one rather than two.
    EXPECT_EQ(CronParser::parse(u" @DAILY"_s), daily);
    EXPECT_EQ(CronParser::memoSizes().parseResults, 3);
    EXPECT_EQ(CronParser::parse(u"0 0 * * * "_s), daily);
    EXPECT_EQ(CronParser::memoSizes().parseResults, 4);
}

TEST(CronParserMemo, RemembersFailures)
{
    CronParser::clearMemo();
    EXPECT_FALSE(CronParser::parse(u"61 * * * *"_s));
    EXPECT_FALSE(CronParser::parse(u"61 * * * *"_s));
    EXPECT_EQ(CronParser::memoSizes().parseResults, 1);

    // The first call stores a description for the invalid text too, and finds its parse failure
    // already remembered.
    EXPECT_EQ(CronParser::describe(u"61 * * * *"_s), u"Cron式が正しくありません"_s);
    EXPECT_EQ(CronParser::describe(u"61 * * * *"_s), u"Cron式が正しくありません"_s);
    const auto sizes = CronParser::memoSizes();
    EXPECT_EQ(sizes.descriptions, 1);
    EXPECT_EQ(sizes.parseResults, 1);

    // validate() asks with the trimmed text, so a padded text adds its trimmed form once.
    EXPECT_EQ(CronParser::validate(u" 0 0 * * 8 "_s), invalidMessage);
    EXPECT_EQ(CronParser::validate(u" 0 0 * * 8 "_s), invalidMessage);
    EXPECT_EQ(CronParser::memoSizes().parseResults, 2);
}

TEST(CronParserMemo, GivesTheSameAnswersUnderConcurrentUse)
{
    CronParser::clearMemo();
    // The generated pairs of minute and hour repeat only after 350 texts, so there are more
    // distinct keys than the 256 a map holds, and the maps keep being emptied while the threads
    // run. Minutes 60 to 69 and hour 24 add failures to the mix.
    QStringList texts{u"@daily"_s, u"@hourly"_s, u"*/15 9-17 * * 1-5"_s, u"0 0 29 2 *"_s, u"bad"_s, u""_s};
    for (int i = 0; i < 400; ++i) {
        texts.append(QString::number(i % 70) + u" "_s + QString::number(i % 25) + u" * * *"_s);
    }
    QHash<QString, std::optional<CronParser::Parsed>> parsed;
    QHash<QString, QString> described;
    for (const QString& text : texts) {
        parsed.insert(text, CronParser::parse(text));
        described.insert(text, CronParser::describe(text));
    }

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is copied because the loop goes on changing it. The other locals can be taken by
        // reference, as the threads are joined before the function returns.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 6; ++round) {
                for (qsizetype i = 0; i < texts.size(); ++i) {
                    // At the same i and round the threads ask for different texts: with both at 0,
                    // thread 0 takes index 0, thread 1 index 13 and thread 2 index 26.
                    const QString& text = texts[(i * 7 + t * 13 + round) % texts.size()];
                    if (CronParser::parse(text) != parsed.value(text)
                        || CronParser::describe(text) != described.value(text)) {
                        ++mismatches;
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
    const auto sizes = CronParser::memoSizes();
    // How many entries remain depends on when the last emptying happened, so only the upper bound
    // is fixed.
    EXPECT_LE(sizes.parseResults, 256);
    EXPECT_LE(sizes.descriptions, 256);
}
