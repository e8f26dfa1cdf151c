// The chase workload as a world: the player on its ring, N agents asking for a path to it
// every 0.5 s at their phases, and the measured run (60 warm-up frames, 600 frames of 1/60 s)
// with its figures: median and mean wall milliseconds per frame and heap allocations per frame.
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

}  // namespace chase
