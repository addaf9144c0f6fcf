#include "core/routines/ClaudeAPIDate.h"

#include <QDate>
#include <QTime>

namespace velmora {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

/** The number written by `count` ASCII digits at `at`, or -1. */
int digits(QStringView text, qsizetype at, int count)
{
    if (at + count > text.size()) {
        return -1;
    }
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text.at(at + i);
        if (!isAsciiDigit(c)) {
            return -1;
        }
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

bool hasAt(QStringView text, qsizetype at, char16_t c)
{
    return at < text.size() && text.at(at) == c;
}

} // namespace

std::optional<QDateTime> ClaudeAPIDate::parse(QStringView text)
{
    // 2026-01-30T12:34:56 occupies the first 19 characters.
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || !hasAt(text, 4, u'-')
        || !hasAt(text, 7, u'-') || !hasAt(text, 10, u'T') || !hasAt(text, 13, u':') || !hasAt(text, 16, u':')) {
        return std::nullopt;
    }
    qsizetype at = 19;
    int millisecond = 0;
    if (hasAt(text, at, u'.')) {
        ++at;
        const qsizetype start = at;
        while (at < text.size() && isAsciiDigit(text.at(at))) {
            if (at - start < 3) {
                millisecond = millisecond * 10 + (text.at(at).unicode() - u'0');
            }
            ++at;
        }
        if (at == start) {
            return std::nullopt;
        }
        for (qsizetype shown = at - start; shown < 3; ++shown) {
            millisecond *= 10;
        }
    }
    int offsetSeconds = 0;
    if (hasAt(text, at, u'Z')) {
        ++at;
    } else if (hasAt(text, at, u'+') || hasAt(text, at, u'-')) {
        const int sign = text.at(at) == u'-' ? -1 : 1;
        const int offsetHours = digits(text, at + 1, 2);
        const int offsetMinutes = digits(text, at + 4, 2);
        if (offsetHours < 0 || offsetMinutes < 0 || !hasAt(text, at + 3, u':') || offsetHours > 23
            || offsetMinutes > 59) {
            return std::nullopt;
        }
        offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
        at += 6;
    } else {
        return std::nullopt;
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    const QDate date(year, month, day);
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    const QDateTime local(date, QTime(hour, minute, second, millisecond), Qt::UTC);
    return local.addSecs(-offsetSeconds);
}

} // namespace velmora
