/*
 * Tags actions through a dynamic property and recolours tagged entries whenever the menu fills in
 * their style options, so the mark travels with the action rather than the menu.
 */
#include "ui/kit/VelmoraMenu.h"

#include "ui/kit/VelmoraTheme.h"

#include <QStyleOptionMenuItem>

namespace velmora {

namespace {

constexpr char kDestructive[] = "destructive";

} // namespace

VelmoraMenu::VelmoraMenu(QWidget* parent)
    : QMenu(parent)
{
}

QAction* VelmoraMenu::markDestructive(QAction* action)
{
    action->setProperty(kDestructive, true);
    return action;
}

bool VelmoraMenu::isDestructive(const QAction* action)
{
    return action && action->property(kDestructive).toBool();
}

void VelmoraMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    QMenu::initStyleOption(option, action);
    // A null action counts as not destructive, so the test ends before isEnabled() could
    // dereference it.
    if (!isDestructive(action) || !action->isEnabled()) {
        return;
    }
    const QColor danger = VelmoraTheme::color(ThemeColor::Danger, this);
    // HighlightedText and the Disabled group stay as the base call set them.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        option->palette.setColor(group, QPalette::Text, danger);
        option->palette.setColor(group, QPalette::WindowText, danger);
        option->palette.setColor(group, QPalette::ButtonText, danger);
    }
}

} // namespace velmora
