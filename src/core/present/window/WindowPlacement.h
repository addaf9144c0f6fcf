#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace velmora {

/** Sizes and places the application's two top-level surfaces from plain rectangles, so they can be tested. */
namespace windowplacement {

/** The area the main window is sized from when no screen is known. */
inline constexpr QSize fallbackArea{1440, 900};

/**
 * The main window's first content size: 40 less than the screen's available area in each direction,
 * at most 1,440 × 880; without a screen, from `fallbackArea` (1,400 × 860).
 */
QSize mainWindowContentSize(const std::optional<QRect>& available);

/** `size` centred in `available`. */
QRect centred(const QSize& size, const QRect& available);

/**
 * Where the popover's top-left corner goes: horizontally centred on `anchor` (the tray icon, or a
 * one-pixel rectangle at the pointer), below it when it fits on the screen, else above it, then moved
 * inside `available`. Nothing when the popover cannot be placed: no screen area, or a popover larger
 * than the screen, in which case the caller shows it as a normal window.
 */
std::optional<QPoint> popoverPosition(const QSize& popover, const QRect& anchor, const std::optional<QRect>& available);

/**
 * Where a sheet's client area (`sheet` large) goes: centred on `owner`, the client area of the window it
 * opens over, then moved so that the whole sheet with its window frame (`frame`, what the frame adds on each
 * side) lies inside `available`. A sheet larger than the area keeps its top and left edges inside it.
 */
QPoint sheetPosition(const QSize& sheet, const QMargins& frame, const QRect& owner, const QRect& available);

} // namespace windowplacement

} // namespace velmora
