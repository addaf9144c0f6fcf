#include "core/present/tray/MenuBarPopoverMetrics.h"

namespace velmora {

int MenuBarPopoverMetrics::contentHeight(qsizetype jobCount)
{
    if (jobCount <= 0) {
        return emptyContentHeight;
    }
    // Compared before multiplying, so a huge count cannot overflow.
    if (jobCount >= maxContentHeight / rowHeight) {
        return maxContentHeight;
    }
    return static_cast<int>(jobCount) * rowHeight;
}

int MenuBarPopoverMetrics::height(qsizetype jobCount)
{
    return contentHeight(jobCount) + headerHeight + footerHeight + dividersHeight;
}

} // namespace velmora
