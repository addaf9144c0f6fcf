/*
 * Runs the event fetcher against a scripted transport, a settable login and a fixed clock, so no
 * test needs a network. The fetch tests queue answers, call fetch, then check both the result and
 * the requests that the transport recorded. Answers are used up in queue order, one per request,
 * and a fetch that asks for more than was queued receives a transport failure, so a loop that
 * fails to stop shows up as a wrong result. The URL rules are checked through the static URL
 * builder without any fetch. Headers, URLs and Japanese error texts are written out literally, so
 * changing one in the fetcher means changing it here too.
 */
#include "services/routines/ClaudeRoutineEventFetcher.h"
#include "support/FakeClock.h"

#include "RoutineTestDoubles.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace velmora;
using test::FixedCredentials;
using test::ScriptedTransport;

namespace {

// The clock in every fixture stands at this instant, and login expiry times are given relative to
// it.
const QDateTime kFetcherNow = QDateTime(QDate(2026, 12, 17), QTime(4, 0), Qt::UTC);
const QString kFetcherToken = QStringLiteral("sk-secret");

// The login ends 3600 seconds after the fixed clock, at 05:00, so it counts as valid unless a test
// builds its own.
ClaudeOAuthCredentials credentials(std::optional<QString> organization = std::nullopt)
{
    return {kFetcherToken, kFetcherNow.addSecs(3600), std::move(organization)};
}

// Dereferences the parsed ID without a check, so the text must be one that fromString accepts;
// every text used here starts with "cse_".
ClaudeSessionID session(const char* text = "cse_abc")
{
    return *ClaudeSessionID::fromString(QString::fromUtf8(text));
}

// Builds a response body by hand. The event ID joins the sequence number and the position on the
// page, so {5, 4, 3} gives e5-0, e4-1 and e3-2, and two events with the same number can still be
// told apart. The cursor is pasted in as raw JSON, so a string cursor must bring its own quotes.
QByteArray page(const QList<int>& sequences, const char* cursorJson = nullptr)
{
    QByteArray body = "{\"data\":[";
    for (qsizetype i = 0; i < sequences.size(); ++i) {
        body += (i ? "," : "") + QByteArray(R"({"payload":{"i":)") + QByteArray::number(i) + R"(},"event_id":"e)"
                + QByteArray::number(sequences.at(i)) + "-" + QByteArray::number(i)
                + R"(","event_type":"t","created_at":"c","sequence_num":)" + QByteArray::number(sequences.at(i)) + "}";
    }
    body += "]";
    // A null pointer leaves the key out, while the text "null" writes a JSON null; the cursor
    // tests need both.
    if (cursorJson) {
        body += QByteArray(",\"next_cursor\":") + cursorJson;
    }
    return body + "}";
}

// The fetcher is built from the other three members, and members are constructed in declaration
// order, so it has to stay last.
struct FetcherFixture
{
    ScriptedTransport transport;
    FixedCredentials login{credentials()};
    test::FakeClock clock{kFetcherNow};
    ClaudeRoutineEventFetcher fetcher{transport, login, clock, QUrl(QStringLiteral("https://api.example.com"))};

    // Gives a success a marker text instead of letting std::get throw, so a failed comparison
    // prints something readable.
    QString failureText(const ClaudeSessionID& s = session())
    {
        const auto result = fetcher.fetch(s);
        return std::holds_alternative<ClaudeRoutineFailure>(result) ? std::get<ClaudeRoutineFailure>(result).description()
                                                                    : QStringLiteral("<success>");
    }
};

// Expects a success: on a failure std::get throws, which fails the calling test.
QList<qint64> sequencesOf(const ClaudeRoutineResult<QList<ClaudeRoutineEvent>>& result)
{
    QList<qint64> numbers;
    for (const ClaudeRoutineEvent& event : std::get<QList<ClaudeRoutineEvent>>(result)) {
        numbers.append(event.sequenceNum);
    }
    return numbers;
}

} // namespace

TEST(EventFetcher, FirstRequestHasTheExactPathQueryAndHeaders)
{
    FetcherFixture f;
    f.transport.answer(200, page({1}));
    ASSERT_TRUE(std::holds_alternative<QList<ClaudeRoutineEvent>>(f.fetcher.fetch(session())));
    ASSERT_EQ(f.transport.requests().size(), 1);
    // This reference points into the transport's own list, which grows with the next send and may
    // move its elements. It is used only before the second fetch; after that the list is read
    // afresh.
    const HttpRequest& request = f.transport.requests().at(0);
    EXPECT_EQ(request.method, QByteArray("GET"));
    EXPECT_EQ(request.url.toString(QUrl::FullyEncoded),
              QStringLiteral("https://api.example.com/v1/code/sessions/cse_abc/events?limit=200&sort_order=desc"));
    // Comparing whole lists makes the order and the number of headers part of the check, so an
    // extra header fails too.
    const QList<std::pair<QByteArray, QByteArray>> expected{
        {"Authorization", "Bearer sk-secret"},
        {"anthropic-beta", "ccr-triggers-2026-01-30"},
        {"anthropic-version", "2023-06-01"},
        {"Accept", "application/json"},
    };
    EXPECT_EQ(request.headers, expected); // no Content-Type on a GET, no organization without one
    EXPECT_FALSE(request.body.has_value());
    // 25 * 1024 * 1024 bytes: the limit is handed to the transport with the request.
    EXPECT_EQ(request.maxBodyBytes, 26'214'400);

    // The same fetcher picks up the new login, and the organization header is expected after the
    // fixed ones.
    f.login.set(credentials(QStringLiteral("org-9")));
    f.transport.answer(200, page({}));
    f.fetcher.fetch(session());
    EXPECT_EQ(f.transport.requests().at(1).headers.last(),
              (std::pair<QByteArray, QByteArray>("x-organization-uuid", "org-9")));
}

TEST(EventFetcher, PagesUntilNoOrARepeatedCursorAndSortsStably)
{
    FetcherFixture f;
    // Events arrive as 5, 4, 3, then 2, 3, 1, then 0, and must come out in ascending order.
    f.transport.answer(200, page({5, 4, 3}, "\"c1\""));
    // The cursor holds characters that have a meaning in a query. Left unencoded, the "&" would
    // end the value after "c" and the rest would be lost.
    f.transport.answer(200, page({2, 3, 1}, "\"c&2+=/\""));
    // "c1" was already followed after the first page, so paging stops here. A fourth request would
    // find the script empty and turn the whole result into a failure.
    f.transport.answer(200, page({0}, "\"c1\"")); // seen before: its events still count
    const auto result = f.fetcher.fetch(session());
    EXPECT_EQ(sequencesOf(result), (QList<qint64>{0, 1, 2, 3, 3, 4, 5}));
    const QList<ClaudeRoutineEvent>& events = std::get<QList<ClaudeRoutineEvent>>(result);
    // Equal numbers keep their arrival order: the first page's 3 comes first.
    EXPECT_EQ(events.at(3).eventID, QStringLiteral("e3-2"));
    // This is the 3 from the second page, where it stood at position 1.
    EXPECT_EQ(events.at(4).eventID, QStringLiteral("e3-1"));

    ASSERT_EQ(f.transport.requests().size(), 3);
    const QUrlQuery second(f.transport.requests().at(1).url);
    EXPECT_EQ(second.queryItems(QUrl::FullyDecoded),
              (QList<std::pair<QString, QString>>{{QStringLiteral("limit"), QStringLiteral("200")},
                                                 {QStringLiteral("sort_order"), QStringLiteral("desc")},
                                                 {QStringLiteral("cursor"), QStringLiteral("c1")}}));
    // Decoding must give back the cursor exactly as the server sent it, without the JSON quotes.
    EXPECT_EQ(QUrlQuery(f.transport.requests().at(2).url).queryItemValue(QStringLiteral("cursor"), QUrl::FullyDecoded),
              QStringLiteral("c&2+=/"));
    // The login is read again for every page.
    EXPECT_EQ(f.login.calls(), 3);
}

TEST(EventFetcher, AnAbsentNullOrEmptyCursorEndsAfterOnePage)
{
    // The cast gives all three elements the type const char*; a bare nullptr beside string
    // literals would not let the list type be deduced.
    for (const char* cursor : {static_cast<const char*>(nullptr), "null", "\"\""}) {
        FetcherFixture f;
        f.transport.answer(200, page({1}, cursor));
        // Bait: a fetch that went on to a second page would also return event 2.
        f.transport.answer(200, page({2}));
        EXPECT_EQ(sequencesOf(f.fetcher.fetch(session())), QList<qint64>{1}) << (cursor ? cursor : "absent");
        EXPECT_EQ(f.transport.requests().size(), 1);
    }
}

TEST(EventFetcher, AnswersMapToTheirErrors)
{
    const QString decoding = QStringLiteral("Claude Routine APIの応答を解釈できませんでした: ");
    const QString expired = QStringLiteral("Claude Codeのログイン期限が切れています。Claude Codeで再ログインしてください。");
    // Used for two statuses: with 403 its message and request ID appear in the text, with 401 they
    // must not.
    const QByteArray envelope = R"({"type":"error","error":{"type":"permission_error","message":"Denied"},"request_id":"req_7"})";
    // The rows also fix which check wins. Size comes before status: a 500 flagged as too large and
    // a 401 with a body one byte over the limit both report the size, not the server error or the
    // expired login. A 500 whose body is no error envelope falls back to the standard reason
    // phrase.
    const struct
    {
        const char* what;
        HttpResponse response;
        QString text; // a trailing "…" compares the prefix only
    } cases[] = {
        {"401 whatever the body", {HttpResponse::Kind::Http, 401, envelope, false, {}}, expired},
        {"403 envelope", {HttpResponse::Kind::Http, 403, envelope, false, {}},
         QStringLiteral("Claude Routine API: HTTP 403 Denied (req_7)")},
        {"500 not an envelope", {HttpResponse::Kind::Http, 500, "<h1>down</h1>", false, {}},
         QStringLiteral("Claude Routine API: HTTP 500 Internal Server Error")},
        {"204", {HttpResponse::Kind::Http, 204, {}, false, {}}, decoding + u'…'},
        {"empty 200", {HttpResponse::Kind::Http, 200, {}, false, {}}, decoding + u'…'},
        {"truncated", {HttpResponse::Kind::Http, 200, page({1}).left(30), false, {}}, decoding + u'…'},
        {"numeric resume cursor", {HttpResponse::Kind::Http, 200, R"({"data":[],"resume_cursor":4})", false, {}},
         decoding + u'…'},
        {"not HTTP", {HttpResponse::Kind::NotHttp, 0, {}, false, {}},
         QStringLiteral("Claude Routine APIから正しい応答がありませんでした。")},
        {"transport", {HttpResponse::Kind::TransportFailure, 0, {}, false, QStringLiteral("Connection refused")},
         QStringLiteral("Connection refused")},
        {"too large even for 500", {HttpResponse::Kind::Http, 500, {}, true, {}},
         QStringLiteral("Claude Routine APIの応答が大きすぎます。")},
        {"too large even for 401", {HttpResponse::Kind::Http, 401, QByteArray(26'214'401, ' '), false, {}},
         QStringLiteral("Claude Routine APIの応答が大きすぎます。")},
    };
    for (const auto& c : cases) {
        FetcherFixture f;
        f.transport.answer(c.response);
        const QString text = f.failureText();
        // The marker is cut off the expected text, so only the fixed opening is compared and the
        // parser's own detail may vary.
        if (c.text.endsWith(u'…')) {
            EXPECT_TRUE(text.startsWith(c.text.chopped(1))) << c.what << ": " << text.toStdString();
        } else {
            EXPECT_EQ(text, c.text) << c.what;
        }
        // Checked for every row: no message may carry the access token.
        EXPECT_FALSE(text.contains(kFetcherToken)) << c.what;
    }
}

TEST(EventFetcher, TheSizeLimitIsExactlyTwentyFiveMebibytes)
{
    // A body of exactly the limit is read: padding after the JSON keeps it valid.
    QByteArray exact = page({1});
    // Fills up to 26,214,400 bytes in total, whatever the length of the JSON itself.
    exact += QByteArray(26'214'400 - exact.size(), ' ');
    FetcherFixture f;
    f.transport.answer(200, exact);
    EXPECT_EQ(sequencesOf(f.fetcher.fetch(session())), QList<qint64>{1});
    // One byte more, 26,214,401, is refused although the JSON in it is still valid.
    f.transport.answer(200, exact + ' ');
    EXPECT_EQ(f.failureText(), QStringLiteral("Claude Routine APIの応答が大きすぎます。"));
}

TEST(EventFetcher, OneFailedPageFailsTheWholeRequest)
{
    FetcherFixture f;
    f.transport.answer(200, page({3}, "\"c1\""));
    // One event without a payload spoils its page, and the good event 3 from the first page is not
    // returned either.
    f.transport.answer(200, R"({"data":[{"event_id":"no payload","event_type":"t","created_at":"c","sequence_num":1}]})");
    EXPECT_TRUE(std::holds_alternative<ClaudeRoutineFailure>(f.fetcher.fetch(session())));

    FetcherFixture serverError;
    serverError.transport.answer(200, page({3}, "\"c1\""));
    // Valid JSON but no error envelope, so the reason phrase is used here as well.
    serverError.transport.answer(500, "{}");
    EXPECT_EQ(serverError.failureText(), QStringLiteral("Claude Routine API: HTTP 500 Internal Server Error"));
}

TEST(EventFetcher, LoginFailuresAndUnsafeHeaderValuesStopBeforeSending)
{
    // A line break in the token or the organization would start a new header line, so both are
    // reported as a malformed login. The last row expires exactly at the clock's time and already
    // counts as expired.
    const struct
    {
        std::variant<ClaudeOAuthCredentials, ClaudeCredentialError> login;
        ClaudeCredentialError error;
    } cases[] = {
        {ClaudeCredentialError::itemMissing(), ClaudeCredentialError::itemMissing()},
        {ClaudeCredentialError::accessDenied(13), ClaudeCredentialError::accessDenied(13)},
        {ClaudeOAuthCredentials{QStringLiteral("tok\r\nX-Injected: 1"), kFetcherNow.addSecs(60), std::nullopt},
         ClaudeCredentialError::malformed()},
        {ClaudeOAuthCredentials{QStringLiteral("tok"), kFetcherNow.addSecs(60), QStringLiteral("org\nX: y")},
         ClaudeCredentialError::malformed()},
        {ClaudeOAuthCredentials{QStringLiteral("tok"), kFetcherNow, std::nullopt}, ClaudeCredentialError::expired()},
    };
    for (const auto& c : cases) {
        FetcherFixture f;
        f.login.set(c.login);
        // A good answer is waiting, so a request sent by mistake would succeed and be noticed.
        f.transport.answer(200, page({1}));
        const auto result = f.fetcher.fetch(session());
        EXPECT_EQ(std::get<ClaudeRoutineFailure>(result), ClaudeRoutineFailure{c.error});
        EXPECT_TRUE(f.transport.requests().isEmpty());
    }
}

TEST(EventFetcher, BaseUrlsAndHostileSessionIds)
{
    // Builds a first-page URL, without a cursor, and shows a refused base as "<invalid>".
    const auto url = [](const char* base, const char* id) {
        const auto built = ClaudeRoutineEventFetcher::eventsUrl(QUrl(QString::fromUtf8(base)), session(id), std::nullopt);
        return built ? built->toString(QUrl::FullyEncoded) : QStringLiteral("<invalid>");
    };
    // The base keeps its own path, and its trailing slash does not lead to a double one.
    EXPECT_EQ(url("https://api.example.com/base/", "cse_1"),
              QStringLiteral("https://api.example.com/base/v1/code/sessions/cse_1/events?limit=200&sort_order=desc"));
    // Plain http is accepted for the loopback hosts here and below, but refused for
    // api.example.com.
    EXPECT_EQ(url("http://127.0.0.1:8080", "cse_1"),
              QStringLiteral("http://127.0.0.1:8080/v1/code/sessions/cse_1/events?limit=200&sort_order=desc"));
    // Compares the first 26 characters, enough to show that host and path are joined correctly
    // without a port.
    EXPECT_EQ(url("http://localhost", "cse_1").left(26), QStringLiteral("http://localhost/v1/code/s"));
    EXPECT_EQ(url("http://[::1]:9", "cse_1").left(14), QStringLiteral("http://[::1]:9"));
    for (const char* base : {"http://api.example.com", "ftp://api.example.com", "not a url", "", "https://", "/v1"}) {
        EXPECT_EQ(url(base, "cse_1"), QStringLiteral("<invalid>")) << base;
    }
    // The session stays one path segment whatever it holds.
    EXPECT_EQ(url("https://a.example", "cse_/../../v1/admin?x=1#f"),
              QStringLiteral("https://a.example/v1/code/sessions/cse_%2F..%2F..%2Fv1%2Fadmin%3Fx%3D1%23f/events"
                             "?limit=200&sort_order=desc"));
    // The percent sign is itself encoded as %25, so "%2e%2e" cannot turn into ".." when the server
    // decodes the path once.
    EXPECT_EQ(url("https://a.example", "cse_%2e%2e"),
              QStringLiteral("https://a.example/v1/code/sessions/cse_%252e%252e/events?limit=200&sort_order=desc"));
    EXPECT_EQ(url("https://a.example", "cse_é ü"),
              QStringLiteral("https://a.example/v1/code/sessions/cse_%C3%A9%20%C3%BC/events?limit=200&sort_order=desc"));

    FetcherFixture f;
    // A bad base is accepted by the constructor and only reported by fetch, before anything is
    // sent.
    ClaudeRoutineEventFetcher plain(f.transport, f.login, f.clock, QUrl(QStringLiteral("http://api.example.com")));
    EXPECT_EQ(std::get<ClaudeRoutineFailure>(plain.fetch(session())),
              ClaudeRoutineFailure{ClaudeRoutineAPIError::simple(ClaudeRoutineAPIError::Kind::InvalidURL)});
    EXPECT_TRUE(f.transport.requests().isEmpty());
}
