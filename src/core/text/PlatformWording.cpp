/*
 * Rewrites a text in two passes: the phrase table runs first over the whole text, then a single
 * scan turns modifier symbols into words. The scan writes to a separate buffer, so inserted words
 * are not examined again, and "⇧⌘C" becomes "Shift+Ctrl+C".
 */
#include "core/text/PlatformWording.h"

namespace velmora {

using namespace Qt::StringLiterals;

const QList<std::pair<QString, QString>>& PlatformWording::replacements()
{
    // Longer phrases before the words they contain, so "Finderに表示" does not become "ファイルマネージャに表示".
    static const QList<std::pair<QString, QString>> table{
        {u"Finderに表示"_s, u"ファイルマネージャで表示"_s},
        {u"Finder"_s, u"ファイルマネージャ"_s},
        {u"macOSで通知が拒否"_s, u"システムで通知が拒否"_s},
        {u"macOSの通知"_s, u"システムの通知"_s},
        {u"macOSのユーザー権限"_s, u"ログイン中のユーザーの権限"_s},
        {u"Macへのログイン時に"_s, u"ログイン時に"_s},
        {u"このMacに"_s, u"このコンピュータに"_s},
        {u"Mac全体"_s, u"コンピュータ全体"_s},
        {u"Keychainから"_s, QString()},
    };
    return table;
}

QString PlatformWording::apply(const QString& text)
{
    QString result = text;
    for (const auto& [from, to] : replacements()) {
        // Each entry works on the result of the entries before it, so the table's order is part of
        // its meaning. An empty replacement deletes the phrase.
        result.replace(from, to);
    }
    // Modifier symbols become words joined by "+"; a blank between a modifier and its key goes ("⌘ ⏎").
    static const std::pair<QChar, QString> modifiers[] = {
        {QChar(0x2318), u"Ctrl+"_s},  // ⌘
        {QChar(0x21E7), u"Shift+"_s}, // ⇧
        {QChar(0x2325), u"Alt+"_s},   // ⌥
        {QChar(0x2303), u"Ctrl+"_s},  // ⌃
    };
    QString out;
    out.reserve(result.size() + 8);
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar c = result.at(i);
        bool replaced = false;
        for (const auto& [symbol, word] : modifiers) {
            if (c == symbol) {
                out += word;
                // One blank at most is skipped; a second one would be copied as ordinary text.
                if (i + 1 < result.size() && result.at(i + 1) == u' ') {
                    ++i;
                }
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            out += c;
        }
    }
    return out;
}

} // namespace velmora
