#pragma once

#include <QString>

#include <stdexcept>

namespace velmora {

/**
 * A failure reported by SQLite or by the data-access layer. It carries SQLite's result code and message
 * unchanged, so callers can show or test the exact cause.
 */
class DatabaseError : public std::runtime_error
{
public:
    DatabaseError(int resultCode, const QString& message);

    int resultCode() const { return m_resultCode; }
    QString message() const { return m_message; }
    /**
     * The same operation may succeed later: the file was locked by another connection, full, unreachable
     * or read-only for now. A broken constraint or bad input never is.
     */
    bool isTransient() const;

private:
    int m_resultCode;
    QString m_message;
};

} // namespace velmora
