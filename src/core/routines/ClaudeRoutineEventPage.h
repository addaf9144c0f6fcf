#pragma once

#include "core/routines/ClaudeRoutineAPIError.h"
#include "core/routines/ClaudeRoutineEvent.h"

#include <QByteArray>
#include <QList>

#include <optional>
#include <variant>

namespace velmora {

/** One page of a session's events as the routine API answers it. */
struct ClaudeRoutineEventPage
{
    QList<ClaudeRoutineEvent> data;
    std::optional<QString> nextCursor;
    std::optional<QString> resumeCursor; // read (so a bad one fails the page) and never used

    /** A page from a success body; anything else (empty, not JSON, one bad event) is a `Decoding` error. */
    static std::variant<ClaudeRoutineEventPage, ClaudeRoutineAPIError> decode(const QByteArray& body);

    /**
     * The error for a non-2xx answer other than 401: the API's error envelope
     * {"type", "error": {"type", "message", "reason"?}, "request_id"?} when the body is one, else the
     * status with its standard phrase.
     */
    static ClaudeRoutineAPIError httpError(int status, const QByteArray& body);
};

} // namespace velmora
