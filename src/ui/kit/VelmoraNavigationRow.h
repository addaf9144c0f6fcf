#pragma once

#include "core/present/theme/ThemePalette.h"

#include <QWidget>

namespace velmora {

/**
 * A sidebar or rail entry's look around caller-supplied contents: `accentSoft` and a 3 × 22 leading bar
 * when selected, `surfaceMuted` while hovered, nothing otherwise. It adds no padding or click handling;
 * children paint in `contentColor()` and repaint on `lookChanged`.
 */
class VelmoraNavigationRow : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool selected READ isSelected WRITE setSelected)
    Q_PROPERTY(bool hovered READ isHovered)

public:
    explicit VelmoraNavigationRow(QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHovered() const { return m_hovered; }

    /** The colour for the row's text and symbols in its current state. */
    QColor contentColor() const;

signals:
    void lookChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setHovered(bool hovered);

    bool m_selected = false;
    bool m_hovered = false;
};

} // namespace velmora
