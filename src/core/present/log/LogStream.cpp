/*
 * Lists the two output streams and converts them to and from text; parsing searches the same list
 * that sets the display order.
 */
#include "core/present/log/LogStream.h"

#include "core/text/EnumText.h"

namespace velmora {

const QList<LogStream>& allLogStreams()
{
    // Built once on the first call, so the returned reference stays valid afterwards.
    static const QList<LogStream> streams{LogStream::Stdout, LogStream::Stderr};
    return streams;
}

QString toString(LogStream stream)
{
    return stream == LogStream::Stderr ? QStringLiteral("stderr") : QStringLiteral("stdout");
}

std::optional<LogStream> logStreamFromString(const QString& text)
{
    return enumFromString(allLogStreams(), text);
}

} // namespace velmora
