/*
 * Splits a shot between the frame update and the physics step, with `Shoot` as the link between
 * them. Update adds up the held time and calls Fire, which spends a bullet and raises `Shoot`;
 * FixedUpdate lowers it once a ray has met a collider, and calls HitZombie if that collider's
 * object is tagged "Enemy". Reloading is handed over: Update raises a flag on PlayerControl and
 * does not refill the magazine itself.
 */
#include "game/player/Shooting.h"

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "game/player/PlayerControl.h"
#include "game/player/Rifle.h"
#include "game/zombies/ZombieLife.h"
#include "game/zombies/ZombieLogic.h"

namespace game {

void Shooting::Describe(engine::Type<Shooting>& t) {
    t.field("Light", &Shooting::Light);
    t.field("PlayerAnim", &Shooting::PlayerAnim);
    t.field("Flashes", &Shooting::Flashes);
    t.field("TimingQueue", &Shooting::TimingQueue);
    t.field("MaxTiming", &Shooting::MaxTiming);
    t.field("LightIntensity", &Shooting::LightIntensity);
    t.field("LitQueue", &Shooting::LitQueue);
    t.field("DelayHurt", &Shooting::DelayHurt);
    t.field("Shoot", &Shooting::Shoot);
    t.field("reloading", &Shooting::reloading);
    t.field("Lit", &Shooting::Lit);
    t.field("Spawner", &Shooting::Spawner);
    t.field("ExploBlood", &Shooting::ExploBlood);
    t.field("ReloadingSound", &Shooting::ReloadingSound);
    t.field("BulletsFlyBy", &Shooting::BulletsFlyBy);
    t.field("EnoughSound", &Shooting::EnoughSound);
    t.field("BloodHits", &Shooting::BloodHits);
    t.field("BulletsCount", &Shooting::BulletsCount);
    t.field("capacity", &Shooting::capacity);
}

void Shooting::Start() {
    // Whatever the scene stored in `BulletsCount` and `Lit` is replaced here: the magazine starts
    // full, and the light is taken from the object in `Light`.
    BulletsCount = kMagazineBullets;
    Lit = &Light->RequireComponent<engine::Light>();
}

void Shooting::Update() {
    engine::Input& input = world().Service<engine::Input>();
    const float dt = world().time().deltaTime;
    if (input.GetMouseButtonDown(0) && BulletsCount <= 0) {
        Source().PlayOneShot(ClipAt(EnoughSound, 0, "EnoughSound"), 0.7f);
        reloading = true;
    }
    if (reloading) {
        // Every touch on the empty gun asks again, even while a reload runs.
        if (BulletsCount <= 0 && capacity >= 1) {
            PlayerAnim->RequireComponent<PlayerControl>().reload = true;
            Source().PlayOneShot(ReloadingSound, 1.f);
        }
        // Cleared in the same frame whether or not a reload was asked for, so with `capacity` at 0
        // a touch gives just the click.
        reloading = false;
    }
    if (input.GetMouseButton(0) && BulletsCount >= 1) {
        TimingQueue += dt;
        LitQueue += dt;
        // Runs before Fire, so when the last bullet puts the light out, nothing later in this
        // frame lights it again.
        FlickerMuzzleLight(Lit, LightIntensity, LitQueue);
        // Fire sets the timer back to 0 and drops the excess, so a frame fires at most one bullet:
        // with `MaxTiming` at 0.1, a frame of 0.25 s still fires one.
        if (TimingQueue >= MaxTiming) Fire();
    }
    // Skipped once the magazine is empty; by then FireBullet has put the light out and Fire has
    // reset the timer.
    if (input.GetMouseButtonUp(0) && BulletsCount >= 1) {
        Light->RequireComponent<engine::Light>().intensity = 0;
        TimingQueue = 0;
        Shoot = false;
    }
}

void Shooting::Fire() {
    Shoot = true;
    FireBullet(world(), Source(), Flashes, Lit, BulletsFlyBy, EnoughSound, BulletsCount);
    TimingQueue = 0;
}

void Shooting::FixedUpdate() {
    const engine::Transform& muzzle = Spawner->transform();
    auto hit = world().Service<engine::PhysicsScene>().Raycast(muzzle.position(), muzzle.forward());
    // A bullet that found nothing stays pending until a later ray meets a collider.
    if (!hit || !Shoot) return;
    engine::GameObject& target = *hit->gameObject;
    if (target.CompareTag("Enemy")) HitZombie(target, hit->point);
    Shoot = false;  // several bullets between two steps make one hit test
}

void Shooting::HitZombie(engine::GameObject& target, glm::vec3 point) {
    // Two objects may be involved: the one that was struck carries a ZombieLife whose `Zombie`
    // leads to the object with the ZombieLogic. Damage and the hit report go to that second
    // object, and to its own ZombieLife.
    const engine::ObjectRef& zombie = target.RequireComponent<ZombieLife>().Zombie;
    if (!zombie)
        throw engine::SceneFault("the ZombieLife of \"" + target.path() + "\" points at no zombie");
    ZombieLogic& logic = zombie->RequireComponent<ZombieLogic>();
    world().Instantiate(ExploBlood, point, glm::quat(1, 0, 0, 0));
    Source().PlayOneShot(AnyClip(world(), BloodHits, "BloodHits"), 0.5f);
    // Each hit adds one physics step, not the real time between hits. With a step of 0.02 s the
    // sum runs 0.02, 0.04, 0.06, so every third hit passes the 0.05 limit.
    DelayHurt += world().time().fixedDeltaTime;
    if (DelayHurt >= kHurtCryInterval) {
        // A big zombie makes no cry, but the sum below still starts again.
        if (!logic.BigZombie) {
            const int k = world().random().Int(0, 1);
            zombie->RequireComponent<engine::AudioSource>().PlayOneShot(
                ClipAt(logic.ZombieHurts, size_t(k), "ZombieHurts"), 1.f);
        }
        DelayHurt = 0;
    }
    logic.life -= kDamage;
    ZombieLife& life = zombie->RequireComponent<ZombieLife>();
    life.bullets += 1;
    life.receive = true;
}

void Shooting::OnCollisionEnter(const engine::Collision& collision) {
    LetAxePass(*this, collision);
}

engine::AudioSource& Shooting::Source() const {
    return RequireComponent<engine::AudioSource>();
}

}  // namespace game
