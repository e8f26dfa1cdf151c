// The space convention: +Y up, +X right, +Z forward; Euler z, then x, then y.
#include <gtest/gtest.h>

#include "engine/core/World.h"

using namespace engine;

namespace {

// Checks the engine's transforms against worked positions, directions and angles. The tests build
// objects in a World of their own, set angles, positions or parents, and read the result back, so
// no state passes between them; the round trip alone needs no World, since it converts angles to a
// rotation and back. Vectors are compared part by part within 1e-4, because rotations leave small
// float errors.
void ExpectNear(glm::vec3 a, glm::vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(Transform, PositiveAnglesPitchDownAndTurnRight) {
    World w;
    auto& t = w.CreateObject("head").transform();
    t.SetEulerAngles({30, 0, 0});
    EXPECT_LT(t.forward().y, 0.f) << "a positive x angle looks down";
    t.SetEulerAngles({-30, 0, 0});
    EXPECT_GT(t.forward().y, 0.f);
    EXPECT_NEAR(t.eulerAngles().x, 330.f, 1e-3f) << "a raised head reads between 270 and 360";
    t.SetEulerAngles({0, 90, 0});
    ExpectNear(t.forward(), {1, 0, 0});
    // The same quarter turn that carries +Z to +X carries +X to -Z.
    ExpectNear(t.right(), {0, 0, -1});
}

TEST(Transform, EulerAnglesRoundTrip) {
    // Angles lie in 0 to 360 and x stays clear of 90 and 270, where y and z turn about the same
    // axis and cannot be told apart.
    const glm::vec3 cases[] = {{10, 20, 30}, {350, 200, 5}, {80, 45, 0}, {0, 0, 270}};
    for (glm::vec3 e : cases) {
        glm::vec3 back = EulerAngles(Euler(e));
        ExpectNear(back, e);
    }
}

TEST(Transform, ChildrenFollowTheirParentAndFindByPath) {
    World w;
    auto& rig = w.CreateObject("Player");
    auto& panel = w.CreateObject("Objectives", &rig.transform());
    auto& counter = w.CreateObject("BaseEntranceCounter", &panel.transform());
    rig.transform().SetPosition({10, 0, 0});
    rig.transform().SetEulerAngles({0, 90, 0});
    panel.transform().SetLocalPosition({0, 0, 2});
    // The parent's turn carries the local (0, 0, 2) to (2, 0, 0), and its position adds (10, 0,
    // 0).
    ExpectNear(panel.transform().position(), {12, 0, 0});
    EXPECT_EQ(rig.transform().Find("Objectives/BaseEntranceCounter"), &counter.transform());
    EXPECT_EQ(rig.transform().Find("Objectives/Nothing"), nullptr);
    EXPECT_EQ(counter.path(), "Player/Objectives/BaseEntranceCounter");
    // The requiring form finds the same, switched off too, and names what is missing.
    counter.SetActive(false);
    EXPECT_EQ(&rig.transform().Require("Objectives/BaseEntranceCounter"), &counter.transform());
    try {
        rig.transform().Require("Objectives/Nothing");
        // Reached only if Require returns; without it a missing throw would pass unnoticed.
        ADD_FAILURE() << "no fault";
    } catch (const SceneFault& fault) {
        EXPECT_STREQ(fault.what(), "no child \"Objectives/Nothing\" under \"Player\"");
    }

    panel.transform().SetParent(nullptr);  // keeps its place in the world
    ExpectNear(panel.transform().position(), {12, 0, 0});
    EXPECT_EQ(rig.transform().childCount(), 0u);
}

TEST(Transform, LookRotationFacesTheTarget) {
    World w;
    auto& t = w.CreateObject("zombie").transform();
    t.SetPosition({0, 0, 0});
    t.LookAt(glm::vec3(0, 0, -5));
    ExpectNear(t.forward(), {0, 0, -1});
    ExpectNear(t.up(), {0, 1, 0});
}

}  // namespace
