#include "app/bot/Steering.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "app/bot/Perception.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/terrain/Terrain.h"
#include "engine/ui/Screen.h"
#include "engine/xr/HeadPose.h"
#include "engine/xr/XR.h"
#include "game/player/MoveScript.h"

namespace app::bot {

namespace {

float Approach(float from, float to, float step) {
    float d = Wrap(to - from);
    return from + std::clamp(d, -step, step);
}

}  // namespace

float Wrap(float degrees) {
    degrees = std::fmod(degrees + 180.f, 360.f);
    if (degrees < 0) degrees += 360.f;
    return degrees - 180.f;
}

void SteadyTurn::Step(float* yaw, float* pitch, float wantYaw, float wantPitch, float dt) {
    const float step = rate_ * dt;
    *yaw = Approach(*yaw, wantYaw, step);
    *pitch = Approach(*pitch, wantPitch, step);
}

Steering::Steering(engine::World& world, bool hands) {
    auto& xr = world.Service<engine::XR>();
    if (hands) head_ = &xr.UseHeadPose<engine::ScriptedHeadPose>();
}

void Steering::Enter(bool joystick) {
    yaw_ = pitch_ = wantYaw_ = wantPitch_ = 0;
    joystick_ = joystick;
    stickOn_ = touchOn_ = false;
}

void Steering::LookAt(engine::World& world, engine::GameObject& rig, glm::vec3 point) {
    engine::GameObject* camera = Child(&rig, "Main Camera");
    if (!camera) return;
    glm::vec3 dir = point - camera->transform().position();
    if (glm::length(dir) < 1e-4f) return;
    dir = glm::inverse(rig.transform().rotation()) * glm::normalize(dir);
    wantYaw_ = glm::degrees(std::atan2(dir.x, dir.z));
    // A walking gaze rig turns its body a share of the head's turn in this very frame: turn the
    // head that much less, or a far zombie slips off the gaze.
    if (auto* walk = rig.GetComponent<game::MoveScript>(); walk && walk->autoMove)
        wantYaw_ /= 1.f + world.time().frameDeltaTime * game::MoveScript::kTurnRate;
    wantPitch_ = glm::degrees(-std::asin(std::clamp(dir.y, -1.f, 1.f)));
}

// The gaze rig walks where it looks and keeps to the ground itself; the joystick rig walks
// along the whole view, so the bot tilts its head to follow the ground as a person would,
// looking down to go down a slope.
void Steering::WalkTo(engine::World& world, engine::GameObject& rig, glm::vec3 point) {
    engine::GameObject* camera = Child(&rig, "Main Camera");
    if (!camera) return;
    const glm::vec3 eye = camera->transform().position();
    if (joystick_) {
        const glm::vec3 body = rig.transform().position();
        float above = 0;  // how far the body floats over where it should stand
        if (engine::Terrain* ground = engine::Terrain::Active(world))
            above = body.y - ground->SampleHeight(body) - kEyeHeight;
        LookAt(world, rig, {point.x, eye.y, point.z});
        wantPitch_ = std::clamp(glm::degrees(std::atan2(above, 4.f)), -40.f, 40.f);
        return;
    }
    LookAt(world, rig, {point.x, eye.y, point.z});
}

void Steering::Hands(engine::World& world, bool walk, bool fire) {
    auto& input = world.Service<engine::Input>();
    if (walk != stickOn_) {
        input.Push(engine::InputEvent::AxisValue("Vertical", walk ? 1.f : 0.f));
        input.Push(engine::InputEvent::Key(walk, "left shift"));
        stickOn_ = walk;
    }
    if (fire != touchOn_) {
        const glm::vec2 centre = world.Service<engine::Screen>().size() * 0.5f;
        input.Push(engine::InputEvent::Touch(
            fire ? engine::InputEvent::Type::TouchDown : engine::InputEvent::Type::TouchUp,
            centre));
        touchOn_ = fire;
        touchAt_ = world.time().time;
    }
}

void Steering::Turn(HeadMotion& motion, float dt) {
    motion.Step(&yaw_, &pitch_, wantYaw_, wantPitch_, dt);
    pitch_ = std::clamp(pitch_, -85.f, 85.f);
    head_->Set(yaw_, pitch_);
}

}  // namespace app::bot
