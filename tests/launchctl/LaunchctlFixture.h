#pragma once

#include "support/TempHome.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <unistd.h>

namespace velmora::test {

struct LaunchctlResult
{
    int code = -1;
    QString out;
    QString err;
};

/**
 * The launchctl program in a temporary HOME with its own XDG_RUNTIME_DIR and XDG_STATE_HOME. Every label
 * still loaded at the end is booted out and awaited, so no supervisor outlives the test.
 */
class LaunchctlFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(m_home.path()).mkpath(QStringLiteral("run"));
        QDir(m_home.path()).mkpath(QStringLiteral("state"));
        QDir(m_home.path()).mkpath(QStringLiteral("Library/LaunchAgents"));
        m_home.setEnv("XDG_RUNTIME_DIR", m_home.filePath(QStringLiteral("run")).toUtf8());
        m_home.setEnv("XDG_STATE_HOME", m_home.filePath(QStringLiteral("state")).toUtf8());
    }

    void TearDown() override
    {
        for (const QString& label : std::as_const(m_labels)) {
            if (launchctl({QStringLiteral("print"), target(label)}).code == 0) {
                launchctl({QStringLiteral("bootout"), target(label)});
            }
        }
        for (const QString& label : std::as_const(m_labels)) {
            EXPECT_TRUE(waitFor([&] { return launchctl({QStringLiteral("print"), target(label)}).code != 0; }))
                << label.toStdString() << " outlived its test";
        }
    }

    static QString program() { return QStringLiteral(VELMORA_LAUNCHCTL_PATH); }
    static QString domain() { return QStringLiteral("gui/") + QString::number(::getuid()); }
    static QString target(const QString& label) { return domain() + u'/' + label; }

    LaunchctlResult launchctl(const QStringList& arguments)
    {
        QProcess process;
        process.start(program(), arguments);
        process.waitForFinished(30000);
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
    }

    /** Writes an agent whose program is `/bin/sh -c script`; `extra` is raw XML inside the dictionary. */
    QString writeAgent(const QString& path, const QString& label, const QString& script, const QString& extra = {})
    {
        m_labels.append(label);
        QString escaped = script.toHtmlEscaped();
        writeFile(path, (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                        "<key>Label</key><string>")
                         + label + QStringLiteral("</string><key>ProgramArguments</key><array><string>/bin/sh</string>"
                                                  "<string>-c</string><string>")
                         + escaped + QStringLiteral("</string></array>") + extra + QStringLiteral("</dict></plist>\n"))
                            .toUtf8());
        return path;
    }

    static QString field(const QString& output, const QString& key)
    {
        for (const QString& line : output.split(u'\n')) {
            const QString prefix = u'\t' + key + QStringLiteral(" = ");
            if (line.startsWith(prefix)) {
                return line.mid(prefix.size());
            }
        }
        return {};
    }

    QString printField(const QString& label, const QString& key)
    {
        return field(launchctl({QStringLiteral("print"), target(label)}).out, key);
    }

    /** Polls without racing the clock: a generous limit, only for processes that really take time. */
    static bool waitFor(const std::function<bool()>& predicate, int timeoutMs = 20000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (predicate()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return predicate();
    }

    TempHome m_home;
    QStringList m_labels;
};

} // namespace velmora::test
