#pragma once

#include <QWidget>

namespace velmora {

/** A small busy indicator in the theme's colours: an arc turning on a faint ring while it is visible. */
class VelmoraSpinner : public QWidget
{
    Q_OBJECT

public:
    explicit VelmoraSpinner(int side = 16, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_side;
    int m_timer = 0;
    int m_angle = 0;
};

} // namespace velmora
