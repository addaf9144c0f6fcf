/*
 * Checks the port and folder texts of a service, giving the message for the first broken rule or
 * nothing.
 */
#include "core/launchd/ServiceInputValidation.h"

#include "core/files/Paths.h"
#include "core/text/StrictInteger.h"

#include <QFileInfo>

namespace velmora::ServiceInputValidation {

std::optional<QString> portError(const QString& text)
{
    const QString message = QStringLiteral("TCPポートは1〜65535の整数で入力してください。");
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    // ASCII digits only: a sign, full-width or other script digits all get the message.
    const std::optional<qint64> value = parseStrictInt64(trimmed, false);
    // The missing value is tested first, so it is never dereferenced; 70000 parses but fails the
    // upper bound.
    if (!value || *value < 1 || *value > 65535) {
        return message;
    }
    return std::nullopt;
}

std::optional<QString> directoryError(const QString& text)
{
    // Expansion must come before the test for a leading slash, or a text such as ~/work would be
    // refused.
    const QString path = expandTilde(text);
    if (!path.startsWith(u'/') || path.contains(QChar(u'\0'))) {
        return QStringLiteral("作業フォルダは絶対パス、または ~/ から始まるパスで入力してください。");
    }
    if (!QFileInfo(path).isDir()) {
        return QStringLiteral("作業フォルダが存在しません。");
    }
    return std::nullopt;
}

} // namespace velmora::ServiceInputValidation
