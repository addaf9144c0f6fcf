/*
 * Turns sections or a flat item list into rows that hold only indexes, and answers the view's
 * queries by following those indexes back into the stored lists. setContent replaces the rows and
 * both lists together, since a row is meaningful only against the lists it was built from. A
 * parallel list of row ids tells it whether the view needs a full reset or just a repaint.
 */
#include "ui/joblist/JobListModel.h"

#include "core/concurrency/WorkerRelease.h"
#include "core/present/joblist/JobListRowText.h"
#include "ui/joblist/JobListContext.h"

#include <utility>

namespace velmora {

namespace {

// Gives one id per row, in row order, so a position in the result is also a row number. The
// prefixes keep a section's heading and gap apart: section "x" yields "#section:x" and "#gap:x".
QStringList rowIDs(const QList<JobListRow>& rows, const QList<JobListSection>& sections, const QList<JobListItem>& flat)
{
    QStringList ids;
    ids.reserve(rows.size());
    for (const JobListRow& row : rows) {
        switch (row.kind) {
        case JobListRow::Kind::Item:
            // A negative section marks a row of the flat list, whose item index then counts into
            // `flat`.
            ids.append(row.section >= 0 ? sections[row.section].items[row.item].id() : flat[row.item].id());
            break;
        case JobListRow::Kind::Header:
            ids.append(QStringLiteral("#section:") + sections[row.section].id);
            break;
        case JobListRow::Kind::Gap:
            ids.append(QStringLiteral("#gap:") + sections[row.section].id);
            break;
        }
    }
    return ids;
}

} // namespace

JobListModel::JobListModel(const JobListContext& context, QObject* parent)
    : QAbstractListModel(parent)
    , m_context(context)
{
}

bool JobListModel::setContent(const QList<JobListSection>& sections, const QList<JobListItem>& filtered, bool sectioned)
{
    const QList<JobListRow> rows = JobListRows::build(sections, filtered.size(), sectioned);
    const QStringList ids = rowIDs(rows, sections, filtered);
    // Rows alone are not enough: two items trading places leave the same indexes, and only the ids
    // show the change.
    const bool sameShape = rows == m_rows && ids == m_rowIDs;
    if (!sameShape) {
        // The reset has to open before any member changes and close after the last one, so that
        // the view never reads new rows against old lists.
        beginResetModel();
    }
    // The rows replaced may be the last hold on ten thousand items: freeing them takes milliseconds.
    WorkerRelease::drop(std::exchange(m_sections, sections));
    WorkerRelease::drop(std::exchange(m_flat, filtered));
    WorkerRelease::drop(std::exchange(m_rowIDs, ids));
    m_sectioned = sectioned;
    m_rows = rows;
    if (!sameShape) {
        endResetModel();
    } else {
        // The items behind unchanged ids may still carry new contents, such as another name.
        refreshAll();
    }
    return !sameShape;
}

void JobListModel::refreshAll()
{
    if (!m_rows.isEmpty()) {
        emit dataChanged(index(0), index(static_cast<int>(m_rows.size()) - 1));
    }
}

int JobListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

const JobListRow* JobListModel::rowAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? &m_rows[row] : nullptr;
}

// Null for headings, gaps and rows out of range. The pointer leads into the stored lists, so it
// must not be kept across a setContent.
const JobListItem* JobListModel::itemAt(int row) const
{
    const JobListRow* r = rowAt(row);
    if (!r || r->kind != JobListRow::Kind::Item) {
        return nullptr;
    }
    return r->section >= 0 ? &m_sections[r->section].items[r->item] : &m_flat[r->item];
}

const JobListSection* JobListModel::sectionAt(int row) const
{
    const JobListRow* r = rowAt(row);
    return r && r->section >= 0 ? &m_sections[r->section] : nullptr;
}

std::optional<int> JobListModel::firstRowOf(const QString& rowID) const
{
    const qsizetype row = m_rowIDs.indexOf(rowID);
    return row < 0 ? std::nullopt : std::optional<int>(static_cast<int>(row));
}

QVariant JobListModel::data(const QModelIndex& index, int role) const
{
    const JobListRow* row = rowAt(index.row());
    if (!index.isValid() || !row) {
        return {};
    }
    if (role == KindRole) {
        return static_cast<int>(row->kind);
    }
    if (role == RowIDRole) {
        const JobListItem* item = itemAt(index.row());
        return item ? item->id() : QString();
    }
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::AccessibleDescriptionRole) {
        return {};
    }
    if (row->kind == JobListRow::Kind::Gap) {
        return {};
    }
    if (row->kind == JobListRow::Kind::Header) {
        const JobListSection& section = m_sections[row->section];
        if (role == Qt::AccessibleDescriptionRole) {
            return section.detail;
        }
        return QString(JobListRowText::sectionTitle(section.title) + QStringLiteral(" ") +
                       QString::number(section.items.size()));
    }
    // Headings and gaps have returned by now, so this is an item row and the pointer is not null.
    const JobListItem* item = itemAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return item->name();
    case Qt::AccessibleTextRole:
        return m_context.facts(*item).accessibleLabel;
    default:
        return JobListRowText::rowHint();
    }
}

} // namespace velmora
