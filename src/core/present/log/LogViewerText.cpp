/*
 * Supplies the log viewer's status texts and two calculations about its view: fitting an old
 * selection to a text of new length, and telling whether the view is at the end.
 */
#include "core/present/log/LogViewerText.h"

#include <algorithm>

namespace velmora {

LogSelection LogViewerText::clampSelection(LogSelection old, qsizetype newLength)
{
    // In a text now 100 long, a selection of 20 from 90 becomes 10 from 90, and one from 120
    // becomes an empty selection at 100.
    const qsizetype location = std::min(old.location, newLength);
    const qsizetype length = std::min(old.length, std::max<qsizetype>(newLength - location, 0));
    return {location, length};
}

bool LogViewerText::isAtEnd(double visibleBottom, double documentHeight)
{
    // The slack lets a view that stops slightly above the bottom still count as being at the end.
    return visibleBottom >= documentHeight - tailSlack;
}

QString LogViewerText::emptyBodyText(bool loading, bool hasError, LogStream stream)
{
    if (loading) {
        return QStringLiteral("出力を読み込み中…");
    }
    if (hasError) {
        return QStringLiteral("出力を表示できません。");
    }
    return toString(stream) + QStringLiteral("の出力はまだありません。");
}

QString LogViewerText::errorHint(bool hasText)
{
    return hasText ? QStringLiteral("最後に読み込みに成功した内容を表示しています。")
                   : QStringLiteral("ログを更新してください。");
}

QString LogViewerText::updatedText(const std::optional<QDateTime>& updatedAt, const QLocale& locale,
                                  const QTimeZone& zone)
{
    if (!updatedAt || !updatedAt->isValid()) {
        return QStringLiteral("未読み込み");
    }
    // The zone is applied before time() is taken, because a bare time no longer knows its zone.
    return QStringLiteral("更新 ") + locale.toString(updatedAt->toTimeZone(zone).time(), timeWithSecondsFormat(locale));
}

QString LogViewerText::timeWithSecondsFormat(const QLocale& locale)
{
    // The short format has no seconds and the long one adds a zone name: drop the zone tokens.
    const QString longFormat = locale.timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    // A "t" inside quotes is literal text and stays. The quotes are copied too, since the locale
    // needs them to tell literals from tokens.
    for (QChar c : longFormat) {
        if (c == u'\'') {
            quoted = !quoted;
        }
        if (!quoted && c == u't') {
            continue;
        }
        result.append(c);
    }
    result = result.trimmed();
    // A token removed from the middle leaves two spaces behind. One pass turns four spaces into
    // two, so it repeats until none are doubled.
    while (result.contains(QStringLiteral("  "))) {
        result.replace(QStringLiteral("  "), QStringLiteral(" "));
    }
    // A locale format without seconds gives way to a fixed 24-hour pattern.
    if (!result.contains(u's')) {
        return QStringLiteral("HH:mm:ss");
    }
    return result;
}

} // namespace velmora
