// Keeps the blood overlay's canvas tilted against the head camera while the player looks
// upward, so the overlay stays in front of the eyes.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace game {

class BloodCanvas : public engine::Behaviour {
  public:
    static void Describe(engine::Type<BloodCanvas>& t);

    engine::ObjectRef Cam;  // "Main Camera"

    void Start() override;
    void Update() override;
};

}  // namespace game
