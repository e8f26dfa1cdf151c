// The player's health on the root of each rig, and the rig's receiver of trigger contacts:
// blows by zombies and hurting volumes cost health by their tag and flash the blood
// overlay; pick-ups, info points and key items are handed to their own behaviours. After
// every frame it fills the health bar and shows the game-over panel while health is 0 or less.
#pragma once

#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/core/Sequence.h"

namespace game {

class PlayerHealth : public engine::Behaviour {
  public:
    static void Describe(engine::Type<PlayerHealth>& t);

    static constexpr int kStartHealth = 50;
    static constexpr double kBloodSeconds = 1;

    engine::ObjectRef HealthBarImage;  // its Image's fill shows the health
    engine::ObjectRef GameOver;        // the game-over panel, found by name on start
    int maxHealth = 100;
    int healthCount = kStartHealth;      // no lower bound: blows land below 0 too
    engine::ObjectRef CanvasBlood;       // the blood overlay, a child of the rig root
    engine::ObjectRef CanvasBloodImage;  // the overlay's picture, turned to face the camera
    engine::ObjectRef Cam;               // "Main Camera"

    void Start() override;
    void LateUpdate() override;
    void OnTriggerEnter(engine::Collider& other) override;

    engine::Sequence Blood();

    // Health lost by one entry of a collider with this tag; 0 for a tag that does not hurt.
    static int DamageOf(std::string_view tag);
};

}  // namespace game
