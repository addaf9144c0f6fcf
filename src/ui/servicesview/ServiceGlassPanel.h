#pragma once

#include "core/present/theme/ThemePalette.h"

#include <QWidget>

namespace velmora {

/**
 * The glass surface under the services screens' rows, banners, capsules and info cards: material and a
 * tint in a rounded rectangle (or a capsule), a 1 px border; roles are resolved when painted.
 */
class ServiceGlassPanel : public QWidget
{
    Q_OBJECT

public:
    /** A radius below zero draws a capsule. */
    ServiceGlassPanel(qreal radius, ThemeColor tint = ThemeColor::GlassTint, ThemeColor border = ThemeColor::Border,
                      QWidget* parent = nullptr);

    ThemeColor borderRole() const { return m_border; }
    void setBorderRole(ThemeColor border);
    void setTint(ThemeColor tint, qreal opacity = 1.0);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius;
    ThemeColor m_tint;
    qreal m_tintOpacity = 1.0;
    ThemeColor m_border;
};

} // namespace velmora
