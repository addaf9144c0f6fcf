#include "launchctl/LaunchctlProgram.h"

#include <climits>
#include <string>
#include <vector>

#include <unistd.h>

int main(int argc, char* argv[])
{
    // Supervisors are started from this very binary; /proc/self/exe survives a relative argv[0].
    char self[PATH_MAX] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string program = length > 0 ? std::string(self, static_cast<std::size_t>(length)) : std::string(argv[0]);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return velmora::launchd::runLaunchctl(program, arguments);
}
