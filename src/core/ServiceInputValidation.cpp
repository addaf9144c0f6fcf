/*
 * Checks the port and working folder typed for a service. Each check returns a Japanese message
 * for the user, or nothing when the input is acceptable.
 */
#include "core/ServiceInputValidation.h"

#include "core/Paths.h"

#include <QFileInfo>

#include <limits>

namespace velmora::ServiceInputValidation {

namespace {

// ASCII decimal digits only, within the int64 range.
std::optional<qint64> parseAsciiDecimal(const QString& text)
{
    // Without this test an empty text would pass through the loop and come back as 0.
    if (text.isEmpty()) {
        return std::nullopt;
    }
    qint64 value = 0;
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        const int digit = c - u'0';
        // Tests before multiplying, as the multiplication itself could overflow. After
        // 922337203685477580 the digit 7 still fits (the int64 maximum), while 8 lowers the limit
        // to 922337203685477579 and is refused.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

std::optional<QString> portError(const QString& text)
{
    const QString message = QStringLiteral("TCPポートは1〜65535の整数で入力してください。");
    const QString trimmed = text.trimmed();
    // The port is optional: blank input is no error.
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    for (QChar ch : trimmed) {
        if (!ch.isNumber()) {
            return message;
        }
    }
    const std::optional<qint64> value = parseAsciiDecimal(trimmed);
    if (!value || *value < 1 || *value > 65535) {
        return message;
    }
    return std::nullopt;
}

std::optional<QString> directoryError(const QString& text)
{
    const QString path = expandTilde(text);
    // NUL is refused before the file system is asked, because system calls end a path at the first
    // NUL.
    if (!path.startsWith(u'/') || path.contains(QChar(u'\0'))) {
        return QStringLiteral("作業フォルダは絶対パス、または ~/ から始まるパスで入力してください。");
    }
    if (!QFileInfo(path).isDir()) {
        return QStringLiteral("作業フォルダが存在しません。");
    }
    return std::nullopt;
}

} // namespace velmora::ServiceInputValidation
