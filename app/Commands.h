// The commands of the deadgaze executable. Each returns the process exit code: 0 for success,
// 1 for faults in the data it was given, 2 for a bad command line or a missing file.
#pragma once

#include <string>
#include <vector>

namespace app {

int Main(const std::vector<std::string>& args);

}  // namespace app
