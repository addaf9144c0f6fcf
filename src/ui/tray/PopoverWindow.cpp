/*
 * Shows one content widget in a popup beside an anchor, or in a normal window when no popup
 * position is found. toggle() chooses between dismiss() and present(), and hideEvent() stamps the
 * time that toggle() checks before opening again. Call setContentSize() before present(), since
 * the placement is computed from the stored size.
 */
#include "ui/tray/PopoverWindow.h"

#include "core/present/window/WindowPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHideEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr Qt::WindowFlags popupFlags = Qt::Popup | Qt::FramelessWindowHint;
constexpr Qt::WindowFlags normalFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

} // namespace

PopoverWindow::PopoverWindow(QWidget* parent)
    : QWidget(parent, popupFlags)
{
    setObjectName(QStringLiteral("popoverWindow"));
    setWindowTitle(QStringLiteral("Velmora"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void PopoverWindow::setContent(QWidget* content)
{
    if (m_content == content) {
        return;
    }
    // The window owns its content: the old widget is destroyed here, and adding the new one to the
    // layout makes it a child. The QPointer reads null if the content was already deleted
    // elsewhere.
    delete m_content;
    m_content = content;
    if (content) {
        layout()->addWidget(content);
    }
}

void PopoverWindow::setContentSize(const QSize& size)
{
    m_contentSize = size;
    setFixedSize(size);
}

void PopoverWindow::toggle(const QRect& anchor)
{
    if (isVisible()) {
        dismiss();
        return;
    }
    // The timer is invalid until the first hide, so the first click gets through. After that, a
    // click 120 ms after hiding is ignored and one after 250 ms opens the popover.
    if (m_hiddenAt.isValid() && m_hiddenAt.elapsed() < reopenGuardMs) {
        return;
    }
    present(anchor);
}

void PopoverWindow::present(const QRect& anchor)
{
    const QRect target = anchor.isEmpty() ? QRect(QCursor::pos(), QSize(1, 1)) : anchor;
    QScreen* screen = QGuiApplication::screenAt(target.center());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    const std::optional<QRect> available =
        screen ? std::optional<QRect>(screen->availableGeometry()) : std::optional<QRect>();
    const std::optional<QPoint> position = windowplacement::popoverPosition(m_contentSize, target, available);
    // This must come before show(), because changing the window flags hides the widget.
    setNormalWindow(!position);
    if (position) {
        move(*position);
    } else if (available) {
        move(windowplacement::centred(m_contentSize, *available).topLeft());
    }
    show();
    raise();
    activateWindow();
}

void PopoverWindow::dismiss()
{
    if (isVisible()) {
        close();
    }
}

void PopoverWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_hiddenAt.start();
}

void PopoverWindow::setNormalWindow(bool normal)
{
    if (normal == m_normalWindow) {
        return;
    }
    m_normalWindow = normal;
    // Changing the flags re-creates the native window; it happens only while hidden.
    setWindowFlags(normal ? normalFlags : popupFlags);
}

} // namespace velmora
