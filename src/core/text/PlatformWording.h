#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace velmora {

/**
 * Rewrites the interface's texts for this desktop: macOS component names become their Linux
 * counterparts and key names take the Linux form ("⌘C" → "Ctrl+C"). Everything else in a text stays as it is, so every
 * fixed text can pass through `apply` where it is defined.
 */
class PlatformWording
{
public:
    /** The word replacements, most specific first. */
    static const QList<std::pair<QString, QString>>& replacements();

    /** The text with every replacement made and every ⌘ (⇧, ⌥, ⌃) key name spelled for Linux. */
    static QString apply(const QString& text);
};

} // namespace velmora
