#pragma once

#include <QString>

namespace velmora {

/**
 * Makes a captured output stream fit for a text view: terminal escape sequences and control
 * characters go, tab, line feed and carriage return stay. Also labels the size of such a text.
 * Pure; any thread may call it.
 */
class LogPresentation
{
public:
    LogPresentation() = delete;

    /** The text without OSC, CSI and two-character escapes and without C0 controls other than tab, LF and CR. */
    static QString readable(const QString& text);
    /** The text's UTF-8 size: "512 B", "1.5 KiB", "2.0 MiB" (printf rounding, point as separator). */
    static QString byteCount(const QString& text);
};

} // namespace velmora
