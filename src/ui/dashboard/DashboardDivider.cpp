/*
 * Fills its whole rectangle with the theme's border colour, looked up at each paint; the fixed
 * height of 1 makes that a hairline.
 */
#include "ui/dashboard/DashboardDivider.h"

#include "ui/kit/VelmoraTheme.h"

#include <QPainter>

namespace velmora {

DashboardDivider::DashboardDivider(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dividerWidget"));
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DashboardDivider::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), VelmoraTheme::border(this));
}

} // namespace velmora
