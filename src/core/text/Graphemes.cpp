#include "core/text/Graphemes.h"

#include <QTextBoundaryFinder>

#include <limits>

namespace velmora {

namespace {

// Walks grapheme boundaries until `limit` clusters are passed; returns the clusters seen and the
// position after the last one, so callers that only need a prefix never scan a long text to its end.
struct Walk
{
    qsizetype clusters = 0;
    qsizetype position = 0;
};

Walk walk(const QString& text, qsizetype limit)
{
    Walk result;
    if (text.isEmpty()) {
        return result;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (result.clusters < limit) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) {
            break;
        }
        ++result.clusters;
        result.position = next;
        if (next >= text.size()) {
            break;
        }
    }
    return result;
}

} // namespace

bool exceedsGraphemes(const QString& text, qsizetype limit)
{
    if (text.size() <= limit) {
        return false; // a cluster is at least one UTF-16 unit
    }
    return walk(text, limit + 1).clusters > limit;
}

qsizetype countGraphemes(const QString& text)
{
    return walk(text, std::numeric_limits<qsizetype>::max()).clusters;
}

QString leftGraphemes(const QString& text, qsizetype count)
{
    if (text.size() <= count) {
        return text;
    }
    return text.left(walk(text, count).position);
}

} // namespace velmora
