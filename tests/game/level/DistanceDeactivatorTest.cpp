// The distance switch turns its object on below the distance and off at or beyond it, on
// the frame in which the player's distance changes.
#include <gtest/gtest.h>

#include "LevelFixture.h"
#include "game/level/DistanceDeactivator.h"

using level_test::LevelFixture;

namespace {

TEST(DistanceDeactivator, SwitchesAtExactlyItsDistance) {
    LevelFixture level;
    engine::GameObject& lamp = level.world.CreateObject("Lamp");
    auto& sw = level.world.CreateObject("LampSwitch").AddComponent<game::DistanceDeactivator>();
    sw.ObjectToDeactivate = &lamp;
    sw.activeDistance = 50;
    EXPECT_EQ(sw.distance, 1000);

    struct Step {
        float x;
        bool active;
    };
    for (Step s : {Step{49.9f, true}, Step{50.f, false}, Step{49.9f, true}, Step{50.1f, false},
                   Step{0.f, true}}) {
        level.gazeRig->transform().SetPosition({s.x, 0, 0});
        level.world.Tick(0.02f);
        EXPECT_FLOAT_EQ(sw.distance, s.x);
        EXPECT_EQ(lamp.activeSelf(), s.active) << "at " << s.x;
    }
}

}  // namespace
