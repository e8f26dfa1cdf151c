// The motion and material animators: each one's motion over a known time, and the materials
// they change (the renderer's own copy, never the shared one).
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <memory>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Image.h"
#include "game/environment/CameraRotation.h"
#include "game/environment/CustomRenderQueue.h"
#include "game/environment/LookAt.h"
#include "game/environment/RotateAround.h"
#include "game/environment/RotateObject.h"
#include "game/environment/SmoothLookAT1.h"
#include "game/environment/UVW_Animated.h"

namespace {

using namespace engine;

// Gives one figure for how far apart two rotations are, so the tests can state their tolerances in
// degrees.
float DegreesBetween(const glm::quat& a, const glm::quat& b) {
    return Angle(a, b);
}

TEST(RotateObject, SpinsEachChosenAxisYThenXThenZ) {
    struct Case {
        const char* name;
        bool x, y, z;
        glm::quat after;  // one frame of 0.25 s at 90 degrees a second
    };
    // 90 degrees a second for 0.25 s is 22.5 degrees on each chosen axis.
    const float a = 22.5f;
    // Each further turn is multiplied on the right, so it is made about the object's own axes as
    // the earlier turns left them. That is why the order changes the result.
    const Case cases[] = {
        {"y only", false, true, false, Euler(0, a, 0)},
        {"x only", true, false, false, Euler(a, 0, 0)},
        {"y then x", true, true, false, Euler(0, a, 0) * Euler(a, 0, 0)},
        {"y then x then z", true, true, true, Euler(0, a, 0) * Euler(a, 0, 0) * Euler(0, 0, a)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, so every fan starts unturned and the expected rotation is the
        // whole of it.
        World w;
        GameObject& fan = w.CreateObject("Fan");
        auto& spin = fan.AddComponent<game::RotateObject>();
        spin.rot_x = c.x;
        spin.rot_y = c.y;
        spin.rot_z = c.z;
        spin.speed = 90;
        w.Tick(0.25f);
        EXPECT_LT(DegreesBetween(fan.transform().rotation(), c.after), 0.01f);
    }
    // The order shows: x then y would have ended elsewhere.
    EXPECT_GT(DegreesBetween(Euler(0, a, 0) * Euler(a, 0, 0), Euler(a, 0, 0) * Euler(0, a, 0)),
              1.f);
}

TEST(RotateObject, RandomRatesAreZeroUntilTheFirstDrawAndRedrawnEveryFourSeconds) {
    // Plays one seed through two draws and returns the rates of the second. Running it twice with
    // the same seed therefore compares the generator's later output as well as its first.
    auto run = [](uint64_t seed) {
        World w(seed);
        GameObject& vane = w.CreateObject("Vane");
        auto& spin = vane.AddComponent<game::RotateObject>();
        spin.rot_y = true;
        spin.rand = true;
        spin.speed = 500;  // not used with rand
        // Stops just short of the draw at 4 s. Had the fixed speed of 500 been used, the vane
        // would have turned far by now.
        w.Run(3.9, 0.1f);
        EXPECT_LT(DegreesBetween(vane.transform().rotation(), glm::quat(1, 0, 0, 0)), 1e-3f)
            << "no rate before the first draw";
        w.Run(0.2, 0.1f);  // the draw at 4 s
        std::array<float, 3> first = {spin.speed_X, spin.speed_Y, spin.speed_Z};
        // The limits are inclusive and differ by axis: 1 to 49 for X, 1 to 99 for Y and 1 to 999
        // for Z.
        EXPECT_GE(first[0], 1);
        EXPECT_LE(first[0], 49);
        EXPECT_GE(first[1], 1);
        EXPECT_LE(first[1], 99);
        EXPECT_GE(first[2], 1);
        EXPECT_LE(first[2], 999);
        EXPECT_EQ(first[1], std::floor(first[1])) << "whole degrees a second";
        // Measured over one second on the Y axis, the one switched on. The rate is at most 99
        // degrees a second, so the turn stays under 180 and DeltaAngle cannot take it for a turn
        // the other way.
        float yaw = vane.transform().localEulerAngles().y;
        w.Run(1, 0.1f);
        EXPECT_NEAR(DeltaAngle(yaw, vane.transform().localEulerAngles().y), first[1] * 1.f, 0.05f)
            << "turns at the drawn rate";
        w.Run(3.5, 0.1f);  // past 8 s: drawn again
        return std::array<float, 3>{spin.speed_X, spin.speed_Y, spin.speed_Z};
    };
    EXPECT_EQ(run(3), run(3)) << "the same seed draws the same rates";
}

TEST(RotateAround, StandsUnderTheGazePointerAndFacesTheCamera) {
    World w;
    GameObject& player = w.CreateObject("Player");
    GameObject& camera = w.CreateObject("Main Camera", &player.transform());
    camera.transform().SetPosition({1, 1.7f, 2});
    GameObject& pointer = w.CreateObject("CameraPointer", &camera.transform());
    pointer.transform().SetPosition({4, 0.5f, 6});
    GameObject& marker = w.CreateObject("Marker");
    marker.transform().SetPosition({0, 0.2f, 0});
    auto& around = marker.AddComponent<game::RotateAround>();
    // The first tick lets the component find the player for itself; the test never assigns it.
    w.Tick(0.02f);
    EXPECT_EQ(around.Player.get(), &player);
    // The marker takes x and z from the pointer and keeps its own y: with the pointer at (4, 0.5,
    // 6) it stands at (4, 0.2, 6). The second position is far higher, to show that the pointer's
    // height is ignored.
    for (glm::vec3 to : {glm::vec3(4, 0.5f, 6), glm::vec3(-3, 9, 1)}) {
        pointer.transform().SetPosition(to);
        w.Tick(0.02f);
        glm::vec3 at = marker.transform().position();
        EXPECT_NEAR(glm::distance(at, glm::vec3(to.x, 0.2f, to.z)), 0, 1e-4f) << "its own height";
        // Both vectors have length one, so a dot product of 1 means the same direction, tilt
        // towards the camera included.
        glm::vec3 toCamera = glm::normalize(camera.transform().position() - at);
        EXPECT_NEAR(glm::dot(marker.transform().forward(), toCamera), 1, 1e-4f);
    }
}

TEST(LookAt, FacesItsTargetEveryFrame) {
    World w;
    GameObject& target = w.CreateObject("Target");
    GameObject& head = w.CreateObject("Scarecrow");
    head.AddComponent<game::LookAt>().target = &target;
    for (glm::vec3 to : {glm::vec3(0, 0, 5), glm::vec3(3, 4, -2), glm::vec3(-6, 0, 0)}) {
        target.transform().SetPosition(to);
        w.Tick(0.02f);
        // The head stays at the origin, so the target's position is also the direction to it.
        EXPECT_NEAR(glm::dot(head.transform().forward(), glm::normalize(to)), 1, 1e-4f);
    }
}

TEST(SmoothLookAT1, ClosesATenthOfTheTurnPerStepHeadingOnlyUnlessFree) {
    for (bool free : {false, true}) {
        SCOPED_TRACE(free ? "free" : "heading only");
        World w;
        GameObject& target = w.CreateObject("Target");
        target.transform().SetPosition({10, 10, 0});  // to the right and up
        GameObject& light = w.CreateObject("Searchlight");
        auto& look = light.AddComponent<game::SmoothLookAT1>();
        look.targetObj = &target;
        // Free decides the goal: the true direction to the target, or the same direction with its
        // height removed, which leaves a heading of 90.
        look.Free = free;
        const glm::quat goal =
            free ? LookRotation({10, 10, 0}) : LookRotation({1, 0, 0});  // heading 90
        float before = DegreesBetween(light.transform().rotation(), goal);
        w.Tick(0.02f);  // one physics step
        float after = DegreesBetween(light.transform().rotation(), goal);
        // A tenth of what remains is closed in each step. Heading only, the gap starts at 90
        // degrees and is 81 after the first.
        EXPECT_NEAR(after, before * 0.9f, 0.05f);
        // The gap shrinks by a constant factor and so never quite closes, but about 100 steps
        // leave 0.9 to the power 100 of it, far below the 0.1 degree allowed.
        w.Run(2);
        EXPECT_LT(DegreesBetween(light.transform().rotation(), goal), 0.1f);
        if (!free) {
            EXPECT_NEAR(glm::dot(light.transform().forward(), glm::vec3(0, 1, 0)), 0, 1e-4f)
                << "stays level";
        }
    }
}

TEST(CameraRotation, TurnsWithTheMouseAndKeepsThePitchWithinItsLimits) {
    World w;
    GameObject& cctv = w.CreateObject("Camera");
    cctv.transform().SetEulerAngles({10, 20, 30});
    auto& look = cctv.AddComponent<game::CameraRotation>();
    Input& input = w.Service<Input>();
    // Start replaces the rotation set above with yaw and pitch of zero, so the steps below count
    // from level.
    w.Tick(0.02f);
    EXPECT_LT(DegreesBetween(cctv.transform().rotation(), Euler(0, 0, 0)), 1e-3f)
        << "level on start";
    struct Step {
        glm::vec2 mousePixels;  // 0.1 of an axis unit per pixel
        float yaw, pitch;
    };
    // The steps add up, at 2 degrees per axis unit. From pitch -10, 200 pixels up is 20 units or
    // 40 degrees, which would give -50 and is held at -20; 1000 pixels down would then give 180
    // and is held at 30. In the last step, 100 pixels left takes yaw from 10 to -10.
    const Step steps[] = {
        {{50, 0}, 10, 0},      // 5 units right: 10 degrees of yaw
        {{0, 50}, 10, -10},    // up pitches up (negative)
        {{0, 200}, 10, -20},   // never above the -20 limit
        {{0, -1000}, 10, 30},  // nor below 30
        {{-100, 0}, -10, 30},
    };
    for (const Step& s : steps) {
        input.Push(InputEvent::MouseMove(s.mousePixels));
        w.Tick(0.02f);
        // Steps that move along one axis must leave the other angle as it was, so motion from an
        // earlier frame may not be applied again.
        EXPECT_FLOAT_EQ(look.yaw, s.yaw);
        EXPECT_FLOAT_EQ(look.pitch, s.pitch);
        EXPECT_LT(DegreesBetween(cctv.transform().rotation(), Euler(s.pitch, s.yaw, 0)), 1e-3f);
    }
}

// A screen with two material slots sharing one material with a poster elsewhere.
TEST(UVW_Animated, ScrollsAndLightsItsOwnCopyOfTheChosenMaterial) {
    World w;
    MaterialRef screenMaterial = std::make_shared<Material>(ShaderKind::Lit);
    MaterialRef frameMaterial = std::make_shared<Material>(ShaderKind::Lit);
    GameObject& screen = w.CreateObject("Screen");
    auto& renderer = screen.AddComponent<MeshRenderer>();
    // The animated material sits in slot 1, so a component that ignored materialIndex would change
    // the frame's material and fail the check on slot 0.
    renderer.materials = {frameMaterial, screenMaterial};
    GameObject& poster = w.CreateObject("Poster");
    poster.AddComponent<MeshRenderer>().materials = {screenMaterial};
    auto& scroll = screen.AddComponent<game::UVW_Animated>();
    scroll.materialIndex = 1;
    scroll.uvAnimationRate = {0.5f, -0.25f};
    scroll.textureName = "_DetailTex";

    w.Run(2, 0.1f);
    // Rate times time: 2 s at 0.5 and -0.25 a second gives 1 and -0.5.
    EXPECT_NEAR(scroll.offset().x, 1.f, 1e-4f);
    EXPECT_NEAR(scroll.offset().y, -0.5f, 1e-4f);
    // This reference is used to the end of the test, so the later checks also show that the
    // animator keeps writing to the same copy instead of making another.
    Material& own = renderer.materialAt(1);
    EXPECT_NE(&own, screenMaterial.get());
    EXPECT_TRUE(own.IsKeywordEnabled("_EMISSION"));
    EXPECT_NEAR(own.GetTextureOffset("_DetailTex").x, 1.f, 1e-4f);
    EXPECT_FALSE(screenMaterial->IsKeywordEnabled("_EMISSION")) << "the shared one stays";
    EXPECT_EQ(screenMaterial->GetTextureOffset("_DetailTex"), glm::vec2(0));
    EXPECT_FALSE(renderer.materialAt(0).IsKeywordEnabled("_EMISSION")) << "other slots stay";

    renderer.SetEnabled(false);  // the offset runs on, the material waits
    // Another second adds 0.5 to the offset, taking it to 1.5, while the material keeps the 1.0 it
    // had when the renderer was switched off.
    w.Run(1, 0.1f);
    EXPECT_NEAR(scroll.offset().x, 1.5f, 1e-4f);
    EXPECT_NEAR(own.GetTextureOffset("_DetailTex").x, 1.f, 1e-4f);
    renderer.SetEnabled(true);
    w.Tick(0.1f);
    // The material catches up at once with the running offset, 1.5 plus 0.05 for this tick, and
    // does not go on from the 1.0 it stopped at.
    EXPECT_NEAR(own.GetTextureOffset("_DetailTex").x, 1.55f, 1e-4f);
}

TEST(CustomRenderQueue, GivesTheImageANewCopyWithTheComparisonOncePerRequest) {
    World w;
    GameObject& icon = w.CreateObject("Icon");
    auto& image = icon.AddComponent<Image>();
    auto& queue = icon.AddComponent<game::CustomRenderQueue>();
    EXPECT_EQ(queue.comparison, 8);
    // Counts how often the component has reported a new material, which is how the test tells one
    // copy from one per frame.
    auto lines = [&] {
        int n = 0;
        for (const std::string& l : w.log().lines()) n += l == "Updated material val";
        return n;
    };

    w.RunFrames(3);
    EXPECT_EQ(image.material, nullptr) << "nothing without a request";
    EXPECT_EQ(lines(), 0);

    queue.apply = true;
    // Three frames for a single request: the flag is cleared when the request is served, so the
    // later frames do nothing.
    w.RunFrames(3);
    EXPECT_FALSE(queue.apply);
    EXPECT_EQ(lines(), 1);
    ASSERT_NE(image.material, nullptr);
    // The -1 comes back when the property is missing, so reading 8 proves that it was written.
    EXPECT_EQ(image.material->GetInt(kUiDepthTestProperty, -1), 8);
    EXPECT_EQ(image.material->color, DefaultUiMaterial().color);
    EXPECT_FALSE(DefaultUiMaterial().HasProperty(kUiDepthTestProperty)) << "a copy was changed";

    // Holding the first copy keeps its address from being reused, which the comparison of pointers
    // below depends on, and lets the test check that it was left alone.
    std::shared_ptr<Material> first = image.material;
    // Colours the current copy red, so the next one shows whether it was made from this material
    // or from the default.
    first->color = {1, 0, 0, 1};
    queue.comparison = 4;
    queue.apply = true;
    w.RunFrames(1);
    EXPECT_EQ(lines(), 2);
    EXPECT_NE(image.material, first) << "a new copy for each request";
    EXPECT_EQ(image.material->GetInt(kUiDepthTestProperty, -1), 4);
    EXPECT_EQ(image.material->color, (Color{1, 0, 0, 1})) << "copied from the one it had";
    EXPECT_EQ(first->GetInt(kUiDepthTestProperty, -1), 8);
}

}  // namespace
