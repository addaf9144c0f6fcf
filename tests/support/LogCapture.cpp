/*
 * Qt's message handler is a plain function, so the captured lines live in one list for the whole
 * process, emptied by each new capture. The previous handler gets nothing meanwhile and is put
 * back at the end.
 */
#include "support/LogCapture.h"

namespace velmora::test {

namespace {

std::mutex s_lock;
QStringList s_messages;

} // namespace

LogCapture::LogCapture()
{
    const std::lock_guard guard(s_lock);
    s_messages.clear();
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
}

void LogCapture::handler(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    // Any thread that logs can arrive here.
    const std::lock_guard guard(s_lock);
    s_messages.append(QString::fromUtf8(context.category ? context.category : "default") + QStringLiteral(": ")
                      + message);
}

QStringList LogCapture::messages() const
{
    const std::lock_guard guard(s_lock);
    return s_messages;
}

QStringList LogCapture::matching(const QString& part) const
{
    return messages().filter(part);
}

} // namespace velmora::test
