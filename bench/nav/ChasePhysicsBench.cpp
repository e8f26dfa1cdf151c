// The chase workload with physics, on both variants ("hills" and "flat"): each agent carries a
// capsule and a trigger sphere of radius 1.5 on a kinematic body, the player a capsule and a
// trigger sphere of radius 3 that counts the agents' capsules entering and leaving, the
// obstacles are static boxes, the ground is a terrain collider, and the player casts one ray
// per physics step, 100 units along its direction of travel.
//
// Counters besides the frame figures: the player trigger's enters and exits, the rays that hit
// something, and the touching pairs after the last step.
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

const chase::Workload& Variant(const std::string& name) {
    static const chase::Workload hills = chase::Load("hills");
    if (name == "hills") return hills;
    static const chase::Workload flat = chase::Load("flat");
    return flat;
}

void BM_ChaseNavigationAndPhysics(benchmark::State& state, const char* variant) {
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
        chase::Measure(world, state);
        state.counters["enters"] = double(sensor.enters);
        state.counters["exits"] = double(sensor.exits);
        state.counters["ray_hits"] = double(sensor.rayHits);
        state.counters["pairs"] = double(world.Service<PhysicsScene>().touchingPairs());
    }
}

BENCHMARK_CAPTURE(BM_ChaseNavigationAndPhysics, hills, "hills")->Apply(chase::ChaseRuns);
BENCHMARK_CAPTURE(BM_ChaseNavigationAndPhysics, flat, "flat")->Apply(chase::ChaseRuns);

}  // namespace
