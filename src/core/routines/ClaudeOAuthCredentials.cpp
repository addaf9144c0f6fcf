#include "core/routines/ClaudeOAuthCredentials.h"

#include "core/routines/JsonObjectReader.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace velmora {

std::variant<ClaudeOAuthCredentials, ClaudeCredentialError>
ClaudeOAuthCredentials::fromDocument(const QByteArray& document, const QDateTime& now)
{
    const QJsonDocument parsed = QJsonDocument::fromJson(document);
    const QJsonValue oauth = parsed.object().value(QStringLiteral("claudeAiOauth"));
    const QJsonValue token = oauth.toObject().value(QStringLiteral("accessToken"));
    const std::optional<qint64> expiresAtMs =
        JsonObjectReader::wholeNumber(oauth.toObject().value(QStringLiteral("expiresAt")));
    if (!parsed.isObject() || !oauth.isObject() || !token.isString() || !expiresAtMs
        || token.toString().isEmpty()) {
        return ClaudeCredentialError::malformed();
    }
    const QDateTime expiresAt = QDateTime::fromMSecsSinceEpoch(*expiresAtMs, Qt::UTC);
    ClaudeOAuthCredentials credentials{token.toString(), expiresAt, std::nullopt};
    if (credentials.isExpired(now)) {
        return ClaudeCredentialError::expired();
    }
    return credentials;
}

std::optional<QString> ClaudeOAuthCredentials::organizationFromSettings(const QByteArray& settings)
{
    const QJsonDocument parsed = QJsonDocument::fromJson(settings);
    const QJsonValue account = parsed.object().value(QStringLiteral("oauthAccount"));
    const QJsonValue organization = account.toObject().value(QStringLiteral("organizationUuid"));
    if (!parsed.isObject() || !account.isObject() || !organization.isString() || organization.toString().isEmpty()) {
        return std::nullopt;
    }
    return organization.toString();
}

} // namespace velmora
