/*
 * Converts dates to and from the fixed-width UTC text kept in the database, working on character
 * positions instead of a format string. Writing throws for a date it cannot represent, while
 * reading returns nothing for text it cannot accept. Both directions use the same offsets, so a
 * change to the layout has to be made in both.
 */
#include "storage/sql/ValueFormat.h"

#include "storage/sql/DatabaseError.h"

#include <QTimeZone>

#include <sqlite3.h>

namespace velmora {

namespace {

// Fills from the right and pads with zeros: 45 in width 3 writes 5, 4, then 0, giving "045".
// Digits beyond the width would be dropped, so callers pass values that fit.
void putDigits(QChar* out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = QChar(u'0' + value % 10);
        value /= 10;
    }
}

// Reads `width` ASCII digits at `pos`; -1 when any is not one.
int takeDigits(QStringView text, qsizetype pos, int width)
{
    int value = 0;
    for (int i = 0; i < width; ++i) {
        const char16_t c = text[pos + i].unicode();
        if (c < u'0' || c > u'9') {
            return -1;
        }
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

QString formatDate(const QDateTime& value)
{
    if (!value.isValid()) {
        throw DatabaseError(SQLITE_MISUSE, QStringLiteral("Cannot store an invalid date"));
    }
    const QDateTime utc = value.toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    // The year is checked after the conversion to UTC, which can change it: 10000-01-01 00:30 at
    // +01:00 is 9999-12-31 23:30 in UTC and passes.
    if (date.year() < 0 || date.year() > 9999) {
        throw DatabaseError(SQLITE_MISUSE, QStringLiteral("Cannot store a date outside the years 0-9999"));
    }
    // The buffer starts uninitialized; the digit groups and the six separators below together
    // write all 23 characters.
    QString text(23, Qt::Uninitialized);
    QChar* out = text.data();
    putDigits(out, date.year(), 4);
    out[4] = u'-';
    putDigits(out + 5, date.month(), 2);
    out[7] = u'-';
    putDigits(out + 8, date.day(), 2);
    out[10] = u' ';
    putDigits(out + 11, time.hour(), 2);
    out[13] = u':';
    putDigits(out + 14, time.minute(), 2);
    out[16] = u':';
    putDigits(out + 17, time.second(), 2);
    out[19] = u'.';
    putDigits(out + 20, time.msec(), 3);
    return text;
}

std::optional<QDateTime> parseDate(QStringView text)
{
    // The length check comes first because the fixed positions below are read without further
    // bounds checks. A trailing "Z" makes 20 characters and is refused.
    if (text.size() != 19 && text.size() != 23) {
        return std::nullopt;
    }
    if (text[4] != u'-' || text[7] != u'-' || (text[10] != u' ' && text[10] != u'T') || text[13] != u':'
        || text[16] != u':' || (text.size() == 23 && text[19] != u'.')) {
        return std::nullopt;
    }
    const int year = takeDigits(text, 0, 4);
    const int month = takeDigits(text, 5, 2);
    const int day = takeDigits(text, 8, 2);
    const int hour = takeDigits(text, 11, 2);
    const int minute = takeDigits(text, 14, 2);
    const int second = takeDigits(text, 17, 2);
    const int msec = text.size() == 23 ? takeDigits(text, 20, 3) : 0;
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || msec < 0) {
        return std::nullopt;
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    // Digits alone do not make a date: 2023-02-30 gets this far and is refused here.
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    return QDateTime(date, time, Qt::UTC);
}

} // namespace velmora
