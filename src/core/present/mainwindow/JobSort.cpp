/*
 * Maps sort keys to raw text, labels and directions; parsing tries toString on each key in
 * allJobSorts, so a key left out of that list cannot be read back.
 */
#include "core/present/mainwindow/JobSort.h"

namespace velmora {

const QList<JobSort>& allJobSorts()
{
    static const QList<JobSort> sorts{JobSort::NextRun, JobSort::Name, JobSort::LastRun};
    return sorts;
}

QString toString(JobSort sort)
{
    switch (sort) {
    case JobSort::NextRun:
        return QStringLiteral("nextRun");
    case JobSort::Name:
        return QStringLiteral("name");
    case JobSort::LastRun:
        return QStringLiteral("lastRun");
    }
    return {};
}

std::optional<JobSort> jobSortFromString(const QString& text)
{
    for (const JobSort sort : allJobSorts()) {
        if (text == toString(sort)) {
            return sort;
        }
    }
    return std::nullopt;
}

QString jobSortLabel(JobSort sort)
{
    switch (sort) {
    case JobSort::NextRun:
        return QStringLiteral("次回実行");
    case JobSort::Name:
        return QStringLiteral("名前");
    case JobSort::LastRun:
        return QStringLiteral("前回実行");
    }
    return {};
}

bool naturalAscending(JobSort sort)
{
    return sort != JobSort::LastRun;
}

JobSortOrder pickJobSort(JobSortOrder current, JobSort picked)
{
    // From Name ascending, picking Name gives Name descending, while picking LastRun gives LastRun
    // descending whatever the direction was before.
    if (picked == current.sort) {
        return {picked, !current.ascending};
    }
    return {picked, naturalAscending(picked)};
}

} // namespace velmora
