/*
 * Derives a run's state from its optional exit code and maps each state to its display label and
 * theme colour. The two state lists are built on first use and returned by reference, so callers
 * share one copy for the life of the program.
 */
#include "core/present/dashboard/RunStatusColumn.h"

namespace velmora {

using namespace Qt::StringLiterals;

const QList<RunStatusColumn>& allRunStatusColumns()
{
    static const QList<RunStatusColumn> all{RunStatusColumn::Success, RunStatusColumn::Running,
                                            RunStatusColumn::Failed};
    return all;
}

const QList<RunStatusColumn>& matrixRunStatusColumns()
{
    static const QList<RunStatusColumn> rows{RunStatusColumn::Success, RunStatusColumn::Failed};
    return rows;
}

RunStatusColumn runStatus(const RunSummary& log)
{
    // A missing code must be ruled out before the value is read below.
    if (!log.exitCode) {
        return RunStatusColumn::Running;
    }
    return *log.exitCode == 0 ? RunStatusColumn::Success : RunStatusColumn::Failed;
}

QString label(RunStatusColumn status)
{
    switch (status) {
    case RunStatusColumn::Success:
        return u"成功"_s;
    case RunStatusColumn::Running:
        return u"実行中"_s;
    case RunStatusColumn::Failed:
        return u"失敗"_s;
    }
    // Reached only by a value outside the enumeration, which gets an empty label.
    return {};
}

ThemeColor color(RunStatusColumn status)
{
    switch (status) {
    case RunStatusColumn::Success:
        return ThemeColor::Success;
    case RunStatusColumn::Running:
        return ThemeColor::Info;
    case RunStatusColumn::Failed:
        return ThemeColor::Danger;
    }
    return ThemeColor::TextTertiary;
}

} // namespace velmora
