#include "core/present/window/WindowPlacement.h"

#include <algorithm>

namespace velmora::windowplacement {

namespace {

constexpr int screenMargin = 40;
constexpr QSize largestContent{1440, 880};

} // namespace

QSize mainWindowContentSize(const std::optional<QRect>& available)
{
    const QSize area = available && !available->isEmpty() ? available->size() : fallbackArea;
    return {std::min(area.width() - screenMargin, largestContent.width()),
            std::min(area.height() - screenMargin, largestContent.height())};
}

QRect centred(const QSize& size, const QRect& available)
{
    QRect rect(QPoint(0, 0), size);
    rect.moveCenter(available.center());
    return rect;
}

std::optional<QPoint> popoverPosition(const QSize& popover, const QRect& anchor, const std::optional<QRect>& available)
{
    if (!available || available->isEmpty() || popover.width() > available->width()
        || popover.height() > available->height()) {
        return std::nullopt;
    }
    const QRect area = *available;
    int x = anchor.left() + anchor.width() / 2 - popover.width() / 2;
    // A panel at the top opens downwards; at the bottom there is no room below, so it opens upwards.
    int y = anchor.bottom() + 1;
    if (y + popover.height() - 1 > area.bottom()) {
        y = anchor.top() - popover.height();
    }
    x = std::clamp(x, area.left(), area.right() - popover.width() + 1);
    y = std::clamp(y, area.top(), area.bottom() - popover.height() + 1);
    return QPoint(x, y);
}

QPoint sheetPosition(const QSize& sheet, const QMargins& frame, const QRect& owner, const QRect& available)
{
    const auto within = [](int wanted, int first, int last) { return std::max(first, std::min(wanted, last)); };
    const int x = within(owner.left() + (owner.width() - sheet.width()) / 2, available.left() + frame.left(),
                         available.right() + 1 - frame.right() - sheet.width());
    const int y = within(owner.top() + (owner.height() - sheet.height()) / 2, available.top() + frame.top(),
                         available.bottom() + 1 - frame.bottom() - sheet.height());
    return {x, y};
}

} // namespace velmora::windowplacement
