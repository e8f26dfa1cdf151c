// The gaze walk: its ground speed by the camera's pitch, the stored walking speed, its height
// over the terrain, the slow turn toward the pointer, backward requests, and the three
// movement-mode buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "engine/core/World.h"
#include "engine/terrain/Terrain.h"
#include "game/foundation/SettingsKeys.h"
#include "game/player/MoveScript.h"
#include "game/player/MovementMode.h"

namespace {

using namespace engine;
using game::MovementMode;
using game::MoveScript;

// Flat ground at height 5 under the origin, the body "Player" with its walk, the head camera,
// the gaze pointer ten units ahead, the walk button and the movement-mode buttons' behaviour.
struct WalkWorld {
    World w;
    GameObject& ground = w.CreateObject("Ground");
    GameObject& body = w.CreateObject("Player");
    GameObject& camera = w.CreateObject("Main Camera");
    GameObject& pointer = w.CreateObject("CameraPointer");
    GameObject& walkButton = w.CreateObject("MoveButton");
    GameObject& modes = w.CreateObject("Modes");
    MoveScript* walk = nullptr;
    MovementMode* mode = nullptr;

    explicit WalkWorld(std::optional<float> storedSpeed = std::nullopt) {
        if (storedSpeed) game::Write(w.settings(), game::keys::Speed, *storedSpeed);
        ground.transform().SetPosition({-50, 0, -50});
        Terrain& terrain = ground.AddComponent<Terrain>();
        terrain.SetSize({100, 10, 100});
        terrain.SetHeights(2, {0.5f, 0.5f, 0.5f, 0.5f});
        pointer.transform().SetPosition({0, 0, 10});
        walk = &body.AddComponent<MoveScript>();
        walk->MoveButton = &walkButton;
        mode = &modes.AddComponent<MovementMode>();
        mode->Player = &body;
        w.Tick(0.02f);  // start-up
    }
    glm::vec3 at() const { return body.transform().position(); }
};

struct PitchCase {
    float pitch;  // degrees down
    std::optional<float> stored;
    float metresPerSecond;
};

// Auto walking goes movementSpeed x cos(pitch) along the ground; the stored "Speed" is the
// walking speed (2 when nothing was stored).
TEST(MoveScript, AutoWalkGoesAtTheStoredSpeedTimesTheCosineOfThePitch) {
    const PitchCase cases[] = {
        {0, std::nullopt, 2},       {0, 3.f, 3}, {60, 3.f, 1.5f}, {90, 3.f, 0},
        {-30, 4.f, 4 * 0.8660254f},
    };
    for (const PitchCase& c : cases) {
        SCOPED_TRACE(c.pitch);
        WalkWorld s(c.stored);
        EXPECT_FLOAT_EQ(s.walk->movementSpeed, c.stored.value_or(2.f));
        s.camera.transform().SetEulerAngles({c.pitch, 0, 0});
        s.walk->autoMove = true;
        const glm::vec3 from = s.at();
        s.w.RunFrames(50, 0.02f);
        EXPECT_NEAR(s.at().z - from.z, c.metresPerSecond, 1e-3);
        EXPECT_NEAR(s.at().x, from.x, 1e-4);
        EXPECT_NEAR(s.at().y, 5 + MoveScript::kEyeHeight, 1e-4);
        EXPECT_FALSE(s.walkButton.activeSelf());
    }
}

TEST(MoveScript, BackwardRequestsMoveOnlyWhenAllowed) {
    for (bool allowed : {true, false}) {
        SCOPED_TRACE(allowed);
        WalkWorld s;
        s.walk->allowMoveBackward = allowed;
        s.body.transform().SetPosition({1, 0, 1});
        s.walk->OnClickBack();
        EXPECT_TRUE(s.walk->moveBackward);
        EXPECT_NEAR(s.at().z, allowed ? 1 - 2 * 0.02f : 1.f, 1e-5);
        EXPECT_NEAR(s.at().y, 5 + MoveScript::kEyeHeight, 1e-4);
        s.walk->OnClick();
        EXPECT_FALSE(s.walk->moveBackward);
    }
}

// Each step closes only frame time x 0.1 of the turn toward the pointer: at 60 frames per
// second about 0.17 percent of the remaining angle.
TEST(MoveScript, TurnsSlowlyTowardThePointerOnTheGround) {
    WalkWorld s;
    s.pointer.transform().SetPosition({10, 30, 0});  // to the right and high: only the yaw counts
    s.w.Tick(1.f / 60);
    s.walk->OnClick();
    const float left = Angle(s.body.transform().rotation(), Euler(0, 90, 0));
    EXPECT_NEAR(left, 90 * (1 - 0.1f / 60), 1e-3);
    EXPECT_NEAR(s.body.transform().eulerAngles().x, 0, 1e-3);
}

TEST(MoveScript, ManualModeShowsTheWalkButtonAndTakesNoStepByItself) {
    WalkWorld s;
    const glm::vec3 from = s.at();
    s.w.RunFrames(10, 0.02f);
    EXPECT_TRUE(s.walkButton.activeSelf());
    EXPECT_EQ(s.at(), from);
}

enum class Mode { Manual, Auto, Stopped };

struct ModeCase {
    Mode from;
    void (MovementMode::*button)();
    Mode to;
    bool fired;  // "Manual Movement fired" written
};

TEST(MovementMode, ButtonsMoveBetweenManualAutoAndStopped) {
    const ModeCase cases[] = {
        {Mode::Manual, &MovementMode::AutoMovement, Mode::Auto, false},
        {Mode::Manual, &MovementMode::StopMovement, Mode::Stopped, false},
        {Mode::Manual, &MovementMode::ManualMovement, Mode::Manual, false},
        {Mode::Auto, &MovementMode::AutoMovement, Mode::Auto, false},
        {Mode::Auto, &MovementMode::StopMovement, Mode::Stopped, false},
        {Mode::Auto, &MovementMode::ManualMovement, Mode::Manual, true},
        {Mode::Stopped, &MovementMode::AutoMovement, Mode::Auto, false},
        {Mode::Stopped, &MovementMode::StopMovement, Mode::Stopped, false},
        {Mode::Stopped, &MovementMode::ManualMovement, Mode::Stopped, false},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(int(&c - cases));
        WalkWorld s;
        s.walk->autoMove = c.from == Mode::Auto;
        s.walk->stopMove = c.from == Mode::Stopped;
        (s.mode->*c.button)();
        EXPECT_EQ(s.walk->autoMove, c.to == Mode::Auto);
        EXPECT_EQ(s.walk->stopMove, c.to == Mode::Stopped);
        EXPECT_EQ(s.w.log().Contains("Manual Movement fired !!!!!!!!!!!!"), c.fired);
        s.w.Tick(0.02f);
        EXPECT_EQ(s.walkButton.activeSelf(), c.to == Mode::Manual);
    }
}

TEST(MovementMode, EachPressWritesItsLine) {
    WalkWorld s;
    s.mode->AutoMovement();
    s.mode->AutoMovement();
    s.mode->StopMovement();
    s.mode->ManualMovement();
    EXPECT_EQ(s.w.log().Count("Auto Movement clicked !!!!!!!!!!!!"), 2u);
    EXPECT_EQ(s.w.log().Count("Stop Movement clicked !!!!!!!!!!!!"), 1u);
    EXPECT_EQ(s.w.log().Count("Manual Movement clicked !!!!!!!!!!!!"), 1u);
}

}  // namespace
