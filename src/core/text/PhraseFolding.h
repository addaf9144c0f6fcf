#pragma once

#include <QString>

namespace velmora {

/**
 * Folds a text for phrase search, ignoring case and diacritics: decompose, drop non-spacing marks, fold
 * case, recompose. The kana voiced-sound marks (U+3099, U+309A) are kept, so "でき" still matches
 * "でき" and not "てき": they change the word, not its accent.
 */
QString foldForPhraseSearch(const QString& text);

} // namespace velmora
