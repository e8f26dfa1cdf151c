// The chase workload on the navigation alone: N agents on the 1000 x 1000 hills, each asking
// for a path to the moving player every 0.5 s at its own phase, 60 warm-up frames and 600
// measured frames of 1/60 s with physics steps at 50 a second. The player's trigger (radius
// 3) against each agent's sphere (radius 1.5) is counted by distance in each physics step.
// Reports median and mean wall milliseconds per frame, heap allocations per frame, and the
// trigger's enter and exit counts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "ChaseWorkload.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavigationSystem.h"

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) {
    return operator new(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}

using namespace engine;

namespace {

const chase::Workload& Hills() {
    static chase::Workload w = chase::Load("hills");
    return w;
}

std::string BenchCacheDir() {
    return (std::filesystem::temp_directory_path() / "deadgaze-bench-nav").string();
}

// Moves the player round its ring, asks for paths at each agent's phase and counts the
// player trigger's enters and exits.
struct ChaseDriver : Behaviour {
    const chase::Workload* work = nullptr;
    std::vector<NavAgent*> agents;
    std::vector<double> nextPlan;
    std::vector<char> inside;
    glm::vec3 player{30, 0, 0};
    long enters = 0, exits = 0;
    float ring = 30, playerSpeed = 3, reach = 4.5f, replan = 0.5f;

    glm::vec3 PlayerAt(double t) const {
        double a = playerSpeed * t / ring;
        float x = float(ring * std::cos(a)), z = float(ring * std::sin(a));
        return {x, work->Height(x, z) + 1.f, z};
    }
    void FixedUpdate() override {
        player = PlayerAt(world().time().time);
        for (size_t i = 0; i < agents.size(); ++i) {
            glm::vec3 d = agents[i]->transform().position() + glm::vec3(0, 0.9f, 0) - player;
            bool in = d.x * d.x + d.y * d.y + d.z * d.z < reach * reach;
            if (in && !inside[i]) ++enters;
            if (!in && inside[i]) ++exits;
            inside[i] = in;
        }
    }
    void Update() override {
        const double t = world().time().time;
        player = PlayerAt(t);
        for (size_t i = 0; i < agents.size(); ++i)
            if (t >= nextPlan[i]) {
                agents[i]->SetDestination(player);
                nextPlan[i] += replan;
            }
    }
};

void BM_ChaseNavigation(benchmark::State& state) {
    const int n = int(state.range(0));
    const chase::Workload& work = Hills();
    for (auto _ : state) {
        World world;
        auto& nav = world.Service<NavigationSystem>();
        nav.SetCacheDir(BenchCacheDir());
        if (!nav.UseGeometry(work.geometry)) {
            state.SkipWithError("no navigation mesh");
            return;
        }
        auto& driver = world.CreateObject("Driver").AddComponent<ChaseDriver>();
        driver.work = &work;
        for (int i = 0; i < n; ++i) {
            const auto& spec = work.agents[size_t(i)];
            GameObject& o = world.CreateObject("Zombie");
            o.transform().SetPosition({spec.x, work.Height(spec.x, spec.z), spec.z});
            NavAgent& a = o.AddComponent<NavAgent>();
            a.speed = spec.speed;
            a.acceleration = 8;
            a.radius = 0.4f;
            a.height = 1.8f;
            driver.agents.push_back(&a);
            driver.nextPlan.push_back(spec.phase);
            driver.inside.push_back(0);
        }
        const float dt = 1.f / 60;
        world.RunFrames(60, dt);
        std::vector<double> ms;
        ms.reserve(600);
        long before = allocations.load();
        for (int f = 0; f < 600; ++f) {
            auto t0 = std::chrono::steady_clock::now();
            world.Tick(dt);
            auto t1 = std::chrono::steady_clock::now();
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
        long allocs = allocations.load() - before;
        double total = 0;
        for (double m : ms) total += m;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        state.SetIterationTime(total / 1000.0);
        state.counters["median_ms"] = sorted[sorted.size() / 2];
        state.counters["mean_ms"] = total / double(ms.size());
        state.counters["allocs_per_frame"] = double(allocs) / double(ms.size());
        state.counters["enters"] = double(driver.enters);
        state.counters["exits"] = double(driver.exits);
    }
}
BENCHMARK(BM_ChaseNavigation)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
