/*
 * Builds a search key by decomposing, filtering and refolding, so "É" becomes E plus U+0301, loses
 * the mark and ends as "e".
 */
#include "core/text/PhraseFolding.h"

namespace velmora {

QString foldForPhraseSearch(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing && c.unicode() != 0x3099 && c.unicode() != 0x309A) {
            continue;
        }
        kept.append(c);
    }
    // Recomposing joins a kept U+3099 to its kana again.
    return kept.toCaseFolded().normalized(QString::NormalizationForm_C);
}

} // namespace velmora
