#include "core/launchd/ServiceError.h"
#include "services/launchd/ServiceProcessRunner.h"
#include "support/TempHome.h"

#include <QDir>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

TEST(ServiceProcessRunner, CapturesBothStreamsLimitedAndDecoded)
{
    TempHome home;
    QDir(home.path()).mkpath(QStringLiteral("tmp"));
    home.setEnv("TMPDIR", home.filePath(QStringLiteral("tmp")).toUtf8());
    const ServiceProcessRunner runner;
    const struct
    {
        const char* script;
        int status;
        QString output;
    } cases[] = {
        {"echo out; echo err >&2; echo out2; exit 3", 3, QStringLiteral("out\nerr\nout2\n")},
        {"echo only-err >&2", 0, QStringLiteral("only-err\n")},
        {"printf 'a\\377b\\343\\201'", 0, QStringLiteral("a\uFFFDb\uFFFD")},
        {"kill -TERM $$", 15, QString()},
        {"true", 0, QString()},
    };
    for (const auto& c : cases) {
        const ServiceProcessResult result =
            runner.run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromUtf8(c.script)});
        EXPECT_EQ(result.status, c.status) << c.script;
        EXPECT_EQ(result.output, c.output) << c.script;
    }

    // 300,000 bytes: exactly the first 262,144, with a character cut at the limit as one replacement.
    const ServiceProcessResult big = runner.run(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("head -c 262143 /dev/zero | tr '\\0' x; printf '\\343\\201\\202'; "
                                              "head -c 37854 /dev/zero | tr '\\0' y")});
    EXPECT_EQ(big.output.size(), 262'144);
    EXPECT_EQ(big.output.back(), QChar(0xFFFD));
    EXPECT_TRUE(QDir(home.filePath(QStringLiteral("tmp"))).isEmpty());

    EXPECT_THROW(runner.run(home.filePath(QStringLiteral("missing")), {}), ServicePlatformError);
    EXPECT_TRUE(QDir(home.filePath(QStringLiteral("tmp"))).isEmpty());
}

TEST(ServiceProcessRunner, KillsAChildIgnoringTermAfterTheDeadline)
{
    TempHome home;
    QDir(home.path()).mkpath(QStringLiteral("tmp"));
    home.setEnv("TMPDIR", home.filePath(QStringLiteral("tmp")).toUtf8());
    // The production deadline is 10 s; the sequence (TERM, 100 ms, KILL, reap) is the same with a short one.
    const ServiceProcessRunner runner(std::chrono::milliseconds(300));
    try {
        runner.run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("trap '' TERM; echo hi; sleep 30")});
        ADD_FAILURE() << "no time-out";
    } catch (const ServiceError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("sh timed out."));
    }
    EXPECT_TRUE(QDir(home.filePath(QStringLiteral("tmp"))).isEmpty());

    // A folder nobody can create files in, not even root.
    home.setEnv("TMPDIR", "/proc");
    try {
        runner.run(QStringLiteral("/bin/true"), {});
        ADD_FAILURE() << "no output file, yet it ran";
    } catch (const ServiceError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("制御用の出力ファイルを作成できませんでした。"));
    }
}

} // namespace
} // namespace velmora::test
