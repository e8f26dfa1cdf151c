// A whole run of the game as it ships, for the tests that play one: a world set up as the
// executable sets one up, and the bot played through it from the menu as
// `deadgaze autoplay --headless --fast` plays it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "engine/Engine.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/World.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/render/RenderSettings.h"
#include "game/Types.h"
#include "game/level/StageManager.h"

namespace wholerun {

// A world set up as the executable sets one up, with an empty settings store, at a scene.
struct Game {
    engine::World world;
    bool loaded = false;

    Game(uint64_t seed, const char* scene) : world(seed) {
        engine::SelectNullAudioDriver();
        world.assets().SetRoot(DEADGAZE_ASSETS_DIR);
        game::RegisterTypes(world.types());
        engine::ConnectEngine(world);
        world.Service<engine::NavigationSystem>().SetCacheDir("");  // the shipped mesh only
        // The renderer's scene look is read when a scene loads: have it there before.
        world.Service<engine::RenderSettings>();
        loaded = world.LoadSceneNow(scene);
    }
    engine::GameObject* Rig() {
        engine::GameObject* o = world.Find("StageManager");
        return o ? o->RequireComponent<game::StageManager>().ActivePlayer.get() : nullptr;
    }
};

// One whole run from the menu, as `deadgaze autoplay --headless --fast` plays it.
struct Played {
    app::AutoplayResult result;
    std::string out;  // what it printed
    std::vector<std::string> log;
    int rc = -1;
    bool noGl = false;
};

inline Played PlayWhole(uint64_t seed, int moveMode,
                        const std::function<void(Game&)>& afterFrame = {},
                        const char* bot = "perfect") {
    Game game(seed, "start");
    Played run;
    if (!game.loaded) return run;
    app::AutoplayOptions o;
    o.headless = o.fast = true;
    o.width = 1280;  // the menu as laid out for a phone in landscape
    o.height = 720;
    o.menu.moveMode = moveMode;
    o.bot = bot;
    if (afterFrame) o.afterFrame = [&](engine::World&) { afterFrame(game); };
    testing::internal::CaptureStdout();
    run.rc = app::Autoplay(game.world, o, &run.result);
    run.out = testing::internal::GetCapturedStdout();
    run.log = game.world.log().lines();
    run.noGl = game.world.log().Contains("cannot draw headless");
    return run;
}

}  // namespace wholerun
