#pragma once

#include "ui/kit/VelmoraHoverButton.h"

namespace velmora {

/**
 * A dashboard row that is one plain button over its whole rectangle: its children only draw (the
 * pointer passes through them), the row shows a quiet fill under the pointer, and its size follows
 * the layout it is given.
 */
class DashboardRowButton : public VelmoraHoverButton
{
    Q_OBJECT

public:
    explicit DashboardRowButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void childEvent(QChildEvent* event) override;
};

} // namespace velmora
