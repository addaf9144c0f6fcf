#pragma once

#include <QString>

#include <stdexcept>

namespace velmora {

/**
 * A failure the services subsystem detects itself, carrying one Japanese message. The message is the whole
 * description: whoever shows the error shows exactly it.
 */
class ServiceError : public std::runtime_error
{
public:
    explicit ServiceError(const QString& message);

    QString message() const { return m_message; }
    QString errorDescription() const { return m_message; }

private:
    QString m_message;
};

} // namespace velmora
