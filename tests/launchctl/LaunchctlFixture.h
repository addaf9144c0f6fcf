#pragma once

#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <signal.h>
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

    /** One process as /proc tells it; `exists` false once it is gone. Zombies count as gone for `runs`. */
    struct ProcessInfo
    {
        bool exists = false;
        char state = '?';
        pid_t parent = 0;
        pid_t group = 0;
        bool runs() const { return exists && state != 'Z' && state != 'X'; }
    };

    static ProcessInfo processInfo(pid_t pid)
    {
        QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
        if (pid <= 0 || !file.open(QIODevice::ReadOnly)) {
            return {};
        }
        const QByteArray text = file.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 3) {
            return {};
        }
        return {true, fields.at(0).isEmpty() ? '?' : fields.at(0).at(0), fields.at(1).toInt(), fields.at(2).toInt()};
    }

    /** Every process now in /proc, with its facts. */
    static QList<std::pair<pid_t, ProcessInfo>> processes()
    {
        QList<std::pair<pid_t, ProcessInfo>> all;
        for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool number = false;
            const pid_t pid = name.toInt(&number);
            if (number) {
                if (const ProcessInfo info = processInfo(pid); info.exists) {
                    all.append({pid, info});
                }
            }
        }
        return all;
    }

    /** The running (not zombie) members of a process group. */
    static QList<pid_t> groupMembers(pid_t group)
    {
        QList<pid_t> members;
        for (const auto& [pid, info] : processes()) {
            if (info.group == group && info.runs()) {
                members.append(pid);
            }
        }
        return members;
    }

    /** A failed test leaves no job running: kills what is left of the group. */
    static void endGroup(pid_t group)
    {
        if (group > 1 && !groupMembers(group).isEmpty()) {
            ::kill(-group, SIGKILL);
        }
    }

    static QList<pid_t> runningChildren(pid_t parent)
    {
        QList<pid_t> children;
        for (const auto& [pid, info] : processes()) {
            if (info.parent == parent && info.runs()) {
                children.append(pid);
            }
        }
        return children;
    }

    /**
     * A launchctl call run in a process group of its own that also holds a sentinel `sleep`: whatever the
     * call signals by group (its own, pid 0) reaches the sentinel too.
     */
    struct GroupedCall
    {
        std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
        pid_t sentinel = 0;

        ~GroupedCall()
        {
            if (sentinel > 0) {
                ::kill(sentinel, SIGKILL);
            }
        }
        bool sentinelRuns() const { return processInfo(sentinel).runs(); }
        LaunchctlResult finish()
        {
            process->waitForFinished(30000);
            return {process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1,
                    QString::fromUtf8(process->readAllStandardOutput()),
                    QString::fromUtf8(process->readAllStandardError())};
        }
    };

    std::unique_ptr<GroupedCall> startGrouped(const QStringList& arguments)
    {
        auto call = std::make_unique<GroupedCall>();
        const QString sentinelFile = m_home.filePath(QStringLiteral("sentinel-%1").arg(++m_groupedCalls));
        call->process->setChildProcessModifier([] { ::setsid(); });
        // The shell starts the sentinel in its own group, writes its pid, then becomes launchctl.
        call->process->start(QStringLiteral("/bin/sh"),
                             QStringList{QStringLiteral("-c"), QStringLiteral("sleep 120 & echo $! > \"$0\"; exec \"$@\""),
                                         sentinelFile, program()}
                                 + arguments);
        EXPECT_TRUE(call->process->waitForStarted(30000));
        const auto sentinel = [&] {
            QFile file(sentinelFile);
            return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
        };
        EXPECT_TRUE(waitFor([&] { return sentinel() > 0; }));
        call->sentinel = sentinel();
        return call;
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
    int m_groupedCalls = 0;
};

} // namespace velmora::test
