#pragma once

#include "services/launchd/ServiceProcessRunning.h"

#include <QMutex>
#include <QStringList>

#include <functional>

namespace velmora::test {

/**
 * Stands in for launchctl and lsof: records every call ("launchctl print gui/0/x", "lsof -w …") and answers
 * through a script that sees the program name and the arguments.
 */
class FakeServiceRunner : public ServiceProcessRunning
{
public:
    using Script = std::function<ServiceProcessResult(const QString& program, const QStringList& arguments)>;

    void setScript(Script script)
    {
        QMutexLocker lock(&m_mutex);
        m_script = std::move(script);
    }

    ServiceProcessResult run(const QString& executable, const QStringList& arguments) const override
    {
        Script script;
        {
            QMutexLocker lock(&m_mutex);
            const QString program = executable.section(u'/', -1);
            m_calls.append(program + u' ' + arguments.join(u' '));
            script = m_script;
        }
        return script(executable.section(u'/', -1), arguments);
    }

    QStringList calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

    /** The verbs of the launchctl calls, in order ("print", "bootstrap", …). */
    QStringList verbs() const
    {
        QStringList result;
        for (const QString& call : calls()) {
            if (call.startsWith(QStringLiteral("launchctl "))) {
                result.append(call.section(u' ', 1, 1));
            }
        }
        return result;
    }

    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_calls.clear();
    }

private:
    mutable QMutex m_mutex;
    mutable QStringList m_calls;
    Script m_script = [](const QString&, const QStringList&) { return ServiceProcessResult{113, {}}; };
};

} // namespace velmora::test
