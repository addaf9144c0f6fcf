/*
 * Gives the service tests a manager that works on a real database and real files in a temporary
 * home but talks to a scripted runner instead of launchctl. Tests set the runner's script, build a
 * manager, act on services made by the helpers and then inspect the runner, the database and the
 * files. The runner is shared with each manager, so calls made through any of them can be read
 * from the fixture.
 */
#pragma once

#include "FakeServiceRunner.h"
#include "core/launchd/ServiceError.h"
#include "services/launchd/ServiceManager.h"
#include "support/HomeDatabase.h"
#include "support/TempHome.h"

#include <QDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

/** Readable QString values in failure messages. */
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace velmora::test {

/** A manager over a temp-file database and home, with the fake runner and shortened waits. */
class ServiceManagerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_database = openHomeDatabase(m_home);
        ASSERT_TRUE(m_database);
        // The services built by own() use this folder as their working directory, so it has to
        // exist before a test starts one.
        QDir(m_home.path()).mkpath(QStringLiteral("work"));
    }

    ServiceManager manager(ServiceWaits waits = {std::chrono::milliseconds(10), std::chrono::milliseconds(500)}) const
    {
        return ServiceManager(*m_database, m_runner, m_home.path(), QStringLiteral("/opt/velmora/launchctl"),
                              std::nullopt, waits);
    }

    ManagedService own(const QString& name, std::optional<qint64> port = std::nullopt) const
    {
        ManagedService service;
        // Each call makes a new id, so two services with the same name are still different
        // services. The creation time is fixed instead, which keeps comparisons repeatable.
        service.id = ManagedService::newId();
        service.name = name;
        service.command = QStringLiteral("run ") + name;
        service.workingDirectory = m_home.filePath(QStringLiteral("work"));
        service.port = port;
        service.createdAt = QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());
        return service;
    }

    // An empty result means that nothing was thrown. Only exceptions derived from std::exception
    // are turned into text; others pass through and fail the test.
    static QString errorOf(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
        return {};
    }

    /** What launchctl print says for a loaded job. */
    static QString printed(const QString& path, std::optional<int> pid, std::optional<int> exitCode = std::nullopt)
    {
        // With pid 5 and no exit code the text holds the path, "pid = 5" and "last exit code =
        // (never exited)". Without a pid that line is left out, as for a job that is loaded but
        // not running.
        QString text = QStringLiteral("gui/0/x = {\n\tpath = ") + path + u'\n';
        if (pid) {
            text += QStringLiteral("\tpid = ") + QString::number(*pid) + u'\n';
        }
        text += QStringLiteral("\tlast exit code = ")
                + (exitCode ? QString::number(*exitCode) : QStringLiteral("(never exited)")) + QStringLiteral("\n}\n");
        return text;
    }

    TempHome m_home;
    // Declared after the home so that it is destroyed first, while the folder with the database
    // file still exists.
    std::unique_ptr<DatabaseService> m_database;
    std::shared_ptr<FakeServiceRunner> m_runner = std::make_shared<FakeServiceRunner>();
};

} // namespace velmora::test
