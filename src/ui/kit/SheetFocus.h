#pragma once

class QDialog;
class QWidget;

namespace velmora {

/**
 * Hands the keyboard back when a sheet closes. However the sheet goes (a save, a button, Escape, "変更を破棄"
 * in a box over it, the window manager), the window under it is made active again and the control that had
 * the focus there when the sheet opened gets it back, or `fallback` when that control is gone, hidden or
 * disabled. A sheet that closed from a box over it would otherwise leave no window active, and the keys
 * would reach nothing until a click.
 */
class SheetFocus
{
public:
    /** Call before opening `sheet`, which must have its parent; nothing happens for one without. */
    static void returnOnClose(QDialog& sheet, QWidget* fallback = nullptr);
};

} // namespace velmora
