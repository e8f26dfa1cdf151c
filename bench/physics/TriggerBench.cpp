// Physics per step on the chase workload's ground (bench/workload/README.md): 200 agents,
// each a capsule with a trigger sphere, chase the player round its ring; the player's
// trigger counts them in and out and it casts one ray a step. Agents are moved by script
// (no navigation here), either bare or on kinematic bodies, over the terrain collider and
// the 20 obstacle boxes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/terrain/Terrain.h"

using namespace engine;

namespace {

struct Chase {
    nlohmann::json doc;
    nlohmann::json variant;
    float amplitude, hill, size, cell;
    float Height(float x, float z) const {
        const float k = 2.f * 3.14159265358979f / hill;
        return amplitude * std::sin(k * x) * std::sin(k * z);
    }
};

Chase Load(const char* variant) {
    Chase c;
    std::ifstream in(std::string(DEADGAZE_WORKLOAD_DIR) + "/chase-workload.json");
    c.doc = nlohmann::json::parse(in);
    c.variant = c.doc["variants"][variant];
    c.amplitude = c.variant["amplitude"].get<float>();
    c.hill = c.doc["hill_len"].get<float>();
    c.size = c.doc["size"].get<float>();
    c.cell = c.doc["grid_cell"].get<float>();
    return c;
}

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

void AddBody(GameObject& o, float radius, float height, float sense, bool kinematic) {
    if (kinematic) {
        Rigidbody& body = o.AddComponent<Rigidbody>();
        body.isKinematic = true;
        body.useGravity = false;
    }
    CapsuleCollider& capsule = o.AddComponent<CapsuleCollider>();
    capsule.radius = radius;
    capsule.height = height;
    capsule.center = {0, height / 2, 0};
    SphereCollider& sphere = o.AddComponent<SphereCollider>();
    sphere.radius = sense;
    sphere.center = {0, height / 2, 0};
    sphere.SetTrigger(true);
}

void BM_TriggersAndRayPerStep(benchmark::State& state) {
    static const Chase chase = Load("hills");
    const int agents = int(state.range(0));
    const bool kinematic = state.range(1) != 0;

    World world;
    GameObject& groundObject = world.CreateObject("Ground");
    const float half = chase.size / 2, a = chase.amplitude;
    groundObject.transform().SetPosition({-half, -a, -half});
    Terrain& ground = groundObject.AddComponent<Terrain>();
    const int n = int(chase.size / chase.cell) + 1;
    std::vector<float> heights;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            float x = -half + float(i) * chase.cell, z = -half + float(j) * chase.cell;
            heights.push_back(a > 0 ? (chase.Height(x, z) + a) / (2 * a) : 0.0f);
        }
    ground.SetSize({chase.size, std::max(2 * a, 1e-3f), chase.size});
    ground.SetHeights(n, heights);
    groundObject.AddComponent<TerrainCollider>();

    for (const auto& o : chase.variant["obstacles"]) {
        float top = o["top"].get<float>(), bottom = o["centre"][1].get<float>() - 1;
        GameObject& wall = world.CreateObject("Obstacle");
        wall.transform().SetPosition(
            {o["centre"][0].get<float>(), 0.5f * (top + bottom), o["centre"][2].get<float>()});
        BoxCollider& box = wall.AddComponent<BoxCollider>();
        box.size = {2 * o["half_extents"][0].get<float>(), top - bottom,
                    2 * o["half_extents"][2].get<float>()};
        box.navObstacle = true;
    }

    GameObject& playerObject = world.CreateObject("Player");
    playerObject.SetTag("Player");
    AddBody(playerObject, 0.5f, 2, chase.doc["player_trigger_radius"].get<float>(), kinematic);
    Player& player = playerObject.AddComponent<Player>();
    player.ground = &ground;
    player.ring = chase.doc["ring_radius"].get<float>();
    player.speed = chase.doc["player_speed"].get<float>();

    for (int i = 0; i < agents; ++i) {
        const auto& spec = chase.variant["agents"][size_t(i)];
        GameObject& o = world.CreateObject("Zombie");
        o.SetTag("Enemy");
        glm::vec3 at(spec["x"].get<float>(), 0, spec["z"].get<float>());
        at.y = ground.SampleHeight(at);
        o.transform().SetPosition(at);
        AddBody(o, 0.4f, 1.8f, chase.doc["agent_sense_radius"].get<float>(), kinematic);
        Agent& agent = o.AddComponent<Agent>();
        agent.speed = spec["speed"].get<float>();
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
