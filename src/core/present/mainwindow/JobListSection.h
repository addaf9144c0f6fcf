#pragma once

#include "core/present/mainwindow/JobListItem.h"
#include "core/present/theme/ThemeTint.h"

#include <QList>
#include <QString>

namespace velmora {

/** One section of the all-jobs list; a returned section is never empty. */
struct JobListSection
{
    /** "running", "failing", "active", "paused", "claude-routines" or "automations". */
    QString id;
    QString title;
    QString detail;
    ThemeTint color;
    QList<JobListItem> items;
};

} // namespace velmora
