#include "core/codex/CodexDefinitionFile.h"
#include "platform/linux/LaunchdLoginEntry.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "platform/linux/XdgSchemeHandlers.h"
#include "services/codex/CodexDatabase.h"
#include "storage/sql/Connection.h"
#include "storage/sql/DatabaseError.h"
#include "support/FifoWatchdog.h"
#include "support/TempHome.h"

#include <QFileInfo>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

using namespace velmora;

namespace {

/** What a reader made of a FIFO where it expected a file: the unreadable outcome it gives for such a file. */
bool throwsDatabaseError(const std::function<void()>& open)
{
    try {
        open();
    } catch (const DatabaseError&) {
        return true;
    }
    return false;
}

} // namespace

// Each reader of a file in the user's folders meets a FIFO at its path, answers as for an unreadable file
// of its kind, and never waits for a writer.
TEST(SpecialFileReaders, AFifoAtAnyReadPathIsUnreadableAndNeverWaitedOn)
{
    const struct
    {
        const char* what;
        QString relative; // the FIFO, below the temp home
        std::function<bool(const QString& home, const QString& fifo)> unreadable;
    } cases[] = {
        {"Codex definition", QStringLiteral("codex/automations/a/automation.toml"),
         [](const QString&, const QString& fifo) {
             QString error;
             return !CodexDefinitionFile::parseAutomation(fifo, QTimeZone::utc(), &error) && error.contains(fifo);
         }},
        {"Codex database", QStringLiteral("codex/sqlite/codex-dev.db"),
         [](const QString& home, const QString&) {
             return throwsDatabaseError(
                 [&] { CodexDatabase::loadAutomations(home + QStringLiteral("/codex"), {}, QTimeZone::utc()); });
         }},
        {"application database", QStringLiteral("data/velmora.db"),
         [](const QString&, const QString& fifo) {
             return throwsDatabaseError([&] { Connection::open(fifo, Connection::Mode::ReadWriteCreate, 100); });
         }},
        {"application database's write-ahead log", QStringLiteral("data/velmora.db-wal"),
         [](const QString&, const QString& fifo) {
             const QString database = fifo.chopped(4);
             return throwsDatabaseError([&] { Connection::open(database, Connection::Mode::ReadWriteCreate, 100); });
         }},
        {"login entry of the launchd program", QStringLiteral("autostart/velmora-launchd.desktop"),
         [](const QString&, const QString& fifo) {
             // The entry in the way is replaced by the real one.
             return LaunchdLoginEntry::install(QStringLiteral("/opt/velmora/launchctl"), fifo).isEmpty() &&
                    QFileInfo(fifo).isFile();
         }},
        {"autostart entry", QStringLiteral("autostart/velmora.desktop"),
         [](const QString&, const QString& fifo) {
             return XdgAutostartLoginItem(QStringLiteral("/opt/velmora/velmora"), fifo).status() ==
                    LoginItem::Status::NotRegistered;
         }},
        {"default applications list", QStringLiteral("config/mimeapps.list"),
         [](const QString& home, const QString& fifo) {
             return !XdgSchemeHandlers({{fifo}, {home + QStringLiteral("/applications")}})
                         .hasHandler(QStringLiteral("codex"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempHome home;
        const QString fifo = home.filePath(c.relative);
        ASSERT_TRUE(test::makeFifo(fifo));
        const test::FifoWatchdog watchdog({fifo});
        EXPECT_TRUE(c.unreadable(home.path(), fifo));
        EXPECT_FALSE(watchdog.fired()) << "the reader waited on the FIFO";
    }
}
