// A helicopter projectile: flies straight ahead at 300 units a second, bursts into its
// explosion effect where it strikes a zombie ("Enemy") or an object tagged "Explos", flies on,
// and is gone 4 seconds after launch.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Registry.h"

namespace game {

class CopterBulletsExplosions : public engine::Behaviour {
  public:
    static void Describe(engine::Type<CopterBulletsExplosions>& t);

    static constexpr float kSpeed = 300;
    static constexpr float kLifetime = 4;

    engine::TemplateRef ExploPref;

    void Start() override;
    void Update() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
};

}  // namespace game
