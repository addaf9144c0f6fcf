#pragma once

#include "core/routines/ClaudeCredentialError.h"
#include "core/routines/ClaudeOAuthCredentials.h"

#include <variant>

namespace velmora {

/** A source of the Claude Code login. `load` blocks for file reads; the routine client calls it off the main
 *  thread, once per request, and nothing is cached between calls. */
class ClaudeCredentialProviding
{
public:
    virtual ~ClaudeCredentialProviding() = default;
    virtual std::variant<ClaudeOAuthCredentials, ClaudeCredentialError> load() const = 0;
};

} // namespace velmora
