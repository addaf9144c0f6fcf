#pragma once

#include <QWidget>

namespace velmora {

/**
 * What takes the place of "今すぐ実行" while the job runs: a turning white arc and "実行中…" on
 * `textPrimary` at 55 %, with the tooltip "現在実行中です". It has no action.
 */
class RunningBadge : public QWidget
{
    Q_OBJECT

public:
    explicit RunningBadge(QWidget* parent = nullptr);

    QString text() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_timer = 0;
    int m_angle = 0;
};

} // namespace velmora
