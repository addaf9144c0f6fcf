#pragma once

#include "core/present/theme/ThemePalette.h"

#include <QLabel>

namespace velmora {

/**
 * A label whose text colour is a palette role resolved each time it paints, so it follows a switch of
 * light and dark. Plain text by default: outside text never turns into markup.
 */
class VelmoraLabel : public QLabel
{
    Q_OBJECT

public:
    explicit VelmoraLabel(const QString& text = QString(), ThemeColor role = ThemeColor::TextPrimary,
                          QWidget* parent = nullptr);

    ThemeColor role() const { return m_role; }
    void setRole(ThemeColor role);
    /** Extra opacity on top of the role's own alpha (1 by default). */
    void setOpacity(qreal opacity);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemeColor m_role;
    qreal m_opacity = 1.0;
};

} // namespace velmora
