#pragma once

#include <QString>

namespace velmora {

/**
 * The list search's text matching: full Unicode lower-casing, independent of the locale, and substring
 * search on NFC texts that accepts a hit only where it starts and ends between user-perceived characters,
 * so canonically equivalent spellings match and "e" does not match the base of an "e" with a combining
 * mark that has no composed form. Nothing else is folded: widths and diacritics stay distinct.
 */
class TextSearch
{
public:
    /** Lower-cased, then NFC: the form both sides of a match are compared in. */
    static QString fold(const QString& text);

    /** Whether `foldedText` holds `foldedQuery` on grapheme boundaries; an empty query is in every text. */
    static bool contains(const QString& foldedText, const QString& foldedQuery);
};

} // namespace velmora
