#pragma once

#include "core/routines/ClaudeCredentialError.h"
#include "core/routines/ClaudeRoutineAPIError.h"

#include <QString>

#include <variant>

namespace velmora {

/** The network layer's own failure (no connection, time-out, dropped connection), passed on unchanged. */
struct ClaudeTransportError
{
    QString text;
    QString description() const { return text; }
    bool operator==(const ClaudeTransportError&) const = default;
};

/** Why a routine API request failed: the login, the API's answer, or the transport. */
struct ClaudeRoutineFailure
{
    std::variant<ClaudeCredentialError, ClaudeRoutineAPIError, ClaudeTransportError> error;

    QString description() const;
    bool operator==(const ClaudeRoutineFailure&) const = default;
};

/** A request's value, or its failure. */
template <typename T>
using ClaudeRoutineResult = std::variant<T, ClaudeRoutineFailure>;

} // namespace velmora
