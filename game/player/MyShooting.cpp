/*
 * Runs the rifle as a cycle over two flags, gunEnabled and reloadingCheck_. FixedUpdate casts the
 * ray and either handles an empty magazine or fires; firing clears gunEnabled and shootDelay sets
 * it again, while Reloaded holds reloadingCheck_ for as long as a reload waits. PlayerHealth must
 * sit on the same object. LateUpdate redraws both bars from the counters, so code that changes a
 * counter need not touch the bars.
 */
#include "game/player/MyShooting.h"

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Image.h"
#include "game/foundation/SettingsKeys.h"
#include "game/player/PlayerHealth.h"
#include "game/player/Rifle.h"
#include "game/zombies/ZombieLife.h"
#include "game/zombies/ZombieLogic.h"

namespace game {

namespace {

// Maps a count to a share of the bar, such as 40 of 100 to 0.4. The count is not clamped, and
// scale must not be 0 because it divides.
void Fill(const engine::ObjectRef& bar, int count, int scale) {
    bar->RequireComponent<engine::Image>().SetFillAmount((1.f / float(scale)) * float(count));
}

}  // namespace

void MyShooting::Describe(engine::Type<MyShooting>& t) {
    t.field("PlayerCamera", &MyShooting::PlayerCamera);
    t.field("Light", &MyShooting::Light);
    t.field("Flashes", &MyShooting::Flashes);
    t.field("LightIntensity", &MyShooting::LightIntensity);
    t.field("LitQueue", &MyShooting::LitQueue);
    t.field("Lit", &MyShooting::Lit);
    t.field("ExploBlood", &MyShooting::ExploBlood);
    t.field("ReloadingSound", &MyShooting::ReloadingSound);
    t.field("BulletsFlyBy", &MyShooting::BulletsFlyBy);
    t.field("EnoughSound", &MyShooting::EnoughSound);
    t.field("BloodHits", &MyShooting::BloodHits);
    t.field("BulletsCount", &MyShooting::BulletsCount);
    t.field("capacity", &MyShooting::capacity);
    t.field("gunEnabled", &MyShooting::gunEnabled);
    t.field("AmmoBarImage", &MyShooting::AmmoBarImage);
    t.field("MagazinesBarImage", &MyShooting::MagazinesBarImage);
    t.field("maxBullets", &MyShooting::maxBullets);
    t.field("maxMagazines", &MyShooting::maxMagazines);
    t.field("magazinesCount", &MyShooting::magazinesCount);
    // shooting() starts this sequence by name, so the string must match the one used there.
    t.sequence("shootDelay", &MyShooting::shootDelay);
}

void MyShooting::Start() {
    // From here on the stored settings and the constants replace whatever the scene put into these
    // fields.
    maxBullets = Read(world().settings(), keys::maxBullets);
    maxMagazines = Read(world().settings(), keys::maxMagazines);
    magazinesCount = kStartMagazines;
    BulletsCount = kMagazineBullets;
    Lit = &Light->RequireComponent<engine::Light>();
}

void MyShooting::FixedUpdate() {
    if (RequireComponent<PlayerHealth>().healthCount < 1) return;  // silent: not even a ray
    const engine::Transform& eye = PlayerCamera->transform();
    auto hit = world().Service<engine::PhysicsScene>().Raycast(eye.position(), eye.forward());
    // While a shot's delay runs, this also holds back the empty-magazine branch below.
    if (!hit || !gunEnabled) return;
    engine::GameObject& target = *hit->gameObject;

    if (BulletsCount <= 0) {
        if (target.CompareTag("Enemy"))
            Source().PlayOneShot(ClipAt(EnoughSound, 0, "EnoughSound"), 0.7f);
        // Any surface the ray hits lets a reload start, not only a zombie. The pending flag keeps
        // later physics steps from starting another during the wait, which would cost a second
        // magazine.
        if (capacity >= 1 && magazinesCount >= 1 && !reloadingCheck_) {
            StartSequence(Reloaded());
            Source().PlayOneShot(ReloadingSound, 1.f);
        }
        return;
    }
    if (!target.CompareTag("Enemy")) return;
    // Cleared before the shot so that the following physics steps do not fire until shootDelay
    // ends.
    gunEnabled = false;
    shooting();
    world().Instantiate(ExploBlood, hit->point, glm::quat(1, 0, 0, 0));
    Source().PlayOneShot(AnyClip(world(), BloodHits, "BloodHits"), 0.5f);
    Hit(target);
}

// The final boss is hit on its body parts; its life is kept by the root's first child.
void MyShooting::Hit(engine::GameObject& target) {
    engine::Transform& root = target.transform().root();
    engine::GameObject* zombie = &target;
    if (root.gameObject().name() == "BigZombie") {
        if (root.childCount() == 0) throw engine::SceneFault("\"BigZombie\" has no children");
        zombie = &root.GetChild(0).gameObject();
    }
    // Both components are fetched from the chosen object before anything is written to either.
    ZombieLogic& logic = zombie->RequireComponent<ZombieLogic>();
    ZombieLife& life = zombie->RequireComponent<ZombieLife>();
    // Life is only subtracted here and may pass below 0; the zombie's death is not handled in this
    // method.
    logic.life -= kDamage;
    life.bullets += 1;
    life.receive = true;
}

// The magazine is filled and the spare taken off after the wait, so both bars change together at
// its end.
engine::Sequence MyShooting::Reloaded() {
    reloadingCheck_ = true;
    co_await engine::Seconds(kReloadSeconds);
    BulletsCount = kMagazineBullets;
    magazinesCount -= 1;
    reloadingCheck_ = false;
}

void MyShooting::shooting() {
    // The muzzle light flickers: lit once shots add up to 0.05 s of steps, out at 0.1 s.
    LitQueue += world().time().fixedDeltaTime;
    // LitQueue grows by one physics step per shot, not by elapsed time: starting from 0 with 0.02
    // s steps, the third shot brings it to 0.06.
    FlickerMuzzleLight(Lit, LightIntensity, LitQueue);
    FireBullet(world(), Source(), Flashes, Lit, BulletsFlyBy, EnoughSound, BulletsCount);
    StartSequence("shootDelay");
}

// Ends the shot by putting the light out and letting FixedUpdate fire again. Nothing else in this
// class sets gunEnabled back to true after a shot, so a sequence cut off during its wait would
// leave the rifle silent.
engine::Sequence MyShooting::shootDelay() {
    co_await engine::Seconds(kShotDelay);
    Light->RequireComponent<engine::Light>().intensity = 0;
    gunEnabled = true;
}

void MyShooting::LateUpdate() {
    Fill(AmmoBarImage, BulletsCount, maxBullets);
    Fill(MagazinesBarImage, magazinesCount, maxMagazines);
}

// An axe that struck the body once passes through it for the rest of the play.
void MyShooting::OnCollisionEnter(const engine::Collision& collision) {
    LetAxePass(*this, collision);
}

engine::AudioSource& MyShooting::Source() const {
    return RequireComponent<engine::AudioSource>();
}

}  // namespace game
