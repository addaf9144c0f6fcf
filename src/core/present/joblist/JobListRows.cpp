/*
 * Lays the job list out as rows, flat or in sections, and picks what the list area shows. Rows
 * hold indices instead of items, so they fit only the sections or the count they were built from
 * and must be built again when those change.
 */
#include "core/present/joblist/JobListRows.h"

namespace velmora {

JobListState JobListRows::state(qsizetype allItems, qsizetype filteredItems)
{
    if (allItems == 0) {
        return JobListState::Empty;
    }
    return filteredItems == 0 ? JobListState::NoMatch : JobListState::List;
}

QList<JobListRow> JobListRows::build(const QList<JobListSection>& sections, qsizetype flatItems, bool sectioned)
{
    QList<JobListRow> rows;
    if (!sectioned) {
        rows.reserve(flatItems);
        for (qsizetype i = 0; i < flatItems; ++i) {
            rows.append({JobListRow::Kind::Item, -1, static_cast<int>(i)});
        }
        return rows;
    }
    for (qsizetype s = 0; s < sections.size(); ++s) {
        const int section = static_cast<int>(s);
        // The heading is added even for a section without items. Sections of 2 and 1 items with
        // different ids give Header, Item, Item, Gap, Header, Item.
        rows.append({JobListRow::Kind::Header, section, -1});
        for (qsizetype i = 0; i < sections[s].items.size(); ++i) {
            rows.append({JobListRow::Kind::Item, section, static_cast<int>(i)});
        }
        // The last section is the one whose id the list ends with, so a repeated id closes no gap.
        if (sections[s].id != sections.last().id) {
            rows.append({JobListRow::Kind::Gap, section, -1});
        }
    }
    return rows;
}

} // namespace velmora
