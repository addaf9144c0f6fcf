#pragma once

#include <QWidget>

namespace velmora {

/** A 1 px line in `border` across the width it is given. */
class DashboardDivider : public QWidget
{
    Q_OBJECT

public:
    explicit DashboardDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velmora
