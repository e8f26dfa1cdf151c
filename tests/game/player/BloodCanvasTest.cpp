// The blood overlay's canvas tilts against the camera only while the head is raised.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "game/player/BloodCanvas.h"

namespace {

struct PitchCase {
    float cameraPitch;
    float canvasPitch;  // as read back, in 0..360
};

class BloodCanvasPitch : public ::testing::TestWithParam<PitchCase> {};

TEST_P(BloodCanvasPitch, TiltsOnlyAbove270) {
    const PitchCase c = GetParam();
    engine::World world;
    engine::GameObject& camera = world.CreateObject("Main Camera");
    engine::GameObject& canvas = world.CreateObject("CanvasBlood");
    canvas.transform().SetEulerAngles({10, 30, 5});
    auto& blood = canvas.AddComponent<game::BloodCanvas>();
    camera.transform().SetEulerAngles({c.cameraPitch, 0, 0});
    world.Tick(0.02f);

    EXPECT_EQ(blood.Cam, &camera);
    const glm::vec3 e = canvas.transform().eulerAngles();
    EXPECT_NEAR(e.x, c.canvasPitch, 1e-2);
    EXPECT_NEAR(e.y, 30, 1e-2);
    EXPECT_NEAR(e.z, 5, 1e-2);
}

INSTANTIATE_TEST_SUITE_P(BloodCanvas, BloodCanvasPitch,
                         ::testing::Values(PitchCase{300, 60},   // -300 reads back as 60
                                           PitchCase{350, 10},   //
                                           PitchCase{270, 10},   // at 270 it keeps its angles
                                           PitchCase{20, 10}));  // looking down: kept

}  // namespace
