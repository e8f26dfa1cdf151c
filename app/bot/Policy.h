// How a bot plays, on the perception and steering every bot shares: what it attends to each
// frame (a zombie to shoot, or a point to turn to), how its head moves and what it picks in the
// menu. "perfect" sees every zombie a ray from the eye reaches, all round, and turns at once;
// "human" plays like a person in a headset (app/bot/Human.h).
#pragma once

#include <memory>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/Ref.h"

namespace engine {
class World;
class GameObject;
}  // namespace engine

namespace app::bot {

class Perception;
class Steering;
class HeadMotion;

// How the gaze rig's walking should be: left as it is, stopped to fight standing (the rig's
// STOP button), or walking on by itself (its AUTO button).
enum class Pace { Keep, Stand, Walk };

// What the bot turns to this frame: a zombie to shoot, else nothing (it goes about the route);
// and how it would have the gaze rig walk.
struct Attention {
    engine::GameObject* zombie = nullptr;
    Pace pace = Pace::Keep;
};

// Where the policies' hands differ.
struct Habits {
    double retouch = 2.0;        // seconds between touches on an empty touch gun in a fight
    bool reloadInLull = false;   // an empty touch gun is touched for a reload with no zombie near
    bool keenOnAmmo = false;     // fetches ammunition from further once the bullets run low
    bool aimedTimeOnly = false;  // gives up on a zombie after time aimed at it, not time since
};

class Policy {
  public:
    virtual ~Policy() = default;
    virtual const char* name() const = 0;
    // The menu's walking speed it picks: 1 slow, 2 normal, 3 fast.
    virtual int speed() const = 0;
    virtual HeadMotion& head() = 0;
    virtual Habits habits() const { return {}; }
    // A new level's rig.
    virtual void Enter(engine::World& world) = 0;
    // What it attends to in this frame of play.
    virtual Attention Attend(engine::World& world, engine::GameObject& rig,
                             engine::GameObject& camera, Perception& senses,
                             const Steering& steering) = 0;
    // The zombie it attended to is given up on (the shots do not reach it).
    virtual void Drop() {}
    // When it is not attending to anything: a point to glance at instead of the way ahead.
    virtual bool Glance(engine::World&, engine::GameObject&, glm::vec3*) { return false; }
};

// The policy of that name ("perfect" or "human"), or null for a name it does not know. The
// world lends the seed of the policy's own random source without giving up any of its own.
std::unique_ptr<Policy> MakePolicy(std::string_view name, engine::World& world);

// Every zombie a ray from the eye reaches within reach, all round; the one already aimed at is
// kept while it lives and can be seen, unless another comes much nearer. The head turns at a
// steady 240 degrees a second and stops dead on its aim.
class PerfectPolicy : public Policy {
  public:
    PerfectPolicy();
    ~PerfectPolicy() override;
    const char* name() const override { return "perfect"; }
    int speed() const override { return 3; }
    HeadMotion& head() override { return *head_; }
    void Enter(engine::World& world) override;
    Attention Attend(engine::World& world, engine::GameObject& rig, engine::GameObject& camera,
                     Perception& senses, const Steering& steering) override;
    void Drop() override { target_ = nullptr; }

  private:
    std::unique_ptr<HeadMotion> head_;
    engine::ObjectRef target_;  // the zombie being shot
};

}  // namespace app::bot
