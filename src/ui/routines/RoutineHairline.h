#pragma once

#include <QWidget>

namespace velmora {

/** A one-pixel rule in the palette's `border` colour: horizontal across the width, or vertical of a length. */
class RoutineHairline : public QWidget
{
    Q_OBJECT

public:
    explicit RoutineHairline(Qt::Orientation orientation = Qt::Horizontal, int length = 0, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velmora
