// A pick-up: an ammunition pick-up adds one spare magazine, a health pick-up 25 health, never
// past the player's capacity; either way it is used up. It glows (a light and particles) only
// while the active player is nearer than 300 units. The pick-up's object is tagged "PowerUp"
// and holds both models, "ammo" and "health"; the player's health behaviour hands it the rig.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace game {

class StageManager;

class PowerUp : public engine::Behaviour {
  public:
    static void Describe(engine::Type<PowerUp>& t);

    static constexpr float kGlowDistance = 300;
    static constexpr int kHealthGiven = 25;

    bool ammo = false;                 // true: ammunition; false: health
    bool health = false;               // not consulted: `ammo` alone decides the kind
    engine::ObjectRef ParticleSystem;  // "Particle System" of the shown model
    engine::ObjectRef ETFLight;        // "ETF_M_Eternal Light"
    float distance = 1000;             // to the active player, after the last frame update
    engine::ObjectRef ActiveBonus;     // the model shown, "ammo" or "health"

    void Start() override;
    void LateUpdate() override;

    // `other` is the rig root, which carries PlayerHealth and the gun MyShooting.
    void givePowerUp(engine::GameObject& other);

  private:
    engine::ComponentRef<StageManager> stage_;  // found once; found again if it goes
};

}  // namespace game
