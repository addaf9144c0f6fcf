#pragma once

#include <QtGlobal>

namespace velmora {

/**
 * The popover's size rule, shared by the popover view (its own frame) and the tray host (the popup's
 * size): a fixed width, and a height that follows the number of jobs up to six rows, past which the list
 * scrolls.
 */
class MenuBarPopoverMetrics
{
public:
    static constexpr int width = 360;
    static constexpr int headerHeight = 50;
    static constexpr int footerHeight = 44;
    /** Two hairlines: below the header and above the footer. */
    static constexpr int dividersHeight = 2;
    static constexpr int rowHeight = 50;
    static constexpr int emptyContentHeight = 112;
    static constexpr int maxContentHeight = 300;

    /** The height of the job list (or of the empty-list notice); a negative count counts as none. */
    static int contentHeight(qsizetype jobCount);
    /** The whole popover's height. */
    static int height(qsizetype jobCount);
};

} // namespace velmora
