#pragma once

#include "ContrastProbe.h"

#include <QApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QRect>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <array>
#include <functional>
#include <string>

namespace velmora::test {

/** What the focus adds around a control. */
struct FocusMark
{
    /** On the weakest side, consecutive pixels whose colour changes at least 3:1 with the focus. */
    int thickness = 0;
    /** Sides where that run is two pixels or more. */
    int thickSides = 0;
    QString weakestSide;
    /**
     * How many pixels the control's outline moves inwards with the focus, on the side where it moves most: a
     * ring over the edge in the colour around it makes the control look smaller and itself faint.
     */
    int outlineLoss = 0;

    std::string describe() const
    {
        return QStringLiteral("%1 of 4 sides 2 px or more, %2 px on the %3, outline %4 px in")
            .arg(thickSides)
            .arg(thickness)
            .arg(weakestSide)
            .arg(outlineLoss)
            .toStdString();
    }
    /**
     * A ring two pixels wide on three sides at least (a switch's knob may cover the fourth), a change on every
     * side, and the control's outline where it was.
     */
    bool shows() const { return thickSides >= 3 && thickness >= 1 && outlineLoss == 0; }
};

/** One keyboard stop of a sheet: where it is, and how its focus shows. */
struct FocusStop
{
    QWidget* widget = nullptr;
    /** Reading position: header, scrolled content or footer, then the rectangle within it. */
    int band = 0;
    QRect place;
    FocusMark mark;
};

/**
 * How far in from each side of `control` (left, right, top, bottom), along its middle, the first pixel lies
 * that stands out at least 3:1 from the surface `gap` pixels outside: where its outline, track or fill
 * begins; `depth` where none does closer.
 */
inline std::array<int, 4> outlineInsets(const QImage& image, const QRect& control, int gap = 3, int depth = 6)
{
    const QPoint c = control.center();
    const struct
    {
        QPoint edge;
        QPoint inward;
    } sides[] = {
        {{control.left(), c.y()}, {1, 0}},
        {{control.right(), c.y()}, {-1, 0}},
        {{c.x(), control.top()}, {0, 1}},
        {{c.x(), control.bottom()}, {0, -1}},
    };
    std::array<int, 4> insets{};
    for (std::size_t s = 0; s < insets.size(); ++s) {
        const QPoint outside = sides[s].edge - sides[s].inward * gap;
        insets[s] = depth;
        if (!image.rect().contains(outside)) {
            continue;
        }
        for (int i = 0; i < depth; ++i) {
            const QPoint at = sides[s].edge + sides[s].inward * i;
            if (image.rect().contains(at) && contrastRatio(image.pixelColor(at), image.pixelColor(outside)) >= 3.0) {
                insets[s] = i;
                break;
            }
        }
    }
    return insets;
}

/**
 * How clearly the focus on `control` shows: `focused` and `unfocused` are grabs with and without the focus
 * on it. On each side of the control, along its middle, from `reach` pixels outside to `inside` pixels
 * inside, the longest run of pixels whose colour changes at least 3:1 between the two grabs. A ring or
 * outline two pixels wide around the control reaches 2 on every side; a hairline reaches 1, and a caret or
 * a changed label alone leaves sides without any.
 */
inline FocusMark focusMark(const QImage& focused, const QImage& unfocused, const QRect& control, int reach = 16,
                           int inside = 6)
{
    struct Side
    {
        QString name;
        QPoint from;
        QPoint step;
    };
    const QPoint c = control.center();
    const Side sides[] = {
        {QStringLiteral("left"), {control.left() - reach, c.y()}, {1, 0}},
        {QStringLiteral("right"), {control.right() + reach, c.y()}, {-1, 0}},
        {QStringLiteral("top"), {c.x(), control.top() - reach}, {0, 1}},
        {QStringLiteral("bottom"), {c.x(), control.bottom() + reach}, {0, -1}},
    };
    FocusMark mark{1 << 20, 0, {}};
    for (const Side& side : sides) {
        int run = 0;
        int longest = 0;
        for (int i = 0; i <= reach + inside; ++i) {
            const QPoint at = side.from + side.step * i;
            const bool changed = focused.rect().contains(at)
                                 && contrastRatio(focused.pixelColor(at), unfocused.pixelColor(at)) >= 3.0;
            run = changed ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        mark.thickSides += longest >= 2 ? 1 : 0;
        if (longest < mark.thickness) {
            mark.thickness = longest;
            mark.weakestSide = side.name;
        }
    }
    const std::array<int, 4> before = outlineInsets(unfocused, control);
    const std::array<int, 4> after = outlineInsets(focused, control);
    for (std::size_t s = 0; s < before.size(); ++s) {
        mark.outlineLoss = std::max(mark.outlineLoss, after[s] - before[s]);
    }
    return mark;
}

/**
 * Walks `sheet`'s Tab chain from `first` with the Tab key until it comes back, and for every stop measures
 * the mark its focus adds around `markedArea(stop)` (the stop itself, or the box a field sits in), its focus
 * taken away for the second grab. `scroll` is the sheet's scroll area: stops inside it are placed by their
 * position in its content, the others above or below it.
 */
inline QList<FocusStop> walkTabChain(QWidget& sheet, QWidget& first, const QScrollArea& scroll,
                                     const std::function<QWidget*(QWidget*)>& markedArea)
{
    QList<FocusStop> stops;
    first.setFocus(Qt::TabFocusReason);
    QWidget* content = scroll.widget();
    const int scrollTop = scroll.mapTo(&sheet, QPoint(0, 0)).y();
    for (int guard = 0; guard < 80; ++guard) {
        QWidget* current = QApplication::focusWidget();
        if (!current || (!stops.isEmpty() && current == stops.constFirst().widget)) {
            break;
        }
        QApplication::processEvents();
        const QImage on = sheet.grab().toImage();
        current->clearFocus();
        QApplication::processEvents();
        const QImage off = sheet.grab().toImage();
        current->setFocus(Qt::TabFocusReason);

        FocusStop stop;
        stop.widget = current;
        if (content->isAncestorOf(current)) {
            stop.band = 1;
            stop.place = QRect(current->mapTo(content, QPoint(0, 0)), current->size());
        } else {
            stop.place = rectIn(current, &sheet);
            stop.band = stop.place.top() < scrollTop ? 0 : 2;
        }
        stop.mark = focusMark(on, off, rectIn(markedArea(current), &sheet));
        stops.append(stop);
        QTest::keyClick(current, Qt::Key_Tab);
    }
    return stops;
}

/** One keyboard stop of any window, and whether a user can see that it has the focus. */
struct ShownStop
{
    QWidget* widget = nullptr;
    /** Pixels within `reach` of the stop whose colour changes at least 3:1 when it loses the focus. */
    int changedPixels = 0;
    /** Whether any part of the stop is on screen, inside every scroll area around it. */
    bool onScreen = false;

    /** A mark of a few pixels at least: a caret alone or a stray pixel is not where the focus is. */
    bool shows() const { return onScreen && changedPixels >= 12; }
};

/**
 * Whether any part of `widget` lies inside every widget around it, up to its window: on screen, unless
 * scrolled out of a scroll area. Unlike `visibleRegion()`, a container wholly covered by its children (a
 * root whose list draws its mark) counts as on screen.
 */
inline bool inView(const QWidget* widget)
{
    if (!widget->isVisible()) {
        return false;
    }
    QRect shown = widget->rect();
    for (const QWidget* w = widget; !w->isWindow(); w = w->parentWidget()) {
        shown = shown.translated(w->pos()).intersected(w->parentWidget()->rect());
        if (shown.isEmpty()) {
            return false;
        }
    }
    return true;
}

/**
 * What the focus on `stop`, which has it, changes on screen: `window` is grabbed with the focus there and again
 * with it taken away, then the focus is given back to `stop` as a Tab would.
 */
inline ShownStop measureShownStop(QWidget& window, QWidget& stop, int reach = 16)
{
    QApplication::processEvents();
    const QImage on = window.grab().toImage();
    stop.clearFocus();
    QApplication::processEvents();
    const QImage off = window.grab().toImage();
    stop.setFocus(Qt::TabFocusReason);
    QApplication::processEvents();

    ShownStop shown;
    shown.widget = &stop;
    shown.onScreen = inView(&stop);
    const QRect area = rectIn(&stop, &window).adjusted(-reach, -reach, reach, reach).intersected(on.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (on.pixel(x, y) != off.pixel(x, y) && contrastRatio(on.pixelColor(x, y), off.pixelColor(x, y)) >= 3.0) {
                ++shown.changedPixels;
            }
        }
    }
    return shown;
}

/** The Tab that leaves `stop`: Ctrl+Tab from a text editor that takes Tab as input, as the desktop's do. */
inline Qt::KeyboardModifiers leavingModifiers(const QWidget* stop)
{
    const auto* plain = qobject_cast<const QPlainTextEdit*>(stop);
    const auto* rich = qobject_cast<const QTextEdit*>(stop);
    const bool keepsTab = (plain && !plain->tabChangesFocus() && !plain->isReadOnly())
                          || (rich && !rich->tabChangesFocus() && !rich->isReadOnly());
    return keepsTab ? Qt::ControlModifier : Qt::NoModifier;
}

/**
 * Walks `window`'s Tab chain from `first` with the Tab key until it comes back (or `limit` stops), and for
 * each stop counts what its focus changes on screen: the window is grabbed with the focus there and again
 * with it taken away. A stop that shows nothing (a scroll area, a container, a list whose current row is
 * drawn as any other) gives 0.
 */
inline QList<ShownStop> walkShownStops(QWidget& window, QWidget& first, int reach = 16, int limit = 120)
{
    QList<ShownStop> stops;
    // As a Tab gives it, even where the window put the focus when it opened (which marks only a keyboard focus).
    first.clearFocus();
    first.setFocus(Qt::TabFocusReason);
    for (int guard = 0; guard < limit; ++guard) {
        QWidget* current = QApplication::focusWidget();
        if (!current || (!stops.isEmpty() && current == stops.constFirst().widget)) {
            break;
        }
        stops.append(measureShownStop(window, *current, reach));
        QTest::keyClick(current, Qt::Key_Tab, leavingModifiers(current));
    }
    return stops;
}

/** The stops of a walk that show nothing, named for a failure message; empty when every stop shows. */
inline QString hiddenStops(const QList<ShownStop>& stops)
{
    QStringList names;
    for (qsizetype i = 0; i < stops.size(); ++i) {
        if (!stops[i].shows()) {
            const QString name = stops[i].widget->objectName();
            names.append(QStringLiteral("#%1 %2 (%3 px%4)")
                             .arg(i)
                             .arg(name.isEmpty() ? QString::fromLatin1(stops[i].widget->metaObject()->className()) : name)
                             .arg(stops[i].changedPixels)
                             .arg(stops[i].onScreen ? QString() : QStringLiteral(", off screen")));
        }
    }
    return names.join(QStringLiteral(", "));
}

/** `next` comes after `previous` when reading: a later band, a lower row, or the same row further right. */
inline bool readsAfter(const FocusStop& previous, const FocusStop& next)
{
    if (next.band != previous.band) {
        return next.band > previous.band;
    }
    const bool sameRow = next.place.top() <= previous.place.bottom() && previous.place.top() <= next.place.bottom();
    return sameRow ? next.place.left() > previous.place.left() : next.place.top() > previous.place.top();
}

/** Where `stop` stands for reading in `root`: above `scroll`, in its content or below it, and its place there. */
inline FocusStop readingPlace(QWidget& root, const QScrollArea* scroll, QWidget& stop)
{
    FocusStop place;
    place.widget = &stop;
    const QWidget* content = scroll ? scroll->widget() : nullptr;
    if (content && content->isAncestorOf(&stop)) {
        place.band = 1;
        place.place = QRect(stop.mapTo(content, QPoint(0, 0)), stop.size());
    } else {
        place.place = rectIn(&stop, &root);
        place.band = scroll && place.place.top() >= scroll->mapTo(&root, QPoint(0, 0)).y() ? 2 : 0;
    }
    return place;
}

/** The control below `root` a reader meets first among those a keyboard user can reach; null if none. */
inline QWidget* firstInReading(QWidget& root, const QScrollArea* scroll)
{
    QWidget* first = nullptr;
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        const bool reachable = (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy() && widget->isVisible()
                               && widget->isEnabled() && widget->window() == root.window();
        if (reachable
            && (!first || readsAfter(readingPlace(root, scroll, *widget), readingPlace(root, scroll, *first)))) {
            first = widget;
        }
    }
    return first;
}

/**
 * Walks the Tab chain from `first` while it stays in `root` and until it comes back, then Shift+Tab from the
 * last stop, and tells what breaks the reading order: a control shown below `root` that takes the Tab but is
 * never reached, a stop reached before the one it reads after (see `readsAfter`; `scroll` is `root`'s scroll
 * area, if any), or a Shift+Tab walk that is not the exact reverse. Empty when the order holds.
 */
inline QString readingOrderFaults(QWidget& root, QWidget& first, const QScrollArea* scroll, int limit = 150)
{
    const auto name = [](const QWidget* widget) {
        const QString named = widget->objectName();
        return named.isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : named;
    };
    const auto names = [&](const QList<QWidget*>& widgets) {
        QStringList all;
        for (const QWidget* widget : widgets) {
            all.append(name(widget));
        }
        return all.join(QStringLiteral(" → "));
    };
    const auto walk = [&](QWidget& from, int key) {
        QList<QWidget*> reached;
        from.setFocus(key == Qt::Key_Tab ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        for (int guard = 0; guard < limit; ++guard) {
            QWidget* current = QApplication::focusWidget();
            if (!current || !(current == &root || root.isAncestorOf(current)) || reached.contains(current)) {
                break;
            }
            reached.append(current);
            QTest::keyClick(current, Qt::Key(key), leavingModifiers(current));
        }
        return reached;
    };

    QStringList faults;
    const QList<QWidget*> forward = walk(first, Qt::Key_Tab);
    if (forward.isEmpty()) {
        return QStringLiteral("no stop took the focus");
    }
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        const bool reachable = (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy() && widget->isVisible()
                               && widget->isEnabled() && widget->window() == root.window();
        if (reachable && !forward.contains(widget)) {
            faults.append(QStringLiteral("never reached: ") + name(widget));
        }
    }
    for (qsizetype i = 1; i < forward.size(); ++i) {
        if (!readsAfter(readingPlace(root, scroll, *forward[i - 1]), readingPlace(root, scroll, *forward[i]))) {
            faults.append(name(forward[i]) + QStringLiteral(" after ") + name(forward[i - 1]));
        }
    }
    QList<QWidget*> backward = walk(*forward.constLast(), Qt::Key_Backtab);
    std::reverse(backward.begin(), backward.end());
    if (backward != forward) {
        faults.append(QStringLiteral("Shift+Tab reverses to ") + names(backward));
    }
    if (!faults.isEmpty()) {
        faults.prepend(QStringLiteral("Tab: ") + names(forward));
    }
    return faults.join(QStringLiteral("\n"));
}

/** A stop's name for messages. */
inline std::string stopName(const FocusStop& stop)
{
    const QString name = stop.widget->objectName();
    return (name.isEmpty() ? QString::fromLatin1(stop.widget->metaObject()->className()) : name).toStdString();
}

} // namespace velmora::test
