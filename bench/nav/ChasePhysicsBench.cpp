// The chase workload with physics, on both variants ("hills" and "flat"): each agent carries a
// capsule and a trigger sphere of radius 1.5 on a kinematic body, the player a capsule and a
// trigger sphere of radius 3 that counts the agents' capsules entering and leaving, the
// obstacles are static boxes, the ground is a terrain collider, and the player casts one ray
// per physics step, 100 units along its direction of travel.
//
// Counters besides the frame figures: the player trigger's enters and exits, the rays that hit
// something, and the touching pairs after the last step.
//
// The "collide" runs add what a character controller does: after the navigation has moved the
// agents each frame, every agent's capsule is swept from where it stood along its step on the
// ground (lifted by a step height so the ground does not catch it), stops at the boxes, the
// other agents and the player and slides along them, then is swept down onto the ground. The
// game's own chasers do not do this; these runs compare with engines whose agents collide.
// Their extra counter "blocked" counts the agent moves that something cut short.
#include "ChaseObstacles.h"
#include "ChaseScene.h"
#include "engine/physics/PhysicsScene.h"

using namespace engine;

namespace {

struct PlayerSensor : Behaviour {
    chase::ChaseDriver* driver = nullptr;
    long enters = 0, exits = 0, rayHits = 0;

    // The agents' capsules, not their sense spheres (which meet the player's capsule too).
    static bool IsAgentCapsule(Collider& c) {
        return !c.isTrigger() && dynamic_cast<CapsuleCollider*>(&c) &&
               c.gameObject().GetComponent<NavAgent>();
    }
    void OnTriggerEnter(Collider& other) override { enters += IsAgentCapsule(other); }
    void OnTriggerExit(Collider& other) override { exits += IsAgentCapsule(other); }
    void FixedUpdate() override {
        const double t = world().time().time;
        glm::vec3 from = transform().position() + glm::vec3(0, 0.5f, 0);
        if (world().Service<PhysicsScene>().Raycast(from, driver->Heading(t), 100.f)) ++rayHits;
    }
};

// Sweeps each agent's capsule along the move the navigation gave it this frame.
struct AgentCollision : Behaviour {
    std::vector<NavAgent*> agents;
    std::vector<glm::vec3> stood;  // each agent's feet after its last sweep
    float radius = 0.4f, height = 1.8f, stepHeight = 0.3f, skin = 0.01f;
    long blocked = 0;

    void Start() override {
        for (NavAgent* a : agents) stood.push_back(a->transform().position());
    }
    void LateUpdate() override {
        auto& physics = world().Service<PhysicsScene>();
        // The agents see one another where they stood at the frame's start (one look at the
        // scene for the whole crowd); each skips its own capsule.
        physics.BeginQueryBatch();
        const glm::vec3 low(0, radius, 0), high(0, height - radius, 0), up(0, stepHeight, 0);
        for (size_t i = 0; i < agents.size(); ++i) {
            Transform& t = agents[i]->transform();
            const GameObject* self = &agents[i]->gameObject();
            const glm::vec3 want = t.position(), from = stood[i];
            const glm::vec3 step(want.x - from.x, 0, want.z - from.z);
            glm::vec3 feet = from + up;
            const glm::vec3 moved = physics.SlideCapsule(feet + low, feet + high, radius, step,
                                                         kAllLayers, self, 4, skin);
            feet += moved;
            const bool blockedNow = glm::length(step - glm::vec3(moved.x, 0, moved.z)) > 1e-3f;
            blocked += blockedNow;
            const float drop = 2 * stepHeight + 0.5f;
            auto ground = physics.CapsuleCast(feet + low, feet + high, radius, {0, -1, 0}, drop,
                                              kAllLayers, self);
            feet.y = ground ? feet.y - std::max(ground->distance - skin, 0.f) : want.y;
            // A move the sweeps left whole stays the navigation's own, so the agent keeps its
            // path; a cut-short one puts the agent where it was stopped (and it plans again).
            if (blockedNow || std::abs(feet.y - want.y) > 0.05f)
                t.SetPosition(feet);
            else
                feet = want;
            stood[i] = feet;
        }
        physics.EndQueryBatch();
    }
};

const chase::Workload& Variant(const std::string& name) {
    static const chase::Workload hills = chase::Load("hills");
    if (name == "hills") return hills;
    static const chase::Workload flat = chase::Load("flat");
    return flat;
}

void BM_ChaseNavigationAndPhysics(benchmark::State& state, const char* variant, bool collide) {
    const chase::Workload& work = Variant(variant);
    for (auto _ : state) {
        World world;
        chase::ChaseDriver* driver = chase::SpawnOrSkip(world, work, int(state.range(0)), state);
        if (!driver) return;
        chase::AddObstacleColliders(world, work);
        chase::AddGround(world, work);
        const float r = work.doc["agent_capsule"]["radius"].get<float>();
        const float h = work.doc["agent_capsule"]["height"].get<float>();
        const float sense = work.doc["agent_sense_radius"].get<float>();
        for (NavAgent* a : driver->agents) chase::AddChaserBody(a->gameObject(), r, h, sense);
        GameObject& player = driver->player->gameObject();
        chase::AddChaserBody(player, 0.5f, 2.f, work.doc["player_trigger_radius"].get<float>());
        player.GetComponent<CapsuleCollider>()->center = {0, 0, 0};
        player.GetComponent<SphereCollider>()->center = {0, 0, 0};
        auto& sensor = player.AddComponent<PlayerSensor>();
        sensor.driver = driver;
        AgentCollision* collision = nullptr;
        if (collide) {
            collision = &world.CreateObject("Collision").AddComponent<AgentCollision>();
            collision->agents = driver->agents;
            collision->radius = r;
            collision->height = h;
        }
        chase::Measure(world, state);
        if (collision) state.counters["blocked"] = double(collision->blocked);
        state.counters["enters"] = double(sensor.enters);
        state.counters["exits"] = double(sensor.exits);
        state.counters["ray_hits"] = double(sensor.rayHits);
        state.counters["pairs"] = double(world.Service<PhysicsScene>().touchingPairs());
    }
}

BENCHMARK_CAPTURE(BM_ChaseNavigationAndPhysics, hills, "hills", false)->Apply(chase::ChaseRuns);
BENCHMARK_CAPTURE(BM_ChaseNavigationAndPhysics, flat, "flat", false)->Apply(chase::ChaseRuns);
BENCHMARK_CAPTURE(BM_ChaseNavigationAndPhysics, hills_collide, "hills", true)
    ->Apply(chase::ChaseRuns);
BENCHMARK_CAPTURE(BM_ChaseNavigationAndPhysics, flat_collide, "flat", true)
    ->Apply(chase::ChaseRuns);

}  // namespace
