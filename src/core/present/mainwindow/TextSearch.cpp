#include "core/present/mainwindow/TextSearch.h"

#include <QTextBoundaryFinder>

#include <optional>

namespace velmora {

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
