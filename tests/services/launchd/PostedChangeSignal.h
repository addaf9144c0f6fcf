#pragma once

#include "platform/DatabaseChangeSignal.h"

#include <QMetaObject>

namespace velmora::test {

/** The change signal delivered inside the process only, as it is without a session bus. */
class PostedChangeSignal final : public DatabaseChangeSignal
{
public:
    void post() override { QMetaObject::invokeMethod(this, &DatabaseChangeSignal::changed, Qt::QueuedConnection); }
};

} // namespace velmora::test
