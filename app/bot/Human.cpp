#include "app/bot/Human.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "game/player/MoveScript.h"
#include "game/player/PlayerHealth.h"
#include "game/zombies/ZombieLogic.h"

namespace app::bot {

namespace {

constexpr double kMemory = 3;                // seconds a zombie out of sight stays the one aimed at
constexpr double kHeardAgain = 3;            // seconds before the same zombie is heard anew
constexpr float kMovingSpeed = 0.3f;         // units per second at which a zombie's steps are heard
constexpr double kGlanceEvery[] = {2.5, 5};  // seconds between glances, drawn each time
constexpr double kGlanceFor[] = {0.6, 1.2};  // seconds a glance lasts
constexpr float kGlanceAngle[] = {35.f, 75.f};  // degrees off the way ahead, either side
// Standing to fight, it looks about more often and further round for the next zombie.
constexpr double kLookAboutEvery[] = {0.4, 1.0};
constexpr double kLookAboutFor[] = {0.7, 1.1};
constexpr float kLookAboutAngle[] = {50.f, 120.f};
constexpr double kLookAboutGap = 3;  // seconds between looks about, far zombies waiting
constexpr float kLookFirst = 20;     // a zombie seen further off waits for a look about

// Stopped to fight: the gaze rig with its walk stopped.
bool Stopped(engine::GameObject& rig) {
    const auto* walk = rig.GetComponent<game::MoveScript>();
    return walk && walk->stopMove && !walk->autoMove;
}

// Drawn from about a normal spread of 1 (three uniform draws).
float Normal(engine::Random& random) {
    return random.Float(-1.f, 1.f) + random.Float(-1.f, 1.f) + random.Float(-1.f, 1.f);
}

// Nearest first, where a sledgehammer counts as nearer (its blows cost the most), a thrower of
// bottles nearer still (it strikes from afar) and the boss as nearest of all once it is out.
float Score(const Candidate& c) {
    return c.logic->BigZombie      ? 0.f
           : c.logic->Bottle       ? c.distance * 0.4f
           : c.logic->SledgeHammer ? c.distance * 0.6f
                                   : c.distance;
}

// A zombie's groan or footsteps: its sound is playing, or it walks.
bool Sounding(engine::GameObject& zombie, const game::ZombieLogic& logic) {
    if (auto* voice = zombie.GetComponent<engine::AudioSource>(); voice && voice->isPlaying())
        return true;
    const engine::NavAgent* agent = logic.agent.get();
    return agent && agent->enabled() && glm::length(agent->velocity()) > kMovingSpeed;
}

}  // namespace

void HumanHead::Step(float* yaw, float* pitch, float wantYaw, float wantPitch, float dt) {
    // In steps of at most a sixtieth of a second, so a long frame swings no further.
    const int steps = std::max(1, int(std::ceil(dt * 60.f - 1e-3f)));
    const float h = dt / float(steps);
    for (int i = 0; i < steps && h > 0; ++i) {
        const float keep = std::exp(-h / kWanderSeconds);
        const float kick = kWander * std::sqrt(1.f - keep * keep);
        driftYaw_ = driftYaw_ * keep + kick * Normal(random_);
        driftPitch_ = driftPitch_ * keep + kick * Normal(random_);
        const float errYaw = Wrap(wantYaw + driftYaw_ - *yaw);
        const float errPitch = wantPitch + driftPitch_ - *pitch;
        float accYaw = kStiffness * kStiffness * errYaw - 2 * kDamping * kStiffness * yawRate_;
        float accPitch =
            kStiffness * kStiffness * errPitch - 2 * kDamping * kStiffness * pitchRate_;
        if (const float a = std::hypot(accYaw, accPitch); a > kMaxAcceleration) {
            accYaw *= kMaxAcceleration / a;
            accPitch *= kMaxAcceleration / a;
        }
        yawRate_ += accYaw * h;
        pitchRate_ += accPitch * h;
        if (const float r = rate(); r > kMaxRate) {
            yawRate_ *= kMaxRate / r;
            pitchRate_ *= kMaxRate / r;
        }
        *yaw = Wrap(*yaw + yawRate_ * h);
        *pitch += pitchRate_ * h;
    }
}

float HumanHead::rate() const {
    return std::hypot(yawRate_, pitchRate_);
}

HumanPolicy::HumanPolicy(uint64_t seed) : head_(seed ^ 0x9e3779b97f4a7c15ull), random_(seed) {}

Habits HumanPolicy::habits() const {
    Habits h;
    h.retouch = 0.4;  // a person taps again at once on a dry click
    h.reloadInLull = true;
    h.keenOnAmmo = true;
    h.aimedTimeOnly = true;
    return h;
}

void HumanPolicy::Enter(engine::World& world) {
    target_ = spotted_ = heard_ = nullptr;
    standing_ = false;
    threatAt_ = -1;
    lookedAboutAt_ = -1;
    targetSeenAt_ = turnAt_ = -1;
    heardAt_ = -1e9;
    lastHealth_ = -1;
    const double now = world.time().time;
    nextGlance_ = now + random_.Float(float(kGlanceEvery[0]), float(kGlanceEvery[1]));
    glanceUntil_ = -1;
}

double HumanPolicy::Reaction() {
    return kReaction + double(random_.Float(-float(kReactionSpread), float(kReactionSpread)));
}

void HumanPolicy::Drop() {
    target_ = nullptr;
    spotted_ = nullptr;
}

engine::GameObject* HumanPolicy::BlowSource(const std::vector<Candidate>& candidates) const {
    const Candidate* near = nullptr;
    const Candidate* thrower = nullptr;
    for (const Candidate& c : candidates) {
        if (c.distance <= kBlowSource && (!near || c.distance < near->distance)) near = &c;
        if (c.logic->Bottle && (!thrower || c.distance < thrower->distance)) thrower = &c;
    }
    if (near) return near->body;
    return thrower ? thrower->body : nullptr;
}

Attention HumanPolicy::Attend(engine::World& world, engine::GameObject& rig,
                              engine::GameObject& camera, Perception& senses, const Steering&) {
    const double now = world.time().time;
    const glm::vec3 eye = camera.transform().position();
    const std::vector<Candidate>& candidates = senses.Candidates(world, eye);

    // What the eye sees now: the nearest (by the perfect bot's measure), and whether the one
    // aimed at is still in sight.
    const Candidate* best = nullptr;
    float bestScore = kThreatRange, keptScore = -1, keptDistance = 0;
    float nearestSeen = kThreatRange;
    bool spottedThere = false;
    for (const Candidate& c : candidates) {
        if (c.body == spotted_.get()) spottedThere = true;
        const bool seen =
            senses.InView(world, camera, *c.body) && senses.Visible(world, eye, *c.body);
        if (c.body == target_.get()) {
            keptScore = Score(c);
            keptDistance = c.distance;
            if (seen) targetSeenAt_ = now;
        }
        if (!seen) continue;
        nearestSeen = std::min(nearestSeen, c.distance);
        if (const float s = Score(c); s < bestScore) {
            bestScore = s;
            best = &c;
        }
    }
    // The one aimed at is kept while it lives and was seen a moment ago.
    if (target_ && (keptScore < 0 || now - targetSeenAt_ > kMemory)) target_ = nullptr;
    if (spotted_ && !spottedThere) spotted_ = nullptr;

    // A blow that lands: the head turns toward where it came from.
    const auto* health = rig.GetComponent<game::PlayerHealth>();
    const int hp = health ? health->healthCount : 0;
    if (lastHealth_ >= 0 && hp < lastHealth_) {
        // The one aimed at, when it is in striking reach, is taken to have struck.
        engine::GameObject* from = BlowSource(candidates);
        if (from && from != target_.get() && from != spotted_.get() &&
            !(target_ && keptDistance <= kBlowSource)) {
            spotted_ = from;
            turnAt_ = now + Reaction();
        }
    }
    lastHealth_ = hp;

    // A new sight, when none is aimed at or one shows much nearer than it. Stopped to fight,
    // a far one waits while it looks about now and then for nearer ones.
    const bool lookFirst =
        standing_ && Stopped(rig) && now - lookedAboutAt_ > kLookAboutGap && !target_;
    if (best && !spotted_ && best->body != target_.get() &&
        (!target_ || bestScore < keptScore * 0.5f) &&
        !(lookFirst && best->distance > kLookFirst && !best->logic->Bottle)) {
        spotted_ = best->body;
        turnAt_ = now + Reaction();
    }
    // A groan or footsteps near by, out of sight: the head turns to it, from a farther zombie
    // too.
    if (!spotted_) {
        for (const Candidate& c : candidates) {
            if (c.distance > kHearing || c.body == target_.get() ||
                (c.body == heard_.get() && now - heardAt_ < kHeardAgain))
                continue;
            if (target_ && c.distance >= 0.5f * keptDistance) continue;
            if (!Sounding(*c.body, *c.logic) || senses.InView(world, camera, *c.body)) continue;
            spotted_ = heard_ = c.body;
            heardAt_ = now;
            turnAt_ = now + Reaction();
            break;
        }
    }
    // Once the moment of reaction has passed, the head goes to it.
    if (spotted_ && now >= turnAt_) {
        target_ = spotted_;
        targetSeenAt_ = now;
        spotted_ = nullptr;
    }

    // Stand and fight once a zombie it has turned to is within a few seconds' walk; walk on
    // when none has been seen, heard or aimed at near by for a while.
    float targetDistance = kThreatRange;
    for (const Candidate& c : candidates)
        if (c.body == target_.get()) targetDistance = c.distance;
    if (target_ && targetDistance < kStandRange) standing_ = true;
    const bool heard = now - heardAt_ < kCalm && heard_;
    if (target_ || nearestSeen < kCalmRange || heard || spotted_) threatAt_ = now;
    if (standing_ && now - threatAt_ > kCalm) standing_ = false;

    Attention a;
    a.zombie = target_.get();
    a.pace = standing_ ? Pace::Stand : Pace::Walk;
    return a;
}

bool HumanPolicy::Glance(engine::World& world, engine::GameObject& rig, glm::vec3* point) {
    const double now = world.time().time;
    // Only where the walk is stopped: the joystick rig and a walking gaze rig go where it looks.
    const bool about = standing_ && Stopped(rig);
    if (about && now - lookedAboutAt_ > kLookAboutGap && now >= glanceUntil_) nextGlance_ = now;
    const double* every = about ? kLookAboutEvery : kGlanceEvery;
    const double* lasts = about ? kLookAboutFor : kGlanceFor;
    const float* angle = about ? kLookAboutAngle : kGlanceAngle;
    if (about && nextGlance_ - now > every[1]) nextGlance_ = now + every[1];
    if (now >= nextGlance_) {
        glanceUntil_ = now + random_.Float(float(lasts[0]), float(lasts[1]));
        glanceYaw_ = (random_.Chance(0.5f) ? 1.f : -1.f) * random_.Float(angle[0], angle[1]);
        nextGlance_ = glanceUntil_ + random_.Float(float(every[0]), float(every[1]));
        if (about) lookedAboutAt_ = now;
    }
    if (now >= glanceUntil_) return false;
    engine::GameObject* camera = Child(&rig, "Main Camera");
    if (!camera) return false;
    const float yaw = glm::radians(glanceYaw_);
    const glm::vec3 ahead =
        rig.transform().rotation() * glm::vec3(std::sin(yaw), 0.f, std::cos(yaw));
    *point = camera->transform().position() + ahead * 10.f;
    return true;
}

}  // namespace app::bot
