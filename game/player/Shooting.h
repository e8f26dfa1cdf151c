// The touch-fired rifle of the joystick rig. While the touch is held it fires a bullet every
// `MaxTiming` seconds (muzzle flash, flickering light, shot sounds); the next physics step
// whose ray from the muzzle `Spawner` meets a collider decides that bullet, as a hit if the
// collider is a zombie's: blood, an impact sound, now and then a hurt cry, and 10 life off the
// zombie. A touch on the empty magazine clicks and asks the arms controller of `PlayerAnim`
// for a reload, which puts 100 bullets in 1.8 s later and takes them from the reserve
// `capacity`. It does not look at the player's health.
#pragma once

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace engine {
class ParticleSystem;
class Light;
class AudioSource;
}  // namespace engine

namespace game {

class Shooting : public engine::Behaviour {
  public:
    static void Describe(engine::Type<Shooting>& t);

    static constexpr int kMagazineBullets = 100;
    static constexpr int kDamage = 10;
    static constexpr float kHurtCryInterval = 0.05f;  // seconds of hit time between cries

    engine::ObjectRef Light;       // the muzzle light's object
    engine::ObjectRef PlayerAnim;  // the arms: its PlayerControl performs reloads
    engine::ComponentRef<engine::ParticleSystem> Flashes;
    float TimingQueue = 0;  // seconds of holding since the last bullet
    float MaxTiming = 0;    // the fire interval
    float LightIntensity = 0;
    float LitQueue = 0;   // frame time of holding, for the light's flicker
    float DelayHurt = 0;  // step time of hits, for the hurt cries
    bool Shoot = false;   // a fired bullet waits for its hit test
    bool reloading = false;
    engine::ComponentRef<engine::Light> Lit;
    engine::ObjectRef Spawner;  // the muzzle: start and direction of the hit ray
    engine::TemplateRef ExploBlood;
    engine::AudioClipRef ReloadingSound;
    std::vector<engine::AudioClipRef> BulletsFlyBy;
    std::vector<engine::AudioClipRef> EnoughSound;  // 0: the dry click; 1: the last bullet
    std::vector<engine::AudioClipRef> BloodHits;
    int BulletsCount = kMagazineBullets;
    int capacity = 0;  // the reserve of bullets; a reload is asked for only while 1 or more

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

  private:
    void Fire();
    void HitZombie(engine::GameObject& target, glm::vec3 point);
    engine::AudioSource& Source() const;  // the gun object's own: the shot sound
};

}  // namespace game
