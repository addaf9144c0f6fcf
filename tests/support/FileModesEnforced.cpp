/*
 * Lowering reads the thread's capability sets, saves both effective words, clears the overriding
 * bits and writes the sets back; the destructor restores the saved words only if that write
 * succeeded. The permitted sets stay as they were, which is what allows the bits to be raised
 * again. Both ends must run on the same thread, because pid 0 in the header means the caller.
 */
#include "support/FileModesEnforced.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velmora::test {

namespace {

// The capabilities that let a process ignore read, write and search bits and owner checks.
constexpr int overriding[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};

bool readCapabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
}

bool writeCapabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

FileModesEnforced::FileModesEnforced()
{
    __user_cap_data_struct data[2]{};
    if (!readCapabilities(data)) {
        ADD_FAILURE() << "capget failed";
        return;
    }
    m_savedEffective[0] = data[0].effective;
    m_savedEffective[1] = data[1].effective;
    bool any = false;
    for (int capability : overriding) {
        // Version 3 spreads the bits over two 32-bit words: CAP_FOWNER is 3, so it is mask 0x8 in
        // word 0.
        const std::uint32_t bit = 1u << (capability % 32);
        any = any || (data[capability / 32].effective & bit) != 0;
        data[capability / 32].effective &= ~bit;
    }
    if (!any) {
        return;
    }
    if (!writeCapabilities(data)) {
        ADD_FAILURE() << "capset failed: file modes cannot be enforced for this thread";
        return;
    }
    m_lowered = true;
}

FileModesEnforced::~FileModesEnforced()
{
    if (!m_lowered) {
        return;
    }
    // Read afresh, so that only the effective words change on the way back.
    __user_cap_data_struct data[2]{};
    if (!readCapabilities(data)) {
        return;
    }
    data[0].effective = m_savedEffective[0];
    data[1].effective = m_savedEffective[1];
    EXPECT_TRUE(writeCapabilities(data)) << "capset failed when raising the capabilities again";
}

} // namespace velmora::test
