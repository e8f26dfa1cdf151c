// Removes its object after a delay; a particle effect (`isParticle`) first runs for
// `MaxTimeParticle` seconds, then stops emitting and goes `TimeDestroy` seconds later, so its
// last particles can fade.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace game {

class DestroyObject : public engine::Behaviour {
  public:
    static void Describe(engine::Type<DestroyObject>& t);

    float TimeDestroy = 0;
    float MaxTimeParticle = 0;
    bool isParticle = false;
    engine::ObjectRef Particle;  // carries the particle system to stop

    void Start() override;
    void Update() override;

  private:
    float TimeDestroyParticle = 0;  // seconds since start
    bool removalAsked_ = false;     // later requests would not move the first one's moment
};

}  // namespace game
