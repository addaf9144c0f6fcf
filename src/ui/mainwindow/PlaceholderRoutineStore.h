#pragma once

#include "core/present/mainwindow/JobListItem.h"

#include <QList>
#include <QObject>

namespace velmora {

/**
 * Stands in for the Claude Code routine store until it exists. Nothing in this build loads routines, so
 * the list stays empty; the root still listens for changes as it will with the real store.
 */
class PlaceholderRoutineStore : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    const QList<JobListItem::Routine>& routines() const { return m_routines; }

signals:
    void routinesChanged();

private:
    QList<JobListItem::Routine> m_routines;
};

} // namespace velmora
