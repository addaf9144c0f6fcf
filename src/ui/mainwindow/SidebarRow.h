#pragma once

#include "core/present/mainwindow/SidebarItem.h"
#include "ui/kit/VelmoraNavigationRow.h"

#include <QString>

#include <optional>

namespace velmora {

/**
 * One destination of the main window's sidebar: its symbol, its label and its count badge on the kit's
 * navigation look. A click anywhere on the row, or Space or Return with the keyboard focus on it,
 * activates it. Assistive technology reads one button: the label as name, the count as value (empty
 * without a badge) and the selected state.
 */
class SidebarRow : public VelmoraNavigationRow
{
    Q_OBJECT

public:
    SidebarRow(SidebarItem item, QWidget* parent = nullptr);

    SidebarItem item() const { return m_item; }
    QString label() const { return m_label; }

    /** No count shows no badge. */
    std::optional<qsizetype> count() const { return m_count; }
    void setCount(std::optional<qsizetype> count);
    /** Whether the badge is the red capsule rather than a plain number. */
    bool hasAlertBadge() const;
    /** The count as text, or empty without one. */
    QString accessibleValue() const;

    /** What a click does: announces the row's item. */
    void activate() { emit activated(m_item); }

    /** Selects the row's look, label weight and accessible state. */
    void setChosen(bool chosen);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    /** The rectangles the row paints in, exposed for layout checks. */
    struct Geometry
    {
        QRectF symbol;
        QRectF label;
        QRectF badge;
    };
    Geometry geometry() const;

signals:
    void activated(velmora::SidebarItem item);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString badgeText() const;
    QSizeF badgeSize() const;

    SidebarItem m_item;
    QString m_label;
    QString m_symbol;
    std::optional<qsizetype> m_count;
    bool m_keyboardFocus = false;
};

} // namespace velmora
