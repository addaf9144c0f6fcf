#include "services/routines/SystemClaudeCredentialProvider.h"
#include "support/FakeClock.h"
#include "support/FifoWatchdog.h"
#include "support/TempHome.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cerrno>

using namespace velmora;

namespace {

const QDateTime kCredentialNow = QDateTime(QDate(2026, 12, 17), QTime(4, 0), Qt::UTC);
const QString secret = QStringLiteral("sk-ant-oat01-SECRET-token");

QByteArray login(qint64 expiresAtMs, const QString& token = secret)
{
    return R"({"claudeAiOauth":{"accessToken":")" + token.toUtf8() + R"(","expiresAt":)"
           + QByteArray::number(expiresAtMs) + R"(,"scopes":["user:inference"]}})";
}

/** The provider over a temp home, recording every path it reads. */
struct CredentialFixture
{
    test::TempHome home;
    test::FakeClock clock{kCredentialNow};
    QStringList reads;
    SystemClaudeCredentialProvider provider{clock, home.path(), [this](const QString& path) {
                                                reads.append(path);
                                                return SystemClaudeCredentialProvider::readFile(path);
                                            }};

    void writeLogin(const QByteArray& data) { test::writeFile(home.filePath(QStringLiteral(".claude/.credentials.json")), data); }
    void writeAccount(const QByteArray& data) { test::writeFile(home.filePath(QStringLiteral(".claude.json")), data); }
};

} // namespace

TEST(CredentialProvider, FileOutcomesMapToTheFourErrorsWithTheirTexts)
{
    using K = ClaudeCredentialError::Kind;
    const struct
    {
        const char* what;
        std::function<void(CredentialFixture&)> setUp;
        K kind;
        int status;
        const char* text;
    } cases[] = {
        {"missing", [](CredentialFixture&) {}, K::KeychainItemMissing, 0,
         "Claude Codeのログイン情報が見つかりません。Claude Codeをインストールしてログインしてください。"},
        {"a folder",
         [](CredentialFixture& f) {
             ASSERT_TRUE(QDir(f.home.path()).mkpath(QStringLiteral(".claude/.credentials.json")));
         },
         K::KeychainAccessDenied, EISDIR, "Claude Codeのログイン情報を読めませんでした。"},
        {"empty", [](CredentialFixture& f) { f.writeLogin(""); }, K::MalformedCredentials, 0,
         "Claude Codeのログイン情報を読み取れませんでした。再ログインしてください。"},
        {"not JSON", [](CredentialFixture& f) { f.writeLogin("claudeAiOauth=1"); }, K::MalformedCredentials, 0,
         "Claude Codeのログイン情報を読み取れませんでした。再ログインしてください。"},
        {"expired", [](CredentialFixture& f) { f.writeLogin(login(kCredentialNow.toMSecsSinceEpoch())); }, K::Expired,
         0, "Claude Codeのログイン期限が切れています。Claude Codeで再ログインしてください。"},
    };
    for (const auto& c : cases) {
        CredentialFixture f;
        c.setUp(f);
        const auto result = f.provider.load();
        ASSERT_TRUE(std::holds_alternative<ClaudeCredentialError>(result)) << c.what;
        const ClaudeCredentialError& error = std::get<ClaudeCredentialError>(result);
        EXPECT_EQ(error.kind, c.kind) << c.what;
        EXPECT_EQ(error.status, c.status) << c.what;
        EXPECT_EQ(error.description(), QString::fromUtf8(c.text)) << c.what;
        EXPECT_FALSE(error.description().contains(secret));
    }
}

TEST(CredentialProvider, AnyOtherReadErrorIsAccessDeniedWithItsErrno)
{
    test::FakeClock clock(kCredentialNow);
    const SystemClaudeCredentialProvider provider(clock, QStringLiteral("/nowhere"), [](const QString&) {
        return SystemClaudeCredentialProvider::FileRead{{}, EACCES};
    });
    EXPECT_EQ(std::get<ClaudeCredentialError>(provider.load()), ClaudeCredentialError::accessDenied(EACCES));
}

TEST(CredentialProvider, AFifoInPlaceOfEitherFileIsNeverWaitedOn)
{
    // The login as a FIFO is an unreadable login; the account file as one only leaves the organization out.
    CredentialFixture login;
    const QString loginPath = login.provider.credentialsPath();
    ASSERT_TRUE(test::makeFifo(loginPath));
    CredentialFixture account;
    account.writeLogin(::login(kCredentialNow.toMSecsSinceEpoch() + 60000));
    const QString accountPath = account.provider.accountSettingsPath();
    ASSERT_TRUE(test::makeFifo(accountPath));
    const test::FifoWatchdog watchdog({loginPath, accountPath});

    const auto refused = login.provider.load();
    const auto accepted = account.provider.load();
    EXPECT_FALSE(watchdog.fired()) << "a reader waited on the FIFO";
    ASSERT_TRUE(std::holds_alternative<ClaudeCredentialError>(refused));
    EXPECT_EQ(std::get<ClaudeCredentialError>(refused), ClaudeCredentialError::accessDenied(EINVAL));
    EXPECT_EQ(std::get<ClaudeCredentialError>(refused).description(),
              QStringLiteral("Claude Codeのログイン情報を読めませんでした。"));
    ASSERT_TRUE(std::holds_alternative<ClaudeOAuthCredentials>(accepted));
    EXPECT_EQ(std::get<ClaudeOAuthCredentials>(accepted).organizationUUID, std::nullopt);
}

TEST(CredentialProvider, ExpiryIsJudgedAgainstTheClockAndEqualCountsAsExpired)
{
    const struct
    {
        qint64 offsetMs;
        bool expired;
    } cases[] = {{-1, true}, {0, true}, {1000, false}};
    for (const auto& c : cases) {
        CredentialFixture f;
        f.writeLogin(login(kCredentialNow.toMSecsSinceEpoch() + c.offsetMs));
        f.writeAccount(R"({"oauthAccount":{"organizationUuid":"org-1"}})");
        const auto result = f.provider.load();
        EXPECT_EQ(std::holds_alternative<ClaudeCredentialError>(result), c.expired) << c.offsetMs;
        // An expired login never reads the account settings.
        EXPECT_EQ(f.reads.size(), c.expired ? 1 : 2) << c.offsetMs;
        if (!c.expired) {
            const auto& credentials = std::get<ClaudeOAuthCredentials>(result);
            EXPECT_EQ(credentials.accessToken, secret);
            EXPECT_EQ(credentials.organizationUUID, QStringLiteral("org-1"));
            EXPECT_EQ(credentials.expiresAt, kCredentialNow.addMSecs(c.offsetMs));
        }
    }
}

TEST(CredentialProvider, OrganizationTroubleOnlyLeavesTheOrganizationOut)
{
    const QByteArray accounts[] = {"", "not json", R"({"oauthAccount":"org"})", R"({"oauthAccount":{"organizationUuid":7}})",
                                   R"({"oauthAccount":{"organizationUuid":""}})"};
    for (const QByteArray& account : accounts) {
        CredentialFixture f;
        f.writeLogin(login(kCredentialNow.toMSecsSinceEpoch() + 60000));
        f.writeAccount(account);
        const auto result = f.provider.load();
        ASSERT_TRUE(std::holds_alternative<ClaudeOAuthCredentials>(result)) << account.constData();
        EXPECT_EQ(std::get<ClaudeOAuthCredentials>(result).organizationUUID, std::nullopt) << account.constData();
    }
    CredentialFixture noAccountFile;
    noAccountFile.writeLogin(login(kCredentialNow.toMSecsSinceEpoch() + 60000));
    EXPECT_EQ(std::get<ClaudeOAuthCredentials>(noAccountFile.provider.load()).organizationUUID, std::nullopt);
}

TEST(CredentialProvider, EveryCallReadsTheFileAgain)
{
    CredentialFixture f;
    f.writeLogin(login(kCredentialNow.toMSecsSinceEpoch() + 60000, QStringLiteral("first")));
    EXPECT_EQ(std::get<ClaudeOAuthCredentials>(f.provider.load()).accessToken, QStringLiteral("first"));
    f.writeLogin(login(kCredentialNow.toMSecsSinceEpoch() + 60000, QStringLiteral("second")));
    EXPECT_EQ(std::get<ClaudeOAuthCredentials>(f.provider.load()).accessToken, QStringLiteral("second"));
}
