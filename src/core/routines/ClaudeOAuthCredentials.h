#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>

#include "core/routines/ClaudeCredentialError.h"

namespace velmora {

/** The Claude Code login as the routine API needs it. The token is a secret: never log or show it. */
struct ClaudeOAuthCredentials
{
    QString accessToken; // never empty
    QDateTime expiresAt;
    std::optional<QString> organizationUUID; // never the empty text

    /** Expired when the expiry is not later than `now` (equal counts as expired). */
    bool isExpired(const QDateTime& now) const { return expiresAt <= now; }

    /**
     * Reads the login document: {"claudeAiOauth": {"accessToken": string, "expiresAt": integer ms}}, other
     * keys ignored. Anything else, an empty token included, is `MalformedCredentials`; an expiry not later
     * than `now` is `Expired`. The organization is left for the caller to add.
     */
    static std::variant<ClaudeOAuthCredentials, ClaudeCredentialError> fromDocument(const QByteArray& document,
                                                                                    const QDateTime& now);
    /** The non-empty string at "oauthAccount" → "organizationUuid" of the account settings, else none. */
    static std::optional<QString> organizationFromSettings(const QByteArray& settings);

    bool operator==(const ClaudeOAuthCredentials&) const = default;
};

} // namespace velmora
