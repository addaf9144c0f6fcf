#pragma once

#include <QToolButton>

namespace velmora {

/**
 * The desktop style's tool button with the kit's 2 px focus ring over it: the style's flat tool button draws
 * no mark for the keyboard focus.
 */
class VelmoraToolButton : public QToolButton
{
    Q_OBJECT

public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velmora
