#pragma once

#include <QDBusMessage>
#include <QObject>

namespace velmora {

/**
 * The "database changed outside the job store" signal shared between Velmora processes: posted after a
 * service action, observed by the application to reload its jobs. It is delivered inside the process
 * and, where a session bus exists, broadcast on it for other Velmora processes.
 */
class DatabaseChangeSignal : public QObject
{
    Q_OBJECT

public:
    explicit DatabaseChangeSignal(QObject* parent = nullptr);

    /** Delivers the change inside this process (queued) and broadcasts it; callable from any thread. */
    void post();

signals:
    void changed();

private slots:
    void onBusSignal(const QDBusMessage& message);

private:
    QString m_ownUniqueName;
};

} // namespace velmora
