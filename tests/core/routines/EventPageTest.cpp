/*
 * Checks how event pages and credential documents are read from raw bytes, and which text or error
 * comes back when they cannot be read. The decoders return a variant of result and error, so a
 * test asks which alternative it holds or calls std::get directly, which throws on the wrong one.
 * The tests share no state and can run in any order. The credential tests pass in their own
 * current time, so the result does not depend on the clock.
 */
#include "core/routines/ClaudeCredentialError.h"
#include "core/routines/ClaudeOAuthCredentials.h"
#include "core/routines/ClaudeRoutineEventPage.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Compared with startsWith, so the detail that follows the prefix may differ from one bad body to
// the next.
const QString decodingPrefix = QStringLiteral("Claude Routine APIの応答を解釈できませんでした: ");

// The number goes into both the id and sequence_num: eventJson(2) gives "event_id":"e2" and
// "sequence_num":2. The quote that closes the id is the first character of the second raw string,
// so the two literals must be changed together.
QByteArray eventJson(int sequence)
{
    return R"({"payload":{},"event_id":"e)" + QByteArray::number(sequence)
           + R"(","event_type":"t","created_at":"c","sequence_num":)" + QByteArray::number(sequence) + "}";
}

} // namespace

TEST(EventPage, DecodesPagesAndRejectsEverythingElseAsDecoding)
{
    // The events arrive as 2, then 1, and the page is still accepted. A null resume_cursor is
    // allowed too, while a number there is refused below.
    const auto page = ClaudeRoutineEventPage::decode("{\"data\":[" + eventJson(2) + "," + eventJson(1)
                                                     + "],\"next_cursor\":\"c1\",\"resume_cursor\":null}");
    ASSERT_TRUE(std::holds_alternative<ClaudeRoutineEventPage>(page));
    EXPECT_EQ(std::get<ClaudeRoutineEventPage>(page).data.size(), 2);
    EXPECT_EQ(std::get<ClaudeRoutineEventPage>(page).nextCursor, QStringLiteral("c1"));

    // Covers input that is no complete JSON, a top level that is no object, data that is missing,
    // null or holds a non-object, and cursors of the wrong type. One incomplete event after a good
    // one is enough to refuse the whole page.
    const QByteArray bad[] = {
        "",
        "not json",
        "{\"data\":[" + eventJson(1),
        "[]",
        "{\"next_cursor\":\"x\"}",
        "{\"data\":null}",
        "{\"data\":[" + eventJson(1) + ",{\"event_id\":\"e\"}]}",
        "{\"data\":[],\"next_cursor\":5}",
        "{\"data\":[],\"resume_cursor\":12}",
        "{\"data\":[1]}",
    };
    for (const QByteArray& body : bad) {
        const auto result = ClaudeRoutineEventPage::decode(body);
        // ASSERT leaves the test here, because the std::get on the next line would throw if the
        // body had been decoded.
        ASSERT_TRUE(std::holds_alternative<ClaudeRoutineAPIError>(result)) << body.constData();
        const ClaudeRoutineAPIError& error = std::get<ClaudeRoutineAPIError>(result);
        EXPECT_EQ(error.kind, ClaudeRoutineAPIError::Kind::Decoding);
        EXPECT_TRUE(error.description().startsWith(decodingPrefix)) << error.description().toStdString();
    }
}

TEST(EventPage, HttpErrorsUseTheEnvelopeElseTheStandardPhrase)
{
    // The server's message is used when the envelope has one, and the request id is added in
    // brackets if present. Without a message the phrase comes from the status, and the request id
    // is dropped too, as the case with "r" shows. Status 599 has no phrase of its own and gets
    // "server error".
    const struct
    {
        int status;
        QByteArray body;
        const char* text;
    } cases[] = {
        {403, R"({"type":"error","error":{"type":"permission_error","message":"No access"},"request_id":"req_1"})",
         "Claude Routine API: HTTP 403 No access (req_1)"},
        {403, R"({"type":"error","error":{"type":"permission_error","message":"No access","reason":null}})",
         "Claude Routine API: HTTP 403 No access"},
        {500, "<html>oops</html>", "Claude Routine API: HTTP 500 Internal Server Error"},
        {500, R"({"type":"error","error":{"type":"api_error"},"request_id":"r"})",
         "Claude Routine API: HTTP 500 Internal Server Error"},
        {429, "", "Claude Routine API: HTTP 429 Too Many Requests"},
        {599, "{}", "Claude Routine API: HTTP 599 server error"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClaudeRoutineEventPage::httpError(c.status, c.body).description(), QString::fromUtf8(c.text));
    }
}

TEST(RoutineErrorTexts, EveryCaseHasItsText)
{
    using A = ClaudeRoutineAPIError::Kind;
    EXPECT_EQ(ClaudeRoutineAPIError::simple(A::InvalidURL).description(), QStringLiteral("Claude Routine APIのURLが正しくありません。"));
    EXPECT_EQ(ClaudeRoutineAPIError::simple(A::InvalidResponse).description(),
              QStringLiteral("Claude Routine APIから正しい応答がありませんでした。"));
    EXPECT_EQ(ClaudeRoutineAPIError::simple(A::ResponseTooLarge).description(), QStringLiteral("Claude Routine APIの応答が大きすぎます。"));
    EXPECT_EQ(ClaudeRoutineAPIError::simple(A::OrganizationMissing).description(), QStringLiteral("Claude Codeの組織情報が見つかりません。"));
    EXPECT_EQ(ClaudeCredentialError::accessDenied(13).description(), QStringLiteral("Claude Codeのログイン情報を読めませんでした。"));
    // The code counts in the comparison although the text for 13 does not show it, so comparing
    // descriptions is no substitute for comparing errors.
    EXPECT_EQ(ClaudeCredentialError::accessDenied(13), ClaudeCredentialError::accessDenied(13));
    EXPECT_NE(ClaudeCredentialError::accessDenied(13), ClaudeCredentialError::accessDenied(21));
}

TEST(CredentialDocument, ReadsTokenAndExpiryStrictly)
{
    // The reference time is 1,000,000 ms after the epoch, and the expiry values below are chosen
    // around it.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'000'000, Qt::UTC);
    const auto read = [&](const QByteArray& json) { return ClaudeOAuthCredentials::fromDocument(json, now); };
    // Expiry 1001000 is one second after now, so the token is still valid. A single space counts
    // as a token and is not trimmed; the keys "other" and "refreshToken" do not disturb the
    // reading.
    const auto ok = read(R"({"other":1,"claudeAiOauth":{"accessToken":" ","expiresAt":1001000,"refreshToken":"r"}})");
    ASSERT_TRUE(std::holds_alternative<ClaudeOAuthCredentials>(ok));
    EXPECT_EQ(std::get<ClaudeOAuthCredentials>(ok).accessToken, QStringLiteral(" "));
    EXPECT_EQ(std::get<ClaudeOAuthCredentials>(ok).expiresAt, QDateTime::fromMSecsSinceEpoch(1'001'000, Qt::UTC));
    // 86,400,000 ms is exactly one day, which pins the unit: read as seconds, the date would be
    // far from 2 January 1970.
    EXPECT_EQ(std::get<ClaudeOAuthCredentials>(read(R"({"claudeAiOauth":{"accessToken":"t","expiresAt":86400000}})")).expiresAt,
              QDateTime(QDate(1970, 1, 2), QTime(0, 0), Qt::UTC));
    // A token that expires exactly now is already expired; one millisecond later, as in the next
    // check, it is accepted. There 1000001.0 passes because its value is whole, while 2000000.5 is
    // malformed.
    EXPECT_EQ(std::get<ClaudeCredentialError>(read(R"({"claudeAiOauth":{"accessToken":"t","expiresAt":1000000}})")),
              ClaudeCredentialError::expired());
    EXPECT_EQ(std::get<ClaudeOAuthCredentials>(read(R"({"claudeAiOauth":{"accessToken":"t","expiresAt":1000001.0}})")).expiresAt,
              QDateTime::fromMSecsSinceEpoch(1'000'001, Qt::UTC));
    // The numeric expiries here lie after now, so expiry cannot be the reason for the refusal.
    const QByteArray malformed[] = {
        "", "not json", "[]", R"({"claudeAiOauth":"x"})", R"({"claudeAiOauth":{"expiresAt":2000000}})",
        R"({"claudeAiOauth":{"accessToken":"","expiresAt":2000000}})",
        R"({"claudeAiOauth":{"accessToken":"t","expiresAt":"2000000"}})",
        R"({"claudeAiOauth":{"accessToken":"t","expiresAt":2000000.5}})",
        R"({"claudeAiOauth":{"accessToken":7,"expiresAt":2000000}})",
    };
    for (const QByteArray& json : malformed) {
        const auto result = read(json);
        ASSERT_TRUE(std::holds_alternative<ClaudeCredentialError>(result)) << json.constData();
        EXPECT_EQ(std::get<ClaudeCredentialError>(result), ClaudeCredentialError::malformed()) << json.constData();
    }
}

TEST(CredentialDocument, OrganizationIsANonEmptyStringUnderTheAccount)
{
    EXPECT_EQ(ClaudeOAuthCredentials::organizationFromSettings(R"({"oauthAccount":{"organizationUuid":"org-1"}})"),
              QStringLiteral("org-1"));
    // The elements are spelled out as QByteArray because the loop needs one common type for the
    // braced list. An empty id gives no value, just like a wrong type or unreadable settings, so
    // callers have a single case to handle.
    for (const QByteArray& json : {QByteArray(R"({"oauthAccount":"org"})"), QByteArray(R"({"oauthAccount":{"organizationUuid":5}})"),
                                  QByteArray(R"({"oauthAccount":{"organizationUuid":""}})"), QByteArray("not json"),
                                  QByteArray()}) {
        EXPECT_EQ(ClaudeOAuthCredentials::organizationFromSettings(json), std::nullopt) << json.constData();
    }
}
