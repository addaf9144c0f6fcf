/*
 * Describes a failure by asking whichever error the variant holds; every alternative needs a
 * description() method for this to compile.
 */
#include "services/routines/ClaudeRoutineFailure.h"

namespace velmora {

QString ClaudeRoutineFailure::description() const
{
    return std::visit([](const auto& e) { return e.description(); }, error);
}

} // namespace velmora
