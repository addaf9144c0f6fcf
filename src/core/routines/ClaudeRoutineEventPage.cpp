/*
 * Turns raw response bodies into a page of events or an error value. Both entry points start with
 * topObject, which gives the top-level JSON object or a reason in words. decode reports that
 * reason, or the text of a failed key, as a decoding error. httpError drops both and falls back to
 * the status phrase.
 */
#include "core/routines/ClaudeRoutineEventPage.h"

#include "core/routines/HttpStatusPhrase.h"
#include "core/routines/JsonObjectReader.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace velmora {

namespace {

/** The top-level object of a body, or the reason it is not one. */
std::variant<QJsonObject, QString> topObject(const QByteArray& body)
{
    // Tested before parsing so that an empty body gets its own message instead of a parser error.
    if (body.isEmpty()) {
        return QStringLiteral("The response body is empty");
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return QStringLiteral("The response is not valid JSON: ") + parseError.errorString()
               + QStringLiteral(" at offset ") + QString::number(parseError.offset);
    }
    // A body such as [] is valid JSON and passes the parser, but it has no keys to read.
    if (!document.isObject()) {
        return QStringLiteral("Expected an object at the top level");
    }
    return document.object();
}

} // namespace

std::variant<ClaudeRoutineEventPage, ClaudeRoutineAPIError> ClaudeRoutineEventPage::decode(const QByteArray& body)
{
    std::variant<QJsonObject, QString> top = topObject(body);
    if (const auto* reason = std::get_if<QString>(&top)) {
        return ClaudeRoutineAPIError::decoding(*reason);
    }
    try {
        // The reason case has already returned, so top must hold the object and can be moved from.
        const JsonObjectReader reader(std::get<QJsonObject>(std::move(top)), {});
        ClaudeRoutineEventPage page;
        const QString dataKey = QStringLiteral("data");
        // One event that fails to read throws out of this call, so no partly filled page is
        // returned.
        page.data = reader.readObjects<ClaudeRoutineEvent>(reader.requireArray(dataKey), dataKey,
                                                           [](const JsonObjectReader& event) {
                                                               return ClaudeRoutineEvent::read(event);
                                                           });
        page.nextCursor = reader.optionalString(QStringLiteral("next_cursor"));
        page.resumeCursor = reader.optionalString(QStringLiteral("resume_cursor"));
        return page;
    } catch (const JsonReadError& error) {
        return ClaudeRoutineAPIError::decoding(error.text());
    }
}

ClaudeRoutineAPIError ClaudeRoutineEventPage::httpError(int status, const QByteArray& body)
{
    std::variant<QJsonObject, QString> top = topObject(body);
    if (auto* object = std::get_if<QJsonObject>(&top)) {
        try {
            const JsonObjectReader envelope(std::move(*object), {});
            // The values of this read and of the error's "type" and "reason" are discarded. They
            // are read so that a body of another shape throws and is not taken for an envelope.
            envelope.requireString(QStringLiteral("type"));
            const JsonObjectReader error = envelope.requireObject(QStringLiteral("error"));
            error.requireString(QStringLiteral("type"));
            QString message = error.requireString(QStringLiteral("message"));
            error.optionalString(QStringLiteral("reason"));
            std::optional<QString> requestID = envelope.optionalString(QStringLiteral("request_id"));
            return ClaudeRoutineAPIError::http(status, std::move(message), std::move(requestID));
        } catch (const JsonReadError&) {
            // Not an envelope: fall through to the standard phrase.
        }
    }
    // Reached without an object or after a failed read. A 503 with an HTML body gives status 503,
    // its phrase and no request ID; a usable message is also dropped when another envelope key is
    // bad.
    return ClaudeRoutineAPIError::http(status, httpStatusPhrase(status));
}

} // namespace velmora
