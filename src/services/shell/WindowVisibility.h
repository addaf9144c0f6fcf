#pragma once

#include <QObject>

namespace velmora {

/**
 * Whether the main window is on screen and not fully covered. The application shell is its only writer;
 * the main window's views read it to refresh their data only while someone can see them.
 */
class WindowVisibility : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    bool isVisible() const { return m_visible; }
    /** Observers hear only real changes: setting the current value again emits nothing. */
    void set(bool visible);

signals:
    void visibilityChanged(bool visible);

private:
    bool m_visible = false;
};

} // namespace velmora
