// Removes its object `TimeDestroy` seconds after start.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace game {

class Destroy : public engine::Behaviour {
  public:
    static void Describe(engine::Type<Destroy>& t);

    float TimeDestroy = 0;  // seconds

    void Start() override;
};

}  // namespace game
