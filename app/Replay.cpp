/*
 * Plays a recorded run again, and fills in the header that a new recording starts with. Replay
 * loads the file, compares its version and build id with this program's, and makes a world from
 * the recorded seed. PrepareReplay must then put in the settings and connect the engine before it
 * loads the scene. Play runs the frames, with a Replayer giving input and time steps, and for an
 * autoplay recording a bot follows along. The summary and the exit code come from the `after`
 * callback, since Play does not return in a browser.
 */
#include "app/Replay.h"

#if !defined(__EMSCRIPTEN__)
#include <link.h>
#endif

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/AssetFolder.h"
#include "app/Autoplay.h"
#include "app/LogSetup.h"
#include "app/Play.h"
#include "app/Signals.h"
#include "engine/Engine.h"
#include "engine/audio/AudioDevice.h"
#include "engine/bundles/Bundles.h"
#include "engine/core/World.h"
#include "engine/links/Links.h"
#include "engine/replay/Recorder.h"
#include "game/Types.h"
#include "game/foundation/SettingsKeys.h"

namespace app {

namespace {

#if !defined(__EMSCRIPTEN__)
// Reads the build id note of the program itself (the first object dl_iterate_phdr names).
int FindBuildId(dl_phdr_info* info, size_t, void* out) {
    auto* id = static_cast<std::string*>(out);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_NOTE) continue;
        // p_vaddr is relative to where the object was loaded, so dlpi_addr is added to get its
        // address in memory.
        const char* at = reinterpret_cast<const char*>(info->dlpi_addr + ph.p_vaddr);
        const char* end = at + ph.p_memsz;
        while (at + sizeof(ElfW(Nhdr)) <= end) {
            ElfW(Nhdr) note;
            // The header is copied out so that the read does not rely on how `at` is aligned.
            std::memcpy(&note, at, sizeof note);
            const char* name = at + sizeof note;
            // Name and descriptor are each padded to a multiple of 4 bytes: a length of 5 takes up
            // 8, while "GNU" with its closing null is 4 and needs no padding.
            const char* desc = name + ((note.n_namesz + 3) & ~3u);
            const char* next = desc + ((note.n_descsz + 3) & ~3u);
            // A note that would run past the segment ends the search here, before its name or
            // descriptor is read.
            if (next > end) break;
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
                std::memcmp(name, "GNU", 4) == 0) {
                static const char* hex = "0123456789abcdef";
                for (size_t k = 0; k < note.n_descsz; ++k) {
                    const auto b = static_cast<unsigned char>(desc[k]);
                    // The high half of the byte goes first, so 0xa3 becomes "a3".
                    id->push_back(hex[b >> 4]);
                    id->push_back(hex[b & 15]);
                }
                return 1;
            }
            at = next;
        }
    }
    // Any nonzero return stops dl_iterate_phdr. Without a matching note the string stays empty,
    // and BuildId gives "unknown".
    return 1;  // only the program itself
}
#endif

// The settings the game keeps, each by its type.
template <class Key>
void Keep(engine::Settings& settings, const Key& key, engine::RecordingHeader* h) {
    // A setting the run never stored is left out rather than recorded at its default, so
    // SettingsOf does not store it either.
    if (!settings.HasKey(key.name)) return;
    engine::RecordedSetting s;
    s.key = std::string(key.name);
    // The type put into the variant here is what SettingsOf tests to choose between SetInt and
    // SetFloat; a key that is not an IntKey is recorded as a float.
    if constexpr (std::is_same_v<Key, game::IntKey>)
        s.value = settings.GetInt(key.name, key.defaultValue);
    else
        s.value = settings.GetFloat(key.name, key.defaultValue);
    h->settings.push_back(std::move(s));
}

std::unique_ptr<engine::Settings> SettingsOf(const engine::RecordingHeader& h) {
    auto settings = std::make_unique<engine::MemorySettings>();
    for (const engine::RecordedSetting& s : h.settings) {
        if (const int* i = std::get_if<int>(&s.value))
            settings->SetInt(s.key, *i);
        else
            settings->SetFloat(s.key, std::get<float>(s.value));
    }
    return settings;
}

// Links of a run at a window went to the system; a replay hands them nowhere, as quietly.
class QuietLinkOpener : public engine::LinkOpener {
  public:
    bool Launch(const std::string&) override { return true; }
};

int Fail(const ReplayOptions& o, const std::string& what) {
    std::fprintf(stderr, "deadgaze: replay %s: %s\n", o.file.c_str(), what.c_str());
    return 1;
}

}  // namespace

std::string BuildId() {
    std::string id;
#if !defined(__EMSCRIPTEN__)  // a wasm module has no ELF notes (and no dl_iterate_phdr)
    dl_iterate_phdr(FindBuildId, &id);
#endif
    return id.empty() ? "unknown" : id;
}

engine::RecordingHeader HeaderForRun(engine::World& world, engine::RecordingHeader::Kind kind,
                                     const std::string& scene, uint64_t seed, int rig) {
    // The screen's size and opensLinks are not set here: PlayLoop::Start fills them in. The
    // settings are those held at the moment of the call, so call this before the run can change
    // them.
    engine::RecordingHeader h;
    h.kind = kind;
    h.gameVersion = DEADGAZE_VERSION;
    h.buildId = BuildId();
    h.seed = seed;
    h.scene = scene;
    h.rig = rig;
    engine::Settings& s = world.settings();
    namespace k = game::keys;
    Keep(s, k::GDPR, &h);
    Keep(s, k::EuropeUser, &h);
    Keep(s, k::MoveMode, &h);
    Keep(s, k::DayPhase, &h);
    Keep(s, k::Speed, &h);
    Keep(s, k::maxBullets, &h);
    Keep(s, k::maxMagazines, &h);
    Keep(s, k::maxHealth, &h);
    return h;
}

std::string PlaySummary(engine::World& world) {
    char line[200];
    std::snprintf(line, sizeof line, "play: seconds=%.1f frames=%lld scene=%s faults=%d",
                  world.time().time, static_cast<long long>(world.time().frameCount),
                  world.sceneName().c_str(), world.faultCount());
    return line;
}

bool PrepareReplay(engine::World& world, const engine::RecordingHeader& h, std::string* error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(world.assets().ScenePath(h.scene), ec)) {
        *error = "no scene \"" + h.scene + "\" in " + world.assets().root();
        return false;
    }
    // The recorded settings go in before the scene loads, so that whatever reads them while
    // loading finds the run's values.
    world.SetSettings(SettingsOf(h));
    game::RegisterTypes(world.types());
    engine::ConnectEngine(world);
    world.Service<engine::Bundles>().SetOffline(true);  // as every recorded run is
    if (h.opensLinks) world.Service<engine::Links>().SetOpener(std::make_unique<QuietLinkOpener>());
    // False with an empty *error means the load failed and the log has the reason; Replay then
    // returns without a message of its own.
    error->clear();
    return world.LoadSceneNow(h.scene);  // a broken scene has logged its own lines
}

int Replay(const ReplayOptions& o) {
    std::error_code ec;
    if (!std::filesystem::exists(o.file, ec)) {
        std::fprintf(stderr, "deadgaze: no such file: %s (see deadgaze --help)\n", o.file.c_str());
        return 2;
    }
    engine::Recording recording;
    std::string error;
    if (!engine::Recording::Load(o.file, &recording, &error)) return Fail(o, error);
    const engine::RecordingHeader& h = recording.header();
    // The policy's name is checked before anything is built, as it goes to the AutoplayBot
    // constructor further down.
    if (h.kind == engine::RecordingHeader::Kind::Autoplay && !IsBotPolicy(h.bot))
        return Fail(o, "damaged: a bot of no known policy (\"" + h.bot + "\")");
    // What may make the run differ, in one line before it starts.
    if (h.gameVersion != DEADGAZE_VERSION || h.buildId != BuildId())
        std::fprintf(stderr,
                     "replay: recorded by deadgaze %s (build %s), played by %s (build %s): the "
                     "run may differ\n",
                     h.gameVersion.c_str(), h.buildId.c_str(), DEADGAZE_VERSION, BuildId().c_str());
    else if (!recording.closed())
        std::fprintf(stderr,
                     "replay: the recording stops after %lld frames without its closing mark "
                     "(its run was cut short)\n",
                     static_cast<long long>(recording.frameCount()));

    // Play selects the null driver for headless runs too, but only after the scene is loaded; this
    // puts it in place before the world is made.
    if (o.headless) engine::SelectNullAudioDriver();
    engine::World world(h.seed);
    std::string problem;  // a --log that cannot be written is a usage problem, as in every mode
    // Only a log file named by the user ends the replay. For the default file the problem pointer
    // is null, so SetUpLog reports the failure itself and the replay goes on.
    if (!SetUpLog(world.log(), stderr, o.verbose, o.logFile,
                  o.logFile.empty() ? nullptr : &problem) &&
        !o.logFile.empty()) {
        std::fprintf(stderr, "deadgaze: %s (see deadgaze --help)\n", problem.c_str());
        return 2;
    }
    world.assets().SetRoot(FindAssets(o.assets));
    if (!PrepareReplay(world, h, &error)) return error.empty() ? ExitStatus(1) : Fail(o, error);

    const bool bot = h.kind == engine::RecordingHeader::Kind::Autoplay;
    std::unique_ptr<AutoplayBot> watcher;
    // The bot is here for its summary, its result and its picture names; the input of the frames
    // comes from the recording.
    if (bot) watcher = std::make_unique<AutoplayBot>(world, MenuChoices{}, h.bot, false);
    engine::Replayer replayer(world, recording);
    PlayOptions p;
    p.width = h.width;
    p.height = h.height;
    p.headless = o.headless;
    // Fast without a window means that PlayLoop draws only the frames kept as pictures and the
    // last one, while the game still runs every frame.
    p.fast = o.headless;
    p.seconds = o.until;
    p.shotsDir = o.shotsDir;
    p.shotEvery = o.shotEvery;
    p.replayer = &replayer;
    if (watcher) {
        p.beforeFrame = [&](engine::World& w) { watcher->BeforeFrame(w); };
        p.done = [&](engine::World& w) {
            watcher->AfterFrame(w);
            return false;  // the recording says when the run ends
        };
        if (!o.shotsDir.empty()) p.shotName = [&](engine::World&) { return watcher->ShotWanted(); };
    }
    p.after = [&](int rc) {
        if (watcher) {
            // The loop returns before it asks `done` when the recording runs out or `until` is
            // reached, so the bot gets its last look at the world here.
            watcher->AfterFrame(world);
            std::printf("%s\n", watcher->Summary().c_str());
            std::fflush(stdout);
            const AutoplayResult& r = watcher->result();
            // A nonzero code from the loop is kept; otherwise faults or a failed load make it 1,
            // so rc 0 with 3 faults passes 1 to ExitStatus.
            return ExitStatus(rc ? rc : (r.faults || r.loadFailed ? 1 : 0));
        }
        std::printf("%s\n", PlaySummary(world).c_str());
        std::fflush(stdout);
        return ExitStatus(rc ? rc : (world.faultCount() ? 1 : 0));
    };
    return Play(world, p);
}

}  // namespace app
