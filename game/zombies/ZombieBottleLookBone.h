// After the frame's animation, turns a thrower's lower spine to the orientation of
// `targetLook`, so the throw aims where that object points whatever the clip does.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace game {

class ZombieBottleLookBone : public engine::Behaviour {
  public:
    static void Describe(engine::Type<ZombieBottleLookBone>& t);

    engine::ObjectRef targetLook;
    engine::ObjectRef lowerSpine;

    void LateUpdate() override;
};

}  // namespace game
