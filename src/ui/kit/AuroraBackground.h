#pragma once

#include <QWidget>

namespace velmora {

/** The flat window background: `bg` over the whole widget, invisible to assistive technology. */
class AuroraBackground : public QWidget
{
    Q_OBJECT

public:
    explicit AuroraBackground(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velmora
