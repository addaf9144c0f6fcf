#pragma once

#include <QObject>

namespace velmora {

/** Tells when the computer has resumed from sleep, so the scheduler can run what came due meanwhile. */
class WakeMonitor : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void didWake();
};

} // namespace velmora
