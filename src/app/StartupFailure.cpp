/*
 * Reports a failed database setup on stderr and, where a user can see windows, in an alert; either
 * way the callback runs once the report is done.
 */
#include "app/StartupFailure.h"

#include "ui/prompt/Prompter.h"

#include <QDebug>

namespace velmora {

bool StartupFailure::hasDisplay(const QString& platformName)
{
    // An exact match on two names: "xcb" or any unknown platform counts as having a display.
    return platformName != u"offscreen" && platformName != u"minimal";
}

void StartupFailure::reportDatabaseSetup(const QString& message, const QString& databasePath, bool display,
                                         Prompter& prompter, const std::function<void()>& closed)
{
    qCritical().noquote() << message;
    if (!display) {
        closed();
        return;
    }
    Prompter::Alert alert;
    alert.title = QStringLiteral("Velmoraを起動できません");
    // Both values go into one arg() call, so a "%2" inside the message is not replaced by the
    // path.
    alert.message = QStringLiteral("データベースを準備できませんでした。\n\n%1\n\nデータベース：%2").arg(message, databasePath);
    alert.buttons = {{QStringLiteral("終了"), Prompter::ButtonRole::Default}};
    // The callback is captured by copy because the answer can come after this function has
    // returned.
    prompter.alert(nullptr, alert, [closed](int) { closed(); });
}

} // namespace velmora
