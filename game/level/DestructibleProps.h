// A prop that falls apart: touched by something tagged "Axe" it puts its lamp out (when it has
// one), turns solid and drops under physics. Being solid, it never reacts again.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace game {

class DestructibleProps : public engine::Behaviour {
  public:
    static void Describe(engine::Type<DestructibleProps>& t);

    bool Lights = false;
    engine::ObjectRef Lamp;          // the lamp's light, switched off
    engine::ObjectRef MeshEmmisive;  // the glowing part, its "_EMISSION" keyword disabled

    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
