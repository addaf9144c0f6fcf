#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

/** One of a process's two output streams. The text form is also the label the log panel shows. */
enum class LogStream { Stdout, Stderr };

/** Both streams in display order. */
const QList<LogStream>& allLogStreams();

/** "stdout" or "stderr"; untranslated, because users know the streams by these names. */
QString toString(LogStream stream);
/** The stream for exactly "stdout" or "stderr" (case-sensitive); nothing for any other text. */
std::optional<LogStream> logStreamFromString(const QString& text);

} // namespace velmora
