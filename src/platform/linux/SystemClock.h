#pragma once

#include "platform/Clock.h"

namespace velmora {

/** The wall clock of the machine, read in the system time zone as it is at each call. */
class SystemClock final : public Clock
{
public:
    QDateTime now() const override;
    QTimeZone timeZone() const override;
};

} // namespace velmora
