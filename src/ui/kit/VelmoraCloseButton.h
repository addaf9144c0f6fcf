#pragma once

#include "ui/kit/VelmoraIconButton.h"

class QShortcut;

namespace velmora {

/**
 * The close control of sheets and panels: an icon button "閉じる" with the "xmark" symbol that also
 * answers Escape in its window. The shortcut belongs to the button, so it is live only while the
 * button is visible and enabled, and it takes Escape before a dialog's own reject(), so the action
 * runs once. One window must show only one close button at a time, or Escape becomes ambiguous.
 */
class VelmoraCloseButton : public VelmoraIconButton
{
    Q_OBJECT

public:
    explicit VelmoraCloseButton(QWidget* parent = nullptr);

    QShortcut* escapeShortcut() const { return m_escape; }

private:
    QShortcut* m_escape;
};

} // namespace velmora
