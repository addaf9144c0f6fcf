#pragma once

#include <QAbstractButton>

class QMenu;

namespace velmora {

/**
 * A row whose whole rectangle is one plain button: its children are laid out by the caller, a click
 * anywhere emits `clicked`, and an optional menu opens on a right click.
 */
class DetailRowButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit DetailRowButton(QWidget* parent = nullptr);

    /** The context menu, made on first use. */
    QMenu* menu();
    bool hasMenu() const { return m_menu != nullptr; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QMenu* m_menu = nullptr;
    bool m_hovered = false;
};

} // namespace velmora
