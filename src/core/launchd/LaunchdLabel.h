#pragma once

#include <string_view>

namespace velmora {

/** A launchd label this system accepts: not empty, under 256 bytes, only ASCII letters, digits, ".", "_", "-". */
bool isValidLaunchdLabel(std::string_view label);

} // namespace velmora
