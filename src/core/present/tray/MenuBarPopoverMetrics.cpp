#include "core/present/tray/MenuBarPopoverMetrics.h"

#include <initializer_list>

namespace velmora {

namespace {

/** The items shown side by side with the header's spacing between them. */
int popoverHeaderRowWidth(std::initializer_list<int> items)
{
    int total = 0;
    int shown = 0;
    for (const int item : items) {
        if (item > 0) {
            total += item;
            ++shown;
        }
    }
    return shown > 1 ? total + (shown - 1) * MenuBarPopoverMetrics::headerSpacing : total;
}

} // namespace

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

MenuBarPopoverMetrics::HeaderFit MenuBarPopoverMetrics::headerFit(const HeaderWidths& widths)
{
    const int room = width - 2 * sidePadding;
    const int title = widths.titleSymbol + widths.titleText;
    if (popoverHeaderRowWidth({title, widths.badge, widths.nextRun, widths.counts}) <= room) {
        return {true, true};
    }
    if (popoverHeaderRowWidth({widths.titleSymbol, widths.badge, widths.nextRun, widths.counts}) <= room) {
        return {false, true};
    }
    // Without the next run the title may have its text again.
    return {popoverHeaderRowWidth({title, widths.badge, widths.counts}) <= room, false};
}

} // namespace velmora
