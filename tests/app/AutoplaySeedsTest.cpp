// A range of seeds on the gaze rig, each a whole run from the menu: every one must end with the
// end-game message, or with the player down only after the blast (the boss or the crowd at the
// gate). A run that falls before the blast means the level cannot be played through on that
// seed. Each run's closing line is printed, so the table of a range can be read off the output.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/Autoplay.h"
#include "engine/Engine.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/World.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/render/RenderSettings.h"
#include "game/Types.h"

namespace {

class Seeds : public testing::TestWithParam<int> {};

TEST_P(Seeds, EachRunWinsOrFallsOnlyAfterTheBlast) {
    engine::SelectNullAudioDriver();
    engine::World world{uint64_t(GetParam())};
    world.assets().SetRoot(DEADGAZE_ASSETS_DIR);
    game::RegisterTypes(world.types());
    engine::ConnectEngine(world);
    world.Service<engine::NavigationSystem>().SetCacheDir("");
    world.Service<engine::RenderSettings>();
    ASSERT_TRUE(world.LoadSceneNow("start"));
    app::AutoplayOptions o;
    o.headless = o.fast = true;
    o.width = 1280;  // the menu as laid out for a phone in landscape
    o.height = 720;
    app::AutoplayResult r;
    testing::internal::CaptureStdout();
    const int rc = app::Autoplay(world, o, &r);
    const std::string out = testing::internal::GetCapturedStdout();
    if (world.log().Contains("cannot draw headless")) GTEST_SKIP() << "no GL context here";
    std::printf("seed %d: %s", GetParam(), out.c_str());
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(r.faults, 0);
    EXPECT_EQ(r.scene, "start") << "the run did not end back in the menu";
    if (r.won) {
        EXPECT_EQ(r.stage, app::Stage::Won);
    } else {
        EXPECT_TRUE(r.down) << out;
        EXPECT_TRUE(r.blast) << "down before the blast: " << out;
    }
}

INSTANTIATE_TEST_SUITE_P(Gaze, Seeds, testing::Range(1, 9));

}  // namespace
