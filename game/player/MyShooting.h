// The player's rifle, aimed by the head: every physics step it casts a ray from the head
// camera along the view, and fires by itself whenever the ray rests on a zombie and the
// magazine holds bullets. A shot costs a bullet, flashes the muzzle, sounds, bursts blood and
// takes 10 life from the zombie; shots are at least 0.05 s apart. An empty magazine clicks at
// zombies and reloads in 1.8 s from a spare magazine. It sits on the rig's root beside
// PlayerHealth, whose health silences it at 0 or below.
#pragma once

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/core/Sequence.h"

namespace engine {
class ParticleSystem;
class Light;
class AudioSource;
}  // namespace engine

namespace game {

class MyShooting : public engine::Behaviour {
  public:
    static void Describe(engine::Type<MyShooting>& t);

    static constexpr int kMagazineBullets = 100;  // a reload always fills 100, whatever the bar
    static constexpr int kStartMagazines = 4;
    static constexpr int kDamage = 10;
    static constexpr double kShotDelay = 0.05;
    static constexpr double kReloadSeconds = 1.8;

    engine::ObjectRef PlayerCamera;  // the ray starts here and runs along its forward
    engine::ObjectRef Light;         // the muzzle light's object
    engine::ComponentRef<engine::ParticleSystem> Flashes;
    float LightIntensity = 0;
    float LitQueue = 0;  // step time of shots, for the light's flicker
    engine::ComponentRef<engine::Light> Lit;
    engine::TemplateRef ExploBlood;  // cloned at each hit point; removes itself
    engine::AudioClipRef ReloadingSound;
    std::vector<engine::AudioClipRef> BulletsFlyBy;
    std::vector<engine::AudioClipRef> EnoughSound;  // 0: the dry click; 1: the last bullet
    std::vector<engine::AudioClipRef> BloodHits;
    int BulletsCount = kMagazineBullets;
    int capacity = 0;  // reloads only while 1 or more
    bool gunEnabled = true;
    engine::ObjectRef AmmoBarImage;
    engine::ObjectRef MagazinesBarImage;
    int maxBullets = 100;  // the bullets bar's scale only
    int maxMagazines = 4;  // the magazines bar's scale and the ammunition pick-up's limit
    int magazinesCount = kStartMagazines;

    void Start() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

    engine::Sequence Reloaded();
    void shooting();
    engine::Sequence shootDelay();

    bool reloadingCheck() const { return reloadingCheck_; }

  private:
    engine::AudioSource& Source() const;  // the gun object's own: the shot sound
    void Hit(engine::GameObject& target);
    bool reloadingCheck_ = false;  // a reload is pending
};

}  // namespace game
