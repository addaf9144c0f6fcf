/*
 * Maps the two log streams to "stdout" and "stderr" and back; the reverse lookup compares the text
 * of each listed stream exactly.
 */
#include "core/LogStream.h"

namespace velmora {

const QList<LogStream>& allLogStreams()
{
    static const QList<LogStream> streams{LogStream::Stdout, LogStream::Stderr};
    return streams;
}

QString toString(LogStream stream)
{
    return stream == LogStream::Stderr ? QStringLiteral("stderr") : QStringLiteral("stdout");
}

std::optional<LogStream> logStreamFromString(const QString& text)
{
    for (LogStream stream : allLogStreams()) {
        if (toString(stream) == text) {
            return stream;
        }
    }
    return std::nullopt;
}

} // namespace velmora
