// Physics per step on the chase workload's ground (bench/workload/README.md): 200 agents,
// each a capsule with a trigger sphere, chase the player round its ring; the player's
// trigger counts them in and out and it casts one ray a step. Agents are moved by script
// (no navigation here), either bare or on kinematic bodies, over the terrain collider and
// the 20 obstacle boxes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "../nav/ChaseObstacles.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/terrain/Terrain.h"

using namespace engine;

namespace {

struct Player : Behaviour {
    float ring = 30, speed = 3;
    long enters = 0, exits = 0, rays = 0;
    const Terrain* ground = nullptr;
    glm::vec3 heading{0, 0, 1};

    void Update() override {
        float angle = float(world().time().time) * speed / ring;
        glm::vec3 p(ring * std::cos(angle), 0, ring * std::sin(angle));
        p.y = ground->SampleHeight(p);
        heading = glm::vec3(-std::sin(angle), 0, std::cos(angle));
        transform().SetPosition(p);
    }
    void FixedUpdate() override {
        glm::vec3 from = transform().position() + glm::vec3(0, 1.5f, 0);
        rays += bool(world().Service<PhysicsScene>().Raycast(from, heading, 100));
    }
    void OnTriggerEnter(Collider& other) override {
        enters += other.gameObject().CompareTag("Enemy");
    }
    void OnTriggerExit(Collider& other) override {
        exits += other.gameObject().CompareTag("Enemy");
    }
};

// Walks straight at its own place round the player: the places fill a disc round it evenly
// (a sunflower pattern, radius 16 for 200 agents), about the density navigation keeps.
struct Agent : Behaviour {
    float speed = 3;
    glm::vec3 offset{0};
    Transform* target = nullptr;
    const Terrain* ground = nullptr;
    void Update() override {
        glm::vec3 p = transform().position(), to = target->position() + offset - p;
        to.y = 0;
        float d = std::sqrt(to.x * to.x + to.z * to.z);
        if (d > 1e-3f) p += to / d * std::min(d, speed * world().time().deltaTime);
        p.y = ground->SampleHeight(p);
        transform().SetPosition(p);
    }
};

void BM_TriggersAndRayPerStep(benchmark::State& state) {
    static const chase::Workload work = chase::Load("hills");
    const int agents = int(state.range(0));
    const bool kinematic = state.range(1) != 0;

    World world;
    Terrain& ground = chase::AddGround(world, work);
    chase::AddObstacleColliders(world, work);

    GameObject& playerObject = world.CreateObject("Player");
    playerObject.SetTag("Player");
    chase::AddChaserBody(playerObject, 0.5f, 2, work.doc["player_trigger_radius"].get<float>(),
                         kinematic);
    Player& player = playerObject.AddComponent<Player>();
    player.ground = &ground;
    player.ring = work.doc["ring_radius"].get<float>();
    player.speed = work.doc["player_speed"].get<float>();

    for (int i = 0; i < agents; ++i) {
        const chase::AgentSpec& spec = work.agents[size_t(i)];
        GameObject& o = world.CreateObject("Zombie");
        o.SetTag("Enemy");
        glm::vec3 at(spec.x, 0, spec.z);
        at.y = ground.SampleHeight(at);
        o.transform().SetPosition(at);
        chase::AddChaserBody(o, 0.4f, 1.8f, work.doc["agent_sense_radius"].get<float>(), kinematic);
        Agent& agent = o.AddComponent<Agent>();
        agent.speed = spec.speed;
        // The disc grows with the crowd, so the density stays the same.
        float angle = 2.39996f * float(i), radius = 2 + 14 * std::sqrt(float(i) / 200.0f);
        agent.offset = radius * glm::vec3(std::cos(angle), 0, std::sin(angle));
        agent.target = &playerObject.transform();
        agent.ground = &ground;
    }

    // The workload's clock: frames of 1/60 s, physics at 50 steps a second. 60 warm-up
    // frames, then each iteration times the next 600 frames (500 physics steps).
    const float frame = 1.0f / 60;
    world.RunFrames(60, frame);
    double seconds = 0, pairs = 0;
    long frames = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < 600; ++f) {
            world.Tick(frame);
            pairs += double(world.Service<PhysicsScene>().touchingPairs());
        }
        double spent =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(spent);
        seconds += spent;
        frames += 600;
    }
    state.counters["ms_per_frame"] = 1e3 * seconds / double(frames);
    state.counters["us_per_step"] = 1e6 * seconds / (double(frames) * 50 / 60);
    state.counters["pairs"] = pairs / double(frames);
    state.counters["enters"] = double(player.enters);
    state.counters["exits"] = double(player.exits);
    state.counters["rayHits"] = double(player.rays);
}

BENCHMARK(BM_TriggersAndRayPerStep)
    ->ArgNames({"agents", "kinematic"})
    ->Args({200, 0})
    ->Args({200, 1})
    ->Args({400, 1})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
