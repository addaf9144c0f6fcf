/*
 * Checks the small values that the routine records are built from: prefixed ids, a general JSON
 * value and API dates. Most tests walk a table of inputs with the expected result, where no value
 * or false means that the input is refused. Ids can be made in two ways: fromString returns an
 * empty optional for bad text, while read takes a key from a JsonObjectReader and throws a
 * JsonReadError that names its place.
 */
#include "core/routines/ClaudeAPIDate.h"
#include "core/routines/ClaudeRoutineID.h"
#include "core/routines/ClaudeSessionID.h"
#include "core/routines/JSONValue.h"
#include "core/routines/JsonObjectReader.h"

#include "RoutineFixtures.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velmora;
using velmora::test::jsonObject;

TEST(RoutineIdentifiers, RulesArePrefixPlusOneCharacterCaseSensitive)
{
    // The prefix must be followed by at least one character and must match in case, and a leading
    // space is not trimmed. What follows is not examined for another prefix: "trig_cse_1" is a
    // routine id and no session id.
    const struct
    {
        const char* text;
        bool routine;
        bool session;
    } cases[] = {
        {"trig_", false, false}, {"trig_a", true, false},  {"TRIG_a", false, false}, {"trig", false, false},
        {"", false, false},      {"cse_", false, false},   {"cse_1", false, true},   {"CSE_1", false, false},
        {"cse", false, false},   {" trig_a", false, false}, {"trig_cse_1", true, false},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(ClaudeRoutineID::fromString(text).has_value(), c.routine) << c.text;
        EXPECT_EQ(ClaudeSessionID::fromString(text).has_value(), c.session) << c.text;
        // Accepted texts alone are looked at, because an empty optional must not be dereferenced.
        if (c.routine) {
            EXPECT_EQ(ClaudeRoutineID::fromString(text)->rawValue(), text);
            EXPECT_EQ(ClaudeRoutineID::fromString(text)->description(), text);
        }
    }
    EXPECT_EQ(ClaudeSessionID::fromString(QStringLiteral("cse_a")), ClaudeSessionID::fromString(QStringLiteral("cse_a")));
    EXPECT_NE(ClaudeSessionID::fromString(QStringLiteral("cse_a")), ClaudeSessionID::fromString(QStringLiteral("cse_b")));
}

TEST(RoutineIdentifiers, ReadingFailsWithTypeErrorOrRuleTextAtKeyPath)
{
    // The second argument is the path of the object itself; it is put before the key, so "wrong"
    // is reported as "outer.wrong".
    const JsonObjectReader reader(jsonObject(R"({"ok":"trig_1","wrong":"cse_1","number":7,"session":"trig_1"})"),
                                  QStringLiteral("outer"));
    EXPECT_EQ(ClaudeRoutineID::read(reader, QStringLiteral("ok")).rawValue(), QStringLiteral("trig_1"));
    try {
        ClaudeRoutineID::read(reader, QStringLiteral("wrong"));
        // Reached only if nothing was thrown. An exception of another type is not caught here and
        // fails the test as well.
        FAIL() << "a session id read as a routine id";
    } catch (const JsonReadError& error) {
        EXPECT_EQ(error.kind, JsonReadError::Kind::DataCorrupted);
        EXPECT_EQ(error.description, QStringLiteral("Expected a trig_ routine ID"));
        EXPECT_EQ(error.keyPath, QStringLiteral("outer.wrong"));
    }
    try {
        ClaudeSessionID::read(reader, QStringLiteral("session"));
        FAIL() << "a routine id read as a session id";
    } catch (const JsonReadError& error) {
        EXPECT_EQ(error.description, QStringLiteral("Expected a cse_ session ID"));
    }
    try {
        ClaudeRoutineID::read(reader, QStringLiteral("number"));
        FAIL() << "a number read as an id";
    } catch (const JsonReadError& error) {
        // The type is checked before the prefix rule, so a number is a TypeMismatch and not
        // DataCorrupted.
        EXPECT_EQ(error.kind, JsonReadError::Kind::TypeMismatch);
    }
}

TEST(JSONValueTest, ReadsEachCaseAndRoundTrips)
{
    const QJsonObject source = jsonObject(
        R"({"t":true,"one":1,"digit":"1","n":null,"list":[],"obj":{},"mixed":[2.5,"x",null],"deep":{"a":[{"b":false}]}})");
    const auto read = [&](const char* key) { return JSONValue::fromJson(source.value(QLatin1StringView(key))); };
    EXPECT_EQ(read("t").kind(), JSONValue::Kind::Bool);
    EXPECT_EQ(read("t").boolValue(), true);
    EXPECT_EQ(read("one").kind(), JSONValue::Kind::Number);
    EXPECT_EQ(read("one").numberValue(), 1.0);
    // Numbers are not turned into flags, so 1 has no boolean value; the kinds stay apart in
    // comparisons too, as the last checks of this test show.
    EXPECT_EQ(read("one").boolValue(), std::nullopt);
    EXPECT_EQ(read("digit").kind(), JSONValue::Kind::String);
    EXPECT_EQ(read("n").kind(), JSONValue::Kind::Null);
    EXPECT_EQ(read("list").kind(), JSONValue::Kind::Array);
    EXPECT_EQ(read("list").size(), 0);
    EXPECT_EQ(read("obj").kind(), JSONValue::Kind::Object);
    EXPECT_EQ(read("obj").size(), 0);
    const JSONValue mixed = read("mixed");
    ASSERT_EQ(mixed.elements().size(), 3);
    EXPECT_EQ(mixed.elements().at(0), JSONValue::number(2.5));
    EXPECT_EQ(mixed.elements().at(1), JSONValue::string(QStringLiteral("x")));
    EXPECT_TRUE(mixed.elements().at(2).isNull());
    EXPECT_EQ(source.value(QStringLiteral("deep")).toObject().value(QStringLiteral("a")), read("deep").member(QStringLiteral("a"))->toJson());
    EXPECT_EQ(read("deep").member(QStringLiteral("missing")), std::nullopt);
    // Asking a list for a member gives no value, the same answer as for an absent key in an
    // object, so callers need not check the kind first.
    EXPECT_EQ(read("mixed").member(QStringLiteral("a")), std::nullopt);
    // An integer literal and the same number as a double are one number.
    EXPECT_EQ(read("one"), JSONValue::number(1.0));

    // The source holds every kind, nested as well, so one trip to JSON and back covers them
    // together.
    const JSONValue whole = JSONValue::fromJson(source);
    EXPECT_EQ(JSONValue::fromJson(whole.toJson()), whole);
    // Member order is not kept and does not matter.
    EXPECT_EQ(JSONValue::fromJson(jsonObject(R"({"a":1,"b":[true]})")),
              JSONValue::fromJson(jsonObject(R"({"b":[true],"a":1})")));
    EXPECT_NE(JSONValue::fromJson(jsonObject(R"({"a":1})")), JSONValue::fromJson(jsonObject(R"({"a":true})")));
    EXPECT_NE(JSONValue::string(QStringLiteral("1")), JSONValue::number(1));
}

TEST(JSONValueTest, IntValueOnlyForFiniteNumbersInRangeTruncated)
{
    // 2^63 is exact as a double but one more than the largest qint64, while -2^63 is exactly the
    // smallest. The upper bound is therefore excluded and the lower one included. The nextafter
    // case is the largest double below the bound, 2^63 - 1024, and must still convert.
    const double twoTo63 = 9223372036854775808.0;
    const struct
    {
        JSONValue value;
        std::optional<qint64> expected;
    } cases[] = {
        {JSONValue::number(2.9), 2},
        {JSONValue::number(-2.9), -2},
        {JSONValue::number(3), 3},
        {JSONValue::number(1e300), std::nullopt},
        {JSONValue::number(twoTo63), std::nullopt},
        {JSONValue::number(-twoTo63), std::numeric_limits<qint64>::min()},
        {JSONValue::number(std::nextafter(twoTo63, 0.0)), static_cast<qint64>(std::nextafter(twoTo63, 0.0))},
        {JSONValue::number(std::numeric_limits<double>::infinity()), std::nullopt},
        {JSONValue::number(std::numeric_limits<double>::quiet_NaN()), std::nullopt},
        {JSONValue::string(QStringLiteral("3")), std::nullopt},
        {JSONValue::boolean(true), std::nullopt},
        {JSONValue(), std::nullopt},
    };
    for (const auto& c : cases) {
        // The fallback -1 appears only in the failure message, for values that hold no number.
        EXPECT_EQ(c.value.intValue(), c.expected) << c.value.numberValue().value_or(-1);
    }
}

TEST(JSONValueTest, ContainsTrueSearchesEveryDepthForTheBooleanOnly)
{
    // Only the boolean true under the exact key counts; "true", 1 and a lower-case "k" do not. A
    // false under the key does not end the search, and the value under the key is searched as
    // well, which is how {"K":{"K":true}} matches.
    const struct
    {
        const char* json;
        bool expected;
    } cases[] = {
        {R"({"other":[{"K":true}]})", true},
        {R"({"K":"true"})", false},
        {R"({"K":false})", false},
        {R"({"K":1})", false},
        {R"({"K":false,"x":{"K":true}})", true},
        {R"({"K":{"K":true}})", true},
        {R"({"a":[[{"b":{"K":true}}]]})", true},
        {R"({})", false},
        {R"({"k":true})", false},
    };
    const QString key = QStringLiteral("K");
    for (const auto& c : cases) {
        EXPECT_EQ(JSONValue::fromJson(jsonObject(c.json)).containsTrue(key), c.expected) << c.json;
    }
    // A bare true has no key above it and does not match. In the last check the search has to go
    // past a null element to reach the object.
    EXPECT_FALSE(JSONValue::boolean(true).containsTrue(key));
    EXPECT_FALSE(JSONValue::array({}).containsTrue(key));
    EXPECT_TRUE(JSONValue::array({JSONValue(), JSONValue::object({{key, JSONValue::boolean(true)}})}).containsTrue(key));
}

TEST(ClaudeAPIDateTest, AcceptsOnlyTheTwoInternetForms)
{
    // The reference instant for the accepted forms. With offsets, 21:34:56+09:00 and
    // 07:04:56-05:30 both come to 12:34:56 UTC.
    const QDateTime base(QDate(2026, 1, 30), QTime(12, 34, 56), Qt::UTC);
    // A fraction is read as decimal digits, so .5 is 500 ms, and digits past the third are cut:
    // .123456 gives 123 ms. Days and times that do not exist, such as 30 February or 24:00, are
    // refused and not carried over. The zone is required, with a capital Z or a colon in the
    // offset, and full-width digits do not count as digits.
    const struct
    {
        const char* text;
        std::optional<QDateTime> expected;
    } cases[] = {
        {"2026-01-30T12:34:56.789Z", base.addMSecs(789)},
        {"2026-01-30T12:34:56Z", base},
        {"2026-01-30T12:34:56.5Z", base.addMSecs(500)},
        {"2026-01-30T12:34:56.123456Z", base.addMSecs(123)},
        {"2026-01-30T21:34:56+09:00", base},
        {"2026-01-30T07:04:56-05:30", base},
        {"2026-01-30T12:34:56", std::nullopt},
        {"2026-01-30", std::nullopt},
        {"2026-01-30 12:34:56Z", std::nullopt},
        {"2026-01-30T12:34:56.Z", std::nullopt},
        {"2026-01-30T12:34:56z", std::nullopt},
        {"2026-01-30T12:34:56+0900", std::nullopt},
        {"2026-02-30T12:34:56Z", std::nullopt},
        {"2026-13-01T12:34:56Z", std::nullopt},
        {"2026-01-30T24:00:00Z", std::nullopt},
        {"2026-01-30T12:60:00Z", std::nullopt},
        {"2026-01-30T12:34:56+24:00", std::nullopt},
        {"2026-01-30T12:34:56Z ", std::nullopt},
        {"２０２６-01-30T12:34:56Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<QDateTime> parsed = ClaudeAPIDate::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
        if (parsed && c.expected) {
            // Compares instants, so the result may carry any time zone as long as it names the
            // same moment.
            EXPECT_EQ(parsed->toMSecsSinceEpoch(), c.expected->toMSecsSinceEpoch()) << c.text;
        }
    }
}
