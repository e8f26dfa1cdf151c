// The bot's head and body: where the head turns (relative to the rig, which turns on its own),
// how it turns there, where the body walks, and the hands of the joystick rig (the stick
// pushed forward with the run key, a finger on the screen). The only way the bot acts in the
// level is through these inputs and the scripted head pose.
#pragma once

#include <glm/vec3.hpp>

namespace engine {
class World;
class GameObject;
class ScriptedHeadPose;
}  // namespace engine

namespace app::bot {

// Degrees wrapped into -180..180.
float Wrap(float degrees);

// How the head moves from where it points toward where it is to point, in one frame.
class HeadMotion {
  public:
    virtual ~HeadMotion() = default;
    // Moves yaw and pitch (degrees, relative to the rig) toward the wanted angles over dt.
    virtual void Step(float* yaw, float* pitch, float wantYaw, float wantPitch, float dt) = 0;
};

// Straight at the wanted angles at a fixed rate, stopping dead on them.
class SteadyTurn : public HeadMotion {
  public:
    explicit SteadyTurn(float degreesPerSecond) : rate_(degreesPerSecond) {}
    void Step(float* yaw, float* pitch, float wantYaw, float wantPitch, float dt) override;

  private:
    float rate_;
};

class Steering {
  public:
    // Takes the head pose over as scripted; without hands it takes nothing and moves nothing.
    explicit Steering(engine::World& world, bool hands = true);

    // A new level's rig: the head straight ahead, the hands off.
    void Enter(bool joystick);

    // Turns toward a point of the world.
    void LookAt(engine::World& world, engine::GameObject& rig, glm::vec3 point);
    // Turns toward the rig's own ahead.
    void LookAhead() { wantYaw_ = wantPitch_ = 0; }
    // Heads for a point on the ground.
    void WalkTo(engine::World& world, engine::GameObject& rig, glm::vec3 point);
    // The joystick rig's hands: the stick forward with the run key, and a finger on the
    // screen.
    void Hands(engine::World& world, bool walk, bool fire);
    // Moves the head by its motion and sets the head pose.
    void Turn(HeadMotion& motion, float dt);

    bool joystick() const { return joystick_; }
    bool stickOn() const { return stickOn_; }
    bool touchOn() const { return touchOn_; }
    double touchAt() const { return touchAt_; }
    float yaw() const { return yaw_; }
    float pitch() const { return pitch_; }
    float wantYaw() const { return wantYaw_; }
    float wantPitch() const { return wantPitch_; }

  private:
    engine::ScriptedHeadPose* head_ = nullptr;
    float yaw_ = 0, pitch_ = 0;          // where the head points now, relative to the rig
    float wantYaw_ = 0, wantPitch_ = 0;  // where it is turning to
    bool joystick_ = false;              // the rig in use walks by the stick, not by gaze
    bool stickOn_ = false;               // the stick is pushed forward (with the run key)
    bool touchOn_ = false;               // a finger is on the screen
    double touchAt_ = -1;
};

}  // namespace app::bot
