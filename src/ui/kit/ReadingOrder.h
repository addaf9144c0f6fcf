#pragma once

class QWidget;

namespace velmora {

/**
 * Keeps the Tab order of a sheet or page in its reading order: down its layouts, left to right within a row,
 * every control reached and Shift+Tab its exact reverse. Qt puts a widget made later at the end of its
 * window's chain, so a card rebuilt by the clock or by new runs would otherwise be reached after everything
 * below it, or after the close button.
 */
class ReadingOrder
{
public:
    /** Orders the controls below `root` now, and again after each time widgets are added below it. */
    static void follow(QWidget& root);
    /**
     * Orders the widgets below `root` now, each before its own: those in layouts in their layout's order (a
     * grid's by row, then column), then those placed by hand in the order they were made; the block follows
     * `root` itself.
     */
    static void apply(QWidget& root);
};

} // namespace velmora
