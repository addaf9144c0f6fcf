#pragma once

#include <QMenu>

namespace velmora {

/**
 * A popup menu whose destructive entries ("削除" and the like) draw their text in the theme's danger
 * colour, as the sheets' delete buttons do; a highlighted or disabled entry keeps the style's colours.
 */
class VelmoraMenu : public QMenu
{
    Q_OBJECT

public:
    explicit VelmoraMenu(QWidget* parent = nullptr);

    /** Marks `action` as destructive; returns it. */
    static QAction* markDestructive(QAction* action);
    static bool isDestructive(const QAction* action);

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};

} // namespace velmora
