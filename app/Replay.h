// Recording a run and replaying it: what the executable adds to the engine's recordings (see
// engine/replay/Recorder.h) — the header of a run (the game's version and this build's id, the
// stored settings by the game's keys), the `replay` command and the closing line of a play.
//
// A replay builds its world the way the recorded run built its own: the seed, the scene, and
// the settings from the header in a store of its own (the user's stored settings are never read
// or written), offline like the recorded run. A recording of the bot is watched by a bot without
// hands, so the replay's log has the bot's own lines and ends with its summary line.
#pragma once

#include <cstdint>
#include <string>

#include "engine/replay/Recording.h"

namespace engine {
class World;
}

namespace app {

// This build's id: the executable's GNU build id in hex, or "unknown".
std::string BuildId();

// The header of a run about to start in `world`: read before its first scene loads, so the
// settings are the ones that scene starts with. The screen's size is the loop's to fill in.
engine::RecordingHeader HeaderForRun(engine::World& world, engine::RecordingHeader::Kind kind,
                                     const std::string& scene, uint64_t seed, int rig);

// The closing line of a play: "play: seconds=... frames=... scene=... faults=...".
std::string PlaySummary(engine::World& world);

// Sets a world up as the recorded run's began: the header's settings in a store of its own,
// the game's types, no bundle fetched, links that a window's run opened taken as opened (and
// opened nowhere), the scene loaded. The world's asset folder must be set. False with *error
// (empty when the scene itself failed to load and logged why).
bool PrepareReplay(engine::World& world, const engine::RecordingHeader& header,
                   std::string* error);

struct ReplayOptions {
    std::string file;
    std::string assets;   // --assets
    std::string logFile;  // --log
    std::string shotsDir;
    double shotEvery = 0;
    double until = 0;  // stop at this game time (0: play it all)
    bool headless = false;
    bool verbose = false;
};

// Plays a recording back and prints the run's closing line. 1 (after one line) for a file that
// is not a readable recording or names no scene of the asset folder; else as the recorded mode.
int Replay(const ReplayOptions& options);

}  // namespace app
