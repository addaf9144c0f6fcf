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
    /** Left and right of the header's and the footer's items. */
    static constexpr int sidePadding = 16;
    static constexpr int headerSpacing = 10;

    /** The width each header item takes as drawn, in whole pixels; 0 for an item that is not shown. */
    struct HeaderWidths
    {
        int titleSymbol = 0;
        int titleText = 0; // with its gap to the symbol
        int badge = 0;
        int nextRun = 0;
        int counts = 0;
    };
    /** Which of the header's items that may give way it has room for. */
    struct HeaderFit
    {
        bool titleText = true;
        bool nextRun = true;
        bool operator==(const HeaderFit&) const = default;
    };

    /** The height of the job list (or of the empty-list notice); a negative count counts as none. */
    static int contentHeight(qsizetype jobCount);
    /** The whole popover's height. */
    static int height(qsizetype jobCount);
    /**
     * Fits the header's items into its width without cutting one: the title's text gives way first (its
     * symbol stays), then the next run, whole. The failure badge and the counts always stay.
     */
    static HeaderFit headerFit(const HeaderWidths& widths);
};

} // namespace velmora
