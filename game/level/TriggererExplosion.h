// An explosive object: touched by something tagged "Axe" it clones its explosion effect. A
// single explosive is used up by its first trigger contact; a field stays and goes off again.
// A solid strike sets it off at the contact point, and its collider rests for 3 seconds.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Registry.h"
#include "engine/core/Sequence.h"

namespace game {

class TriggererExplosion : public engine::Behaviour {
  public:
    static void Describe(engine::Type<TriggererExplosion>& t);

    static constexpr double kResetSeconds = 3;

    engine::TemplateRef ExploPrefab;
    bool Field = false;  // false: used up at its first trigger contact

    void OnTriggerEnter(engine::Collider& other) override;
    void OnCollisionEnter(const engine::Collision& collision) override;

    engine::Sequence ResetCollider();
};

}  // namespace game
