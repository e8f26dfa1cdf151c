// A particle effect: muzzle flash, blood burst, rain, the pick-ups' glow. The simulation runs
// with the frame (after the timed sequences) on the world's seeded random source, so a
// headless run holds the same particles as a windowed one; the renderer draws each particle
// as a camera-facing quad.
//
// Play starts emitting (and restarts a system that had stopped); Stop stops emitting and
// lets the living particles finish; both reach the systems on child objects too, as an effect
// is often several systems under one object. A system with playOnAwake plays whenever its
// object becomes active.
//
// Rain round the player is one system on the rig: a box of drops falling from above
// (shape "Box"), kept within `followRange` of the emitter across the ground (a drop left behind
// by a walking player is carried to the far side, so the field follows without new particles)
// and drawn as streaks along their motion (renderMode "Stretch").
#pragma once

#include <glm/vec3.hpp>
#include <vector>

#include "engine/core/Registry.h"

namespace engine {

struct ParticleBurst {
    float time = 0;  // seconds into the cycle
    int count = 10;
};

template <>
struct FieldTraits<ParticleBurst> {
    static const char* Kind() { return "a burst {\"time\": s, \"count\": n}"; }
    static void Read(const nlohmann::json& j, ParticleBurst& f, FieldReader& r);
};

enum class ParticleShape { Cone, Box };
enum class ParticleRenderMode { Billboard, Stretch };

template <>
struct FieldTraits<ParticleShape> {
    static const char* Kind() { return "\"Cone\" or \"Box\""; }
    static void Read(const nlohmann::json& j, ParticleShape& f, FieldReader& r);
};
template <>
struct FieldTraits<ParticleRenderMode> {
    static const char* Kind() { return "\"Billboard\" or \"Stretch\""; }
    static void Read(const nlohmann::json& j, ParticleRenderMode& f, FieldReader& r);
};

struct Particle {
    glm::vec3 position;
    glm::vec3 velocity;
    float age = 0;
    float lifetime = 1;
    float size = 1;
    Color color;
};

class ParticleSystem : public Component {
  public:
    float duration = 5.f;  // one cycle, seconds
    bool loop = true;
    bool playOnAwake = true;
    float startLifetime = 5.f;
    float startSpeed = 5.f;
    float startSize = 1.f;
    Color startColor;
    float gravityModifier = 0.f;
    float rateOverTime = 10.f;  // particles per second while emitting
    std::vector<ParticleBurst> bursts;
    int maxParticles = 1000;
    float shapeAngle = 25.f;  // emission cone about the object's forward, degrees
    float shapeRadius = 0.f;  // cone: emission from within this radius of the object
    ParticleShape shape = ParticleShape::Cone;
    glm::vec3 shapeBox{1.f};  // box: emission from within this box about the object, its own axes
    // Above 0: particles stay within this distance of the emitter along the world's x and z,
    // a particle beyond it moving to the far side of the square.
    float followRange = 0.f;
    ParticleRenderMode renderMode = ParticleRenderMode::Billboard;
    float lengthScale = 1.f;  // stretch: a streak as long as the distance of this many seconds

    static void Describe(Type<ParticleSystem>& t);

    void Play() { Play(true); }
    void Play(bool withChildren);
    void Stop() { Stop(true); }
    void Stop(bool withChildren);
    void Clear(bool withChildren = true);
    void Emit(int count);
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_ && emitting_; }
    // Particles are alive (a stopped system can still be showing its last ones).
    bool IsAlive() const { return !particles_.empty(); }
    int particleCount() const { return int(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    float time() const { return time_; }

    // One frame of the simulation (the render scene calls it).
    void Simulate(float dt);

    void OnEnable() override;
    void OnDisable() override;

  private:
    template <class F>
    void ForEach(bool withChildren, F&& f);
    void Spawn();
    std::vector<Particle> particles_;
    bool playing_ = false;
    bool emitting_ = false;
    float time_ = 0;       // into the current cycle
    float emitCarry_ = 0;  // fractional particles owed by the rate
    size_t nextBurst_ = 0;
};

}  // namespace engine
