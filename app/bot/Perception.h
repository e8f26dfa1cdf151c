// The bot's reading of the world: which rig is in play, where the mission's objects are, which
// zombies could be shot and whether a ray from the eye reaches them, whether one lies inside
// the eye's view, and the route's next goal. It reads only; it never writes game state.
#pragma once

#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "app/bot/Result.h"
#include "engine/core/Ref.h"

namespace engine {
class World;
class GameObject;
class Component;
}  // namespace engine

namespace game {
class StageManager;
class KeyZone;
class ZombieLogic;
}  // namespace game

namespace app::bot {

constexpr float kThreatRange = 60;  // zombies further off are left to come nearer
constexpr float kEyeHeight = 2.4f;  // of the head over the ground

// The object at a path under root, or null (root may be null).
engine::GameObject* Child(engine::GameObject* root, const char* path);
// True when that object exists and is active in the hierarchy.
bool Showing(engine::GameObject* root, const char* path);
// The distance of two points over the ground, heights left out.
float Flat(glm::vec3 a, glm::vec3 b);
// The level's controller, or null outside the level.
game::StageManager* StageOf(engine::World& world);
// The rig in play, or null.
engine::GameObject* ActiveRig(engine::World& world);
// The base-entrance zone, whether or not the key zones are out yet; or null.
game::KeyZone* EntranceZone(engine::World& world);
// The boss's body (the zombie under the root "BigZombie"), while it is in the level; or null.
engine::GameObject* Boss(engine::World& world);
// A zombie that sleeps until it is shot does no harm: the bot lets it lie.
bool Dormant(engine::GameObject& zombie);
// The touch gun of the joystick rig, known by its registered name and its fields; null on the
// gaze rig (or while it is switched off).
engine::Component* TouchGun(engine::GameObject& rig);
// An int field of the touch gun by name (0 when it has none).
int GunField(engine::Component& gun, const char* name);

// A zombie that could be shot: awake, alive and not given up on.
struct Candidate {
    engine::GameObject* body = nullptr;
    game::ZombieLogic* logic = nullptr;
    float distance = 0;  // from the eye
};

class Perception {
  public:
    // The zombies that could be shot within reach of the eye (the boss from four times as far),
    // in the world's order, the boss last. The list is the perception's own, refilled by the
    // next call.
    const std::vector<Candidate>& Candidates(engine::World& world, glm::vec3 eye);
    // True when a ray from the eye to the middle of the zombie's body meets the zombie first.
    bool Visible(engine::World& world, glm::vec3 eye, engine::GameObject& target) const;
    // True when the middle of the zombie's body lies inside the camera's view (its vertical
    // field of view and the screen's proportions), whatever stands between.
    bool InView(engine::World& world, engine::GameObject& camera, engine::GameObject& target) const;

    // A zombie the shots do not reach is left alone until then.
    void Ignore(engine::GameObject& zombie, double until);
    bool Ignored(const engine::GameObject& zombie, double now) const;
    void Forget() { ignored_.clear(); }

    // Where to go next, when nothing threatens: an info point first, a pick-up when needed,
    // the explosives, the base entrance, away from it while the countdown runs, then toward
    // the boss. False when the bot should stand (or, on the gaze rig, look) where it is.
    // `infoRead` turns true once no info point is left to read. A bot `keen` on ammunition
    // counts the bullets left in the magazine too, and once they run low goes further for an
    // ammunition pick-up and takes it before a health one.
    bool Goal(engine::World& world, engine::GameObject& rig, const AutoplayResult& seen,
              bool* infoRead, glm::vec3* where, bool keen = false);

    // What a look-up by tag found; the room is reused by the next look-up.
    std::vector<engine::GameObject*>& Tagged(engine::World& world, const char* tag);

  private:
    std::vector<std::pair<engine::ObjectRef, double>> ignored_;
    std::vector<engine::GameObject*> tagged_;
    std::vector<Candidate> candidates_;
};

}  // namespace app::bot
