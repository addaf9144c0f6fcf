#pragma once

#include "core/present/mainwindow/JobListItem.h"
#include "core/present/mainwindow/MainWindowModel.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace velmora {

/**
 * What a keystroke in the list search reuses from earlier evaluations of the main window's model: every
 * item's folded texts, folded again only when a text they come from changes, and the last evaluation
 * without a search, valid while the rest of the window's state is the same one. One instance may serve
 * evaluations on several threads.
 */
class SearchMemo
{
public:
    /** Folds the texts of the items that are new or changed and forgets the items not among `all`. */
    void update(const QList<JobListItem>& all);
    /** For each item, in order, whether one of its searched texts holds `foldedQuery` (see TextSearch). */
    std::vector<bool> match(const QList<JobListItem>& items, const QString& foldedQuery);
    /** How many items have folded texts kept. */
    qsizetype size() const;

    /**
     * The evaluation kept for `input` when everything but its search text is as it was then, with `hits`
     * set to whether each of its listed items holds `foldedQuery`.
     */
    std::optional<MainWindowModel::Snapshot> unsearched(const MainWindowModel::Input& input,
                                                        const QString& foldedQuery, std::vector<bool>* hits) const;
    /** Keeps `snapshot`, the evaluation of `input` without a search. */
    void keepUnsearched(const MainWindowModel::Input& input, const MainWindowModel::Snapshot& snapshot);

private:
    static constexpr std::size_t maxTexts = 6;
    using Texts = std::array<QString, maxTexts>;

    struct Entry
    {
        /** What the folded texts were made from: the item's own fields, before any formatting. */
        Texts sources;
        Texts folded;
        quint64 seen = 0;
    };

    static Texts sourcesOf(const JobListItem& item);
    static bool holds(const Texts& folded, const QString& foldedQuery);
    static Texts foldedTextsOf(const JobListItem& item);
    Entry& entryOf(const JobListItem& item, quint64 pass);

    mutable QMutex m_mutex;
    QHash<QString, Entry> m_entries;
    quint64 m_pass = 0;
    /** Holding the inputs keeps their shared containers from being changed in place. */
    std::optional<MainWindowModel::Input> m_unsearchedInput;
    MainWindowModel::Snapshot m_unsearched;
    /** The folded texts of the kept evaluation's listed items, in their order: a keystroke looks nothing up. */
    std::vector<Texts> m_unsearchedTexts;
};

} // namespace velmora
