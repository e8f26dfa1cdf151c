#include "app/bot/Policy.h"

#include "app/bot/Human.h"
#include "app/bot/Perception.h"
#include "app/bot/Steering.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/zombies/ZombieLogic.h"

namespace app::bot {

namespace {

constexpr float kTurnRate = 240;  // degrees per second a head turns at most

}  // namespace

std::unique_ptr<Policy> MakePolicy(std::string_view name, engine::World& world) {
    if (name == "perfect") return std::make_unique<PerfectPolicy>();
    if (name == "human") {
        // Drawn from a copy of the world's source: the same seed gives the same bot, and the
        // game's own draws stay as they are.
        engine::Random lent = world.random();
        const uint64_t high = uint64_t(lent.Int(0, INT32_MAX)),
                       low = uint64_t(lent.Int(0, INT32_MAX));
        return std::make_unique<HumanPolicy>((high << 32) ^ low ^ 0x68756d616eull);
    }
    return nullptr;
}

PerfectPolicy::PerfectPolicy() : head_(std::make_unique<SteadyTurn>(kTurnRate)) {}
PerfectPolicy::~PerfectPolicy() = default;

void PerfectPolicy::Enter(engine::World&) {
    target_ = nullptr;
}

// The nearest in sight, where a sledgehammer counts as nearer (its blows cost the most) and the
// boss as nearest of all once it is out.
Attention PerfectPolicy::Attend(engine::World& world, engine::GameObject&,
                                engine::GameObject& camera, Perception& senses, const Steering&) {
    const glm::vec3 eye = camera.transform().position();
    engine::GameObject* seen = nullptr;
    float seenScore = kThreatRange, keptScore = -1;
    for (const Candidate& c : senses.Candidates(world, eye)) {
        if (!senses.Visible(world, eye, *c.body)) continue;
        const float score = c.logic->BigZombie      ? 0.f
                            : c.logic->SledgeHammer ? c.distance * 0.6f
                                                    : c.distance;
        if (target_ == c.body) keptScore = score;
        if (score < seenScore) {
            seenScore = score;
            seen = c.body;
        }
    }
    if (keptScore >= 0 && seenScore > keptScore * 0.5f) seen = target_.get();
    target_ = seen;
    Attention a;
    a.zombie = seen;
    return a;
}

}  // namespace app::bot
