#pragma once

#include "core/present/log/LogStream.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <QString>

#include <optional>

namespace velmora {

/** A text selection in UTF-16 units, as text cursors count them. */
struct LogSelection
{
    qsizetype location = 0;
    qsizetype length = 0;

    bool operator==(const LogSelection&) const = default;
};

/** The log panel's decisions and texts that need no widget. */
class LogViewerText
{
public:
    /** How far above the end (in pixels) the view still counts as following the tail. */
    static constexpr double tailSlack = 24;

    /** An old selection fitted into a text of `newLength`, so a shorter text never leaves it dangling. */
    static LogSelection clampSelection(LogSelection old, qsizetype newLength);

    /** The view shows the end when its visible bottom is within the slack of the document's height. */
    static bool isAtEnd(double visibleBottom, double documentHeight);

    /** The body's line when there is nothing to show. */
    static QString emptyBodyText(bool loading, bool hasError, LogStream stream);

    /** The line under an error: whether the last good text is still shown. */
    static QString errorHint(bool hasText);

    /** "更新 " with the time of the last load on `zone`'s wall clock, or "未読み込み" before the first. */
    static QString updatedText(const std::optional<QDateTime>& updatedAt, const QLocale& locale,
                               const QTimeZone& zone);

    /** The locale's time pattern with seconds and without a time-zone name. */
    static QString timeWithSecondsFormat(const QLocale& locale);
};

} // namespace velmora
