/*
 * Joins the login document and the account file under the home folder into one credentials value,
 * or gives one error. `load` reads both through the injected reader, maps the first read's errno
 * to an error and leaves content and expiry to the parser. The second file can only add the
 * organization. `readFile`, the default reader, folds the outcome of a regular-file read into a
 * plain errno, so `load` tells failures apart by number alone.
 */
#include "services/routines/SystemClaudeCredentialProvider.h"

#include "core/files/RegularFile.h"

#include <cerrno>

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
    // An oversized file is present, so it counts as content that is not the login document rather
    // than as denied access.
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
    const RegularFileRead read = readRegularFile(path, maxFileBytes);
    switch (read.status) {
    case RegularFileRead::Status::Read:
        return {read.bytes, 0};
    case RegularFileRead::Status::TooLarge:
        return {{}, EFBIG};
    case RegularFileRead::Status::NotRegular:
        // A FIFO, socket or device is never the tool's login: unreadable, like a folder.
        return {{}, EINVAL};
    // The errno passes through unchanged, because `load` recognises a missing login only by
    // ENOENT.
    case RegularFileRead::Status::Missing:
    case RegularFileRead::Status::Folder:
    case RegularFileRead::Status::Failed:
        break;
    }
    return {{}, read.error};
}

} // namespace velmora
