/*
 * Carries out the shared firing steps as free functions that keep no state: the caller's bullet
 * count and light timer come in by reference and are changed in place. FireBullet gets its sounds
 * through AnyClip and ClipAt, which raise a scene fault before a list is indexed out of range.
 */
#include "game/player/Rifle.h"

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"

namespace game {

void FireBullet(engine::World& world, engine::AudioSource& gun,
                const engine::ComponentRef<engine::ParticleSystem>& flashes,
                const engine::ComponentRef<engine::Light>& light,
                const std::vector<engine::AudioClipRef>& flyBys,
                const std::vector<engine::AudioClipRef>& enough, int& bullets) {
    gun.Play();
    gun.PlayOneShot(AnyClip(world, flyBys, "BulletsFlyBy"), 0.7f);
    flashes->Play();
    bullets -= 1;
    // The count has already gone down, so a call with 1 bullet left reaches 0 and enters here. The
    // caller must make sure there is a bullet to fire.
    if (bullets <= 0) {
        gun.PlayOneShot(ClipAt(enough, 1, "EnoughSound"), 1.f);
        light->intensity = 0;
    }
}

void FlickerMuzzleLight(const engine::ComponentRef<engine::Light>& light, float intensity,
                        float& litQueue) {
    if (litQueue >= 0.05f) light->intensity = intensity;
    // Tested after the lighting step, so a long frame that takes the timer from 0.04 to 0.12 still
    // ends with the light out.
    if (litQueue >= 0.1f) {
        light->intensity = 0;
        litQueue = 0;
    }
}

const engine::AudioClipRef& AnyClip(engine::World& world,
                                    const std::vector<engine::AudioClipRef>& clips,
                                    const char* field) {
    if (clips.empty()) throw engine::SceneFault(std::string(field) + " is empty");
    // The bounds are the first and last index, 0 and 2 for three clips; an empty list would make
    // the upper one -1, hence the check above.
    return clips[size_t(world.random().Int(0, int(clips.size()) - 1))];
}

const engine::AudioClipRef& ClipAt(const std::vector<engine::AudioClipRef>& clips, size_t i,
                                   const char* field) {
    if (i >= clips.size())
        throw engine::SceneFault(std::string(field) + " has no entry " + std::to_string(i));
    return clips[i];
}

void LetAxePass(engine::Behaviour& rifle, const engine::Collision& collision) {
    // The null test comes first because the tag is read through the same pointer.
    if (!collision.gameObject || !collision.gameObject->CompareTag("Axe")) return;
    rifle.world().Service<engine::PhysicsScene>().IgnoreCollision(
        *collision.collider, rifle.RequireComponent<engine::Collider>());
}

}  // namespace game
