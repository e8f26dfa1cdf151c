// The autoplay run: a bot (app/bot/) plays the world's scene through the play loop, headless
// or in a window, keeping pictures of each stage it reaches, and prints its closing line.
#pragma once

#include <functional>
#include <string>

#include "app/bot/Bot.h"
#include "app/bot/Result.h"
#include "engine/replay/Recording.h"

namespace engine {
class World;
}  // namespace engine

namespace app {

class FrameTimes;

struct AutoplayOptions {
    double seconds = 900;  // of game time at most; the run ends sooner back in the menu
    std::string shotsDir;  // screenshots go here when set: one at each stage...
    double shotEvery = 0;  // ...and one every this many seconds of game time (0: none)
    bool headless = false;
    bool fast = false;
    int width = 1280, height = 720;
    int quality = -1;  // a graphics quality level set before play; -1 keeps the scene's
    MenuChoices menu;
    std::string bot = "perfect";                     // the bot's policy: "perfect" or "human"
    std::function<void(engine::World&)> afterFrame;  // tests look at each frame here
    // Each frame's time and drawing go here, when set, and the closing line ends with the
    // worst frame and the 99th percentile.
    FrameTimes* frameTimes = nullptr;
    std::string record;                 // record the run into this file
    engine::RecordingHeader recording;  // ...with this header
};

// Plays the world's loaded scene with the bot for at most options.seconds and prints the
// closing line. Returns 0, or 1 after a scene fault, a failed load or a failure of the loop.
int Autoplay(engine::World& world, const AutoplayOptions& options, AutoplayResult* out = nullptr);

}  // namespace app
