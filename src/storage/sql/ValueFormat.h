#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmora {

/**
 * The stored text form of a date: UTC, "yyyy-MM-dd HH:mm:ss.SSS" with ASCII digits. The fixed width makes
 * text comparison in SQL chronological. Throws DatabaseError for a date that has no such form (invalid,
 * or a year outside 0–9999), so nothing unreadable is ever written.
 */
QString formatDate(const QDateTime& value);

/**
 * Reads the stored form back as a UTC date. Also accepts a "T" between date and time and a missing
 * fraction; anything else gives nothing.
 */
std::optional<QDateTime> parseDate(QStringView text);

} // namespace velmora
