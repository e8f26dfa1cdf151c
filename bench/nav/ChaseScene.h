// The chase workload as a world: the player on its ring, N agents asking for a path to it
// every 0.5 s at their phases, and the measured run (60 warm-up frames, 600 frames of 1/60 s)
// with its figures: median and mean wall milliseconds per frame and heap allocations per frame;
// and, from a second run of the same chase, what the crowd did in those frames.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>

#include "AllocationCount.h"
#include "ChaseWorkload.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavigationSystem.h"

namespace chase {

// Moves the player round its ring and asks for paths at each agent's phase.
struct ChaseDriver : engine::Behaviour {
    const Workload* work = nullptr;
    engine::Transform* player = nullptr;
    std::vector<engine::NavAgent*> agents;
    std::vector<double> nextPlan;
    float ring = 30, playerSpeed = 3, replan = 0.5f;

    glm::vec3 PlayerAt(double t) const {
        double a = playerSpeed * t / ring;
        float x = float(ring * std::cos(a)), z = float(ring * std::sin(a));
        return {x, work->Height(x, z) + 1.f, z};
    }
    // The player's direction of travel on the ring.
    glm::vec3 Heading(double t) const {
        double a = playerSpeed * t / ring;
        return {float(-std::sin(a)), 0.f, float(std::cos(a))};
    }
    void FixedUpdate() override { player->SetPosition(PlayerAt(world().time().time)); }
    void Update() override {
        const double t = world().time().time;
        player->SetPosition(PlayerAt(t));
        for (size_t i = 0; i < agents.size(); ++i)
            if (t >= nextPlan[i]) {
                agents[i]->SetDestination(player->position());
                nextPlan[i] += replan;
            }
    }
};

inline std::string CacheDir() {
    return (std::filesystem::temp_directory_path() / "deadgaze-bench-nav").string();
}

// The mesh, the player and the first n agents; null when the mesh cannot be made.
inline ChaseDriver* Spawn(engine::World& world, const Workload& work, int n) {
    auto& nav = world.Service<engine::NavigationSystem>();
    nav.SetCacheDir(CacheDir());
    if (!nav.UseGeometry(work.geometry)) return nullptr;
    engine::GameObject& player = world.CreateObject("Player");
    auto& driver = world.CreateObject("Driver").AddComponent<ChaseDriver>();
    driver.work = &work;
    driver.player = &player.transform();
    player.transform().SetPosition(driver.PlayerAt(0));
    for (int i = 0; i < n; ++i) {
        const AgentSpec& spec = work.agents[size_t(i)];
        engine::GameObject& o = world.CreateObject("Zombie");
        o.transform().SetPosition({spec.x, work.Height(spec.x, spec.z), spec.z});
        engine::NavAgent& a = o.AddComponent<engine::NavAgent>();
        a.speed = spec.speed;
        a.acceleration = 8;
        a.radius = work.doc["agent_capsule"]["radius"].get<float>();
        a.height = work.doc["agent_capsule"]["height"].get<float>();
        driver.agents.push_back(&a);
        driver.nextPlan.push_back(spec.phase);
    }
    return &driver;
}

// Spawn for a benchmark: null, with the benchmark marked skipped, when the mesh cannot be made.
inline ChaseDriver* SpawnOrSkip(engine::World& world, const Workload& work, int n,
                                benchmark::State& state) {
    ChaseDriver* driver = Spawn(world, work, n);
    if (!driver) state.SkipWithError("no navigation mesh");
    return driver;
}

// The crowds every chase benchmark runs, one measured run each, timed by the run itself.
inline void ChaseRuns(benchmark::internal::Benchmark* b) {
    b->Arg(50)->Arg(100)->Arg(200)->Arg(400);
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

// Runs the warm-up and the measured frames and reports their figures.
inline void Measure(engine::World& world, benchmark::State& state) {
    const float dt = 1.f / 60;
    world.RunFrames(60, dt);
    std::vector<double> ms;
    ms.reserve(600);
    long before = AllocationCount();
    for (int f = 0; f < 600; ++f) {
        auto t0 = std::chrono::steady_clock::now();
        world.Tick(dt);
        auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    long allocs = AllocationCount() - before;
    double total = 0;
    for (double m : ms) total += m;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    state.SetIterationTime(total / 1000.0);
    state.counters["median_ms"] = sorted[sorted.size() / 2];
    state.counters["mean_ms"] = total / double(ms.size());
    state.counters["allocs_per_frame"] = double(allocs) / double(ms.size());
}

// Runs the same chase again, untimed, and counts what the crowd does in the measured frames:
// agent pairs touching (closer than their two radii across the ground) and agents that turned,
// each per frame. A denser crowd round the player has more of both per agent, and the cost of
// an agent follows. A second world, so that looking at every agent between frames leaves the
// timed run's caches as they were.
inline void CountCrowd(const Workload& work, int n, benchmark::State& state) {
    engine::World world;
    ChaseDriver* driver = Spawn(world, work, n);
    if (!driver) return;
    const std::vector<engine::NavAgent*>& agents = driver->agents;
    const float dt = 1.f / 60;
    world.RunFrames(60, dt);
    std::vector<glm::quat> facing(agents.size());
    for (size_t i = 0; i < agents.size(); ++i) facing[i] = agents[i]->transform().rotation();
    long touching = 0, turned = 0;
    for (int f = 0; f < 600; ++f) {
        world.Tick(dt);
        for (size_t i = 0; i < agents.size(); ++i) {
            const glm::vec3 a = agents[i]->transform().position();
            for (size_t j = i + 1; j < agents.size(); ++j) {
                const glm::vec3 b = agents[j]->transform().position();
                const float dx = a.x - b.x, dz = a.z - b.z;
                const float reach = agents[i]->radius + agents[j]->radius;
                touching += dx * dx + dz * dz < reach * reach;
            }
            const glm::quat q = agents[i]->transform().rotation();
            turned += q != facing[i];
            facing[i] = q;
        }
    }
    state.counters["touching"] = double(touching) / 600;
    state.counters["turned"] = double(turned) / 600;
}

}  // namespace chase
