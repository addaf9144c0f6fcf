/*
 * Runs the update checker against a local HTTP server and compares its status, texts, remembered
 * version and time, and log messages with what each answer should give. A check is asynchronous:
 * check() starts a request for version.json, and the tests spin the event loop until checking()
 * turns false. A fake clock supplies the time a check is stamped with. The last test calls the
 * version comparison and the shape test directly, without a network.
 */
#include "services/shell/UpdateChecker.h"
#include "support/FakeClock.h"
#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"
#include "support/SignalWait.h"

#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace velmora;
using Kind = UpdateChecker::StatusKind;

namespace {

// A fixed instant, so a stored check time can be compared exactly.
const QDateTime checkTime = QDateTime(QDate(2026, 12, 16), QTime(9, 30), Qt::UTC);

// Starts one check and spins the event loop until it ends. True means only that the check finished
// in time; a failed check also returns true, and callers look at status() for the outcome.
bool runCheck(UpdateChecker& checker)
{
    checker.check();
    return test::waitUntil([&] { return !checker.checking(); }, 15000);
}

// The version is pasted in unescaped, so it must not hold quotes or backslashes. The notes field
// is there to show that extra keys do no harm.
QByteArray manifest(const QByteArray& version)
{
    return "{\"version\":\"" + version + "\",\"notes\":\"ignored\"}";
}

} // namespace

TEST(UpdateChecker, OutcomesOfEveryServerAnswer)
{
    // The %1 is filled with the status code by each case that needs it, so 404 and 503 share one
    // sentence.
    const QString httpText = QStringLiteral("リリースサーバーからHTTP %1が返されました。時間を置いてもう一度お試しください。");
    // Each row is one server answer and the state it must lead to, for a local version of 1.3.0. A
    // leading or trailing v in either case is stripped, so "VV1.2.9vv" is remembered as 1.2.9, but
    // the blank in " 1.2.3" is not and makes it malformed. A 503 counts as "no release" only with
    // that error code in its body. The "too long" version has 6 + 59 = 65 characters in a shape
    // that is otherwise accepted.
    const struct
    {
        const char* name;
        int status;
        QByteArray body;
        Kind kind;
        QString failure;
        // Empty for failures, and also when the server has no release to name.
        std::optional<QString> latest;
        // True for "no release" too: the server gave a usable answer, so the check counts as done.
        bool checked; // lastCheckedAt set
        // Part of the one message expected. Empty means the check must log nothing that mentions
        // "Update check".
        QString log;
    } cases[] = {
        {"newer with v", 200, manifest("v1.4.0"), Kind::Available, {}, QStringLiteral("1.4.0"), true, {}},
        {"same core shorter", 200, manifest("1.3"), Kind::Current, {}, QStringLiteral("1.3"), true, {}},
        {"older", 200, manifest("VV1.2.9vv"), Kind::Current, {}, QStringLiteral("1.2.9"), true, {}},
        {"no release", 503, "{\"error\":\"release_not_available\"}", Kind::NoPublishedRelease, {}, {}, true, {}},
        {"other 503", 503, "{\"error\":\"maintenance\"}", Kind::Failed, httpText.arg(503), {}, false,
         QStringLiteral("Update check returned status 503")},
        {"404", 404, "not here", Kind::Failed, httpText.arg(404), {}, false,
         QStringLiteral("Update check returned status 404")},
        {"bad json", 200, "{version", Kind::Failed,
         QStringLiteral("リリース情報を取得できません。時間を置いてもう一度お試しください。"), {}, false,
         QStringLiteral("Update check decode error: ")},
        {"version not text", 200, "{\"version\":140}", Kind::Failed,
         QStringLiteral("リリース情報を取得できません。時間を置いてもう一度お試しください。"), {}, false,
         QStringLiteral("Update check decode error: ")},
        {"four numbers", 200, manifest("1.2.3.4"), Kind::Failed,
         QStringLiteral("リリースサーバーから正しいバージョン情報を取得できませんでした。"), {}, false,
         QStringLiteral("Update check rejected malformed version tag")},
        {"blank kept", 200, manifest(" 1.2.3"), Kind::Failed,
         QStringLiteral("リリースサーバーから正しいバージョン情報を取得できませんでした。"), {}, false,
         QStringLiteral("Update check rejected malformed version tag")},
        {"too long", 200, manifest("1.0.0-" + QByteArray(59, 'a')), Kind::Failed,
         QStringLiteral("リリースサーバーから正しいバージョン情報を取得できませんでした。"), {}, false,
         QStringLiteral("Update check rejected malformed version tag")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Server, clock and checker are new for each row, so the request count and the remembered
        // version start from nothing.
        test::LocalHttpServer server;
        server.respond(c.status, c.body);
        test::FakeClock clock(checkTime);
        UpdateChecker checker(server.baseUrl(), QStringLiteral("1.3.0"), clock);
        test::LogCapture logs;

        ASSERT_TRUE(runCheck(checker));

        EXPECT_EQ(checker.status().kind, c.kind);
        EXPECT_EQ(checker.status().failure, c.failure);
        EXPECT_EQ(checker.latestVersion(), c.latest);
        EXPECT_EQ(checker.updateAvailable(), c.kind == Kind::Available);
        EXPECT_EQ(checker.lastCheckedAt().has_value(), c.checked);
        if (c.log.isEmpty()) {
            // Searches for the shared prefix, so an unexpected message of any kind fails the row.
            EXPECT_TRUE(logs.matching(QStringLiteral("Update check")).isEmpty());
        } else {
            EXPECT_EQ(logs.matching(c.log).size(), 1) << logs.messages().join(u'\n').toStdString();
        }
        // Asserted rather than expected, because first() on an empty list below would be invalid.
        ASSERT_EQ(server.requests().size(), 1);
        EXPECT_TRUE(server.requests().first().startsWith("GET /version.json "));
        EXPECT_TRUE(server.requests().first().toLower().contains("accept: application/json"));
    }
}

TEST(UpdateChecker, BodyLimitIsExactly64KiB)
{
    // 64 * 1024 = 65536 is the last size accepted, 65537 the first one refused, and the third is
    // far beyond the limit.
    for (const qint64 size : {qint64(65536), qint64(65537), qint64(5'000'000)}) {
        SCOPED_TRACE(size);
        QByteArray body = manifest("2.0.0");
        // Pads with trailing blanks, which JSON allows, so only the size can cause a refusal. The
        // manifest for 2.0.0 is 37 bytes long, so the smallest body gets 65499 blanks.
        body.append(QByteArray(size - body.size(), ' '));
        test::LocalHttpServer server;
        server.respond(200, body);
        test::FakeClock clock(checkTime);
        UpdateChecker checker(server.baseUrl(), QStringLiteral("1.0.0"), clock);
        test::LogCapture logs;
        ASSERT_TRUE(runCheck(checker));
        if (size == 65536) {
            EXPECT_EQ(checker.status().kind, Kind::Available);
        } else {
            EXPECT_EQ(checker.status().failure,
                      QStringLiteral("リリース情報が大きすぎます。時間を置いてもう一度お試しください。"));
            // The message names the full body size, so for the largest body it must say 5000000.
            EXPECT_EQ(logs.matching(QStringLiteral("Update check rejected oversize response (%1 bytes)").arg(size)).size(),
                      1)
                << logs.messages().join(u'\n').toStdString();
        }
    }
}

TEST(UpdateChecker, NetworkFailuresKeepEarlierCheckTime)
{
    test::LocalHttpServer server;
    server.respond(200, manifest("1.0.0"));
    test::FakeClock clock(checkTime);
    UpdateChecker checker(server.baseUrl(), QStringLiteral("1.0.0"), clock);
    // A successful check first, so that there is a check time and a latest version for the failure
    // to keep or clear.
    ASSERT_TRUE(runCheck(checker));
    ASSERT_EQ(checker.status().kind, Kind::Current);

    // Moves the clock so that a failed check which stamped the time would leave 09:31 and not
    // checkTime.
    clock.advanceSecs(60);
    server.dropConnections();
    // Capturing starts after the first check, so the count below covers the failed one alone.
    test::LogCapture logs;
    ASSERT_TRUE(runCheck(checker));
    EXPECT_EQ(checker.status().failure, QStringLiteral("インターネット接続を確認して、もう一度お試しください。"));
    EXPECT_EQ(checker.statusTitle(), QStringLiteral("更新を確認できませんでした"));
    EXPECT_EQ(checker.statusDetail(), QStringLiteral("確認に失敗しました：インターネット接続を確認して、もう一度お試しください。"));
    EXPECT_EQ(checker.lastCheckedAt(), checkTime);
    // The failure clears the version found earlier, although the time of the earlier check stays.
    EXPECT_FALSE(checker.latestVersion().has_value());
    EXPECT_EQ(logs.matching(QStringLiteral("Update check network error: ")).size(), 1);

    // Nobody listening at all.
    QTcpServer closed;
    // Port 0 lets the system pick a free port. Closing the listener again leaves an address where
    // a connection is refused.
    closed.listen(QHostAddress::LocalHost, 0);
    const QUrl deadUrl(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
    closed.close();
    UpdateChecker offline(deadUrl, QStringLiteral("1.0.0"), clock);
    ASSERT_TRUE(runCheck(offline));
    EXPECT_EQ(offline.status().failure, QStringLiteral("インターネット接続を確認して、もう一度お試しください。"));
}

TEST(UpdateChecker, SecondCheckWhileRunningSendsNothing)
{
    test::LocalHttpServer server;
    server.respond(200, manifest("1.1.0"));
    test::FakeClock clock(checkTime);
    // An empty current version selects the fallback that is checked further down.
    UpdateChecker checker(server.baseUrl(), QString(), clock);
    QSignalSpy changed(&checker, &UpdateChecker::changed);
    checker.check();
    // The state changes inside check() itself, before the event loop runs, so a second call can
    // already see it.
    EXPECT_TRUE(checker.checking());
    EXPECT_EQ(checker.status().kind, Kind::Checking);
    EXPECT_EQ(checker.statusTitle(), QStringLiteral("更新を確認中…"));
    checker.check();
    ASSERT_TRUE(test::waitUntil([&] { return !checker.checking(); }));
    EXPECT_EQ(server.requests().size(), 1);
    // One signal when the check starts and one when it ends; the ignored second call adds none.
    EXPECT_EQ(changed.count(), 2);
    // No version compiled in: "0.0.0", so any release is newer.
    EXPECT_EQ(checker.currentVersion(), QStringLiteral("0.0.0"));
    EXPECT_EQ(checker.statusTitle(), QStringLiteral("v1.1.0を利用できます"));
    EXPECT_EQ(checker.statusDetail(), QStringLiteral("新しいバージョンをダウンロードできます。"));
}

TEST(UpdateChecker, StatusTextsOfQuietStates)
{
    test::FakeClock clock(checkTime);
    // No check is started here, so the host is never contacted and the texts are those of a fresh
    // checker.
    UpdateChecker checker(QUrl(QStringLiteral("https://releases.example.test")), QStringLiteral("2.1.0"), clock);
    EXPECT_EQ(checker.statusTitle(), QStringLiteral("更新は未確認です"));
    EXPECT_EQ(checker.statusDetail(), QStringLiteral("新しいバージョンがあるか確認します。"));
    // Both addresses are built by adding a path to the base address, which has no trailing slash
    // here.
    EXPECT_EQ(checker.manifestUrl(), QUrl(QStringLiteral("https://releases.example.test/version.json")));
    EXPECT_EQ(checker.downloadUrl(), QUrl(QStringLiteral("https://releases.example.test/releases/latest")));
}

TEST(UpdateChecker, VersionComparison)
{
    // Missing numbers count as zero, so 1.4 equals 1.4.0 and is not newer. Numbers compare by
    // value: 1.10.0 beats 1.9.9 because 10 > 9. With equal numbers a plain release beats one with
    // a suffix, so 1.4.0 is newer than 1.4.0-beta.2 but 1.4.0-rc.1 is not newer than 1.4.0.
    const struct
    {
        const char* remote;
        const char* local;
        bool newer;
    } cases[] = {
        {"1.4.0", "1.3.9", true},         {"1.4", "1.4.0", false},          {"1.4.0", "1.4.0-beta.2", true},
        {"1.4.0-rc.1", "1.4.0", false},   {"1.4.0-beta.10", "1.4.0-beta.2", false},
        {"1.4.0-beta.2", "1.4.0-beta.10", true}, {"1.10.0", "1.9.9", true}, {"1.0.0", "0.0.0", true},
        {"1.x.2", "1.0.1", true},         // "x" is skipped, so 1.2 against 1.0.1
        {"+2", "1.9", true},              {"1.0.0-", "1.0.0-", false},      {"1.0.0", "1.0.0", false},
        {"99999999999999999999.0", "0.2", false}, // the overflowing piece is skipped: 0 against 0.2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.remote) + " vs " + c.local);
        // The comparison gives an answer even for malformed text such as "1.x.2", so it cannot
        // stand in for the shape test below.
        EXPECT_EQ(UpdateChecker::isNewer(QString::fromLatin1(c.remote), QString::fromLatin1(c.local)), c.newer);
    }
    // One to three numbers, then optionally a hyphen and a suffix, which may itself hold dots and
    // hyphens.
    for (const char* valid : {"1", "1.2", "1.2.3", "1.2.3-beta.1", "0.0.0-a-b.c"}) {
        EXPECT_TRUE(UpdateChecker::isValidSemverShape(QString::fromLatin1(valid))) << valid;
    }
    // Refused are empty text, a fourth number, a piece that is no number, an empty suffix, an
    // empty piece, a missing first number and a "+" part.
    for (const char* invalid : {"", "1.2.3.4", "1.2.x", "1.2.3-", "1..2", "-1", "1.2.3+build"}) {
        EXPECT_FALSE(UpdateChecker::isValidSemverShape(QString::fromLatin1(invalid))) << invalid;
    }
}
