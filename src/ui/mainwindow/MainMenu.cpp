/*
 * Describes the menu bar as plain data: menus and their items stand in display order, and each
 * item joins a command to its text and keys. No behaviour is attached here; whoever reads the
 * table turns the commands into actions.
 */
#include "ui/mainwindow/MainMenu.h"

namespace velmora {

// Built on the first call and kept afterwards, so the returned reference stays valid. Each key
// sequence may occur only once in it.
const QList<MainMenu::Menu>& MainMenu::table()
{
    // "…" is one character (U+2026), as everywhere in the interface.
    static const QList<Menu> menus = {
        {QStringLiteral("Velmora"),
         {
             Item{MenuCommand::OpenSettings, QStringLiteral("設定…"), QKeySequence(Qt::CTRL | Qt::Key_Comma)},
             std::nullopt,
             Item{MenuCommand::Quit, QStringLiteral("Velmoraを終了"), QKeySequence(Qt::CTRL | Qt::Key_Q)},
         }},
        {QStringLiteral("ファイル"),
         {
             Item{MenuCommand::NewJob, QStringLiteral("新規ジョブ…"), QKeySequence(Qt::CTRL | Qt::Key_N)},
             Item{MenuCommand::NewService, QStringLiteral("新規サービス…"),
                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)},
         }},
        {QStringLiteral("表示"),
         {
             Item{MenuCommand::ReloadJobs, QStringLiteral("ジョブを再読み込み"), QKeySequence(Qt::CTRL | Qt::Key_R)},
             std::nullopt,
             Item{MenuCommand::OpenMainWindow, QStringLiteral("メインウインドウを開く"),
                  QKeySequence(Qt::CTRL | Qt::Key_1)},
             Item{MenuCommand::OpenServices, QStringLiteral("サービス"), QKeySequence(Qt::CTRL | Qt::Key_2)},
         }},
    };
    return menus;
}

} // namespace velmora
