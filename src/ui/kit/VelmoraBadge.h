#pragma once

#include "core/present/theme/ThemePalette.h"

#include <QColor>
#include <QWidget>

#include <optional>
#include <variant>

namespace velmora {

/**
 * A small coloured text tag: the text verbatim (12 medium, monospaced when asked) on the same colour at
 * 10 %. The colour is a palette role (resolved when painted, the default `textSecondary`) or a fixed
 * colour. The text wraps when the badge is given less width than one line needs.
 */
class VelmoraBadge : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(bool mono READ isMono)

public:
    explicit VelmoraBadge(const QString& text, ThemeColor role = ThemeColor::TextSecondary, bool mono = false,
                          QWidget* parent = nullptr);
    VelmoraBadge(const QString& text, const QColor& color, bool mono = false, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    bool isMono() const { return m_mono; }
    std::optional<ThemeColor> role() const;
    void setRole(ThemeColor role);
    void setColor(const QColor& color);
    /** The text colour as it paints now. */
    QColor resolvedColor() const;
    QFont textFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    std::variant<ThemeColor, QColor> m_color;
    bool m_mono;
};

} // namespace velmora
