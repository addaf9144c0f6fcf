#pragma once

#include <QObject>
#include <QRect>
#include <QString>

namespace velmora {

/**
 * The application's place in the panel: the clock symbol with its countdown title, a left click that
 * toggles the popover, and the context menu ("Open Velmora", "New Job...", "Quit"). The title is a
 * real text even where no tray exists, so the countdown keeps being computed and can be read.
 */
class StatusItem : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /** Puts the item into the tray, or keeps trying for a while when none is there yet. */
    virtual void install() = 0;
    /** Whether a tray shows the item now; without one there is nothing to click. */
    virtual bool hasButton() const = 0;
    virtual QString title() const = 0;
    virtual void setTitle(const QString& title) = 0;
    /** The icon's rectangle on screen; empty when the tray does not tell. */
    virtual QRect geometry() const = 0;

signals:
    /** Left click on the icon. */
    void clicked();
    void openWindowRequested();
    void newJobRequested();
    void quitRequested();
};

} // namespace velmora
