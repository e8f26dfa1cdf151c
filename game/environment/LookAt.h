// Turns its object to face `target` every frame.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace game {

class LookAt : public engine::Behaviour {
  public:
    static void Describe(engine::Type<LookAt>& t);

    engine::ObjectRef target;  // the transform to face

    void Update() override;
};

}  // namespace game
