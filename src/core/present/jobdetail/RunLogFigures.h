#pragma once

#include "core/model/ExecutionLog.h"
#include "core/present/log/LogStream.h"
#include "core/present/theme/ThemePalette.h"

#include <QString>

#include <optional>

namespace velmora {

/** The run log sheet's texts and choices, from the run it displays. */
class RunLogFigures
{
public:
    /** A failed run with error output opens on stderr; everything else on stdout. */
    static LogStream initialStream(const ExecutionLog& log);
    /** Whether a record read for the sheet should move it from stdout to stderr (never back). */
    static bool switchesToStderr(LogStream current, const ExecutionLog& record);
    /** The output of `stream`, empty when absent. */
    static QString output(const ExecutionLog& log, LogStream stream);

    /** "clock" while running, "xmark" for a failure, "checkmark" for success. */
    static QString statusGlyph(const ExecutionLog& log);
    /** "<1s", "12.3s" or "62m 5s"; nothing without a finish time. */
    static std::optional<QString> formattedDuration(const ExecutionLog& log);
    /** "終了コード n" for a finished run. */
    static QString exitText(qint64 exitCode);
    static ThemeColor exitColor(qint64 exitCode);

    /** The viewer's footnote, in this desktop's key names. */
    static QString note();
    static QString loadFailedMessage(const QString& description);
    static QString refreshFailedMessage(const QString& description);
    static QString goneMessage();
};

} // namespace velmora
