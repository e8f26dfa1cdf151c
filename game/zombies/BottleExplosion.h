// The flying bottle: it bursts into `GlassPref` when it enters a volume tagged "Explosions",
// and is removed 5 s after it was made if it meets none.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Registry.h"

namespace game {

class BottleExplosion : public engine::Behaviour {
  public:
    static void Describe(engine::Type<BottleExplosion>& t);

    static constexpr float kLifetime = 5.f;

    engine::TemplateRef GlassPref;  // the burst

    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
