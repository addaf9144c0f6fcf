#pragma once

#include <QString>

#include <optional>

namespace velmora {

/** A failed routine API request, with its user-facing text. */
struct ClaudeRoutineAPIError
{
    enum class Kind {
        Http,
        Decoding,
        InvalidURL,
        InvalidResponse,
        ResponseTooLarge,
        OrganizationMissing,
        Unsupported,
        LoadTooLarge, // one request's pages together passed the bound of a load
    };

    Kind kind = Kind::InvalidResponse;
    int status = 0;                     // Http
    QString message;                    // Http: the message; Decoding: the reader's description
    std::optional<QString> requestID;   // Http

    static ClaudeRoutineAPIError http(int status, QString message, std::optional<QString> requestID = std::nullopt);
    static ClaudeRoutineAPIError decoding(QString description);
    static ClaudeRoutineAPIError simple(Kind kind) { return {kind, 0, {}, std::nullopt}; }

    QString description() const;
    bool operator==(const ClaudeRoutineAPIError&) const = default;
};

} // namespace velmora
