// A spawn point: while the player rig stands within 300 units it clones one of its zombie
// templates every `delay` seconds, drawn at random from the first `toSpawn` of them (a draw
// past the third clones nothing that period).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Registry.h"
#include "engine/core/Sequence.h"

namespace game {

class Spawner : public engine::Behaviour {
  public:
    static void Describe(engine::Type<Spawner>& t);

    static constexpr float kReach = 300.f;  // the player must be closer than this

    engine::TemplateRef myPrefab1;
    engine::TemplateRef myPrefab2;
    engine::TemplateRef myPrefab3;
    float delay = 5;
    int toSpawn = 1;
    float distance = 1000;  // to the active rig, measured after each frame

    void LateUpdate() override;
    // One spawn period: a clone, then `delay` seconds before the next may start.
    engine::Sequence Spawn();

    bool spawning() const { return spawning_; }
    int spawnOption() const { return spawnOption_; }

  private:
    bool spawning_ = false;
    int spawnOption_ = 0;
};

}  // namespace game
