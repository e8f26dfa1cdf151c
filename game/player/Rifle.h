// The rifle both rigs carry: the touch-fired one of `Shooting` and the gaze-fired one of
// `MyShooting` fire a bullet, flicker the muzzle light, pick their clips and let an axe pass
// the same way. Each behaviour keeps its own fields and decides when to fire and what a hit
// does; these are the steps they share.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Ref.h"

namespace engine {
class AudioSource;
class Behaviour;
class Light;
class ParticleSystem;
class World;
struct Collision;
}  // namespace engine

namespace game {

// One bullet leaves the rifle: the gun's shot sound, one of `flyBys` at 0.7, the muzzle
// flash, a bullet off `bullets`. The last bullet also sounds `enough[1]` and puts the muzzle
// light out.
void FireBullet(engine::World& world, engine::AudioSource& gun,
                const engine::ComponentRef<engine::ParticleSystem>& flashes,
                const engine::ComponentRef<engine::Light>& light,
                const std::vector<engine::AudioClipRef>& flyBys,
                const std::vector<engine::AudioClipRef>& enough, int& bullets);

// The muzzle light's flicker, given `litQueue`, the firing time since it last went out: lit
// at `intensity` from 0.05 s, out at 0.1 s, where the count starts again.
void FlickerMuzzleLight(const engine::ComponentRef<engine::Light>& light, float intensity,
                        float& litQueue);

// One of `clips`, drawn from the world's random source; a scene fault naming `field` when
// the list is empty.
const engine::AudioClipRef& AnyClip(engine::World& world,
                                    const std::vector<engine::AudioClipRef>& clips,
                                    const char* field);
// Entry `i` of `clips`; a scene fault naming `field` and the entry when it has none.
const engine::AudioClipRef& ClipAt(const std::vector<engine::AudioClipRef>& clips, size_t i,
                                   const char* field);

// An axe that struck the rifle's object once passes through its collider for the rest of
// the play.
void LetAxePass(engine::Behaviour& rifle, const engine::Collision& collision);

}  // namespace game
