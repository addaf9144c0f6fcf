#pragma once

#include "platform/DatabaseChangeSignal.h"

#include <QDBusMessage>
#include <QString>

namespace velmora {

/**
 * The change signal as a D-Bus session signal: delivered inside the process and, where a session bus
 * exists, broadcast on it for other Velmora processes; without a bus, inside the process only.
 */
class DBusDatabaseChangeSignal : public DatabaseChangeSignal
{
    Q_OBJECT

public:
    explicit DBusDatabaseChangeSignal(QObject* parent = nullptr);

    void post() override;

private slots:
    void onBusSignal(const QDBusMessage& message);

private:
    QString m_ownUniqueName;
};

} // namespace velmora
