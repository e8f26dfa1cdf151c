#include "app/Commands.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/SceneFile.h"
#include "engine/core/World.h"
#include "engine/store/SettingsStore.h"
#include "game/Types.h"

namespace app {

namespace fs = std::filesystem;

namespace {

const char* kUsage =
    "usage: deadgaze [COMMAND] [OPTIONS]\n"
    "\n"
    "commands:\n"
    "  run --headless --scene NAME --frames N [--dt SECONDS] [--seed S]\n"
    "                 load a scene, run N frames and write the log to stdout\n"
    "  check FILE...  report every fault of scene or template files; exit 1 if any\n"
    "  --help         show this text\n"
    "  --version      show the version\n"
    "\n"
    "options for every command:\n"
    "  --assets DIR   the asset folder (default: the one beside the executable, or ./assets)\n"
    "  --data-dir DIR where the settings are kept (also DEADGAZE_DATA_DIR)\n";

int Usage(const std::string& problem) {
    std::fprintf(stderr, "deadgaze: %s (see deadgaze --help)\n", problem.c_str());
    return 2;
}

// The asset folder: the one given, else one beside or above the executable, else ./assets.
std::string FindAssets(const std::string& given) {
    if (!given.empty()) return given;
    if (const char* env = std::getenv("DEADGAZE_ASSETS"); env && *env) return env;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec)
        for (fs::path p = exe.parent_path(); !p.empty(); p = p.parent_path()) {
            if (fs::is_directory(p / "assets" / "scenes", ec)) return (p / "assets").string();
            if (p == p.root_path()) break;
        }
    return "assets";
}

struct Options {
    std::string command;
    std::vector<std::string> files;
    std::string scene, assets, dataDir;
    long frames = -1;
    double dt = 1.0 / 60.0;
    unsigned long long seed = 1;
    bool headless = false;
};

bool ParseNumber(const std::string& s, double* out) {
    char* end = nullptr;
    *out = std::strtod(s.c_str(), &end);
    return !s.empty() && end && *end == '\0';
}

// Fills options; returns an empty string or the problem.
std::string Parse(const std::vector<std::string>& args, Options* o) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string* out) -> bool {
            if (i + 1 >= args.size()) return false;
            *out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "--version") {
            o->command = a;
        } else if (a == "--headless") {
            o->headless = true;
        } else if (a == "--scene") {
            if (!value(&o->scene)) return "--scene needs a name";
        } else if (a == "--assets") {
            if (!value(&o->assets)) return "--assets needs a folder";
        } else if (a == "--data-dir") {
            if (!value(&o->dataDir)) return "--data-dir needs a folder";
        } else if (a == "--frames") {
            double n;
            if (!value(&v) || !ParseNumber(v, &n) || n < 0 || n != double(long(n)))
                return "--frames needs a whole number";
            o->frames = long(n);
        } else if (a == "--dt") {
            if (!value(&v) || !ParseNumber(v, &o->dt) || !(o->dt > 0) || o->dt > 1)
                return "--dt needs a number of seconds above 0, at most 1";
        } else if (a == "--seed") {
            double n;
            if (!value(&v) || !ParseNumber(v, &n) || n < 0) return "--seed needs a number";
            o->seed = (unsigned long long)n;
        } else if (!a.empty() && a[0] == '-') {
            return "unknown option " + a;
        } else if (o->command.empty()) {
            o->command = a;
        } else {
            o->files.push_back(a);
        }
    }
    return "";
}

// The settings store: --data-dir, else the user's data folder.
void OpenSettings(engine::World& world, const Options& o) {
    std::string dir = o.dataDir.empty() ? engine::DefaultDataDir() : o.dataDir;
    if (dir.empty()) {
        world.log().Write("settings: no data folder; settings last for this run only");
        return;
    }
    world.SetSettings(engine::OpenSettingsStore(dir, world.log()));
}

int Check(const Options& o) {
    if (o.files.empty()) return Usage("check needs at least one file");
    engine::World world;
    game::RegisterTypes(world.types());
    for (auto& f : o.files) {
        std::error_code ec;
        if (!fs::is_regular_file(f, ec)) return Usage("no such file: " + f);
    }
    // A file's asset references are read against the asset folder that holds it.
    int faults = 0;
    for (auto& f : o.files) {
        fs::path p = fs::absolute(f);
        std::string root = FindAssets(o.assets);
        for (fs::path d = p.parent_path(); !d.empty() && d != d.root_path(); d = d.parent_path())
            if (d.filename() == "scenes" || d.filename() == "templates") {
                if (o.assets.empty()) root = d.parent_path().string();
                break;
            }
        world.assets().SetRoot(root);
        for (auto& line : engine::CheckFile(f, world.types(), world.assets())) {
            std::printf("%s\n", line.c_str());
            ++faults;
        }
    }
    return faults ? 1 : 0;
}

int RunHeadless(const Options& o) {
    if (o.scene.empty()) return Usage("run needs --scene NAME");
    if (o.frames < 0) return Usage("run needs --frames N");
    engine::World world(o.seed);
    world.log().SetCapture(false);
    world.log().SetEcho(stdout);
    world.assets().SetRoot(FindAssets(o.assets));
    OpenSettings(world, o);
    game::RegisterTypes(world.types());
    std::error_code ec;
    if (!fs::is_regular_file(world.assets().ScenePath(o.scene), ec))
        return Usage("no scene \"" + o.scene + "\" in " + world.assets().root());
    if (!world.LoadSceneNow(o.scene)) return 1;
    world.log().Write("scene \"" + o.scene + "\" loaded: " + std::to_string(world.objectCount()) +
                      " objects");
    world.RunFrames(int(o.frames), float(o.dt));
    char line[160];
    std::snprintf(line, sizeof line, "run: frames=%ld time=%.3f objects=%zu faults=%d", o.frames,
                  world.time().time, world.objectCount(), world.faultCount());
    world.log().Write(line);
    return world.faultCount() ? 1 : 0;
}

}  // namespace

int Main(const std::vector<std::string>& args) {
    Options o;
    if (std::string problem = Parse(args, &o); !problem.empty()) return Usage(problem);
    if (o.command == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (o.command == "--version") {
        std::printf("deadgaze %s\n", DEADGAZE_VERSION);
        return 0;
    }
    if (o.command == "check") return Check(o);
    if (o.command == "run") {
        if (!o.headless) return Usage("run needs --headless (the window comes with play)");
        return RunHeadless(o);
    }
    if (o.command.empty()) {
        Options demo = o;
        demo.scene = "sample";
        demo.frames = 600;
        return RunHeadless(demo);
    }
    return Usage("unknown command " + o.command);
}

}  // namespace app
