#pragma once

#include <QAbstractButton>

namespace velmora {

/**
 * A button that tracks the pointer itself: `isHovered` follows enter and leave, starts false each time
 * the button is shown, and every hover or enabled change repaints at once (no animation).
 */
class VelmoraHoverButton : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(bool hovered READ isHovered)

public:
    explicit VelmoraHoverButton(QWidget* parent = nullptr);

    bool isHovered() const { return m_hovered; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool m_hovered = false;
};

} // namespace velmora
