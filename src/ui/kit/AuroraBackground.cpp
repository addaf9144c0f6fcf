#include "ui/kit/AuroraBackground.h"

#include "ui/kit/VelmoraTheme.h"

#include <QPainter>

namespace velmora {

AuroraBackground::AuroraBackground(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("auroraBackgroundWidget"));
    // Decoration only: no name, no focus, so screen readers pass over it.
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void AuroraBackground::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), VelmoraTheme::bg(this));
}

} // namespace velmora
