// The burst where the boss's hammer meets the ground: it removes itself 10 s after it is made.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "engine/core/Sequence.h"

namespace game {

class HammerExpolosionParticles : public engine::Behaviour {
  public:
    static void Describe(engine::Type<HammerExpolosionParticles>& t);

    static constexpr double kLifetime = 10;

    void Start() override;
    engine::Sequence Destroy();
};

}  // namespace game
