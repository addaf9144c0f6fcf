#pragma once

#include "platform/LoginItem.h"

namespace velmora::test {

/** A login item held in memory; set `refusal` to make every toggle fail with that description. */
class FakeLoginItem final : public LoginItem
{
public:
    Status currentStatus = Status::NotRegistered;
    QString refusal;
    int registerCalls = 0;
    int unregisterCalls = 0;

    Status status() const override { return currentStatus; }

    QString registerItem() override
    {
        ++registerCalls;
        if (refusal.isEmpty()) {
            currentStatus = Status::Enabled;
        }
        return refusal;
    }

    QString unregisterItem() override
    {
        ++unregisterCalls;
        if (refusal.isEmpty()) {
            currentStatus = Status::NotRegistered;
        }
        return refusal;
    }
};

} // namespace velmora::test
