#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

/** The list's sort keys, in the order the sort control offers them. The raw value is also the id. */
enum class JobSort { NextRun, Name, LastRun };

/** A sort key with its direction, as the sort control sets them together. */
struct JobSortOrder
{
    JobSort sort = JobSort::NextRun;
    bool ascending = true;

    bool operator==(const JobSortOrder&) const = default;
};

const QList<JobSort>& allJobSorts();

/** "nextRun", "name", "lastRun". */
QString toString(JobSort sort);
/** Exact raw values only. */
std::optional<JobSort> jobSortFromString(const QString& text);
/** "次回実行", "名前", "前回実行". */
QString jobSortLabel(JobSort sort);
/** Soonest next run first and A to Z ascend; the most recent last run first does not. */
bool naturalAscending(JobSort sort);

/** Picking another key takes its natural direction; picking the current key again reverses it. */
JobSortOrder pickJobSort(JobSortOrder current, JobSort picked);

} // namespace velmora
