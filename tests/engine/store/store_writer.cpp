// store_writer DIR (int|float KEY VALUE)... [--die]
// Writes settings into DIR's store the way the game does. With --die it kills itself before
// the store is closed, as a crash or a killed app would, to show writes need no flush.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    engine::Log log;
    auto store = engine::OpenSettingsStore(argv[1], log);
    for (const auto& line : log.lines()) std::fprintf(stderr, "%s\n", line.c_str());
    if (!log.lines().empty()) return 3;
    int i = 2;
    for (; i + 2 < argc && std::string(argv[i]) != "--die"; i += 3) {
        std::string kind = argv[i];
        if (kind == "int")
            store->SetInt(argv[i + 1], std::atoi(argv[i + 2]));
        else if (kind == "float")
            store->SetFloat(argv[i + 1], float(std::atof(argv[i + 2])));
        else
            return 2;
    }
    if (i < argc && std::string(argv[i]) == "--die") std::raise(SIGKILL);
    return 0;
}
