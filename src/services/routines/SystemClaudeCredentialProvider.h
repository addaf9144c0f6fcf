#pragma once

#include "platform/Clock.h"
#include "services/routines/ClaudeCredentialProviding.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace velmora {

/**
 * Reads the login the Claude Code tool keeps in "<home>/.claude/.credentials.json" and the organization from
 * "<home>/.claude.json", read-only, afresh on every call. A missing login file is `KeychainItemMissing`, any
 * other read failure (a FIFO or other special file included, which is never waited on) `KeychainAccessDenied`
 * with its errno, content that is not the login document `MalformedCredentials`, an expiry not later than the
 * clock's now `Expired`. The account file is read only for a login that passed every check; any trouble with
 * it just leaves the organization out. Nothing read here is ever logged.
 */
class SystemClaudeCredentialProvider final : public ClaudeCredentialProviding
{
public:
    struct FileRead
    {
        QByteArray data;
        int error = 0; // errno of the failed open or read; 0 on success
    };
    using FileReader = std::function<FileRead(const QString& path)>;

    /** Files larger than this are not the tool's documents; reading stops there. */
    static constexpr qint64 maxFileBytes = 64 * 1024 * 1024;

    /** `homePath` is the user's home folder; `reader` reads one whole file (tests wrap it). */
    SystemClaudeCredentialProvider(const Clock& clock, QString homePath, FileReader reader = readFile);

    std::variant<ClaudeOAuthCredentials, ClaudeCredentialError> load() const override;

    QString credentialsPath() const;
    QString accountSettingsPath() const;

    /** A whole regular file, opened without blocking; errno on failure (EISDIR for a folder, EINVAL for
     *  any other file that is not a regular one, EFBIG past `maxFileBytes`). */
    static FileRead readFile(const QString& path);

private:
    const Clock& m_clock;
    QString m_homePath;
    FileReader m_reader;
};

} // namespace velmora
