// A player rig built in code for the health and gun tests: the root with its health, gun,
// shot sound and body, the head camera, the blood overlay, the bars, the muzzle light and
// flash, and the game-over panel; zombies to aim at, and an audio device that writes down
// every sound it is asked to play.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "PlayerWorld.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/World.h"

namespace engine {
class Light;
class ParticleSystem;
class BoxCollider;
}  // namespace engine

namespace game {
class PlayerHealth;
class MyShooting;
}  // namespace game

namespace rig_test {

// The recording audio device that the other player tests use too.
using playertest::Heard;
using playertest::RecordingDevice;

engine::AudioClipRef Sound(const std::string& name);

class Rig {
  public:
    Rig();
    Rig(const Rig&) = delete;

    std::vector<Heard> heard;  // before the world: the device points at it
    engine::World world;
    engine::GameObject& gameOver;
    engine::GameObject& root;
    engine::GameObject& camera;
    engine::GameObject& canvasBlood;
    engine::GameObject& canvasBloodImage;
    engine::GameObject& healthBar;
    engine::GameObject& ammoBar;
    engine::GameObject& magazinesBar;
    engine::GameObject& muzzle;
    engine::BoxCollider& body;
    engine::Light& light;
    engine::ParticleSystem& flashes;
    game::PlayerHealth& health;
    game::MyShooting& gun;

    // A zombie body tagged "Enemy" at `position`, with its life and hit flag (their own
    // behaviours switched off: only the fields the gun writes matter here).
    engine::GameObject& Zombie(glm::vec3 position, const std::string& name = "Zombie",
                               engine::Transform* parent = nullptr);
    // An untagged solid box.
    engine::GameObject& Wall(glm::vec3 position, glm::vec3 size = {4, 4, 0.5f});

    float Fill(const engine::GameObject& bar) const;
    size_t HeardCount(const std::string& clip) const;
};

}  // namespace rig_test
