#include "ui/kit/SheetFocus.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

namespace velmora {

namespace {

bool takesSheetFocus(const QWidget* widget, const QWidget* window)
{
    return widget && widget->window() == window && widget->isVisible() && widget->isEnabled();
}

void giveSheetFocusBack(const QPointer<QWidget>& window, const QPointer<QWidget>& opener,
                        const QPointer<QWidget>& fallback)
{
    if (!window || !window->isVisible()) {
        return;
    }
    // Another sheet or box already opened over the window (or elsewhere) keeps what it has.
    if (const QWidget* modal = QApplication::activeModalWidget(); modal && modal != window) {
        return;
    }
    if (!window->isActiveWindow()) {
        window->activateWindow();
    }
    QWidget* target = takesSheetFocus(opener, window) ? opener.data() : fallback.data();
    if (takesSheetFocus(target, window) && !target->hasFocus()) {
        target->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace

void SheetFocus::returnOnClose(QDialog& sheet, QWidget* fallback)
{
    QWidget* owner = sheet.parentWidget() ? sheet.parentWidget()->window() : nullptr;
    if (!owner) {
        return;
    }
    const QPointer<QWidget> window = owner;
    const QPointer<QWidget> opener = owner->focusWidget();
    const QPointer<QWidget> spare = fallback;
    QObject::connect(&sheet, &QDialog::finished, owner, [window, opener, spare] {
        giveSheetFocusBack(window, opener, spare);
        // The box that closed the sheet hands the activation on as it goes: ask again once that has settled.
        QTimer::singleShot(0, window, [window, opener, spare] { giveSheetFocusBack(window, opener, spare); });
    });
}

} // namespace velmora
