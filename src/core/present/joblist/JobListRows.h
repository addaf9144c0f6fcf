#pragma once

#include "core/present/mainwindow/JobListItem.h"
#include "core/present/mainwindow/JobListSection.h"

#include <QList>

namespace velmora {

/** One line of the list: a section heading, an item, or the gap that closes every section but the last. */
struct JobListRow
{
    enum class Kind { Header, Item, Gap };

    Kind kind = Kind::Item;
    /** The section of a heading, a gap or a sectioned item; -1 in the flat layout. */
    int section = -1;
    /** The item's index in its section, or in the flat list. */
    int item = -1;

    bool operator==(const JobListRow&) const = default;
};

/** What the list area shows instead of, or as, the list. */
enum class JobListState { Empty, NoMatch, List };

class JobListRows
{
public:
    /** Nothing at all to list comes first, whatever the scope and the search. */
    static JobListState state(qsizetype allItems, qsizetype filteredItems);
    /** Headings, items and gaps of the sections, or the flat items with neither. */
    static QList<JobListRow> build(const QList<JobListSection>& sections, qsizetype flatItems, bool sectioned);
};

} // namespace velmora
