#include "core/present/mainwindow/TextSearch.h"

#include <QTextBoundaryFinder>

#include <optional>

namespace velmora {

namespace {

/**
 * Characters that never join a neighbour into one user-perceived character: below the combining marks
 * (U+0300), kana without the combining voicing marks, the unified ideographs and the full-width forms. Only
 * a CR before a LF among them keeps its neighbour.
 */
bool standsAlone(char16_t c)
{
    return c < 0x300 || (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC
        || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xFF01 && c <= 0xFF5E);
}

/** Whether `position` is between two user-perceived characters by the plain rule; unsure otherwise. */
bool plainlyAtBoundary(const QString& text, qsizetype position)
{
    if (position == 0 || position == text.size()) {
        return true;
    }
    const char16_t before = text.at(position - 1).unicode();
    const char16_t after = text.at(position).unicode();
    return standsAlone(before) && standsAlone(after) && !(before == u'\r' && after == u'\n');
}

} // namespace

QString TextSearch::fold(const QString& text)
{
    return text.toLower().normalized(QString::NormalizationForm_C);
}

bool TextSearch::contains(const QString& foldedText, const QString& foldedQuery)
{
    if (foldedQuery.isEmpty()) {
        return true;
    }
    qsizetype from = 0;
    std::optional<QTextBoundaryFinder> finder;
    while (true) {
        const qsizetype at = foldedText.indexOf(foldedQuery, from);
        if (at < 0) {
            return false;
        }
        const qsizetype end = at + foldedQuery.size();
        // Most texts are plain: the full grapheme analysis runs only where a mark or a join could be.
        if (plainlyAtBoundary(foldedText, at) && plainlyAtBoundary(foldedText, end)) {
            return true;
        }
        if (!finder) {
            finder.emplace(QTextBoundaryFinder::Grapheme, foldedText);
        }
        finder->setPosition(at);
        if (finder->isAtBoundary()) {
            finder->setPosition(end);
            if (finder->isAtBoundary()) {
                return true;
            }
        }
        from = at + 1;
    }
}

} // namespace velmora
