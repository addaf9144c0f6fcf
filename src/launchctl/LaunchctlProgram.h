#pragma once

#include <string>
#include <vector>

namespace velmora::launchd {

/**
 * The launchctl-compatible command line: print, print-disabled, enable, disable, kickstart, bootstrap,
 * bootout and the internal __supervise and __login. Messages are English on stderr; the exit code is
 * the answer. `self` is the program's own path, used to start supervisors.
 */
int runLaunchctl(const std::string& self, const std::vector<std::string>& arguments);

} // namespace velmora::launchd
