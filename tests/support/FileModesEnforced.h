#pragma once

#include <cstdint>

namespace velmora::test {

/**
 * While it lives, the calling thread is held to file modes even when the tests run as root: it lowers the
 * thread's effective capabilities that bypass them (Linux keeps capabilities per thread) and raises them
 * again at the end. For an ordinary user it changes nothing. Whatever must meet the modes has to run on
 * this thread.
 */
class FileModesEnforced
{
public:
    FileModesEnforced();
    ~FileModesEnforced();
    FileModesEnforced(const FileModesEnforced&) = delete;
    FileModesEnforced& operator=(const FileModesEnforced&) = delete;

private:
    bool m_lowered = false;
    std::uint32_t m_savedEffective[2] = {0, 0};
};

} // namespace velmora::test
