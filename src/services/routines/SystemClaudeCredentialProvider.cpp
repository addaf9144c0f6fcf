#include "services/routines/SystemClaudeCredentialProvider.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace velmora {

SystemClaudeCredentialProvider::SystemClaudeCredentialProvider(const Clock& clock, QString homePath,
                                                               FileReader reader)
    : m_clock(clock)
    , m_homePath(std::move(homePath))
    , m_reader(std::move(reader))
{
}

QString SystemClaudeCredentialProvider::credentialsPath() const
{
    return m_homePath + QStringLiteral("/.claude/.credentials.json");
}

QString SystemClaudeCredentialProvider::accountSettingsPath() const
{
    return m_homePath + QStringLiteral("/.claude.json");
}

std::variant<ClaudeOAuthCredentials, ClaudeCredentialError> SystemClaudeCredentialProvider::load() const
{
    const FileRead login = m_reader(credentialsPath());
    if (login.error == ENOENT) {
        return ClaudeCredentialError::itemMissing();
    }
    if (login.error == EFBIG) {
        return ClaudeCredentialError::malformed();
    }
    if (login.error != 0) {
        return ClaudeCredentialError::accessDenied(login.error);
    }
    auto result = ClaudeOAuthCredentials::fromDocument(login.data, m_clock.now());
    if (auto* credentials = std::get_if<ClaudeOAuthCredentials>(&result)) {
        const FileRead account = m_reader(accountSettingsPath());
        if (account.error == 0) {
            credentials->organizationUUID = ClaudeOAuthCredentials::organizationFromSettings(account.data);
        }
    }
    return result;
}

SystemClaudeCredentialProvider::FileRead SystemClaudeCredentialProvider::readFile(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return {{}, errno};
    }
    FileRead result;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            result = {{}, errno};
            break;
        }
        if (count == 0) {
            break;
        }
        if (result.data.size() + count > maxFileBytes) {
            result = {{}, EFBIG};
            break;
        }
        result.data.append(buffer, count);
    }
    ::close(fd);
    return result;
}

} // namespace velmora
