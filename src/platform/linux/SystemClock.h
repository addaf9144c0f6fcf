#pragma once

#include "platform/Clock.h"

namespace velmora {

/** The wall clock of the machine. */
class SystemClock final : public Clock
{
public:
    QDateTime now() const override;
};

} // namespace velmora
