/*
 * Shows the model that fits the pick-up's kind, lets it glow by distance to the player, and pays
 * out its bonus once. The references set on start are what the update after each frame switches,
 * while the payout writes straight into the rig's gun or health counters.
 */
#include "game/level/PowerUp.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <string>

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "game/level/StageManager.h"
#include "game/player/MyShooting.h"
#include "game/player/PlayerHealth.h"

namespace game {

void PowerUp::Describe(engine::Type<PowerUp>& t) {
    t.field("ammo", &PowerUp::ammo);
    t.field("health", &PowerUp::health);
    t.field("ParticleSystem", &PowerUp::ParticleSystem);
    t.field("ETFLight", &PowerUp::ETFLight);
    t.field("distance", &PowerUp::distance);
    t.field("ActiveBonus", &PowerUp::ActiveBonus);
    t.objectMethod("givePowerUp", &PowerUp::givePowerUp);
    t.looksUp("StageManager");
}

// Both model children must exist whatever the kind, since the one not shown is looked up to be
// switched off.
void PowerUp::Start() {
    ActiveBonus = &transform().Require(ammo ? "ammo" : "health").gameObject();
    transform().Require(ammo ? "health" : "ammo").gameObject().SetActive(false);
    ETFLight = &transform().Require("ETF_M_Eternal Light").gameObject();
    ParticleSystem = &ActiveBonus->transform().Require("Particle System").gameObject();
}

void PowerUp::LateUpdate() {
    if (!stage_) stage_ = &FindStageManager(world());
    distance = glm::distance(transform().position(), stage_->ActivePlayer->transform().position());
    // At exactly 300 units the glow is already off.
    const bool glow = distance < kGlowDistance;
    ParticleSystem->SetActive(glow);
    ETFLight->SetActive(glow);
}

void PowerUp::givePowerUp(engine::GameObject& other) {
    // Off first, so the same pick-up cannot be taken twice.
    RequireComponent<engine::BoxCollider>().SetEnabled(false);
    if (ammo) {
        MyShooting& gun = other.RequireComponent<MyShooting>();
        if (gun.magazinesCount < gun.maxMagazines) gun.magazinesCount += 1;
    } else {
        PlayerHealth& h = other.RequireComponent<PlayerHealth>();
        // With a cap of 100, health 60 becomes 85 and 90 becomes 100, not 115; health already at
        // or above the cap stays unchanged.
        if (h.healthCount < h.maxHealth)
            h.healthCount = std::min(h.healthCount + kHealthGiven, h.maxHealth);
    }
    world().Destroy(gameObject());
}

}  // namespace game
