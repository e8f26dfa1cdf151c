// On the boss's hammer: where the hammer meets the ground tagged "ExplosivePlane" it throws up
// `myPrefab`, at the hammer's x, the ground's z and the level's ground height.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Registry.h"

namespace game {

class BigZombieHammerHit : public engine::Behaviour {
  public:
    static void Describe(engine::Type<BigZombieHammerHit>& t);

    // The height of the burst: the ground of the level's farm, in world units.
    static constexpr float kBurstHeight = 60.85f;

    engine::TemplateRef myPrefab;

    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
