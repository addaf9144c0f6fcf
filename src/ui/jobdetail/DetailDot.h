#pragma once

#include "core/present/theme/ThemePalette.h"

#include <QWidget>

namespace velmora {

/** A filled circle in a palette colour, resolved when painted. */
class DetailDot : public QWidget
{
    Q_OBJECT

public:
    explicit DetailDot(ThemeColor role, int side = 7, QWidget* parent = nullptr);

    ThemeColor role() const { return m_role; }
    void setRole(ThemeColor role);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemeColor m_role;
};

} // namespace velmora
