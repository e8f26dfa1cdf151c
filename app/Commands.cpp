#include "app/Commands.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/Arguments.h"
#include "app/AssetFolder.h"
#include "app/Autoplay.h"
#include "app/Bundle.h"
#include "app/FrameTimes.h"
#include "app/LogSetup.h"
#include "app/Play.h"
#include "app/Replay.h"
#include "app/Signals.h"
#include "engine/Engine.h"
#include "engine/ads/Ads.h"
#include "engine/audio/AudioDevice.h"
#include "engine/bundles/Bundles.h"
#include "engine/core/SceneFile.h"
#include "engine/core/World.h"
#include "engine/store/SettingsStore.h"
#include "game/Types.h"
#include "game/foundation/SettingsKeys.h"

namespace app {

namespace fs = std::filesystem;

namespace {

const char* kUsage =
    "usage: deadgaze [COMMAND] [OPTIONS]\n"
    "\n"
    "commands:\n"
    "  (none)         play: in a window where there is a display, else the headless demo\n"
    "  play [--scene NAME] [--size WxH] [--fullscreen] [--headless] [--seconds N] [--record F]\n"
    "       [--frame-times FILE]\n"
    "                 play, from the menu \"start\" unless --scene names another scene; in\n"
    "                 the menu the mouse is the pointer, in the level it turns the head, the\n"
    "                 left button touches the screen, WASD and the arrows are the stick,\n"
    "                 C recentres the view\n"
    "  run --headless --scene NAME --frames N [--dt SECONDS] [--seed S]\n"
    "                 load a scene, run N frames and write its messages to stdout\n"
    "  autoplay [--seconds N] [--seed S] [--move-mode M] [--bot B] [--shots DIR] [--headless]\n"
    "           [--fast] [--frame-times FILE]\n"
    "                 the bot plays a whole run through the player's inputs, from the menu\n"
    "                 (the pointer) into the level (the head, the gaze, the touch, the stick)\n"
    "                 on the gaze rig (M 1, the default) or the joystick rig (M 2), for at\n"
    "                 most N seconds of game time (default 900), and prints one line:\n"
    "                 seconds, frames, scene, stage, kills, health, lowest health, ammunition,\n"
    "                 pick-ups, explosives, blast, boss, faults, outcome; exit 1 after a scene\n"
    "                 fault or a failed load. B \"perfect\" (the default) sees all round and\n"
    "                 turns at once; B \"human\" plays like a person in a headset: it sees\n"
    "                 only what is in view, reacts in about 0.3 s, turns at most 180 deg/s\n"
    "                 and walks at the menu's normal speed\n"
    "  replay FILE [--shots DIR] [--headless] [--until SECONDS]\n"
    "                 play back a recording made with --record, in a window or headless,\n"
    "                 with the settings it started with (yours are not touched), and print\n"
    "                 its closing line; exit 1 for a file that is not a readable recording\n"
    "  check FILE...  report every fault of scene or template files; exit 1 if any\n"
    "%s"
    "  --help         show this text\n"
    "  --version      show the version\n"
    "\n"
    "options for every command:\n"
    "  --assets DIR   the asset folder (also DEADGAZE_ASSETS; default: the build's checkout,\n"
    "                 else ../share/deadgaze beside the executable, else ./assets)\n"
    "  --data-dir DIR where the settings are kept (also DEADGAZE_DATA_DIR)\n"
    "  --log FILE     write the full log to FILE, the last runs kept as FILE.1..FILE.4\n"
    "                 (default: $XDG_STATE_HOME/deadgaze/deadgaze.log)\n"
    "  --verbose      show the game's own log lines on the console too\n"
    "  --shots DIR    write screenshots (PNG) into DIR\n"
    "  --shot-every S a screenshot every S seconds of game time\n"
    "  --bundle-url U fetch the more-games bundle from U instead of the configured URL\n"
    "  --record FILE  (play, autoplay) record what the game reads from the player, frame by\n"
    "                 frame, for `deadgaze replay FILE`; a recorded run fetches no bundle\n"
    "  --frame-times FILE  (play, autoplay) write a line per frame to FILE after a header:\n"
    "                 game time in s, frame ms, draw calls per eye, triangles per frame; the\n"
    "                 closing line then gives the worst frame and the 99th percentile in ms\n";

// Returns 2 so that a caller can report and leave in one statement. SetUpWorld uses just the
// message and fails with false, which its callers turn into 1.
int Usage(const std::string& problem) {
    std::fprintf(stderr, "deadgaze: %s (see deadgaze --help)\n", problem.c_str());
    return 2;
}

struct Options {
    std::string command;
    std::vector<std::string> files;
    std::string scene, assets, dataDir;
    long frames = -1;
    double dt = 1.0 / 60.0;
    uint64_t seed = 1;
    bool headless = false;
    bool fullscreen = false;
    bool fast = false;
    bool verbose = false;
    int width = 1280, height = 720;
    double seconds = 0;
    std::string shotsDir;
    double shotEvery = 0;
    std::string logFile;
    std::string frameTimesFile;
    int moveMode = 1;
    std::string bot = "perfect";
    std::string bundleUrl;
    std::string record;
    double until = 0;
};

// The options that take a number, each read as its own type with its range.
std::string ParseValue(const std::string& a, const std::string& v, Options* o) {
    if (a == "--size") return ParseSize(a, v, 16, 8192, &o->width, &o->height);
    // A run of a day of game time at most; the frame time stays well within a float.
    if (a == "--seconds") return ParseSeconds(a, v, 0, 86400, &o->seconds);
    if (a == "--shot-every") return ParseSeconds(a, v, 0.001, 86400, &o->shotEvery);
    if (a == "--until") return ParseSeconds(a, v, 0, 86400, &o->until);
    if (a == "--dt") return ParseSeconds(a, v, 0.0001, 1, &o->dt);
    if (a == "--frames") {
        uint64_t n = 0;
        std::string problem = ParseWhole(a, v, 0, INT32_MAX, &n);
        o->frames = long(n);
        return problem;
    }
    if (a == "--seed") return ParseWhole(a, v, 0, UINT64_MAX, &o->seed);
    if (a == "--move-mode") {
        uint64_t n = 1;
        std::string problem = ParseWhole(a, v, 1, 2, &n);
        o->moveMode = int(n);
        return problem;
    }
    return "";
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
        } else if (a == "--fullscreen") {
            o->fullscreen = true;
        } else if (a == "--fast") {
            o->fast = true;
        } else if (a == "--verbose") {
            o->verbose = true;
        } else if (a == "--size" || a == "--seconds" || a == "--shot-every" || a == "--frames" ||
                   a == "--dt" || a == "--seed" || a == "--move-mode" || a == "--until") {
            if (!value(&v)) return a + " needs a value";
            if (std::string problem = ParseValue(a, v, o); !problem.empty()) return problem;
        } else if (a == "--bot") {
            if (!value(&v)) return "--bot needs a name";
            if (!IsBotPolicy(v)) return "--bot: expected perfect or human, got \"" + v + "\"";
            o->bot = v;
        } else if (a == "--log") {
            if (!value(&o->logFile)) return "--log needs a file";
        } else if (a == "--frame-times") {
            if (!value(&o->frameTimesFile) || o->frameTimesFile.empty())
                return "--frame-times needs a file";
        } else if (a == "--record") {
            if (!value(&o->record)) return "--record needs a file";
        } else if (a == "--shots") {
            if (!value(&o->shotsDir)) return "--shots needs a folder";
        } else if (a == "--scene") {
            if (!value(&o->scene)) return "--scene needs a name";
        } else if (a == "--assets") {
            if (!value(&o->assets)) return "--assets needs a folder";
        } else if (a == "--data-dir") {
            if (!value(&o->dataDir)) return "--data-dir needs a folder";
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
    // Needs the world's log set up first, since both branches below use it. Without a folder,
    // neither the store nor the ads' data folder is set.
    std::string dir = o.dataDir.empty() ? engine::DefaultDataDir() : o.dataDir;
    if (dir.empty()) {
        world.log().Write("settings: no data folder; settings last for this run only");
        return;
    }
    world.SetSettings(engine::OpenSettingsStore(dir, world.log()));
    world.Service<engine::Ads>().SetDataDir(dir);  // the device's id lives beside the settings
}

// What is wrong with a path given to check, or "": it is looked at without being opened, so
// a FIFO or a device is named, never read.
std::string NotAFileToCheck(const std::string& f) {
    struct stat st {};
    if (::stat(f.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR
                   ? "no such file: " + f
                   : "cannot read " + f + ": " + std::strerror(errno);
    if (S_ISREG(st.st_mode)) return "";
    if (S_ISDIR(st.st_mode)) return f + " is a folder, not a file";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return f + " is a device, not a file";
    if (S_ISFIFO(st.st_mode)) return f + " is a FIFO, not a file";
    return f + " is not a regular file";
}

int Check(const Options& o) {
    if (o.files.empty()) return Usage("check needs at least one file");
    engine::World world;
    game::RegisterTypes(world.types());
    for (auto& f : o.files)
        if (std::string problem = NotAFileToCheck(f); !problem.empty()) return Usage(problem);
    // A file's asset references are read against the asset folder that holds it.
    int faults = 0;
    for (auto& f : o.files) {
        if (StopSignal()) break;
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
    return ExitStatus(faults ? 1 : 0);
}

// Where the headless demo keeps its screenshots: $XDG_STATE_HOME/deadgaze/shots (when
// absolute), else ~/.local/state/deadgaze/shots, never the working folder.
std::string DefaultShotsDir() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return (fs::path(state) / "deadgaze" / "shots").string();
    const char* home = std::getenv("HOME");
    if (home && *home) return (fs::path(home) / ".local/state/deadgaze/shots").string();
    // With neither variable usable, the system's temporary folder serves.
    return (fs::temp_directory_path() / "deadgaze-shots").string();
}

// Runs a fixed number of frames; a stop signal ends the run after the frame it came in.
long RunFrames(engine::World& world, long frames, float dt) {
    // The signal is tested before each tick, so the result can be less than frames, and is 0 if a
    // signal had already come.
    long done = 0;
    while (done < frames && !StopSignal()) {
        world.Tick(dt);
        ++done;
    }
    return done;
}

// Sets the log up for a mode: a --log that cannot be written (or is no regular file) is a
// usage problem in every mode, said once; the default log failing is one line on the console
// and the run goes on without a file.
bool LogReady(engine::Log& log, std::FILE* console, const Options& o) {
    std::string problem;
    if (SetUpLog(log, console, o.verbose, o.logFile, o.logFile.empty() ? nullptr : &problem))
        return true;
    if (o.logFile.empty()) return true;
    Usage(problem);
    return false;
}

// The run's own folder for its screenshots, inside `dir`; "" when there is none to be had,
// with the problem said once (a --shots given is then a usage problem: *usage).
std::string ShotsFolder(const std::string& dir, bool given, bool* usage) {
    if (dir.empty()) return "";
    std::string error;
    std::string run = MakeRunShotsFolder(dir, &error);
    if (run.empty()) {
        if (given)
            *usage = Usage("--shots: " + error) != 0;
        else
            std::fprintf(stderr, "deadgaze: %s; no screenshots this run\n", error.c_str());
    }
    return run;
}

// A world ready to play: the game's types, the assets, the settings store, the log. The bot
// plays as on a fresh install, keeping no settings, unless --data-dir names a folder. 0, or
// the exit status when it is not: 2 for a usage problem, 1 for a scene that does not load.
// With `header`, the run is recorded: the header is filled in for it.
int SetUpWorld(engine::World& world, const Options& o, const std::string& scene, bool bot = false,
               engine::RecordingHeader* header = nullptr) {
    if (!LogReady(world.log(), stderr, o)) return 2;
    world.assets().SetRoot(FindAssets(o.assets));
    if (!bot || !o.dataDir.empty()) OpenSettings(world, o);
    // Straight into the level, with no menu to ask: the rig the bot was told, at the walking
    // speed it picks in the menu (the perfect bot the fast one, the human bot the normal one).
    if (bot && scene != "start") {
        game::Write(world.settings(), game::keys::MoveMode, o.moveMode);
        game::Write(world.settings(), game::keys::Speed, o.bot == "human" ? 2.f : 3.f);
    }
    game::RegisterTypes(world.types());
    engine::ConnectEngine(world);
    ApplyBundleUrl(world, o.bundleUrl);
    std::error_code ec;
    if (!fs::is_regular_file(world.assets().ScenePath(scene), ec))
        return Usage("no scene \"" + scene + "\" in " + world.assets().root());
    if (header) {
        // A recorded run depends on no network or cache: the bundle is not fetched.
        world.Service<engine::Bundles>().SetOffline(true);
        using Kind = engine::RecordingHeader::Kind;
        const int rig = bot ? o.moveMode : game::Read(world.settings(), game::keys::MoveMode);
        *header = HeaderForRun(world, bot ? Kind::Autoplay : Kind::Play, scene, o.seed, rig);
    }
    if (world.LoadSceneNow(scene)) return 0;
    if (StopSignal()) world.log().Write("stopped by signal " + std::to_string(StopSignal()));
    return ExitStatus(1);
}

int PlayScene(const Options& o, const std::string& scene) {
    engine::World world(o.seed);
    PlayOptions p;
    p.record = o.record;
    if (int rc = SetUpWorld(world, o, scene, false, o.record.empty() ? nullptr : &p.recording))
        return rc;
    bool usage = false;
    const std::string shots = ShotsFolder(o.shotsDir, true, &usage);
    if (usage) return 2;
    p.width = o.width;
    p.height = o.height;
    p.fullscreen = o.fullscreen;
    p.headless = o.headless;
    p.fast = o.fast;
    p.seconds = o.seconds;
    p.shotsDir = shots;
    p.shotEvery = o.shotEvery;
    FrameTimes times;
    if (!o.frameTimesFile.empty()) {
        std::string error;
        if (!times.Open(o.frameTimesFile, &error))
            return Usage("cannot write the frame times to " + error);
        p.frameTimes = &times;
    }
    int rc = Play(world, p);
    if (p.frameTimes && !times.Close())
        world.log().Write("frame times: writing " + o.frameTimesFile + " failed");
    // The closing line of a recorded run, or of one that keeps its frame times (with the
    // worst frame and the 99th percentile).
    if ((!o.record.empty() && rc != 2) || p.frameTimes) {
        const std::string figures = p.frameTimes ? times.Figures() : "";
        std::printf("%s%s\n", PlaySummary(world).c_str(), figures.c_str());
        std::fflush(stdout);
    }
    return ExitStatus(rc ? rc : (world.faultCount() ? 1 : 0));
}

// Where a run starts: the main menu "start" as the game ships, else the level, else the
// sample scene.
std::string DefaultScene(const Options& o) {
    // A named scene is returned unchecked, and so is "sample" below; SetUpWorld reports either one
    // if its file is missing.
    if (!o.scene.empty()) return o.scene;
    std::error_code ec;
    for (const char* name : {"start", "CountrySide"})
        if (fs::is_regular_file(
                fs::path(FindAssets(o.assets)) / "scenes" / (std::string(name) + ".scene.json"),
                ec))
            return name;
    return "sample";
}

int RunHeadless(const Options& o) {
    if (o.scene.empty()) return Usage("run needs --scene NAME");
    if (o.frames < 0) return Usage("run needs --frames N");
    engine::SelectNullAudioDriver();
    engine::World world(o.seed);
    if (!LogReady(world.log(), stdout, o)) return 2;
    world.assets().SetRoot(FindAssets(o.assets));
    OpenSettings(world, o);
    game::RegisterTypes(world.types());
    engine::ConnectEngine(world);
    ApplyBundleUrl(world, o.bundleUrl);
    std::error_code ec;
    if (!fs::is_regular_file(world.assets().ScenePath(o.scene), ec))
        return Usage("no scene \"" + o.scene + "\" in " + world.assets().root());
    if (!world.LoadSceneNow(o.scene)) {
        if (StopSignal()) world.log().Write("stopped by signal " + std::to_string(StopSignal()));
        return ExitStatus(1);
    }
    world.log().Write("scene \"" + o.scene + "\" loaded: " + std::to_string(world.objectCount()) +
                      " objects");
    const long frames = RunFrames(world, o.frames, float(o.dt));
    if (StopSignal()) world.log().Write("stopped by signal " + std::to_string(StopSignal()));
    char line[160];
    std::snprintf(line, sizeof line, "run: frames=%ld time=%.3f objects=%zu faults=%d", frames,
                  world.time().time, world.objectCount(), world.faultCount());
    world.log().Write(line);
    return ExitStatus(world.faultCount() ? 1 : 0);
}

}  // namespace

int Main(const std::vector<std::string>& allArgs) {
    if (!allArgs.empty() && allArgs[0] == "bundle") return BundleCommand(allArgs);
    Options o;
    std::string urlProblem;
    const std::vector<std::string> args = TakeBundleUrl(allArgs, &o.bundleUrl, &urlProblem);
    if (!urlProblem.empty()) return Usage(urlProblem);
    if (std::string problem = Parse(args, &o); !problem.empty()) return Usage(problem);
    InstallStopSignals();
    if (o.command == "--help") {
        std::printf(kUsage, kBundleUsage);
        return 0;
    }
    if (o.command == "--version") {
        std::printf("deadgaze %s\n", DEADGAZE_VERSION);
        return 0;
    }
    if (!o.record.empty() && !o.command.empty() && o.command != "play" && o.command != "autoplay")
        return Usage("--record is for play and autoplay");
    if (!o.frameTimesFile.empty() && !o.command.empty() && o.command != "play" &&
        o.command != "autoplay")
        return Usage("--frame-times is for play and autoplay");
    if (o.until > 0 && o.command != "replay") return Usage("--until is for replay");
    if (o.command == "check") return Check(o);
    if (o.command == "run") {
        if (!o.headless) return Usage("run needs --headless (the window comes with play)");
        return RunHeadless(o);
    }
    if (o.command == "play") return PlayScene(o, DefaultScene(o));
    if (o.command == "replay") {
        if (o.files.size() != 1) return Usage("replay needs one recording");
        ReplayOptions r;
        r.file = o.files[0];
        r.assets = o.assets;
        r.logFile = o.logFile;
        bool usage = false;
        r.shotsDir = ShotsFolder(o.shotsDir, true, &usage);  // the replay's own folder in it
        if (usage) return 2;
        r.shotEvery = o.shotEvery;
        r.until = o.until;
        r.headless = o.headless;
        r.verbose = o.verbose;
        return Replay(r);
    }
    if (o.command == "autoplay" || o.command.empty()) {
        const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
        if (o.command.empty() && display && !o.headless) return PlayScene(o, DefaultScene(o));
        // The bot; with no command and no display, the headless demo with its screenshots.
        Options a = o;
        if (o.command.empty()) {
            a.headless = a.fast = true;
            if (a.shotsDir.empty()) a.shotsDir = DefaultShotsDir();
        }
        AutoplayOptions bot;
        bot.seconds = a.seconds > 0 ? a.seconds : 900;
        bot.menu.moveMode = a.moveMode;
        bot.bot = a.bot;
        bot.headless = a.headless;
        bot.fast = a.fast;
        bot.width = a.width;
        bot.height = a.height;
        bot.shotsDir = a.shotsDir;
        if (a.shotEvery > 0) bot.shotEvery = a.shotEvery;
        FrameTimes times;
        if (!a.frameTimesFile.empty()) {
            std::string error;
            if (!times.Open(a.frameTimesFile, &error))
                return Usage("cannot write the frame times to " + error);
            bot.frameTimes = &times;
        }
        bot.record = a.record;
        if (a.headless) engine::SelectNullAudioDriver();
        engine::World world(a.seed);
        if (int rc = SetUpWorld(world, a, DefaultScene(a), true,
                                a.record.empty() ? nullptr : &bot.recording))
            return rc;
        // The shots go into a folder of this run's own inside the folder asked for.
        bool usage = false;
        bot.shotsDir = ShotsFolder(a.shotsDir, !o.shotsDir.empty(), &usage);
        if (usage) return 2;
        int rc = Autoplay(world, bot);
        if (bot.frameTimes && !times.Close())
            world.log().Write("frame times: writing " + a.frameTimesFile + " failed");
        if (!bot.shotsDir.empty())
            std::printf("deadgaze: screenshots are in %s\n",
                        fs::absolute(bot.shotsDir).string().c_str());
        return ExitStatus(rc);
    }
    return Usage("unknown command " + o.command);
}

}  // namespace app
