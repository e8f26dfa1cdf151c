/*
 * Steps particle effects on the CPU and reads their settings from JSON. RenderScene::AdvanceFrame
 * runs Simulate on the systems that OnEnable registered: it ages and moves living particles, wraps
 * them round the emitter, then adds new ones through Emit and Spawn. While playing_ and emitting_
 * are both set new particles come; playing_ alone means a once-only system is living out its last
 * ones. Systems of a world draw from one random source, so their order affects the result.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/render/NamedValue.h"
#include "engine/render/RenderScene.h"

namespace engine {

namespace {
constexpr int kMaxParticleCount = 100000;  // of one system, and of one burst
}  // namespace

void FieldTraits<ParticleBurst>::Read(const nlohmann::json& j, ParticleBurst& f, FieldReader& r) {
    if (!j.is_object()) {
        r.Fault("expected a burst {\"time\": s, \"count\": n}, found " + JsonKindName(j));
        return;
    }
    for (auto& [k, v] : j.items()) {
        // The type is part of the match, so a known key with the wrong type, such as "count": 2.5,
        // ends in the last branch.
        if (k == "time" && v.is_number())
            ReadFloat(v, &f.time, r);
        else if (k == "count" && v.is_number_integer()) {
            int count = 0;
            if (!ReadInteger(v, &count, r)) continue;
            if (count < 0 || count > kMaxParticleCount)
                r.Fault(LimitFault(Limit{0, kMaxParticleCount}));
            else
                f.count = count;
        } else
            r.Fault("burst: unexpected \"" + k +
                    "\" (a burst has a number time and an integer count)");
    }
}

void FieldTraits<ParticleShape>::Read(const nlohmann::json& j, ParticleShape& f, FieldReader& r) {
    render_detail::ReadNamed(j, f, r, {{"Cone", ParticleShape::Cone}, {"Box", ParticleShape::Box}});
}

void FieldTraits<ParticleRenderMode>::Read(const nlohmann::json& j, ParticleRenderMode& f,
                                           FieldReader& r) {
    render_detail::ReadNamed(
        j, f, r,
        {{"Billboard", ParticleRenderMode::Billboard}, {"Stretch", ParticleRenderMode::Stretch}});
}

void ParticleSystem::Describe(Type<ParticleSystem>& t) {
    t.field("duration", &ParticleSystem::duration, Limit{0, 3600});
    t.field("loop", &ParticleSystem::loop);
    t.field("playOnAwake", &ParticleSystem::playOnAwake);
    t.field("startLifetime", &ParticleSystem::startLifetime, Limit{0, 3600});
    t.field("startSpeed", &ParticleSystem::startSpeed);
    t.field("startSize", &ParticleSystem::startSize, Limit{0, 1000});
    t.field("startColor", &ParticleSystem::startColor);
    t.field("gravityModifier", &ParticleSystem::gravityModifier);
    t.field("rateOverTime", &ParticleSystem::rateOverTime, Limit{0, kMaxParticleCount});
    t.field("bursts", &ParticleSystem::bursts);
    t.field("maxParticles", &ParticleSystem::maxParticles, Limit{0, kMaxParticleCount});
    t.field("shapeAngle", &ParticleSystem::shapeAngle);
    t.field("shapeRadius", &ParticleSystem::shapeRadius, Limit{0, 1000});
    t.field("shape", &ParticleSystem::shape);
    t.field("shapeBox", &ParticleSystem::shapeBox);
    t.field("followRange", &ParticleSystem::followRange);
    t.field("renderMode", &ParticleSystem::renderMode);
    t.field("lengthScale", &ParticleSystem::lengthScale);
    t.method("Play", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Play));
    t.method("Stop", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Stop));
}

template <class F>
void ParticleSystem::ForEach(bool withChildren, F&& f) {
    if (!withChildren) {
        f(*this);
        return;
    }
    // The object and its descendants, switched off or not, depth first as they were built.
    auto visit = [&f](Transform& t, auto& self) -> void {
        for (auto& c : t.gameObject().components())
            if (auto* p = dynamic_cast<ParticleSystem*>(c.get())) f(*p);
        for (Transform* child : t.children()) self(*child, self);
    };
    visit(transform(), visit);
}

void ParticleSystem::Play(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& p) {
        if (p.playing_ && p.emitting_) return;  // playing on: keep its cycle
        // A once-only system that has finished emitting but still shows particles also restarts
        // here, from time 0; its living particles stay.
        p.playing_ = true;
        p.emitting_ = true;
        p.time_ = 0;
        p.emitCarry_ = 0;
        p.nextBurst_ = 0;
    });
}

void ParticleSystem::Stop(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& p) {
        p.playing_ = false;
        p.emitting_ = false;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& p) { p.particles_.clear(); });
}

void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count; ++i) Spawn();
}

void ParticleSystem::Spawn() {
    // The cap is tested before any random draw, so a full system takes nothing from the shared
    // source.
    if (int(particles_.size()) >= maxParticles) return;
    Random& rnd = world().effectsRandom();
    Transform& t = transform();
    // A direction within the cone about forward, and a start point within the radius.
    float half = glm::radians(std::clamp(shapeAngle, 0.f, 180.f)) * 0.5f;
    float cosA = std::cos(half);
    // shapeAngle is the full opening: 25 degrees gives a half angle of 12.5 and z between about
    // 0.976 and 1. An even draw of z, not of the angle, keeps directions from crowding the axis.
    float z = rnd.Float(cosA, 1.f);
    float phi = rnd.Float(0.f, 6.2831853f);
    float s = std::sqrt(std::max(0.f, 1.f - z * z));
    glm::vec3 local(s * std::cos(phi), s * std::sin(phi), z);
    glm::vec3 offset(0.f);
    // The shape moves just the start point; the direction comes from the cone for both. shapeBox
    // holds full edge lengths, so 10 gives offsets from -5 to 5.
    if (shape == ParticleShape::Box)
        offset = glm::vec3(rnd.Float(-0.5f, 0.5f), rnd.Float(-0.5f, 0.5f), rnd.Float(-0.5f, 0.5f)) *
                 shapeBox;
    else if (shapeRadius > 0)
        offset = rnd.InsideUnitSphere() * shapeRadius;
    Particle p;
    // Position and velocity are kept in world space, so living particles do not turn or move with
    // the emitter, apart from the followRange wrap.
    p.position = t.position() + t.rotation() * offset;
    p.velocity = t.rotation() * local * startSpeed;
    p.lifetime = std::max(startLifetime, 0.001f);
    p.size = startSize;
    p.color = startColor;
    particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
    // Age and move the living particles first, so a new particle starts at its birth point.
    glm::vec3 gravity(0.f, -9.81f * gravityModifier, 0.f);
    size_t kept = 0;
    for (Particle& p : particles_) {
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        // Survivors are packed to the front in order: if B of A, B, C has expired, C lands in slot
        // 1 and the resize leaves two.
        particles_[kept++] = p;
    }
    particles_.resize(kept);
    if (followRange > 0) {
        glm::vec3 at = transform().position();
        auto wrap = [r = followRange](float& x, float centre) {
            // The shift is a whole number of steps of 2r. With r 10 and centre 0, x = 13 becomes
            // -7, and x = 35 takes two steps to -5.
            if (x - centre > r)
                x -= 2 * r * std::ceil((x - centre - r) / (2 * r));
            else if (centre - x > r)
                x += 2 * r * std::ceil((centre - x - r) / (2 * r));
        };
        for (Particle& p : particles_) {
            wrap(p.position.x, at.x);
            wrap(p.position.z, at.z);
        }
    }
    if (!playing_ || !emitting_) return;

    float end = time_ + dt;
    for (; nextBurst_ < bursts.size(); ++nextBurst_) {
        const ParticleBurst& b = bursts[nextBurst_];
        // Bursts must be listed by rising time, as the scan stops at the first one not yet due.
        // One exactly at end is not due.
        if (b.time >= end) break;
        Emit(b.count);
    }
    // A once-only system earns just the time left in its duration: at 4.9 of 5 seconds, a dt of
    // 0.25 counts as 0.1.
    float cycleLeft = loop ? dt : std::max(0.f, std::min(dt, duration - time_));
    emitCarry_ += rateOverTime * cycleLeft;
    // Whole particles are emitted and the fraction is carried: at 10 a second and dt 0.25, 2.5
    // gives 2 now and 3 next frame. Particles refused by the cap are not owed later.
    int n = int(emitCarry_);
    emitCarry_ -= float(n);
    Emit(n);
    time_ = end;
    if (time_ >= duration) {
        if (loop) {
            // Keeping the overshoot holds the rhythm of the cycle: 5.25 of 5 becomes 0.25. A
            // duration of 0 is within the limits, and fmod by it would give NaN.
            time_ = duration > 0 ? std::fmod(time_, duration) : 0.f;
            nextBurst_ = 0;
        } else {
            emitting_ = false;  // the last particles live out; isPlaying ends with them
        }
    }
}

void ParticleSystem::OnEnable() {
    world().Service<RenderScene>().Add(*this);
    if (playOnAwake) Play(false);
}

void ParticleSystem::OnDisable() {
    // The scene holds a bare pointer, so a system must leave its list before it is destroyed.
    if (auto* s = world().FindService<RenderScene>()) s->Remove(*this);
    particles_.clear();
    playing_ = false;
    emitting_ = false;
}

void RenderScene::AdvanceFrame(float dt) {
    for (size_t i = 0; i < particles_.size(); ++i) {
        ParticleSystem& p = *particles_[i];
        p.Simulate(dt);
        // A finished once-only system stops playing when its last particle is gone.
        if (p.isPlaying() && !p.isEmitting() && !p.IsAlive()) p.Stop(false);
    }
}

}  // namespace engine
