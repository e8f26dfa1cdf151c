#include "game/player/Shooting.h"

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "game/player/PlayerControl.h"
#include "game/zombies/ZombieLife.h"
#include "game/zombies/ZombieLogic.h"

namespace game {

namespace {

const engine::AudioClipRef& Entry(const std::vector<engine::AudioClipRef>& clips, size_t i,
                                  const char* field) {
    if (i >= clips.size())
        throw engine::SceneFault(std::string(field) + " has no entry " + std::to_string(i));
    return clips[i];
}

}  // namespace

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
    BulletsCount = kMagazineBullets;
    Lit = &Light->RequireComponent<engine::Light>();
}

void Shooting::Update() {
    engine::Input& input = world().Service<engine::Input>();
    const float dt = world().time().deltaTime;
    if (input.GetMouseButtonDown(0) && BulletsCount <= 0) {
        Source().PlayOneShot(Entry(EnoughSound, 0, "EnoughSound"), 0.7f);
        reloading = true;
    }
    if (reloading) {
        // Every touch on the empty gun asks again, even while a reload runs.
        if (BulletsCount <= 0 && capacity >= 1) {
            PlayerAnim->RequireComponent<PlayerControl>().reload = true;
            Source().PlayOneShot(ReloadingSound, 1.f);
        }
        reloading = false;
    }
    if (input.GetMouseButton(0) && BulletsCount >= 1) {
        TimingQueue += dt;
        LitQueue += dt;
        if (LitQueue >= 0.05f) Lit->intensity = LightIntensity;
        if (LitQueue >= 0.1f) {
            Lit->intensity = 0;
            LitQueue = 0;
        }
        if (TimingQueue >= MaxTiming) Fire();
    }
    if (input.GetMouseButtonUp(0) && BulletsCount >= 1) {
        Light->RequireComponent<engine::Light>().intensity = 0;
        TimingQueue = 0;
        Shoot = false;
    }
}

void Shooting::Fire() {
    Shoot = true;
    Source().Play();
    Source().PlayOneShot(AnyOf(BulletsFlyBy, "BulletsFlyBy"), 0.7f);
    Flashes->Play();
    BulletsCount -= 1;
    if (BulletsCount <= 0) {
        Source().PlayOneShot(Entry(EnoughSound, 1, "EnoughSound"), 1.f);
        Lit->intensity = 0;
    }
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
    const engine::ObjectRef& zombie = target.RequireComponent<ZombieLife>().Zombie;
    if (!zombie)
        throw engine::SceneFault("the ZombieLife of \"" + target.path() + "\" points at no zombie");
    ZombieLogic& logic = zombie->RequireComponent<ZombieLogic>();
    world().Instantiate(ExploBlood, point, glm::quat(1, 0, 0, 0));
    Source().PlayOneShot(AnyOf(BloodHits, "BloodHits"), 0.5f);
    DelayHurt += world().time().fixedDeltaTime;
    if (DelayHurt >= kHurtCryInterval) {
        if (!logic.BigZombie) {
            const int k = world().random().Int(0, 1);
            zombie->RequireComponent<engine::AudioSource>().PlayOneShot(
                Entry(logic.ZombieHurts, size_t(k), "ZombieHurts"), 1.f);
        }
        DelayHurt = 0;
    }
    logic.life -= kDamage;
    ZombieLife& life = zombie->RequireComponent<ZombieLife>();
    life.bullets += 1;
    life.receive = true;
}

// An axe that struck the gun's object once passes through it for the rest of the play.
void Shooting::OnCollisionEnter(const engine::Collision& collision) {
    if (!collision.gameObject || !collision.gameObject->CompareTag("Axe")) return;
    world().Service<engine::PhysicsScene>().IgnoreCollision(*collision.collider,
                                                            RequireComponent<engine::Collider>());
}

engine::AudioSource& Shooting::Source() const {
    return RequireComponent<engine::AudioSource>();
}

const engine::AudioClipRef& Shooting::AnyOf(const std::vector<engine::AudioClipRef>& clips,
                                            const char* field) {
    if (clips.empty()) throw engine::SceneFault(std::string(field) + " is empty");
    return clips[size_t(world().random().Int(0, int(clips.size()) - 1))];
}

}  // namespace game
