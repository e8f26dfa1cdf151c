// The human-like bot: plays like a person in a headset, on the same perception and steering as
// the perfect bot.
//
// It acts only on what it can see: a zombie counts as seen when the middle of its body lies in
// the eye's view and a ray from the head reaches it. It also notices what a player notices
// without seeing: a blow that lands (it turns toward where it came from) and a zombie's groan
// or footsteps within a few metres. It knows the level's route, not where the zombies are, and
// glances about now and then as it walks. On the gaze rig, which walks where it looks, it stops
// walking when a zombie shows within a few seconds' walk, fights standing, and walks on once
// nothing has threatened for a while. About 300 ms (+-80 ms, drawn from its own seeded
// source) pass from first seeing a zombie, or noticing something, to the head starting to move.
// Its head turns at most 180 degrees a second, speeding up and slowing down smoothly, overshoots
// a little and never rests quite still (about a degree of drift). It picks the menu's middle
// walking speed.
#pragma once

#include <glm/vec3.hpp>
#include <vector>

#include "app/bot/Perception.h"
#include "app/bot/Policy.h"
#include "app/bot/Steering.h"
#include "engine/core/Random.h"
#include "engine/core/Ref.h"

namespace app::bot {

// A person's head: a damped spring toward the wanted angles (slightly under-damped, so it
// overshoots a little), its speed and acceleration capped, plus a slow wander of the aim.
class HumanHead : public HeadMotion {
  public:
    static constexpr float kMaxRate = 180;           // degrees per second
    static constexpr float kMaxAcceleration = 1200;  // degrees per second per second
    static constexpr float kStiffness = 12;          // the spring's natural frequency, 1/s
    static constexpr float kDamping = 0.6f;          // of the critical damping
    static constexpr float kWander = 0.7f;           // degrees, the drift's spread on each axis
    static constexpr float kWanderSeconds = 0.8f;    // how long a drift lasts

    explicit HumanHead(uint64_t seed) : random_(seed) {}
    void Step(float* yaw, float* pitch, float wantYaw, float wantPitch, float dt) override;
    // The head's present turning speed, degrees per second.
    float rate() const;

  private:
    engine::Random random_;
    float yawRate_ = 0, pitchRate_ = 0;
    float driftYaw_ = 0, driftPitch_ = 0;
};

class HumanPolicy : public Policy {
  public:
    static constexpr double kReaction = 0.3;         // seconds from noticing to turning
    static constexpr double kReactionSpread = 0.08;  // +- seconds, drawn each time
    static constexpr float kHearing = 9;             // metres within which a zombie is heard
    static constexpr float kBlowSource = 8;          // a blow came from a zombie this near
    static constexpr float kStandRange = 28;         // a zombie aimed at this near: stand and fight
    static constexpr float kCalmRange = 40;          // ...until none is seen or heard this near
    static constexpr double kCalm = 2.5;             // ...for this long

    explicit HumanPolicy(uint64_t seed);
    const char* name() const override { return "human"; }
    int speed() const override { return 2; }
    HeadMotion& head() override { return head_; }
    Habits habits() const override;
    void Enter(engine::World& world) override;
    Attention Attend(engine::World& world, engine::GameObject& rig, engine::GameObject& camera,
                     Perception& senses, const Steering& steering) override;
    void Drop() override;
    bool Glance(engine::World& world, engine::GameObject& rig, glm::vec3* point) override;

  private:
    double Reaction();
    // The zombie behind a blow that just landed, or null: the nearest in striking reach, else
    // the nearest thrower of bottles.
    engine::GameObject* BlowSource(const std::vector<Candidate>& candidates) const;

    HumanHead head_;
    engine::Random random_;
    engine::ObjectRef target_;   // the zombie being shot
    double targetSeenAt_ = -1;   // when it was last seen
    engine::ObjectRef spotted_;  // a zombie seen, before the head moves to it
    double turnAt_ = -1;         // ...when the head starts to move
    engine::ObjectRef heard_;    // the zombie last heard, and when
    double heardAt_ = -1e9;
    int lastHealth_ = -1;
    bool standing_ = false;      // it would rather stand and fight than walk
    double threatAt_ = -1;       // when a zombie was last seen or heard within the calm range
    double lookedAboutAt_ = -1;  // when it last looked about, stopped to fight
    double nextGlance_ = -1;
    double glanceUntil_ = -1;
    float glanceYaw_ = 0;  // degrees off the way ahead
};

}  // namespace app::bot
