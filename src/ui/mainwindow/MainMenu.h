#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <optional>

namespace velmora {

/** What a menu-bar item asks the application to do. */
enum class MenuCommand { OpenSettings, Quit, NewJob, NewService, ReloadJobs, OpenMainWindow, OpenServices };

/**
 * The main window's menu bar as one table: menu titles, item texts and their keys. The actions own the
 * keys; anything else in the window that offers the same command triggers the action instead of binding
 * the key again, since two bindings of one key in a window make neither fire.
 */
struct MainMenu
{
    struct Item
    {
        MenuCommand command;
        QString text;
        QKeySequence shortcut;
    };

    struct Menu
    {
        QString title;
        /** Nothing stands for a separator. */
        QList<std::optional<Item>> items;
    };

    static const QList<Menu>& table();
};

} // namespace velmora
