/*
 * Feeds captured launchctl and lsof text to the parsers that turn it into fields, enabled states
 * and process IDs. A detail that is simply absent comes back as an empty optional, while an answer
 * that cannot be trusted throws ServiceError. The exit status is judged together with the text
 * where a parser receives it.
 */
#include "core/launchd/LaunchctlOutput.h"
#include "core/launchd/ServiceError.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace LaunchctlOutput;

QString errorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const ServiceError& error) {
        return error.message();
    }
    return {};
}

TEST(LaunchctlOutput, Field_TakesTheFirstOneTabLine)
{
    // Lines may end in a line feed, a carriage return or U+2028. The path under two tabs belongs
    // to a nested block and is passed over, the first one-tab match wins, and its trailing blanks
    // are cut.
    const QString output = QStringLiteral("gui/0/x = {\n\t\tpath = /deep\n\tpath = /first  \t\n\tpath = /second\n"
                                          "\tpid = 42\r\tlast exit code = (never exited)\u2028\tempty =\n}");
    EXPECT_EQ(field(QStringLiteral("path"), output), QStringLiteral("/first"));
    EXPECT_EQ(integer(QStringLiteral("pid"), output), 42);
    EXPECT_EQ(field(QStringLiteral("last exit code"), output), QStringLiteral("(never exited)"));
    EXPECT_FALSE(integer(QStringLiteral("last exit code"), output));
    EXPECT_FALSE(field(QStringLiteral("empty"), output));
    EXPECT_FALSE(field(QStringLiteral("missing"), output));

    // The whole value has to be a number, so "78: EX_CONFIG" gives nothing. 9223372036854775808 is
    // one above the largest qint64.
    const struct
    {
        const char* value;
        std::optional<qint64> expected;
    } numbers[] = {{"78", 78}, {"-1", -1}, {"+5", 5}, {"78: EX_CONFIG", std::nullopt}, {"1.0", std::nullopt},
                   {"9223372036854775808", std::nullopt}, {"", std::nullopt}};
    for (const auto& n : numbers) {
        EXPECT_EQ(integer(QStringLiteral("v"), QStringLiteral("\tv = ") + QString::fromLatin1(n.value)), n.expected)
            << n.value;
    }
}

TEST(LaunchctlOutput, DisabledOverride_MatchesTheWholeQuotedLabel)
{
    // The result answers "is it disabled", so enabled gives false and the older-looking true gives
    // true. The line with two arrows is not taken as an entry.
    const QString output = QStringLiteral("disabled services = {\n\t\"com.x.longer\" => disabled\n"
                                          "\t\"a\" => b => c\n\t  \"com.x\"   =>   enabled \n\t\"on\" => true\n}\n");
    EXPECT_EQ(disabledOverride(QStringLiteral("com.x"), 0, output), false);
    EXPECT_EQ(disabledOverride(QStringLiteral("com.x.longer"), 0, output), true);
    EXPECT_EQ(disabledOverride(QStringLiteral("on"), 0, output), true);
    EXPECT_EQ(disabledOverride(QStringLiteral("a"), 0, output), std::nullopt);
    EXPECT_EQ(disabledOverride(QStringLiteral("none"), 0, output), std::nullopt);
    // A well-formed entry with an unknown word throws, unlike a label that is not listed.
    EXPECT_EQ(errorOf([] { disabledOverride(QStringLiteral("w"), 0, QStringLiteral("\"w\" => maybe")); }),
              QStringLiteral("launchdの有効状態を判定できません。"));
    // A non-zero status is reported with the raw output, line break included.
    EXPECT_EQ(errorOf([] { disabledOverride(QStringLiteral("w"), 1, QStringLiteral("broken\n")); }),
              QStringLiteral("ログイン時の起動設定を確認できません：broken\n"));
}

TEST(LaunchctlOutput, ListenerPIDs_AcceptsOnlyCleanAnswers)
{
    EXPECT_EQ(listenerPIDs(80, 1, QStringLiteral(" \n\n ")), QList<qint32>());
    // Duplicates are merged and the IDs come back in ascending order.
    EXPECT_EQ(listenerPIDs(80, 0, QStringLiteral("812\n90\n812\n")), (QList<qint32>{90, 812}));
    // Status and text must agree: 0 needs at least one ID, 1 needs blank output. A single bad line
    // spoils the whole answer, and 99999999999 does not fit in 32 bits.
    const struct
    {
        int status;
        const char* output;
    } refused[] = {{0, ""}, {1, "lsof: WARNING: can't stat() fuse\n"}, {0, "812\nabc\n"}, {0, "0\n"},
                   {0, "-3\n"}, {2, "812\n"}, {0, "99999999999\n"}};
    for (const auto& r : refused) {
        EXPECT_EQ(errorOf([&] { listenerPIDs(8080, r.status, QString::fromLatin1(r.output)); }),
                  QStringLiteral("ポート8080を安全に確認できませんでした：") + QString::fromLatin1(r.output))
            << r.output;
    }
}

} // namespace
} // namespace velmora
