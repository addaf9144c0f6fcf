/*
 * Fits a dialog's height and position to its screen by filtering the dialog's own events. Each
 * show that the program causes runs `fit()`, which works from the height bounds recorded at the
 * first one, so a cap from a small screen does not carry over to a larger one.
 */
#include "ui/kit/SheetScreenFit.h"

#include "core/present/window/WindowPlacement.h"

#include <QDialog>
#include <QEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace velmora {

namespace {

class SheetScreenFitFilter : public QObject
{
public:
    explicit SheetScreenFitFilter(QDialog& sheet)
        : QObject(&sheet)
        , m_sheet(sheet)
    {
        sheet.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Before the dialog's own show handling, which would place it without the frame's lower edge.
        if (watched == &m_sheet && event->type() == QEvent::Show && !event->spontaneous()) {
            fit();
        }
        // The event is never consumed, so the dialog still handles its own showing.
        return false;
    }

private:
    struct Bounds
    {
        int minimum;
        int ideal;
        int maximum;
    };

    void fit()
    {
        if (!m_wanted) {
            // Taken at the first showing, once the layout has set what the sheet did not set itself.
            m_wanted = Bounds{m_sheet.minimumHeight(), m_sheet.height(), m_sheet.maximumHeight()};
        }
        // The parent may be a widget deep inside a window; the screen and frame come from its
        // top-level window.
        QWidget* owner = m_sheet.parentWidget() ? m_sheet.parentWidget()->window() : nullptr;
        QScreen* screen = owner ? owner->screen() : m_sheet.screen();
        if (!screen) {
            return;
        }
        // The sheet's own frame is unknown until it is mapped; the window it opens over wears the same.
        QMargins frame;
        if (owner && owner->isVisible()) {
            const QRect outer = owner->frameGeometry();
            const QRect inner = owner->geometry();
            frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                             outer.bottom() - inner.bottom());
        }
        const QRect available = screen->availableGeometry();
        // With 768 available and a frame of 30 above and 8 below, room is 730; a sheet wanting at
        // least 800 then gets 730 as both minimum and maximum. The floor of 1 keeps the bounds
        // positive.
        const int room = std::max(available.height() - frame.top() - frame.bottom(), 1);
        const int maximum = std::min(m_wanted->maximum, room);
        const int minimum = std::min(m_wanted->minimum, maximum);
        m_sheet.setMinimumHeight(minimum);
        m_sheet.setMaximumHeight(maximum);
        // Once placed, the sheet keeps its current height within the new bounds.
        if (!m_placed) {
            m_sheet.resize(m_sheet.width(), std::clamp(m_wanted->ideal, minimum, maximum));
        }
        // `move()` sets `WA_Moved` itself, so `m_placed` tells this placement from a position set
        // beforehand, which is left alone.
        if (m_placed || !m_sheet.testAttribute(Qt::WA_Moved)) {
            m_placed = true;
            if (QWindow* window = m_sheet.windowHandle(); window && window->screen() != screen) {
                window->setScreen(screen);
            }
            const QRect over = owner && owner->isVisible() ? owner->geometry() : available;
            const QPoint client = windowplacement::sheetPosition(m_sheet.size(), frame, over, available);
            // `move()` positions a window by its frame: a client corner at (300, 230) with a frame
            // of 8 left and 30 above gives (292, 200).
            m_sheet.move(client - QPoint(frame.left(), frame.top()));
        }
    }

    QDialog& m_sheet;
    std::optional<Bounds> m_wanted;
    bool m_placed = false;
};

} // namespace

void SheetScreenFit::apply(QDialog& sheet)
{
    // The sheet is the filter's parent and deletes it.
    new SheetScreenFitFilter(sheet);
}

} // namespace velmora
