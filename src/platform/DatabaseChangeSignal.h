#pragma once

#include <QObject>

namespace velmora {

/**
 * The "database changed outside the job store" signal shared between Velmora processes: posted after a
 * service action, observed by the application to reload its jobs.
 */
class DatabaseChangeSignal : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /** Delivers the change inside this process (queued) and to other Velmora processes; any thread. */
    virtual void post() = 0;

signals:
    void changed();
};

} // namespace velmora
