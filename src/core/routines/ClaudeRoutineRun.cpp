/*
 * Reads runs and last-run summaries from JSON and derives dates and links from their text.
 * Timestamps and urls are stored as the strings received, so a malformed one does not fail the
 * read; it makes createdDate or webURL return nothing. parseRoutineUrl also serves the routine
 * record for its repository link.
 */
#include "core/routines/ClaudeRoutineRun.h"

#include "core/routines/ClaudeAPIDate.h"

namespace velmora {

ClaudeRoutineLastRun ClaudeRoutineLastRun::read(const JsonObjectReader& reader)
{
    QString status = reader.requireString(QStringLiteral("status"));
    std::optional<QString> firedAt = reader.optionalString(QStringLiteral("fired_at"));
    std::optional<QString> finishedAt = reader.optionalString(QStringLiteral("finished_at"));
    std::optional<ClaudeSessionID> sessionID = ClaudeSessionID::readOptional(reader, QStringLiteral("session_id"));
    // Listed in member order, not read order: status is read first but declared last. The two
    // timestamps share a type, so swapping them would still compile.
    return {std::move(firedAt), std::move(finishedAt), std::move(sessionID), std::move(status)};
}

ClaudeRoutineRun ClaudeRoutineRun::read(const JsonObjectReader& reader)
{
    ClaudeSessionID id = ClaudeSessionID::read(reader, QStringLiteral("id"));
    QString title = reader.requireString(QStringLiteral("title"));
    QString status = reader.requireString(QStringLiteral("status"));
    std::optional<QString> url = reader.optionalString(QStringLiteral("url"));
    std::optional<QString> workerStatus = reader.optionalString(QStringLiteral("worker_status"));
    QString createdAt = reader.requireString(QStringLiteral("created_at"));
    std::optional<QString> lastEventAt = reader.optionalString(QStringLiteral("last_event_at"));
    return {std::move(id),        std::move(title),       std::move(status), std::move(workerStatus),
            std::move(createdAt), std::move(lastEventAt), std::move(url)};
}

JsonReadResult<ClaudeRoutineRun> ClaudeRoutineRun::fromJson(const QJsonObject& object)
{
    try {
        return read(JsonObjectReader(object, {}));
    } catch (const JsonReadError& error) {
        return error;
    }
}

std::optional<QDateTime> ClaudeRoutineRun::createdDate() const
{
    return ClaudeAPIDate::parse(createdAt);
}

std::optional<QUrl> ClaudeRoutineRun::webURL() const
{
    return url ? parseRoutineUrl(*url) : std::nullopt;
}

std::optional<QUrl> parseRoutineUrl(const QString& text)
{
    // Strict mode rejects malformed text that QUrl's default tolerant mode would try to repair.
    const QUrl url(text, QUrl::StrictMode);
    // A relative reference such as "docs/page" can be a valid QUrl, so the scheme needs its own
    // test.
    if (text.isEmpty() || !url.isValid() || url.scheme().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

} // namespace velmora
