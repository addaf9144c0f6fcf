#pragma once

#include "core/model/RunSummary.h"
#include "core/present/theme/ThemePalette.h"

#include <QList>
#include <QString>

namespace velmora {

/** A run's state on the dashboard, by its exit code alone: absent is running, 0 success, else failed. */
enum class RunStatusColumn { Success, Running, Failed };

/** Success, running, failed. */
const QList<RunStatusColumn>& allRunStatusColumns();
/** The two states the schedule matrix draws rows for: success, then failed. */
const QList<RunStatusColumn>& matrixRunStatusColumns();

RunStatusColumn runStatus(const RunSummary& log);
/** "成功", "実行中", "失敗". */
QString label(RunStatusColumn status);
/** success, info, danger. */
ThemeColor color(RunStatusColumn status);

} // namespace velmora
