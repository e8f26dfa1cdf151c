// Where a thrower's bottles leave from. A throw clones `BottlePref` here, facing this way, and
// pushes it forward with a force of `speed`. In repeating mode (`OnZombie`, a child of the
// thrower) it throws every `MaxTimeSpawn` seconds with a force drawn anew each time; otherwise
// it throws once after `MaxTimeSpawn` seconds with the scene's force and removes itself.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Registry.h"

namespace game {

class BottleSpawner : public engine::Behaviour {
  public:
    static void Describe(engine::Type<BottleSpawner>& t);

    // The force a repeating spawner draws for each throw, both ends included.
    static constexpr int kLeastForce = 2700;
    static constexpr int kMostForce = 3499;

    engine::TemplateRef BottlePref;  // has a rigid body
    bool OnZombie = false;
    bool Spawn = false;  // read by nothing
    float timeSpawn = 0;
    float MaxTimeSpawn = 0;
    float speed = 0;

    void Update() override;

    bool spawned() const { return spawned_; }

  private:
    void Throw();
    bool spawned_ = false;
};

}  // namespace game
