#pragma once

#include <QWidget>

namespace velmora {

/** A one-pixel horizontal hairline in the palette's `border` colour, across its parent's width. */
class PopoverDivider : public QWidget
{
    Q_OBJECT

public:
    explicit PopoverDivider(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velmora
