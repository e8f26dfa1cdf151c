#include "app/Autoplay.h"

#include <cstdio>

#include "app/FrameTimes.h"
#include "app/Play.h"
#include "engine/bundles/Bundles.h"
#include "engine/core/World.h"
#include "engine/loading/SceneLoader.h"
#include "engine/render/QualitySettings.h"

namespace app {

int Autoplay(engine::World& world, const AutoplayOptions& options, AutoplayResult* out) {
    AutoplayBot bot(world, options.menu, options.bot);
    // A run repeats frame for frame: a loading screen shows for half a second of frames and
    // then waits for its worker, however fast the machine.
    world.Service<engine::SceneLoader>().lockstepFrames = 30;
    // ...and it fetches no bundle: the network and the cache are the machine's, not the run's.
    world.Service<engine::Bundles>().SetOffline(true);
    if (options.quality >= 0)
        world.Service<engine::QualitySettings>().SetQualityLevel(options.quality);
    PlayOptions p;
    p.width = options.width;
    p.height = options.height;
    p.headless = options.headless;
    p.fast = options.fast;
    p.seconds = options.seconds;
    p.shotsDir = options.shotsDir;
    p.shotEvery = options.shotEvery;
    p.frameTimes = options.frameTimes;
    p.record = options.record;
    p.recording = options.recording;
    p.recording.bot = options.bot;
    p.beforeFrame = [&bot](engine::World& w) { bot.BeforeFrame(w); };
    if (!options.shotsDir.empty()) p.shotName = [&bot](engine::World&) { return bot.ShotWanted(); };
    p.done = [&bot, &options](engine::World& w) {
        const bool over = bot.AfterFrame(w);
        if (options.afterFrame) options.afterFrame(w);
        return over;
    };
    p.after = [&bot, &world, out, &options](int rc) {
        bot.AfterFrame(world);  // the loop's last frame ends before its done() check
        AutoplayResult result = bot.result();
        result.exitCode = rc;
        const std::string figures = options.frameTimes ? options.frameTimes->Figures() : "";
        std::printf("%s%s\n", bot.Summary().c_str(), figures.c_str());
        std::fflush(stdout);
        if (out) *out = result;
        return rc ? rc : (result.faults || result.loadFailed ? 1 : 0);
    };
    return Play(world, p);
}

}  // namespace app
