#pragma once

class QDialog;

namespace velmora {

/**
 * Keeps a sheet on the screen it opens on. Each time the sheet is shown, its height bounds are capped at
 * what the available area of its window's screen (the parent's, else its own) leaves beside the window
 * frame, so a sheet taller than a small screen opens shorter and its content scrolls; it is then centred on
 * the window it opens over and moved until its frame lies wholly on that screen. On a taller screen it
 * keeps its own bounds and the height it first opened at.
 */
class SheetScreenFit
{
public:
    /** Call before the sheet is first shown. */
    static void apply(QDialog& sheet);
};

} // namespace velmora
