#pragma once

#include "core/present/joblist/JobListRows.h"
#include "core/present/mainwindow/JobListItem.h"
#include "core/present/mainwindow/JobListSection.h"

#include <QAbstractListModel>
#include <QList>

#include <optional>

namespace velmora {

class JobListContext;

/**
 * The list's rows as one flat model: section headings, items and gaps, in the order the list shows them.
 * It copies the root's sections and filtered items on each `setContent`; the rows name them by index.
 */
class JobListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        /** The item's row id; empty on headings and gaps. */
        RowIDRole,
    };

    JobListModel(const JobListContext& context, QObject* parent = nullptr);

    /** A changed run of rows resets the model (and answers true); the same rows only repaint. */
    bool setContent(const QList<JobListSection>& sections, const QList<JobListItem>& filtered, bool sectioned);
    /** Every row repaints (hover, selection, clock, running counts). */
    void refreshAll();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const QList<JobListRow>& rows() const { return m_rows; }
    const JobListRow* rowAt(int row) const;
    const JobListItem* itemAt(int row) const;
    const JobListSection* sectionAt(int row) const;
    bool isLastRow(int row) const { return row == m_rows.size() - 1; }
    /** The first row showing the item with this id (a paused running job stands in two sections). */
    std::optional<int> firstRowOf(const QString& rowID) const;

private:
    const JobListContext& m_context;
    QList<JobListSection> m_sections;
    QList<JobListItem> m_flat;
    bool m_sectioned = false;
    QList<JobListRow> m_rows;
    QStringList m_rowIDs;
};

} // namespace velmora
