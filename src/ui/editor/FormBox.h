#pragma once

#include "core/present/theme/ThemePalette.h"

#include <QWidget>

#include <optional>

namespace velmora {

/**
 * The editor's rounded field and card background: an optional fill and an optional 1 px outline inside
 * its rectangle, both palette roles resolved when painted. Children are laid out by the caller.
 */
class FormBox : public QWidget
{
    Q_OBJECT

public:
    FormBox(std::optional<ThemeColor> fill, std::optional<ThemeColor> outline, qreal radius,
            QWidget* parent = nullptr);

    void setFill(std::optional<ThemeColor> fill, qreal opacity = 1.0);
    void setOutline(std::optional<ThemeColor> outline, qreal opacity = 1.0);
    std::optional<ThemeColor> outline() const { return m_outline; }
    /** For a field's box: while the keyboard focus is in it, the kit's focus ring shows inside the outline. */
    void setMarksFocus(bool marks);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool showsFocus() const;

    std::optional<ThemeColor> m_fill;
    std::optional<ThemeColor> m_outline;
    qreal m_fillOpacity = 1.0;
    qreal m_outlineOpacity = 1.0;
    qreal m_radius;
    bool m_marksFocus = false;
};

} // namespace velmora
