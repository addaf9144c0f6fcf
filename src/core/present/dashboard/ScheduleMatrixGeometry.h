#pragma once

namespace velmora {

/**
 * The schedule matrix's grid in logical pixels, shared by the painting and the pointer mapping so the
 * two never disagree: two rows 32 high every 40, inside 10 of padding, cells after a 56-wide label.
 */
struct ScheduleMatrixGeometry
{
    static constexpr double padding = 10;
    static constexpr double rowHeight = 32;
    static constexpr double rowPitch = 40;
    static constexpr double labelWidth = 56;
    static constexpr double spacing = 1.5;
    /** padding + label + spacing */
    static constexpr double cellsLeft = padding + labelWidth + spacing;
    /** The grid's width less this is the cells' span. */
    static constexpr double horizontalInsets = cellsLeft + padding;
    static constexpr double rowGap = rowPitch - rowHeight;
    /** A cell's track is at most this high; a bar reaches it at the largest count. */
    static constexpr double maxBarHeight = 29;
    static constexpr double minBarHeight = 7;
    static constexpr double cornerRadius = 1.5;
    /** The whole grid's height: two rows and the gap between them, padded. */
    static constexpr double gridHeight = padding * 2 + rowHeight * 2 + rowGap;
};

} // namespace velmora
