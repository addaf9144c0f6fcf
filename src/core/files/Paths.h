#pragma once

#include <QString>

namespace velmora {

/**
 * Expands a leading tilde: "~" and "~/…" use the current user's home folder, "~name/…" that user's home
 * folder. A text without a leading tilde, or naming an unknown user, comes back unchanged.
 */
QString expandTilde(const QString& path);

} // namespace velmora
