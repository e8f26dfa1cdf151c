// The camera shake: how many frames a shake jolts, how strong its jolts are, and a request
// that arrives while a shake runs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/World.h"
#include "game/player/CameraShake.h"

namespace {

struct ShakeFixture {
    engine::World world;
    engine::GameObject& camera = world.CreateObject("Main Camera");
    game::CameraShake& shake = world.CreateObject("Zombie").AddComponent<game::CameraShake>();

    ShakeFixture(float density, float decay) {
        shake.SetDensity = density;
        shake.SetDecay = decay;
        world.Tick(0.02f);  // start: finds the camera
    }

    // The change of the rotation's y component in each of `frames` frames.
    std::vector<float> Jolts(int frames) {
        std::vector<float> out;
        for (int i = 0; i < frames; ++i) {
            const float before = camera.transform().rotation().y;
            world.Tick(0.02f);
            out.push_back(camera.transform().rotation().y - before);
        }
        return out;
    }
};

TEST(CameraShake, SlamShakeJoltsTwentyFramesThatDieDown) {
    ShakeFixture f(0.2f, 0.01f);
    EXPECT_EQ(f.shake.Cam, &f.camera);
    f.shake.Shaking = true;
    const std::vector<float> jolts = f.Jolts(23);

    EXPECT_EQ(jolts[0], 0.f);  // the frame that loads the shake
    int jolted = 0;
    for (int i = 1; i <= 20; ++i) {
        // The strength of jolt i is 0.2 - 0.01 (i - 1); the jolt is at most a fifth of it.
        const float bound = (0.2f - 0.01f * float(i - 1)) * 0.2f + 1e-5f;
        EXPECT_LE(std::abs(jolts[i]), bound) << "jolt " << i;
        jolted += jolts[i] != 0.f;
    }
    EXPECT_GE(jolted, 18);  // random draws of exactly 0 are rare
    EXPECT_EQ(jolts[21], 0.f);
    EXPECT_EQ(jolts[22], 0.f);
    EXPECT_FALSE(f.shake.Shaking);
    EXPECT_LE(f.shake.ShakeIntensity, 0.f);
    const glm::quat q = f.camera.transform().rotation();
    EXPECT_NEAR(glm::length(glm::vec4(q.x, q.y, q.z, q.w)), 1.f, 1e-5f);
}

TEST(CameraShake, RequestDuringAShakeStartsTheNextOneRightAfter) {
    ShakeFixture f(0.05f, 0.01f);  // five jolts
    f.shake.Shaking = true;
    std::vector<float> jolts = f.Jolts(3);
    f.shake.Shaking = true;  // while the first shake runs
    for (float j : f.Jolts(12)) jolts.push_back(j);

    // load, 5 jolts, load, 5 jolts, quiet
    const std::vector<bool> expected = {false, true, true, true, true,  true,  false, true,
                                        true,  true, true, true, false, false, false};
    ASSERT_EQ(jolts.size(), expected.size());
    for (size_t i = 0; i < jolts.size(); ++i)
        EXPECT_EQ(jolts[i] != 0.f, expected[i]) << "frame " << i;
}

TEST(CameraShake, ShakesOfSeveralZombiesAddUp) {
    ShakeFixture f(0.2f, 0.01f);
    auto& second = f.world.CreateObject("Zombie2").AddComponent<game::CameraShake>();
    second.SetDensity = 0.2f;
    second.SetDecay = 0.01f;
    f.world.Tick(0.02f);
    f.shake.Shaking = second.Shaking = true;
    f.world.RunFrames(21);
    EXPECT_EQ(second.Cam, &f.camera);
    EXPECT_LE(second.ShakeIntensity, 0.f);
    EXPECT_LE(f.shake.ShakeIntensity, 0.f);
}

}  // namespace
