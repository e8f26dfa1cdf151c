// The bundle commands of the deadgaze executable and the --bundle-url option.
//   deadgaze bundle pack DIR OUT [--version N]   makes a bundle of a folder
//   deadgaze bundle serve DIR [--port P]         serves DIR's *.bundle on 127.0.0.1
#pragma once

#include <string>
#include <vector>

namespace engine {
class World;
}

namespace app {

extern const char* const kBundleUsage;

// Runs `bundle ...` (args[0] is "bundle"); the process exit code.
int BundleCommand(const std::vector<std::string>& args);

// Takes `--bundle-url URL` out of the arguments; the rest, or a problem in *problem.
std::vector<std::string> TakeBundleUrl(const std::vector<std::string>& args, std::string* url,
                                       std::string* problem);

// Points the world's bundle fetches at `url` (nothing when empty).
void ApplyBundleUrl(engine::World& world, const std::string& url);

}  // namespace app
