#pragma once

namespace velmora {

/** Whether the interface is drawn light or dark. */
enum class AppearanceMode { Light, Dark };

} // namespace velmora
