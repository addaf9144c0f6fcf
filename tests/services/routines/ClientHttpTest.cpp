#include "services/routines/ClaudeRoutineClient.h"
#include "services/routines/ClaudeRoutineEventFetcher.h"
#include "services/routines/QtHttpTransport.h"
#include "services/routines/SystemClaudeCredentialProvider.h"
#include "support/FakeClock.h"
#include "support/FifoWatchdog.h"
#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"
#include "support/SignalWait.h"
#include "support/TempHome.h"

#include "RoutineTestDoubles.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

const QDateTime kClientNow = QDateTime(QDate(2026, 12, 17), QTime(4, 0), Qt::UTC);
const QString kClientToken = QStringLiteral("sk-ant-oat01-NEVER-LOG-THIS");

using EventsResult = ClaudeRoutineResult<QList<ClaudeRoutineEvent>>;

std::unique_ptr<ClaudeRoutineClient> makeClient(const QUrl& base, const test::FakeClock& clock, int timeoutMs = 30000)
{
    return std::make_unique<ClaudeRoutineClient>(
        base,
        std::make_unique<test::FixedCredentials>(
            ClaudeOAuthCredentials{kClientToken, kClientNow.addSecs(3600), QStringLiteral("org-uuid-1")}),
        clock, [timeoutMs] { return std::make_unique<QtHttpTransport>(timeoutMs); });
}

EventsResult await(QFuture<EventsResult> future)
{
    EXPECT_TRUE(test::waitUntil([&] { return future.isFinished(); }, 60000));
    return future.result();
}

QString failureText(const EventsResult& result)
{
    return std::holds_alternative<ClaudeRoutineFailure>(result) ? std::get<ClaudeRoutineFailure>(result).description()
                                                                : QStringLiteral("<success>");
}

QByteArray eventsPage(const char* cursor)
{
    return QByteArray(R"({"data":[{"payload":null,"event_id":"e1","event_type":"result","created_at":"c","sequence_num":2},)"
                      R"({"payload":{},"event_id":"e0","event_type":"user","created_at":"c","sequence_num":1}],"next_cursor":")")
           + cursor + "\"}";
}

/** The header lines of a raw request head, without the request line. */
QList<QByteArray> headerLines(const QByteArray& head)
{
    QList<QByteArray> lines = head.split('\n');
    QList<QByteArray> result;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (!line.isEmpty()) {
            result.append(line);
        }
    }
    return result;
}

} // namespace

TEST(ClientHttp, RealRequestCarriesTheHeadersInOrderAndPagesUntilACursorRepeats)
{
    test::LogCapture logs;
    test::LocalHttpServer server;
    server.respond(200, eventsPage("cursor-1"));
    test::FakeClock clock(kClientNow);
    const auto client = makeClient(server.baseUrl(), clock);
    const auto hostile = *ClaudeSessionID::fromString(QStringLiteral("cse_x/../../admin"));

    const EventsResult result = await(client->getRunEvents(hostile));
    ASSERT_TRUE(std::holds_alternative<QList<ClaudeRoutineEvent>>(result)) << failureText(result).toStdString();
    // The same page twice: the second names a cursor already used, so paging stops with both pages' events.
    const QList<ClaudeRoutineEvent>& events = std::get<QList<ClaudeRoutineEvent>>(result);
    ASSERT_EQ(events.size(), 4);
    EXPECT_EQ(events.at(0).sequenceNum, 1);
    EXPECT_EQ(events.at(3).sequenceNum, 2);

    ASSERT_EQ(server.requests().size(), 2);
    const QByteArray first = server.requests().at(0);
    EXPECT_TRUE(first.startsWith(
        "GET /v1/code/sessions/cse_x%2F..%2F..%2Fadmin/events?limit=200&sort_order=desc HTTP/1.1\r\n"))
        << first.constData();
    EXPECT_TRUE(server.requests().at(1).startsWith(
        "GET /v1/code/sessions/cse_x%2F..%2F..%2Fadmin/events?limit=200&sort_order=desc&cursor=cursor-1 HTTP/1.1\r\n"));
    const QList<QByteArray> headers = headerLines(first);
    const auto indexOf = [&](const QByteArray& line) { return headers.indexOf(line); };
    const qsizetype authorization = indexOf("Authorization: Bearer " + kClientToken.toUtf8());
    const qsizetype beta = indexOf("anthropic-beta: ccr-triggers-2026-01-30");
    const qsizetype version = indexOf("anthropic-version: 2023-06-01");
    const qsizetype accept = indexOf("Accept: application/json");
    const qsizetype organization = indexOf("x-organization-uuid: org-uuid-1");
    EXPECT_GE(authorization, 0);
    EXPECT_LT(authorization, beta);
    EXPECT_LT(beta, version);
    EXPECT_LT(version, accept);
    EXPECT_LT(accept, organization);
    for (const QByteArray& line : headers) {
        EXPECT_FALSE(line.toLower().startsWith("content-type:")) << line.constData();
    }
    for (const QString& message : logs.messages()) {
        EXPECT_FALSE(message.contains(kClientToken)) << message.toStdString();
    }
}

TEST(ClientHttp, ACrossOriginRedirectIsNotFollowed)
{
    test::LocalHttpServer elsewhere;
    elsewhere.respond(200, eventsPage(""));
    test::LocalHttpServer server;
    const QByteArray location = "http://localhost:" + QByteArray::number(elsewhere.baseUrl().port()) + "/steal";
    server.respondRaw("HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    test::FakeClock clock(kClientNow);
    const auto client = makeClient(server.baseUrl(), clock);

    const EventsResult result = await(client->getRunEvents(*ClaudeSessionID::fromString(QStringLiteral("cse_1"))));
    EXPECT_TRUE(std::holds_alternative<ClaudeRoutineFailure>(result));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST(ClientHttp, BadServersEndInTheirErrorsWithoutLeakingTheToken)
{
    const QString tooLarge = QStringLiteral("Claude Routine APIの応答が大きすぎます。");
    const QString decoding = QStringLiteral("Claude Routine APIの応答を解釈できませんでした: ");
    QByteArray streamed = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n";
    streamed += QByteArray(26'214'401 + 1024, ' ');
    const struct
    {
        const char* what;
        QByteArray raw; // empty: the connection is dropped
        QString prefix;
    } cases[] = {
        {"a declared length over the limit",
         "HTTP/1.1 200 OK\r\nContent-Length: 26214401\r\nConnection: close\r\n\r\n{", tooLarge},
        {"a streamed body over the limit", streamed, tooLarge},
        {"401", "HTTP/1.1 401 Unauthorized\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}",
         QStringLiteral("Claude Codeのログイン期限が切れています。")},
        {"truncated JSON", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: close\r\n\r\n{\"data\":[", decoding},
        {"dropped connection", {}, QString()},
    };
    test::FakeClock clock(kClientNow);
    for (const auto& c : cases) {
        test::LogCapture logs;
        test::LocalHttpServer server;
        if (c.raw.isEmpty()) {
            server.dropConnections();
        } else {
            server.respondRaw(c.raw);
        }
        const auto client = makeClient(server.baseUrl(), clock);
        const QString text = failureText(await(client->getRunEvents(*ClaudeSessionID::fromString(QStringLiteral("cse_1")))));
        EXPECT_NE(text, QStringLiteral("<success>")) << c.what;
        EXPECT_TRUE(text.startsWith(c.prefix)) << c.what << ": " << text.toStdString();
        EXPECT_FALSE(text.contains(kClientToken));
        for (const QString& message : logs.messages()) {
            EXPECT_FALSE(message.contains(kClientToken)) << message.toStdString();
        }
    }
}

TEST(ClientHttp, AServerThatNeverAnswersTimesOutAndDestroyingTheClientCancels)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, &silent, [&] { held.append(silent.nextPendingConnection()); });
    const QUrl base(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
    test::FakeClock clock(kClientNow);

    const auto client = makeClient(base, clock, 300);
    const EventsResult result = await(client->getRunEvents(*ClaudeSessionID::fromString(QStringLiteral("cse_1"))));
    ASSERT_TRUE(std::holds_alternative<ClaudeRoutineFailure>(result));
    EXPECT_TRUE(std::holds_alternative<ClaudeTransportError>(std::get<ClaudeRoutineFailure>(result).error));

    // With no time-out worth waiting for, the client's end cancels what is in flight and what is queued.
    auto waiting = makeClient(base, clock);
    const auto inFlight = waiting->getRunEvents(*ClaudeSessionID::fromString(QStringLiteral("cse_2")));
    const auto queued = waiting->getRunEvents(*ClaudeSessionID::fromString(QStringLiteral("cse_3")));
    ASSERT_TRUE(test::waitUntil([&] { return held.size() >= 2; }, 15000));
    waiting.reset();
    EXPECT_TRUE(inFlight.isCanceled());
    EXPECT_TRUE(queued.isCanceled());
}

TEST(ClientHttp, ALoginFileThatIsAFifoFailsTheRequestAndNeverHoldsUpTheClientsEnd)
{
    test::TempHome home;
    test::FakeClock clock(kClientNow);
    SystemClaudeCredentialProvider probe(clock, home.path());
    ASSERT_TRUE(test::makeFifo(probe.credentialsPath()));
    test::LocalHttpServer server;
    server.respond(200, eventsPage(""));
    const auto makeSystemClient = [&] {
        return std::make_unique<ClaudeRoutineClient>(
            server.baseUrl(), std::make_unique<SystemClaudeCredentialProvider>(clock, home.path()), clock);
    };
    const test::FifoWatchdog watchdog({probe.credentialsPath()});

    auto client = makeSystemClient();
    const EventsResult result = await(client->getRunEvents(*ClaudeSessionID::fromString(QStringLiteral("cse_1"))));
    EXPECT_EQ(failureText(result), QStringLiteral("Claude Codeのログイン情報を読めませんでした。"));
    // Closing the window destroys the client at once, whatever its thread is reading.
    client = makeSystemClient();
    const auto pending = client->getRunEvents(*ClaudeSessionID::fromString(QStringLiteral("cse_2")));
    client.reset();
    EXPECT_FALSE(watchdog.fired()) << "the login reader waited on the FIFO";
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(ClientHttp, AServerHandingOutEndlessCursorsIsStoppedAtTheBoundOfOneLoad)
{
    const QString bound = QStringLiteral("Claude Routine APIの応答が多すぎるため、読み込みを中止しました"
                                         "（1回の読み込みは1,000ページ・合計25 MiBまで）。");
    // Every page names a cursor never seen before, so only the bound ends the paging; past twice the bound the
    // server gives in, so a client without one fails here instead of paging for ever.
    const auto endless = [](qsizetype padding, qsizetype givesInAfter) {
        return [padding, givesInAfter, served = qsizetype(0)](const QByteArray&) mutable {
            ++served;
            const QByteArray cursor = served > givesInAfter ? QByteArray() : "c" + QByteArray::number(served);
            const QByteArray body = R"({"data":[],"next_cursor":")" + cursor + "\"}";
            return test::LocalHttpServer::rawResponse(200, body + QByteArray(padding, ' '));
        };
    };
    constexpr qsizetype megabyte = 1024 * 1024;
    const struct
    {
        const char* what;
        qsizetype padding;
        qsizetype requests; // the page that passes the bound is the last one asked for
    } cases[] = {
        {"small pages: the page count", 0, ClaudeRoutineEventFetcher::maxPagesPerLoad},
        {"large pages: the bytes in all", megabyte, ClaudeRoutineEventFetcher::maxBytesPerLoad / megabyte},
    };
    test::FakeClock clock(kClientNow);
    for (const auto& c : cases) {
        test::LocalHttpServer server;
        server.respondWith(endless(c.padding, 2 * c.requests));
        const auto client = makeClient(server.baseUrl(), clock);
        const EventsResult result = await(client->getRunEvents(*ClaudeSessionID::fromString(QStringLiteral("cse_1"))));
        EXPECT_EQ(failureText(result), bound) << c.what;
        EXPECT_EQ(server.requests().size(), c.requests) << c.what;
    }
}
