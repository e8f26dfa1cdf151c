// The play loop: a world ticking into a window (the mouse as the head) or into an offscreen
// image (headless), with screenshots on a timer. The autoplay demo drives the same loop and
// acts through the inputs before each frame.
#pragma once

#include <functional>
#include <string>

#include "engine/replay/Recording.h"

namespace engine {
class World;
class Replayer;
}  // namespace engine

namespace app {

class FrameTimes;

struct PlayOptions {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool headless = false;  // draw offscreen even where there is a display
    bool fast = false;      // headless: as fast as the machine allows, fixed frame time
    double seconds = 0;     // stop after this much game time; 0 plays until closed
    std::string shotsDir;   // write screenshots here...
    double shotEvery = 0;   // ...every this many seconds of game time (0: at the end only)
    std::function<void(engine::World&)> beforeFrame;  // the bot's hands, if any
    std::function<bool(engine::World&)> done;         // true ends the loop early
    // Asked before each frame: a name for a picture of that frame, or "" (with shotsDir).
    std::function<std::string(engine::World&)> shotName;
    FrameTimes* frameTimes = nullptr;  // each frame's time and drawing go here, when set
    // Record the run into this file: the header as given, with the screen's size and whether
    // links go to the system filled in when the loop starts.
    std::string record;
    engine::RecordingHeader recording;
    // Play a recording back: it gives each frame's input and time step, the window's own input
    // is shut out, and the run ends with the recording (or at `seconds`, when set).
    engine::Replayer* replayer = nullptr;
    // Run once the loop is over, with the loop's exit code; its answer is the play's. What a
    // caller does after the play belongs here: in a browser, Play never returns.
    std::function<int(int)> after;
};

// Makes the folder of this run's screenshots inside `dir` (made first when missing):
// DIR/run-0001, or the next number not taken, made by this run so no older run's pictures
// (and nothing anyone put there) mix with its own. Its path, or "" with the reason in `error`.
std::string MakeRunShotsFolder(const std::string& dir, std::string* error);

// Plays the world's loaded scene; returns the exit code (0, 1 after a render failure, 2 when
// the recording cannot be written). In a browser it never returns: the page runs the frames,
// and the program exits once they end.
int Play(engine::World& world, const PlayOptions& options);

}  // namespace app
