#pragma once

#include <QStringList>
#include <QtMessageHandler>

#include <mutex>

namespace velmora::test {

/** Collects every Qt log message ("category: text") while it exists; thread-safe. */
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList messages() const;
    /** Messages whose text (after the category) contains `part`. */
    QStringList matching(const QString& part) const;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QtMessageHandler m_previous = nullptr;
};

} // namespace velmora::test
